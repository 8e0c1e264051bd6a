// The cat's mind: moods, mode, paw ownership and timers, turned into a set of
// pose flags every frame. No drawing and no knowledge of the desk beyond key codes.

import { FERNWICK_TIMING as T, CAT_RESPONSE_SETTINGS as R } from '../core/interaction-config.js';
import { normalizeBehavior } from './cat-behavior.js';
import { NEVER, HOLD_SWEEP_MS, idleActDuration } from './state-config.js';
import { createPaw, pawFor, strike, land, updatePaws } from './paw-controller.js';
import { keyDown, keyUp, setInput, sweepHeld, clearInputs } from './keyboard-controller.js';
import {
  resetAnger,
  updateAnger,
  triggerAngryTail,
  triggerAngryDemo,
  angryTailChoices,
  queueFrustrationParticle,
} from './anger-controller.js';
import {
  updateIdle,
  holdEyes,
  triggerIdleAct,
  triggerTailAct,
  triggerTailPoke,
  clearTailAct,
  strikeTailKey,
} from './idle-controller.js';
import { wake, toggleSleep, updateSleep } from './sleep-controller.js';
import { onPointerMove, onPointerLeaveWindow, setPetting } from './pointer-controller.js';
import { now as defaultNow } from '../core/clock.js';

export { registerTypingPressure } from './anger-controller.js';
export { NEVER, HOLD_SWEEP_MS } from './state-config.js';

const HALF_LIVES = [
  ['wigX', 0.13],
  ['wigY', 0.13],
  ['rate', 0.6],
  ['thump', 0.05],
  ['keyboardShock', 0.045],
  ['clickRate', 0.44],
];

function defaultViewSize() {
  return { width: globalThis.innerWidth ?? 0, height: globalThis.innerHeight ?? 0 };
}

export class CatBehaviorController {
  // callbacks: keepAwake(), onTailKeyTap(code, now) (a tail act struck that
  // key); and for tests and hosts the clock now(), the uniform random source
  // random(), the timers {setInterval, clearInterval} and the page size
  // viewSize().
  constructor(config = {}, callbacks = {}) {
    this.clock = callbacks.now ?? defaultNow;
    this.random = callbacks.random ?? Math.random;
    this.timers = callbacks.timers ?? globalThis;
    this.viewSize = callbacks.viewSize ?? defaultViewSize;
    this.keepAwake = callbacks.keepAwake ?? null;
    this.onTailKeyTap = callbacks.onTailKeyTap ?? null;
    this.config = { ...config, behavior: normalizeBehavior(config.behavior) };
    this.sweepTimer = null;
    this.disposed = false;
    this.spaceSide = 'right';
    // A host's switch that outlives resets: see holdEyes.
    this.eyesHeld = false;
    this.reset(this.clock());
    this.setInputPolling(true);
  }

  reset(now) {
    Object.assign(this, {
      mode: 'awake',
      sleepPose: 'upright',
      lastInput: now,
      lastKey: NEVER,
      lastMouse: NEVER,
      joltAt: NEVER,
      wokeAt: NEVER,
      bounceAt: NEVER,
      pet: false,
      petSide: -1,
      petStartAt: 0,
      happyUntil: 0,
      dragging: false,
      dragStartedAt: NEVER,
      dragEndedAt: NEVER,
      bellyRubUntil: 0,
      calmSince: now,
      blinkAt: now + 2500,
      blinkUntil: 0,
      act: null,
      actStartAt: 0,
      actUntil: 0,
      actSustained: false,
      tiltDir: 1,
      nextAct: now + 6000,
      lastBellyUpAt: NEVER,
      tailAct: null,
      tailActStartAt: 0,
      tailActUntil: 0,
      nextTailAct: now + 5200,
      tailTapKey: null,
      tailTapFired: false,
      tailTapCursor: -1,
      tailTapStruckAt: null,
      tailPokeUntil: 0,
      lastTailAssistAt: NEVER,
      anger: 0,
      isAngry: false,
      angerSource: null,
      angryUntil: 0,
      angryTailIndex: 0,
      nextAngryTailAt: 0,
      angryTailKey: null,
      typingPressTimes: [],
      lastAngerParticleAt: NEVER,
      keyboardShock: 0,
      enterNodAt: NEVER,
      clickRate: 0,
      burstPeakRate: 0,
      postBurstSighAt: NEVER,
      thump: 0,
      thumpSide: 0,
      rate: 0,
      lastSide: 'L',
      todayKeystrokes: 0,
      todayClicks: 0,
      down: new Map(),
      downAt: new Map(),
      shownKeys: new Set(),
      shownButtons: new Set(),
      buttonsDown: 0,
      buttonsAt: 0,
      mouseDown: false,
      mouseLeftDown: false,
      mouseRightDown: false,
      mouseClickTime: NEVER,
      pointerClient: null,
      pointerNorm: null,
      lastPointerClient: null,
      wigX: 0,
      wigY: 0,
      paws: { L: createPaw('L', now), R: createPaw('R', now) },
      pendingLandEvents: [],
      pendingChipReleases: [],
      pendingParticles: [],
      lifeStrike: false,
      windowPerched: false,
      idleEyeAction: null,
      companionAfterPet: false,
      interactionMood: null,
      interactionEffectUntil: 0,
      interactionActionUntil: 0,
      interactionTailChoices: null,
      interactionTailManaged: false,
      reduceMotion: this.reduceMotion ?? false,
    });
  }

