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

import { normalizeStateControls } from '../behavior/state-controls.js';
import { DEFAULT_FOOT, DEFAULT_STRIDE_PX } from './window-play-rules.js';
import { onTaskbar } from './window-play-body.js';
import { start } from './window-play-start.js';
import {
  clearSearch,
  endReturn,
  ensureTimer,
  goBack,
  startSearch,
  startWatching,
  stop,
  stopWatching,
} from './window-play-control.js';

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
  const timers = {
    setTicker: options.setInterval || ((fn, ms) => setInterval(fn, ms)),
    clearTicker: options.clearInterval || ((h) => clearInterval(h)),
    setTimer: options.setTimeout || ((fn, ms) => setTimeout(fn, ms)),
    clearTimer: options.clearTimeout || ((h) => clearTimeout(h)),
  };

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
    sideOn: false,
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
    watch,
    onStop,
    timers,
    supported,
    now,
    stopWatching: () => stopWatching(p),
    ensureTimer: () => ensureTimer(p),
    goBack: () => goBack(p),
    stop: (opts) => stop(p, opts),
    clearSearch: () => clearSearch(p),
    stopPlay: () => stop(p, { restore: false }),
    endReturn: () => endReturn(p),
    startWatching: () => startWatching(p),
    startSearch: () => startSearch(p),
  };

  function finish(next) {
    if (!s.mode) return;
    if (s.complete && STAYING_AFTER.has(next) && !onTaskbar(p) && s.mode !== 'taskbar') return;
    if (s.home) p.goBack();
    else p.stopPlay();
  }

  function setFoot(value) {
    if (!value || typeof value !== 'object') return;
    const { u, v, stridePixels } = value;
    if (Number.isFinite(u) && Number.isFinite(v) && v > 0.2 && v < 1) s.foot = { u, v };
    if (Number.isFinite(stridePixels) && stridePixels > 4) s.stride = stridePixels;
  }

  return {
    start: (action, opts) => start(p, action, opts),
    stop: p.stop,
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
