// The widget window's page: the chosen widget's poses hanging from the
// pointer on a matter-js rope (PENDANT), floating above it (ASCEND) or
// trailing it on a spring (FOLLOWER). The native side sizes the window to the
// monitor under the pointer and sends the pointer as fractions of it.

import { impactOffset, choosePose, pointerFromFractions, failureText } from './widget-model.js';
import { createWidgetState } from './widget-state.js';
import { applyAssets, applySettings, fit, kick, onFrame, onImpact, onResize } from './widget-input.js';
import { requestAsset } from '../../utils/asset-request.js';
import { decodePose, showPose } from './widget-poses.js';
import { attachment, buildRope, resetFollower, stepRope, stepTransition } from './widget-rope.js';
import { drawFollower, drawRopeMode } from './widget-draw.js';
import { REST_FRAMES, nextChange, samePicture, stillFrame, widgetPicture } from './widget-rest.js';

export function createWidgetRenderer(env) {
  const win = env.win;
  const doc = win.document;
  const bridge = env.bridge;
  const Matter = env.Matter;
  const now = env.now || (() => win.performance.now());
  const random = env.random || Math.random;
  const requestFrame = env.requestFrame || ((fn) => win.requestAnimationFrame(fn));
  const cancelFrame = env.cancelFrame || ((id) => win.cancelAnimationFrame(id));
  const setTimer = env.setTimer || ((fn, ms) => win.setTimeout(fn, ms));
  const clearTimer = env.clearTimer || ((id) => win.clearTimeout(id));
  const fetchBytes = env.fetchBytes || (async (src) => new Uint8Array(await requestAsset(src, 'arraybuffer')));

  const ropeCanvas = doc.getElementById('widget-rope');
  const posesHost = doc.getElementById('widget-poses');
  const errorBox = doc.getElementById('widget-error');

  const s = createWidgetState(win, now());
  // The renderer's context: the state and the page parts the steps in
  // widget-input.js, widget-poses.js, widget-rope.js and widget-draw.js work on.
  const w = { s, win, doc, Matter, now, random, fetchBytes, ropeCanvas, posesHost };
  const mode = () => s.behavior.mode;
  const resized = () => {
    onResize(w);
    wake();
  };

  // Resting: the rope and the picture's place are left as they are, and the
  // page paints again only when the pose changes by itself (rest.timer) or
  // something wakes it.
  const rest = { resting: false, still: 0, timer: null, pointer: null, picture: null, frames: 0 };

  function frame() {
    s.frameId = null;
    rest.frames += 1;
    const t = now();
    const interval = s.lastFrame === null ? 0 : t - s.lastFrame;
    s.lastFrame = t;
    const name = choosePose(t, {
      hasClick: Boolean(s.players.click),
      clickUntil: s.clickUntil,
      lastActivity: s.lastActivity,
    });
    if (rest.resting) {
      if ((s.players[name] ? name : 'active') === s.currentName) {
        // The time spent resting counts as the display frames it stood for.
        showPose(w, s.currentName, interval, Infinity);
        restUntilChange(t);
        return;
      }
      rest.resting = false;
    }
    paint(t, name, interval);
    const picture = widgetPicture(s);
    if (stillFrame(s, t, rest.pointer) && samePicture(picture, rest.picture)) {
      rest.still += 1;
    } else {
      rest.still = 0;
      rest.picture = picture;
    }
    rest.pointer = { ...s.pointer };
    if (rest.still >= REST_FRAMES && s.started) {
      rest.resting = true;
      s.clock.reset();
      restUntilChange(t);
      return;
    }
    s.frameId = requestFrame(frame);
  }

  function paint(t, name, interval) {
    const player = showPose(w, s.players[name] ? name : 'active', interval);
    if (!player) return;
    const jolt = s.impactAt === null ? 0 : impactOffset(t - s.impactAt, s.leftClick);
    if (mode() === 'FOLLOWER') {
      if (!s.follower) resetFollower(w);
      drawFollower(w, player, jolt, t);
      return;
    }
    if (!s.body) return;
    if (s.transition) {
      stepTransition(w, s.transition, interval || 16.67, t);
    } else {
      const steps = s.clock.advance(t);
      for (let i = 0; i < steps; i += 1) stepRope(w);
    }
    if (s.body) drawRopeMode(w, player, jolt);
  }

  function restUntilChange(t) {
    const due = nextChange(s, t);
    if (Number.isFinite(due))
      rest.timer = setTimer(() => {
        rest.timer = null;
        s.frameId = requestFrame(frame);
      }, due);
  }

  // Back to a frame on every display frame (no-op unless resting).
  function wake() {
    if (!rest.resting || !s.started) return;
    rest.resting = false;
    const t = now();
    if (s.current && s.lastFrame !== null) showPose(w, s.currentName, t - s.lastFrame, Infinity);
    s.lastFrame = t;
    rest.still = 0;
    if (rest.timer !== null) clearTimer(rest.timer);
    rest.timer = null;
    if (s.frameId === null) s.frameId = requestFrame(frame);
  }
  const waking =
    (handler) =>
    (...args) => {
      const result = handler(...args);
      wake();
      return result;
    };
  const movedPointer = (v) => {
    const before = s.pointer;
    onFrame(w, v);
    if (s.pointer.x !== before.x || s.pointer.y !== before.y) wake();
  };

  // --- start-up -------------------------------------------------------------------
  function fail(error) {
    const text = failureText(error);
    errorBox.textContent = text;
    errorBox.hidden = false;
    try {
      Promise.resolve(bridge && bridge.reportError ? bridge.reportError(text) : null).catch(() => {});
    } catch {
      /* the report is best effort */
    }
    return text;
  }

  async function start() {
    try {
      if (!bridge || typeof bridge.initialize !== 'function') throw new Error('挂件接口未加载');
      if (!Matter || !Matter.Engine) throw new Error('物理引擎加载失败');
      s.offs.push(
        bridge.onFrame(movedPointer),
        bridge.onSettings(waking((v) => applySettings(w, v, true))),
        bridge.onImpact(waking((v) => onImpact(w, v))),
      );
      const init = await bridge.initialize();
      applyAssets(w, init && init.assets);
      applySettings(w, init && init.settings, false);
      fit(w);
      await Promise.all(Object.entries(s.poses).map(([name, pose]) => decodePose(w, name, pose)));
      const answer = await bridge.pointer();
      if (!s.gotFrame && answer) {
        const p = pointerFromFractions(answer, s.width, s.height);
        if (p) {
          s.fractions = { u: answer.u, v: answer.v };
          s.pointer = p;
        }
      }
      fit(w);
      s.engine = Matter.Engine.create({ constraintIterations: 24, gravity: { x: 0, y: 1 } });
      if (mode() === 'FOLLOWER') resetFollower(w);
      else buildRope(w);
      s.started = true;
      if (s.pendingKick) {
        s.pendingKick = false;
        kick(w);
      }
      win.addEventListener('resize', resized);
      s.frameId = requestFrame(frame);
      await bridge.ready();
      return true;
    } catch (error) {
      fail(error);
      return false;
    }
  }

  function dispose() {
    if (s.frameId !== null) cancelFrame(s.frameId);
    s.frameId = null;
    if (rest.timer !== null) clearTimer(rest.timer);
    rest.timer = null;
    rest.resting = false;
    win.removeEventListener('resize', resized);
    for (const off of s.offs.splice(0)) if (typeof off === 'function') off();
    if (s.engine) {
      Matter.Composite.clear(s.engine.world, false);
      Matter.Engine.clear(s.engine);
    }
    s.engine = null;
  }

  return {
    start,
    dispose,
    // For tests: a read-only view of the state that matters to the eye.
    inspect() {
      return {
        config: { ...s.config },
        behavior: { ...s.behavior },
        leftClick: { ...s.leftClick },
        pose: s.currentName || null,
        pointer: { ...s.pointer },
        mode: mode(),
        transition: Boolean(s.transition),
        body: s.body
          ? { x: s.body.position.x, y: s.body.position.y, angle: s.body.angle, vx: s.body.velocity.x }
          : null,
        follower: s.follower ? { x: s.follower.x, y: s.follower.y } : null,
        ropeEnd: s.body && !s.transition && mode() !== 'FOLLOWER' ? attachment(w) : null,
        size: { width: s.width, height: s.height },
        frames: Object.fromEntries(Object.entries(s.players).map(([k, p]) => [k, p.frames.length])),
        pendingKick: s.pendingKick,
        kicks: s.kicks,
        started: s.started,
        resting: rest.resting,
        shown: s.current ? s.current.shown : null,
        animationFrames: rest.frames,
      };
    },
  };
}

export function startWidgetPage(win) {
  const bridge = win.cursorWidget || null;
  const renderer = createWidgetRenderer({ win, bridge, Matter: win.Matter });
  win.addEventListener('pagehide', () => renderer.dispose());
  win.__widgetRenderer = renderer;
  renderer.start();
  return renderer;
}

if (globalThis.document && globalThis.document.getElementById('widget-rope')) startWidgetPage(globalThis);