  get deskDir() {
    return this.config.leftHandedMouse ? -1 : 1;
  }

  get mousePaw() {
    return this.config.leftHandedMouse ? 'R' : 'L';
  }

  setInputPolling(enabled) {
    if (enabled && !this.sweepTimer && !this.disposed) {
      this.sweepTimer = this.timers.setInterval(() => this.sweepHeld(this.clock()), HOLD_SWEEP_MS);
      this.sweepTimer?.unref?.();
    } else if (!enabled && this.sweepTimer) {
      this.timers.clearInterval(this.sweepTimer);
      this.sweepTimer = null;
    }
  }

  setReduceMotion(value) {
    this.reduceMotion = Boolean(value);
    if (this.reduceMotion) {
      this.act = null;
      this.bellyRubUntil = 0;
      clearTailAct(this);
    }
  }

  setDragging(active, now) {
    const on = Boolean(active);
    if (on === this.dragging) return;
    this.lastInput = now;
    if (!on) {
      this.dragging = false;
      this.dragEndedAt = now;
      return;
    }
    this.dragging = true;
    this.dragStartedAt = now;
    if (this.mode === 'sleepy') wake(this, now);
    this.pet = false;
    this.petStartAt = 0;
    this.happyUntil = 0;
    this.act = null;
    clearTailAct(this);
    this.bellyRubUntil = 0;
    resetAnger(this);
    this.tailPokeUntil = 0;
    this.burstPeakRate = 0;
    this.typingPressTimes = [];
    this.calmSince = now;
    clearInputs(this, now);
  }

  updateConfig(patch, now = this.clock()) {
    if (!patch || typeof patch !== 'object') return;
    const prev = this.config;
    const behavior = Object.hasOwn(patch, 'behavior')
      ? normalizeBehavior(patch.behavior, prev.behavior)
      : prev.behavior;
    this.config = { ...prev, ...patch, behavior };
    const before = prev.behavior.typingAnger;
    const after = behavior.typingAnger;
    if (this.isAngry && this.angerSource === 'typing' && JSON.stringify(before) !== JSON.stringify(after)) {
      this.angryTailIndex = 0;
      this.nextAngryTailAt = 0;
      clearTailAct(this);
    }
    if (before.enabled !== after.enabled || before.keyRate !== after.keyRate) this.typingPressTimes = [];
    if (!prev.privacyMode && this.config.privacyMode) clearInputs(this, now);
  }

  // Runs fn with privacy mode on for that call only: an anonymous key is
  // struck as a privacy tap without the input reset of a settings change.
  withPrivacyMode(fn) {
    const was = this.config.privacyMode;
    this.config.privacyMode = true;
    try {
      return fn();
    } finally {
      this.config.privacyMode = was;
    }
  }

