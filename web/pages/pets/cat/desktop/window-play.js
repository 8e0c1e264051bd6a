// Window play: the pet leaves its place and plays on other applications'
// windows. It jumps onto the top edge of the frontmost window and sits (or
// walks along it), washes its face or dozes there, walks back and forth along
// the taskbar, falls when the window under it is dragged away or closed, and
// jumps back home. Runs in the main page on a 33 ms timer; the application
// windows come from the surface watcher, the pet window moves through the
// `win` shim and every pose goes to the pet page.
//
// createWindowPlay({win, screen, send, publish, size, watch, now, onStop,
//   supported, setInterval, clearInterval, setTimeout, clearTimeout})
//   → {start, stop, finish, setFoot, active, complete, status}
// watch(onList, onError) starts the surface watcher and returns its stop.

import { clamp, smooth } from '../core/math.js';
import { normalizeStateControls } from '../behavior/state-controls.js';
import { windowAction } from '../behavior/window-actions.js';
import {
  chooseLedge, displayNearest, displayOfRect, floorSurface, frontRowOn, isFullScreen, isUsable,
  ledgeBelow, taskbarSurface, workAreaOf,
} from './window-geometry.js';
import { errorText } from '../../../../utils/values.js';

export const WINDOW_TICK_MS = 33;
export const SEARCH_TIMEOUT_MS = 10000;
export const CROUCH_MS = 220;
export const DIRECT_JUMP_MS = 840;
export const PLAIN_JUMP_MS = 650;
export const LANDING_MS = 240;
export const TURN_MS = 460;
export const FALL_GRAVITY = 0.005; // px/ms²
export const MOVED_PX = 3;
export const DEFAULT_FOOT = Object.freeze({ u: 0.5, v: 0.76 });
export const DEFAULT_STRIDE_PX = 38;

export const WINDOW_MESSAGES = Object.freeze({
  unknown: '未知窗口互动',
  unsupported: '窗口互动目前支持 Windows。',
  home: '小猫已经在桌面上。',
  returning: '小猫正在跳回原来的位置。',
  noTaskbar: '请先将 Windows 任务栏放在屏幕底部，再执行沿任务栏行走。',
  taskbar: '小猫正在前往任务栏上沿，随后沿边往返行走。',
  switched: '已切换窗口互动动作。',
  searching: '正在寻找可落脚的窗口上沿…',
  fullScreenTimeout: '最前方的应用处于全屏或最大化状态，不支持跳上全屏应用。',
  noWindow: '当前屏幕没有检测到可见的应用窗口。',
  idleTimeout: '没有找到顶部留有空间且未被遮挡的窗口；请将一个应用窗口退出最大化并向下移动。',
  timeout: '没有找到可落脚的前方窗口，请将最前面的应用退出最大化并向下移动一些。',
  fullScreenBack: '前方应用处于全屏或最大化状态，小猫返回桌面。',
  targetLost: '目标窗口已关闭、被遮挡或没有可落脚空间，小猫返回桌面。',
  newTarget: '前方应用已切换，小猫正在跳向新的窗口。',
  idleJump: '小猫正在跳上可落脚的窗口。',
  frontJump: '小猫正在跳上最前方窗口。',
  fellTaskbar: '小猫落到了任务栏上沿。',
  fellWindow: '小猫落到了下方的窗口上沿。',
  taskbarChanged: '任务栏位置或屏幕已改变，小猫返回原位。',
  taskbarDone: '任务栏行走时间已到，小猫返回原位。',
  stayDone: '窗口停留时间已到，小猫返回桌面。',
});

const SETTLED_PHASE = Object.freeze({ jump: 'sit', wash: 'wash', doze: 'doze' });
const STAYING_AFTER = new Set(['jump', 'wash', 'doze']);

const sign = (v) => (v < 0 ? -1 : 1);

