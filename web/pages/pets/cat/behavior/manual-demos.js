// Demos on request (the pet page's buttons, reactions, MCP): each resets the
// cat, plays its act, toy, sleep pose or floor-tail demo, and, while its
// kind's loop is on, plays again after its own length.

import { NEVER } from './state-config.js';
import { sleepPose } from './sleep-pose.js';
import { TAIL_DEMO_DUR } from './floor-tail-motion.js';
import {
  TOY_PLAY_MS,
  TOY_LOOP_MS,
  WAKE_MS,
  idleActs,
  TAIL_STATES,
  TAIL_ACT_OF,
  toyIdOf,
  demoDelay,
} from './action-timing.js';
import { activeToy, playSound, stopSound, clearTimer } from './action-state.js';
import { stopStep } from './idle-steps.js';
import { beginTailReturn, floorTailDemo } from './tail-demos.js';

function resetCat(a, now) {
  const { c } = a;
  c.pet = false;
  c.petStartAt = 0;
  c.happyUntil = 0;
  c.idleEyeAction = null;
  c.act = null;
  c.bellyRubUntil = 0;
  c.tailAct = null;
  c.tailTapKey = null;
  c.tailTapFired = false;
  c.tailPokeUntil = 0;
  c.resetAnger();
  c.lastKey = NEVER;
  c.lastMouse = NEVER;
  c.lastInput = now;
  a.seenInput = now;
  a.welcomeReady = false;
}

function scheduleLoop(a, name) {
  const kind = TAIL_STATES.has(name) ? 'tail' : 'state';
  if (!a.loops[kind]) return;
  const toy = toyIdOf(name);
  const period = toy ? TOY_LOOP_MS : (demoDelay(name) ?? 1000);
  a.loopState = { name, kind };
  const replay = () => {
    a.loopTimer = null;
    if (a.disposed || !a.loopState || a.loopState.name !== name || !a.loops[kind]) return;
    if (toy && activeToy(a)) {
      a.loopTimer = a.timers.setTimeout(replay, 300);
      return;
    }
    runDemo(a, name, { now: a.clock() });
  };
  a.loopTimer = a.timers.setTimeout(replay, period);
}

// What ends before any demo: the idle step, the toy, the last demo's timers,
// loop and tail.
function clearStage(a, name, toy, now) {
  stopStep(a, now, false);
  if (name === 'idle') beginTailReturn(a, now);
  else a.tailReturn = null;
  if (activeToy(a)) a.r.stopToy?.();

  a.manualUntil = now + (toy ? TOY_PLAY_MS : name === 'wake' ? WAKE_MS : (demoDelay(name) ?? 1000));
  a.bellyDemoStart = name === 'belly' ? now : null;
  if (name === 'floorSweep' || name === 'tailDown') {
    a.tailDemo = floorTailDemo(name, now, { auto: false, dur: TAIL_DEMO_DUR[name], step: null });
  } else if (name !== 'idle') {
    a.tailDemo = null;
  }
  a.send({ type: 'clear' });
  playSound(a, name);
  a.demoTimer = clearTimer(a, a.demoTimer);
  a.loopTimer = clearTimer(a, a.loopTimer);
  a.loopState = null;
  a.reactionPetUntil = null;
}

function startToyDemo(a, toy, now, durationMs) {
  const { c } = a;
  c.wake(now);
  c.act = null;
  c.tailAct = null;
  c.nextAct = Math.max(c.nextAct, now + 6000);
  c.nextTailAct = Math.max(c.nextTailAct, now + 6000);
  a.r.startToy?.(toy, now, durationMs ?? TOY_PLAY_MS);
}

// A reaction's petting ends with the update after its time; a demo's with
// its own timer.
function petDemo(a, now, reaction) {
  const { c } = a;
  c.setPetting(true, 1, now);
  if (reaction) a.reactionPetUntil = now + 1600;
  else
    a.demoTimer = a.timers.setTimeout(() => {
      a.demoTimer = null;
      if (!a.disposed) c.setPetting(false, 1, a.clock());
    }, 1600);
}

