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

import { clamp } from '../core/math.js';
import { normalizeStateControls } from '../behavior/state-controls.js';
import { workAreaOf } from './window-geometry.js';
import { SEARCH_TIMEOUT_MS, WINDOW_TICK_MS, DEFAULT_FOOT, DEFAULT_STRIDE_PX } from './window-play-rules.js';
import { dims, moveTo, onTaskbar } from './window-play-body.js';
import { plainJump } from './window-play-flight.js';
import { start, step } from './window-play-start.js';
import { onList, onWatchError, searchFailure } from './window-play-surfaces.js';
import { errorText } from '../../../../utils/values.js';

export {
  WINDOW_TICK_MS,
  SEARCH_TIMEOUT_MS,
  CROUCH_MS,
  DIRECT_JUMP_MS,
  PLAIN_JUMP_MS,
  LANDING_MS,
  TURN_MS,
  FALL_GRAVITY,
  MOVED_PX,
  DEFAULT_FOOT,
  DEFAULT_STRIDE_PX,
  WINDOW_MESSAGES,
} from './window-play-rules.js';

const STAYING_AFTER = new Set(['jump', 'wash', 'doze']);

// The shell of window play: the play context `p` holds the plain state `s`
// and the callers' parts; the steps of window-play-*.js run on it. The shell
// owns the tick timer, the search timeout and the surface watcher.
export function createWindowPlay(options) {
  const { win, screen, send, publish = () => {}, size = null, watch, onStop = () => {} } = options;
  const now = options.now || (() => Date.now());
  const supported = options.supported !== undefined ? options.supported : true;
  const setTicker = options.setInterval || ((fn, ms) => setInterval(fn, ms));
  const clearTicker = options.clearInterval || ((h) => clearInterval(h));
  const setTimer = options.setTimeout || ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = options.clearTimeout || ((h) => clearTimeout(h));

  const s = {
    mode: null,
    rules: normalizeStateControls({}),
    idle: false,
    continuous: false,
    complete: false,
    counter: 0,
    queueToken: null,
    lastError: null,
    edgeSide: 1,
    standFacing: 1,
    jumpDisplay: null,
    rows: [],
    target: null,
    anchor: 0.5,
    foot: { ...DEFAULT_FOOT },
    stride: DEFAULT_STRIDE_PX,
    home: null,
    flight: null,
    walking: null,
    stoodAt: 0,
    settled: null,
    timer: null,
    timeout: null,
    unwatch: null,
    searching: false,
  };
  const p = {
    s,
    win,
    screen,
    send,
    publish,
    size,
    stopWatching,
    ensureTimer,
    goBack,
    stop,
    clearSearch,
    stopPlay: () => stopPlay(),
    endReturn,
    supported,
    now,
    startWatching,
    startSearch() {
      s.searching = true;
      s.timeout = setTimer(onSearchTimeout, SEARCH_TIMEOUT_MS);
    },
  };

  // --- timers and the watcher ---------------------------------------------------
  function ensureTimer() {
    if (s.timer === null) s.timer = setTicker(tick, WINDOW_TICK_MS);
  }
  function clearSearch() {
    if (s.timeout !== null) clearTimer(s.timeout);
    s.timeout = null;
    s.searching = false;
  }
  function stopWatching() {
    s.searching = false;
    if (s.timeout !== null) clearTimer(s.timeout);
    s.timeout = null;
    if (s.unwatch) {
      const off = s.unwatch;
      s.unwatch = null;
      off();
    }
  }
  function startWatching() {
    if (s.unwatch || typeof watch !== 'function') return;
    const token = {};
    s.watchToken = token;
    const stopList = watch(
      (list) => {
        if (s.watchToken === token) onList(p, list, now());
      },
      (error) => {
        if (s.watchToken === token) onWatchError(p, error);
      },
    );
    s.unwatch = () => {
      s.watchToken = null;
      if (typeof stopList === 'function') stopList();
    };
  }

  function endReturn() {
    const continuous = s.continuous;
    stop({ restore: false, keepPose: continuous });
    if (continuous) s.complete = true;
  }

  // --- going back and stopping ----------------------------------------------------
  function goBack() {
    stopWatching();
    s.mode = 'return';
    s.complete = false;
    if (!s.home) {
      stopPlay();
      return;
    }
    const d = dims(p);
    const area = workAreaOf(screen.getDisplayMatching(s.home));
    let to = { x: s.home.x, y: s.home.y };
    if (area) {
      to = {
        x: clamp(s.home.x, area.x, Math.max(area.x, area.x + area.width - d.width)),
        y: clamp(s.home.y, area.y, Math.max(area.y, area.y + area.height - d.height)),
      };
    }
    s.target = null;
    plainJump(p, null, to, true, now());
    ensureTimer();
  }

  const stopPlay = () => stop({ restore: false });

  function stop(opts = {}) {
    const error = opts.error !== undefined && opts.error !== null ? errorText(opts.error) : null;
    s.lastError = error;
    stopWatching();
    if (s.timer !== null) clearTicker(s.timer);
    s.timer = null;
    if (opts.restore && s.home) moveTo(p, s.home);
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

  function onSearchTimeout() {
    s.timeout = null;
    if (s.target || !s.mode) return;
    fail(searchFailure(p));
  }

  // --- the tick ------------------------------------------------------------------------
  function tick() {
    if (!s.mode) return;
    if (win.isDestroyed()) {
      stopPlay();
      return;
    }
    step(p, now());
  }

  function finish(next) {
    if (!s.mode) return;
    if (s.complete && STAYING_AFTER.has(next) && !onTaskbar(p) && s.mode !== 'taskbar') return;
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
    start: (action, opts) => start(p, action, opts),
    stop,
    finish,
    setFoot,
    get active() {
      return s.timer !== null;
    },
    get complete() {
      return s.complete;
    },
    get searching() {
      return s.searching;
    },
    status() {
      if (s.lastError) return { phase: 'error', message: s.lastError };
      if (s.searching) return { phase: 'searching' };
      return { phase: 'playing' };
    },
    // For the tests and the settings page: where the cat plays now.
    get target() {
      return s.target ? { ...s.target } : null;
    },
    get mode() {
      return s.mode;
    },
  };
}