export function createWindowPlay(options) {
  const { win, screen, send, publish = () => {}, size = null, watch, onStop = () => {} } = options;
  const now = options.now || (() => Date.now());
  const supported = options.supported !== undefined ? options.supported : true;
  const setTicker = options.setInterval || ((fn, ms) => setInterval(fn, ms));
  const clearTicker = options.clearInterval || ((h) => clearInterval(h));
  const setTimer = options.setTimeout || ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = options.clearTimeout || ((h) => clearTimeout(h));

  const s = {
    mode: null, rules: normalizeStateControls({}), idle: false, continuous: false, complete: false,
    counter: 0, queueToken: null, lastError: null, edgeSide: 1, standFacing: 1, jumpDisplay: null,
    rows: [], target: null, anchor: 0.5, foot: { ...DEFAULT_FOOT }, stride: DEFAULT_STRIDE_PX,
    home: null, flight: null, walking: null, stoodAt: 0, settled: null,
    timer: null, timeout: null, unwatch: null, searching: false,
  };

  // --- geometry of the pet window ---------------------------------------------
  const bounds = () => win.getBounds() || { x: 0, y: 0, width: 0, height: 0 };
  function dims() {
    const b = bounds();
    const width = size && size.width > 0 ? size.width : b.width;
    const height = size && size.height > 0 ? size.height : b.height;
    return { width, height };
  }
  const displays = () => screen.getAllDisplays() || [];
  const paw = () => {
    const b = bounds();
    const d = dims();
    return { x: b.x + s.foot.u * d.width, y: b.y + s.foot.v * d.height };
  };
  const catHeight = () => s.foot.v * dims().height;

  function destination(target, anchor) {
    const d = dims();
    let x = target.x + target.width * anchor - s.foot.u * d.width;
    const y = target.y - s.foot.v * d.height;
    if (target.displayId !== undefined) {
      const display = displays().find((item) => item.id === target.displayId);
      const area = workAreaOf(display);
      if (area) x = clamp(x, area.x, Math.max(area.x, area.x + area.width - d.width));
    }
    return { x, y };
  }

  function moveTo(point) {
    const b = bounds();
    const d = dims();
    const x = Math.round(point.x);
    const y = Math.round(point.y);
    if (x === b.x && y === b.y && d.width === b.width && d.height === b.height) return;
    win.setBounds({ x, y, width: d.width, height: d.height });
  }

  // --- poses ---------------------------------------------------------------------
  function pose(phase, extra = {}) {
    const packet = { phase, progress: s.walking ? s.walking.phase : 0, side: s.edgeSide, speed: 0, ...extra };
    if (s.continuous && s.queueToken) packet.queueToken = s.queueToken;
    send(packet);
  }
  const onTaskbar = () => Boolean(s.target && typeof s.target.id === 'string' && s.target.id.startsWith('taskbar:'));
  const walks = () => s.mode === 'taskbar' || (s.mode === 'jump' && s.rules.windowRun && s.target && !s.target.floor);

  function standPose(extra = {}) {
    if (onTaskbar()) pose(s.walking ? 'walk' : 'sit', { taskbar: true, facing: s.standFacing, ...extra });
    else if (s.walking) pose('walk', { sideStand: true, facing: s.standFacing, ...extra });
    else pose(SETTLED_PHASE[s.mode] || 'sit', { sideStand: true, facing: s.standFacing, speed: 0, ...extra });
  }

  // --- timers and the watcher ---------------------------------------------------
  function ensureTimer() {
    if (s.timer === null) s.timer = setTicker(tick, WINDOW_TICK_MS);
  }
  function stopWatching() {
    s.searching = false;
    if (s.timeout !== null) clearTimer(s.timeout);
    s.timeout = null;
    if (s.unwatch) { const off = s.unwatch; s.unwatch = null; off(); }
  }
  function startWatching() {
    if (s.unwatch || typeof watch !== 'function') return;
    const token = {};
    s.watchToken = token;
    const stop = watch((list) => { if (s.watchToken === token) onList(list); },
      (error) => { if (s.watchToken === token) onWatchError(error); });
    s.unwatch = () => { s.watchToken = null; if (typeof stop === 'function') stop(); };
  }

  // --- flights -------------------------------------------------------------------
  function settle(t) {
    s.flight = null;
    s.stoodAt = t;
    s.walking = walks() ? { last: t, start: t, direction: s.standFacing, phase: 0, turnAt: null } : null;
    if (s.target && s.target.floor && s.mode !== 'taskbar') stopWatching();
    moveTo(destination(s.target, s.anchor));
    standPose();
  }

  function directJump(target) {
    const from = bounds();
    const footX = paw().x;
    const t = now();
    s.edgeSide = Math.abs(footX - target.x) <= Math.abs(footX - (target.x + target.width)) ? -1 : 1;
    const inset = Math.min(0.45, (0.32 * dims().width) / target.width);
    s.anchor = s.edgeSide < 0 ? Math.max(inset, 0.18) : Math.min(1 - inset, 0.82);
    const to = destination(target, s.anchor);
    const facing = Math.abs(to.x - from.x) <= 4 ? -s.edgeSide : sign(to.x - from.x);
    s.target = target;
    s.standFacing = facing;
    s.walking = null;
    s.flight = { from: { x: from.x, y: from.y }, to, start: t, direct: true, facing };
  }

  function plainJump(target, to, returning = false) {
    const from = bounds();
    const facing = Math.abs(to.x - from.x) <= 4 ? s.standFacing : sign(to.x - from.x);
    s.standFacing = facing;
    s.walking = null;
    if (!returning) s.target = target;
    s.flight = { from: { x: from.x, y: from.y }, to, start: now(), returning, facing };
  }

  function stepFlight(t) {
    const f = s.flight;
    const age = t - f.start;
    if (f.landing) {
      const p = clamp(age / LANDING_MS, 0, 1);
      if (p >= 1) { settle(t); return; }
      moveTo(destination(s.target, s.anchor));
      pose('land', { landingProgress: p, facing: f.facing, taskbar: onTaskbar() || undefined });
      return;
    }
    if (f.falling) { stepFall(t); return; }
    if (f.direct) {
      if (age < CROUCH_MS) {
        moveTo(f.from);
        pose('crouch', { crouchProgress: age / CROUCH_MS, facing: f.facing });
        return;
      }
      const p = clamp((age - CROUCH_MS) / (DIRECT_JUMP_MS - CROUCH_MS), 0, 1);
      if (p >= 1) { land(t, f.facing); return; }
      const peak = Math.min(f.from.y, f.to.y) - 58;
      const a = Math.sqrt(f.from.y - peak);
      const b = Math.sqrt(f.to.y - peak);
      const k = a - (a + b) * p;
      moveTo({ x: f.from.x + (f.to.x - f.from.x) * p, y: peak + k * k });
      pose('jump', { crouchProgress: 1, flightProgress: p, facing: f.facing });
      return;
    }
    const p = clamp(age / PLAIN_JUMP_MS, 0, 1);
    if (p >= 1) {
      moveTo(f.to);
      if (f.returning) { endReturn(); return; }
      if (s.mode === 'taskbar') { land(t, f.facing); return; }
      settle(t);
      return;
    }
    const area = workAreaOf(screen.getDisplayMatching({ ...f.to, ...dims() }));
    let y = f.from.y + (f.to.y - f.from.y) * p - 240 * p * (1 - p);
    if (area) y = Math.max(y, area.y);
    moveTo({ x: f.from.x + (f.to.x - f.from.x) * p, y });
    pose('jump', { flightProgress: p, facing: f.facing, taskbar: s.mode === 'taskbar' || undefined });
  }

  function land(t, facing) {
    s.flight = { landing: true, start: t, facing };
    moveTo(destination(s.target, s.anchor));
    pose('land', { landingProgress: 0, facing, taskbar: onTaskbar() || undefined });
  }

  function endReturn() {
    const continuous = s.continuous;
    stop({ restore: false, keepPose: continuous });
    if (continuous) s.complete = true;
  }

  // --- falling ---------------------------------------------------------------------
  function fall(excluded) {
    const p = paw();
    const display = displayNearest(displays(), p);
    s.walking = null;
    s.flight = {
      falling: true, start: now(), from: bounds(), y0: p.y, x: p.x, lastY: p.y, excluded,
      floor: floorSurface(display), facing: s.standFacing,
    };
  }

  function stepFall(t) {
    const f = s.flight;
    const age = t - f.start;
    const y = f.y0 + 0.5 * FALL_GRAVITY * age * age;
    const ledge = ledgeBelow(s.rows, f.x, f.lastY, f.excluded);
    let stop = f.floor ? f.floor.y : Infinity;
    let surface = f.floor;
    if (ledge && ledge.y <= stop) { stop = ledge.y; surface = ledge; }
    const d = dims();
    if (y >= stop) {
      f.lastY = stop;
      if (!surface) { stopPlay(); return; }
      const dropped = { ...surface, dropped: true, floor: Boolean(surface.floor), row: surface.floor ? null : surface };
      s.target = dropped;
      s.anchor = clamp((f.x - dropped.x) / dropped.width, 0, 1);
      publish(dropped.floor ? WINDOW_MESSAGES.fellTaskbar : WINDOW_MESSAGES.fellWindow);
      if (dropped.floor && s.mode !== 'taskbar') stopWatching();
      land(t, f.facing);
      return;
    }
    f.lastY = y;
    moveTo({ x: f.x - s.foot.u * d.width, y: y - s.foot.v * d.height });
    pose('jump', { flightProgress: 0.5, facing: f.facing });
  }

  // --- going back and stopping ----------------------------------------------------
  function goBack() {
    stopWatching();
    s.mode = 'return';
    s.complete = false;
    if (!s.home) { stopPlay(); return; }
    const d = dims();
    const area = workAreaOf(screen.getDisplayMatching(s.home));
    let to = { x: s.home.x, y: s.home.y };
    if (area) {
      to = {
        x: clamp(s.home.x, area.x, Math.max(area.x, area.x + area.width - d.width)),
        y: clamp(s.home.y, area.y, Math.max(area.y, area.y + area.height - d.height)),
      };
    }
    s.target = null;
    plainJump(null, to, true);
    ensureTimer();
  }

  const stopPlay = () => stop({ restore: false });

  function stop(opts = {}) {
    const error = opts.error !== undefined && opts.error !== null ? errorText(opts.error) : null;
    s.lastError = error;
    stopWatching();
    if (s.timer !== null) clearTicker(s.timer);
    s.timer = null;
    if (opts.restore && s.home) moveTo(s.home);
    s.mode = null;
    s.target = null;
    s.home = null;
    s.flight = null;
    s.walking = null;
    s.complete = false;
    s.jumpDisplay = null;
    if (!opts.keepPose) send({ phase: 'off' });
    onStop(error);
  }

  function fail(message) {
    stop({ restore: false, error: message });
    publish(message);
  }

  // --- the surface lists ------------------------------------------------------------
  function frontCandidate(rows) {
    const list = displays();
    const d = dims();
    if (s.mode === 'jump') {
      const display = s.jumpDisplay || screen.getDisplayMatching(bounds());
      const row = frontRowOn(rows, display);
      if (!row) return null;
      return { id: row.id, x: row.x, y: row.y, width: row.width, height: row.height, partial: false, row,
        fullScreen: isFullScreen(row, list) };
    }
    const only = s.rules.windowTarget === 'fixed' && s.target && !s.target.dropped ? s.target.id : null;
    return chooseLedge(rows, list, { width: d.width, catHeight: catHeight() }, paw().x, only);
  }

  function onList(list) {
    if (!s.mode || s.mode === 'return' || !Array.isArray(list)) return;
    if (s.target && s.target.floor && !s.flight) return;
    s.rows = list.filter((row) => row && typeof row === 'object' && Number.isFinite(row.x) && Number.isFinite(row.y)
      && row.width > 0 && row.height > 0);
    const rows = s.rows;
    if (s.flight && s.flight.falling) return;
    const standing = s.target && (!s.flight || s.flight.landing) && !onTaskbar() && !s.target.floor;
    if (standing) {
      const row = rows.find((r) => r.id === s.target.id);
      const seen = s.target.row;
      const pawX = paw().x;
      if (row && seen && (Math.abs(row.x - seen.x) >= MOVED_PX || Math.abs(row.y - seen.y) >= MOVED_PX
        || pawX < row.x || pawX > row.x + row.width)) {
        fall(row.id);
        return;
      }
      if (!row && s.target.dropped) { fall(s.target.id); return; }
      if (row && s.target.dropped) { keepPaw({ ...s.target, x: row.x, y: row.y, width: row.width, row }); return; }
    }
    const wasOn = Boolean(s.target);
    const candidate = frontCandidate(rows);
    const unusable = !candidate || (s.mode === 'jump' ? candidate.fullScreen
      : !isUsable(candidate.row, displays(), dims().width));
    if (unusable) {
      if (wasOn) {
        publish(s.mode === 'jump' && candidate ? WINDOW_MESSAGES.fullScreenBack : WINDOW_MESSAGES.targetLost);
        goBack();
      }
      return;
    }
    if (wasOn && candidate.id === s.target.id) {
      if (standing) keepPaw(candidate);
      return;
    }
    if (s.flight && !s.flight.landing) return; // lands first, then looks again
    if (s.timeout !== null) clearTimer(s.timeout);
    s.timeout = null;
    s.searching = false;
    if (candidate.partial && s.mode !== 'jump') {
      s.anchor = 0.5;
      s.edgeSide = 1;
      plainJump(candidate, destination(candidate, 0.5));
    } else {
      directJump(candidate);
    }
    publish(wasOn ? WINDOW_MESSAGES.newTarget : s.idle ? WINDOW_MESSAGES.idleJump : WINDOW_MESSAGES.frontJump);
    ensureTimer();
  }

  // Takes the updated rectangle of the window under the cat, keeping the paws where they are.
  function keepPaw(next) {
    const pawX = s.target.x + s.target.width * s.anchor;
    const target = { ...s.target, ...next, dropped: s.target.dropped, floor: s.target.floor };
    s.target = target;
    s.anchor = clamp((pawX - target.x) / target.width, 0, 1);
  }

  function onWatchError(error) {
    const message = errorText(error);
    if (s.target || s.flight) {
      publish(message);
      goBack();
    } else {
      stop({ restore: false, error: message });
      publish(message);
    }
  }

  function onSearchTimeout() {
    s.timeout = null;
    if (s.target || !s.mode) return;
    let message;
    if (s.mode === 'jump') {
      const row = frontRowOn(s.rows, s.jumpDisplay || screen.getDisplayMatching(bounds()));
      message = row && isFullScreen(row, displays()) ? WINDOW_MESSAGES.fullScreenTimeout : WINDOW_MESSAGES.noWindow;
    } else {
      message = s.idle ? WINDOW_MESSAGES.idleTimeout : WINDOW_MESSAGES.timeout;
    }
    fail(message);
  }

  // --- the tick ------------------------------------------------------------------------
  function tick() {
    if (!s.mode) return;
    if (win.isDestroyed()) { stopPlay(); return; }
    const t = now();
    if (s.flight) { stepFlight(t); return; }
    if (!s.target) return;
    if (onTaskbar()) {
      const display = displays().find((item) => item.id === s.target.displayId);
      const bar = taskbarSurface(display);
      if (!bar || bar.x !== s.target.x || bar.y !== s.target.y || bar.width !== s.target.width) {
        publish(WINDOW_MESSAGES.taskbarChanged);
        goBack();
        return;
      }
    }
    const stay = s.rules.windowStay;
    if (!s.complete && stay > 0 && t - s.stoodAt >= stay * 1000) {
      if (s.continuous) {
        s.complete = true;
        if (s.walking) {
          pose('walk', { taskbar: onTaskbar() || undefined, sideStand: onTaskbar() ? undefined : true, facing: s.standFacing });
          s.walking = null;
        } else {
          standPose();
        }
        return;
      }
      publish(s.mode === 'taskbar' ? WINDOW_MESSAGES.taskbarDone : WINDOW_MESSAGES.stayDone);
      goBack();
      return;
    }
    if (s.walking) stepWalk(t);
  }

  function walkLimits() {
    const d = dims();
    const w = s.target.width;
    if (onTaskbar() || s.target.partial) {
      const lo = (s.foot.u * d.width) / w;
      const hi = 1 - ((1 - s.foot.u) * d.width) / w;
      return lo <= hi ? [lo, hi] : [0.5, 0.5];
    }
    const inset = Math.min(0.25, (0.24 * d.width) / w);
    return [inset, 1 - inset];
  }

  function stepWalk(t) {
    const k = s.walking;
    const dt = Math.min(0.08, Math.max(0, (t - k.last) / 1000));
    k.last = t;
    const w = s.target.width;
    const [lo, hi] = walkLimits();
    const cruise = clamp(1.35 * s.stride, 36, 80) * s.rules.windowSpeed;
    let speed = 0;
    if (k.turnAt !== null) {
      const p = clamp((t - k.turnAt) / TURN_MS, 0, 1);
      s.standFacing = k.direction * (1 - 2 * smooth(0, 1, p));
      if (p >= 1) { k.direction = -k.direction; s.standFacing = k.direction; k.turnAt = null; k.start = t; }
    } else {
      const end = k.direction > 0 ? hi : lo;
      const remaining = Math.max(0, (end - s.anchor) * k.direction * w);
      if (remaining < 0.5) {
        k.turnAt = t;
      } else {
        speed = cruise * smooth(0, 1, (t - k.start) / 500) * Math.min(1, remaining / 40 + 0.1);
        const travel = Math.min(remaining, speed * dt);
        s.anchor += (k.direction * travel) / w;
        k.phase += travel / s.stride;
        s.standFacing = k.direction;
      }
    }
    moveTo(destination(s.target, s.anchor));
    standPose({ speed: cruise > 0 ? clamp(speed / cruise, 0, 1) : 0, facing: s.standFacing });
  }

  // --- start ----------------------------------------------------------------------------
  function start(action, opts = {}) {
    if (!windowAction(action)) throw new Error(WINDOW_MESSAGES.unknown);
    if (action === 'return') {
      if (!s.home) return { message: WINDOW_MESSAGES.home };
      s.lastError = null;
      goBack();
      return { message: WINDOW_MESSAGES.returning };
    }
    if (!supported) throw new Error(WINDOW_MESSAGES.unsupported);
    let bar = null;
    if (action === 'taskbar') {
      bar = taskbarSurface(screen.getDisplayMatching(bounds()));
      if (!bar) throw new Error(WINDOW_MESSAGES.noTaskbar);
    }
    const fell = s.flight && s.flight.falling;
    if (s.mode === 'taskbar' || fell || (s.target && s.target.floor) || (action === 'jump' && s.target && s.target.dropped)
      || s.mode === 'return') {
      s.target = null;
      s.flight = null;
      s.walking = null;
    }
    s.rules = normalizeStateControls(opts);
    s.idle = Boolean(opts.idle);
    s.continuous = Boolean(opts.continuous);
    s.complete = false;
    s.lastError = null;
    s.counter += 1;
    s.queueToken = `window:${s.counter}`;
    s.mode = action;
    if (action === 'jump') s.jumpDisplay = screen.getDisplayMatching(bounds());
    ensureTimer();

    if (action === 'taskbar') {
      stopWatching();
      const d = dims();
      if (!s.home) s.home = { ...bounds(), width: d.width, height: d.height };
      s.edgeSide = 1;
      s.anchor = clamp((paw().x - bar.x) / bar.width, 0.15, 0.85);
      plainJump(bar, destination(bar, s.anchor));
      return { message: WINDOW_MESSAGES.taskbar };
    }
    if (s.target && !s.flight) {
      s.stoodAt = now();
      s.walking = walks() ? { last: now(), start: now(), direction: s.standFacing, phase: 0, turnAt: null } : null;
      standPose({ restart: true });
      return { message: WINDOW_MESSAGES.switched };
    }
    if (!s.home) s.home = { ...bounds() };
    if (!s.searching && !s.target) {
      s.searching = true;
      s.timeout = setTimer(onSearchTimeout, SEARCH_TIMEOUT_MS);
    }
    startWatching();
    return { message: WINDOW_MESSAGES.searching };
  }

  function finish(next) {
    if (!s.mode) return;
    if (s.complete && STAYING_AFTER.has(next) && !onTaskbar() && s.mode !== 'taskbar') return;
    if (s.home) goBack();
    else stopPlay();
  }

  function setFoot(value) {
    if (!value || typeof value !== 'object') return;
    const { u, v, stridePixels } = value;
    if (Number.isFinite(u) && Number.isFinite(v) && v > 0.2 && v < 1) s.foot = { u, v };
    if (Number.isFinite(stridePixels) && stridePixels > 4) s.stride = stridePixels;
  }

  return {
    start,
    stop,
    finish,
    setFoot,
    get active() { return s.timer !== null; },
    get complete() { return s.complete; },
    get searching() { return s.searching; },
    status() {
      if (s.lastError) return { phase: 'error', message: s.lastError };
      if (s.searching) return { phase: 'searching' };
      return { phase: 'playing' };
    },
    // For the tests and the settings page: where the cat plays now.
    get target() { return s.target ? { ...s.target } : null; },
    get mode() { return s.mode; },
  };
}