// The act of a demo name on an awake cat.
function playAct(a, name, now, reaction) {
  const { c } = a;
  if (name === 'wake') {
    // Waking was all.
  } else if (name === 'blink') {
    c.blinkUntil = now + 180;
    c.blinkAt = now + 2600;
  } else if (name === 'angry') {
    c.triggerAngryDemo(now);
  } else if (name === 'pet') {
    petDemo(a, now, reaction);
  } else if (Object.hasOwn(TAIL_ACT_OF, name)) {
    c.triggerTailAct(TAIL_ACT_OF[name], now);
  } else if (name === 'poke') {
    c.triggerTailPoke(now);
  } else if (name === 'idle') {
    c.setPetting(false, 1, now);
    c.act = null;
    c.tailAct = null;
  } else if (name === 'tiltL' || name === 'tiltR') {
    c.triggerIdleAct('tilt', now);
    c.tiltDir = name === 'tiltL' ? 1 : -1;
  } else if (Object.hasOwn(idleActs, name)) {
    c.triggerIdleAct(idleActs[name], now);
  }
}

// A demo given its own length holds for that long.
function holdFor(a, name, now, durationMs) {
  const { c } = a;
  a.manualUntil = now + durationMs;
  if (c.act) {
    c.actUntil = now + durationMs;
    c.actSustained = true;
  }
  if (c.tailAct) c.tailActUntil = now + durationMs;
  if (a.tailDemo) {
    a.tailDemo.dur = durationMs / 1000;
    a.tailDemo.auto = true;
  }
  if (a.reactionPetUntil !== null) a.reactionPetUntil = now + durationMs;
  if (name === 'angry') c.angryUntil = now + durationMs;
  if (name === 'blink') c.idleEyeAction = { id: 'eyes:blink', until: now + durationMs, nextBlink: now + 1600 };
}

// runDemo(a, name, {now, reaction, durationMs})
export function runDemo(a, name, opts = {}) {
  if (a.disposed || typeof name !== 'string') return;
  const { c } = a;
  const now = Number.isFinite(opts.now) ? opts.now : a.clock();
  const reaction = Boolean(opts.reaction);
  const durationMs = Number.isFinite(opts.durationMs) && opts.durationMs > 0 ? opts.durationMs : null;
  const toy = toyIdOf(name);

  clearStage(a, name, toy, now);
  resetCat(a, now);
  if (!reaction) scheduleLoop(a, name);

  const pose = sleepPose(name);
  if (pose) {
    a.tailDemo = null;
    a.tailReturn = null;
    c.tailAct = null;
    if (c.mode !== 'sleepy') c.toggleSleep(now);
    c.sleepPose = pose.pose;
    return;
  }
  if (c.mode === 'sleepy') c.wake(now);

  if (toy) startToyDemo(a, toy, now, durationMs);
  else playAct(a, name, now, reaction);

  if (durationMs !== null) holdFor(a, name, now, durationMs);
}

// Ends a petting demo or reaction; with cancelAction the act, toy, tail
// demo and eye action go too.
export function endPetting(a, now, cancelAction) {
  const { c, r } = a;
  a.demoTimer = clearTimer(a, a.demoTimer);
  a.reactionPetUntil = null;
  a.manualUntil = Math.min(a.manualUntil, now);
  stopSound(a);
  if (!cancelAction) return;
  if (c.act || c.tailAct || activeToy(a) || r.desktopDemo) r.startPoseTransition?.(now, 280);
  a.bellyDemoStart = null;
  if (a.tailDemo) {
    if (c.dragging || c.mode === 'sleepy' || c.reduceMotion) a.tailDemo = null;
    else beginTailReturn(a, now);
  }
  if (activeToy(a)) r.stopToy?.();
  c.act = null;
  c.bellyRubUntil = 0;
  c.tailAct = null;
  c.tailTapKey = null;
  c.tailTapFired = false;
  if (c.idleEyeAction) {
    c.idleEyeAction = null;
    c.blinkUntil = 0;
  }
}