  computeFlags(now) {
    const recent = (t, d) => now - t < d;
    const free = !this.dragging;
    const asleep = this.mode === 'sleepy';
    const awake = free && !asleep;
    const happy = free && now < this.happyUntil;
    const bellyRub = free && this.act === 'belly_up' && now < this.bellyRubUntil;
    const typing = free && recent(this.lastKey, T.TYPING_MS);
    const hover = free && recent(this.lastKey, T.HOVER_MS);
    const looking = free && recent(this.lastKey, Math.min(T.TYPING_MS, T.LOOKING_MS));
    const available = awake && !this.pet && !happy && this.act !== 'belly_up';
    const mouseOn = available && recent(this.lastMouse, T.MOUSE_ON_MS);
    const mousing = available && this.lastMouse > this.lastKey && recent(this.lastMouse, T.MOUSING_MS);
    const angry = awake && !happy && this.isAngry;
    return {
      asleep,
      dragging: this.dragging,
      anger: this.anger,
      happy,
      bellyRub,
      typing,
      hover,
      looking,
      mouseOn,
      mousing,
      calm: awake && !typing && !happy && !mousing,
      follow: mousing && this.pointerClient !== null,
      angry,
      mouseFocus: mousing && !angry && this.clickRate >= R.MOUSE_FOCUS_CLICK_RATE,
      tailPoked: awake && now < this.tailPokeUntil,
      enterNod: awake && recent(this.enterNodAt, R.ENTER_NOD_MS),
      postBurstSigh: awake && !angry && recent(this.postBurstSighAt, R.reliefDurationMs),
    };
  }

  tick(dtSeconds, now) {
    const dt = Number.isFinite(dtSeconds) && dtSeconds > 0 ? dtSeconds : 0;
    this.sweepHeld(now);
    for (const [key, halfLife] of HALF_LIVES) {
      const v = this[key] * 2 ** (-dt / halfLife);
      this[key] = Math.abs(v) < 0.00001 ? 0 : v;
    }
    updateAnger(this, dt, now);
    const flags = this.computeFlags(now);
    updatePaws(this, flags, now);
    updateIdle(this, flags, now);
    if (this.tailAct && !this.reduceMotion) strikeTailKey(this, now);
    if ((this.pet || flags.bellyRub) && !(now < this.interactionEffectUntil) && this.random() < 3.0 * dt) {
      this.pendingParticles.push({ kind: 'fish' });
    }
    if (flags.asleep && this.random() < 1.15 * dt) this.pendingParticles.push({ kind: 'zzz' });
    updateSleep(this, now);
    return flags;
  }

  consumeLandEvents() {
    const out = this.pendingLandEvents;
    this.pendingLandEvents = [];
    return out;
  }

  consumeChipReleases() {
    const out = this.pendingChipReleases;
    this.pendingChipReleases = [];
    return out;
  }

  consumeParticles() {
    const out = this.pendingParticles;
    this.pendingParticles = [];
    return out;
  }

  dispose() {
    this.setInputPolling(false);
    this.disposed = true;
  }

  // ---- input ----
  setInput(keySet, buttonSet, labelMap, now) {
    setInput(this, keySet, buttonSet, labelMap, now);
  }
  keyDown(code, label, now) {
    return keyDown(this, code, label, now);
  }
  keyUp(code, now) {
    return keyUp(this, code, now);
  }
  sweepHeld(now) {
    sweepHeld(this, now);
  }
  clearInputs(now) {
    clearInputs(this, now);
  }
  onPointerMove(x, y, now, meta) {
    onPointerMove(this, x, y, now, meta);
  }
  onPointerLeaveWindow() {
    onPointerLeaveWindow(this);
  }
  setPetting(active, side, now) {
    setPetting(this, active, side, now);
  }

  // ---- paws ----
  // Space goes to the paw of the space-bar side (the space action sets it).
  pawFor(code) {
    if (code === 'Space') return this.spaceSide === 'left' ? 'L' : 'R';
    return pawFor(code);
  }
  strike(side, target, now, pending) {
    strike(this, side, target, now, pending);
  }
  land(paw, now) {
    land(this, typeof paw === 'string' ? this.paws[paw] : paw, now);
  }

  // Eyes held open: no blinking until released.
  holdEyes(held, now = this.clock()) {
    holdEyes(this, held, now);
  }

  // ---- triggers ----
  wake(now) {
    wake(this, now);
  }
  toggleSleep(now) {
    toggleSleep(this, now);
  }
  triggerIdleAct(id, now, duration, sustained) {
    return triggerIdleAct(this, id, now, duration, sustained);
  }
  triggerTailAct(id, now, duration) {
    return triggerTailAct(this, id, now, duration);
  }
  triggerTailPoke(now) {
    return triggerTailPoke(this, now);
  }
  triggerAngryDemo(now) {
    triggerAngryDemo(this, now);
  }
  triggerAngryTail(now) {
    return triggerAngryTail(this, now);
  }
  getAngryTailChoices() {
    return angryTailChoices(this);
  }
  queueFrustrationParticle(now, force) {
    return queueFrustrationParticle(this, now, force);
  }
  getIdleActDuration(id) {
    return idleActDuration(id);
  }
  resetAnger() {
    resetAnger(this);
  }
}
