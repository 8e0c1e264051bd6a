// Everything the cat does on its own or on request: idle plan playback,
// manual demos and their loops, the welcome after a long absence, the
// floor-tail demos, and the idle status the pet page reports.
//
// Renderer contract used here (all optional): startToy(id, now, ms),
// stopToy(), activeToy ({id, playing, clock}), bellyBlend, toyBlend,
// actionAudio {playAction(id), stopAction()}, lifeState {strikeReason},
// startPoseTransition(now, ms). Published on the renderer each frame:
// tailDemo ({kind, k, sweep, clock, amplitude, speed, direction} or null)
// and bellyDemoStart (ms or null).

import { NEVER } from './state-config.js';
import { COMPANION_ACTIONS } from './companion-actions.js';
import { TOY_KINDS } from './idle-catalog.js';
import { sleepPose } from './sleep-pose.js';
import { idleSequence, idleProfiles } from './cat-behavior.js';
import { idleActionId, idleDuration } from './idle-duration.js';
import { idleWindowAction } from './window-actions.js';
import { TAIL_DEMO_DUR, tailDemoAmounts, tailReturnDuration } from './floor-tail-motion.js';
import { smooth } from '../core/math.js';

export const TOY_PLAY_MS = 6000;
const TOY_LOOP_MS = 6300;
const WAKE_MS = 1300;
const QUIET_BEFORE_STEP_MS = 4000;
const WELCOME_AFTER_MS = 60000;
const WINDOW_ERROR = '窗口动作未能执行。';

const companionMs = Object.fromEntries(COMPANION_ACTIONS.map((a) => [a.id, Math.round(a.seconds * 1000)]));
export const DEMO_DELAY = Object.freeze({
  lookL: 1800,
  lookR: 1800,
  tiltL: 1800,
  tiltR: 1800,
  ear: 800,
  earL: 800,
  earR: 800,
  lick: 3400,
  lickL: 3400,
  lickR: 3400,
  belly: 7400,
  pet: 2400,
  sweep: 2600,
  flick: 1300,
  tapKey: 600,
  slamKey: 700,
  poke: 1200,
  tailDown: 2600,
  floorSweep: 3600,
  angry: 2800,
  blink: 2800,
  yawn: 3000,
  washFace: 5000,
  knead: 4000,
  scratchEar: 3600,
  lookAway: 3000,
  ...companionMs,
});

const IDLE_ACTS = Object.freeze({
  ...Object.fromEntries(
    [
      'lookL',
      'lookR',
      'ear',
      'earL',
      'earR',
      'lickL',
      'lickR',
      'yawn',
      'washFace',
      'knead',
      'scratchEar',
      'lookAway',
      ...COMPANION_ACTIONS.map((a) => a.id),
    ].map((id) => [id, id]),
  ),
  lick: 'lickR',
  belly: 'belly_up',
});
const TAIL_STATES = new Set(['sweep', 'flick', 'tapKey', 'slamKey', 'poke', 'tailDown', 'floorSweep']);
const TAIL_ACT_OF = Object.freeze({ sweep: 'sweep', flick: 'flick', tapKey: 'tap_key', slamKey: 'slam_key' });
const PREFIX = /^Error invoking remote method '[^']*'[:\s]*/;

// The message of a failed window action without the shell's invoke prefix.
export function windowErrorText(error) {
  let text =
    typeof error?.message === 'string' && error.message
      ? error.message
      : typeof error === 'string' && error
        ? error
        : WINDOW_ERROR;
  text = text.replace(PREFIX, '').replace(/^Error:\s*/, '');
  return text || WINDOW_ERROR;
}

export function toyIdOf(name) {
  if (typeof name !== 'string') return null;
  if (name === 'ballToy') return 'cat.toy.ball';
  if (name.startsWith('cat.toy.')) return TOY_KINDS.includes(name.slice(8)) ? name : null;
  return TOY_KINDS.includes(name) ? `cat.toy.${name}` : null;
}

export function demoDelay(name) {
  return Object.hasOwn(DEMO_DELAY, name) ? DEMO_DELAY[name] : null;
}

// The belly demo's head and hind feet: t in seconds since its start.
export function bellyDemoPose(t) {
  const beat = (s, d) => Math.sin(Math.PI * Math.min(1, Math.max(0, (t - s) / d))) ** 2;
  const tuck = beat(0, 0.55);
  const peek = beat(1.05, 1.45) + beat(4.65, 1.6);
  const feet = [0, 1].map((i) => {
    const delay = 0.26 * i;
    const kick = beat(1.8 + delay, 0.52) + beat(2.55 + delay, 0.47) + beat(4.8 + delay, 0.68);
    return { rotX: -0.45 * kick, z: 0.14 * kick, y: 0.07 * kick };
  });
  return { head: { z: 0.16 * tuck - 0.19 * peek, y: 0.21 * peek, x: -0.12 * peek }, feet };
}

// createActionController(renderer, controller, activity, options)
//   options: now(), random(), timers {setTimeout, clearTimeout}, uuid(), windowHandler
export function createActionController(renderer, controller, activity, options = {}) {
  const r = renderer ?? {};
  const c = controller;
  const clock = options.now ?? (() => globalThis.performance?.now?.() ?? Date.now());
  const random = options.random ?? Math.random;
  const timers = options.timers ?? globalThis;
  const uuid = options.uuid ?? (() => globalThis.crypto?.randomUUID?.() ?? `task-${Math.floor(random() * 1e12)}`);
  const send = typeof activity === 'function' ? activity : () => {};
  let windowHandler = options.windowHandler ?? null;
  let disposed = false;

  let step = null;
  let cursor = null; // {profileId, index}: the last finished entry of the playing profile
  let playingProfileId = null;
  let pendingProfileId = null;
  let bag = [];
  let windowError = null;

  let manualUntil = 0;
  let demoTimer = null;
  let loopTimer = null;
  let loopState = null;
  const loops = { state: false, tail: false };
  let reactionPetUntil = null;
  let bellyDemoStart = null;
  let tailDemo = null;
  let tailReturn = null; // {start, dur, k, sweep, clock, kind}

  let seenInput = c.lastInput;
  let welcomeReady = false;

  const behavior = () => c.config.behavior;
  const idle = () => behavior().idle ?? {};
  const audio = () => r.actionAudio ?? null;
  const playSound = (id) => {
    try {
      audio()?.playAction?.(id);
    } catch {
      /* sound is best effort */
    }
  };
  const stopSound = () => {
    try {
      audio()?.stopAction?.();
    } catch {
      /* sound is best effort */
    }
  };
  const perched = () => Boolean(c.windowPerched);
  const strike = () => Boolean(c.lifeStrike);
  const activeToy = () => r.activeToy ?? null;
  const toyPlaying = (toy) => Boolean(toy && toy.playing !== false);

  function toyKinds() {
    const mode = idle().toy?.mode ?? 'off';
    if (mode === 'off' || typeof r.startToy !== 'function') return [];
    return mode === 'random' ? [...TOY_KINDS] : TOY_KINDS.includes(mode) ? [mode] : [];
  }

  function availableEntries(profile) {
    const toys = toyKinds().length > 0;
    return idleSequence(profile).filter((e) => {
      const id = idleActionId(e);
      if (id === 'toy') return toys;
      if (id.startsWith('window:')) return Boolean(windowHandler) && idleWindowAction(id) !== null;
      return true;
    });
  }

  function profiles() {
    return idleProfiles(idle());
  }

  function availableProfiles() {
    return profiles().filter((p) => availableEntries(p).length > 0);
  }

  function profileById(id) {
    return profiles().find((p) => p.id === id) ?? null;
  }

  function somethingToPlay() {
    return availableProfiles().length > 0;
  }

  const previousKeepAwake = c.keepAwake;
  c.keepAwake = () => perched() || (idle().enabled !== false && !c.reduceMotion && somethingToPlay());

  function chooseProfile() {
    const available = availableProfiles();
    if (!available.length) return null;
    if (pendingProfileId && available.some((p) => p.id === pendingProfileId)) return pendingProfileId;
    const ids = available.map((p) => p.id);
    const mode = idle().playbackMode;
    let choice;
    if (mode === 'random') {
      choice = ids[Math.floor(random() * ids.length) % ids.length];
    } else if (mode === 'sequence') {
      const at = ids.indexOf(playingProfileId);
      choice = ids[(at + 1) % ids.length];
    } else {
      bag = bag.filter((id) => ids.includes(id));
      if (!bag.length) {
        bag = [...ids];
        for (let i = bag.length - 1; i > 0; i -= 1) {
          const j = Math.floor(random() * (i + 1)) % (i + 1);
          [bag[i], bag[j]] = [bag[j], bag[i]];
        }
        if (bag.length > 1 && bag[0] === playingProfileId) [bag[0], bag[1]] = [bag[1], bag[0]];
      }
      choice = bag.shift();
    }
    pendingProfileId = choice;
    return choice;
  }

  // The next entry: {profile, entries, index, entry, switching}.
  function nextEntry() {
    if (playingProfileId && cursor && cursor.profileId === playingProfileId) {
      const profile = profileById(playingProfileId);
      if (profile) {
        const entries = availableEntries(profile);
        if (cursor.index + 1 < entries.length) {
          return { profile, entries, index: cursor.index + 1, entry: entries[cursor.index + 1], switching: false };
        }
      }
    }
    const id = chooseProfile();
    if (!id) return null;
    const profile = profileById(id);
    const entries = availableEntries(profile);
    return entries.length ? { profile, entries, index: 0, entry: entries[0], switching: true } : null;
  }

  function stopStep(now, normal) {
    const s = step;
    if (!s) return;
    step = null;
    if (s.id.startsWith('eyes:')) {
      c.idleEyeAction = null;
      if (s.id === 'eyes:blink') c.blinkUntil = 0;
    }
    if (s.windowTask && !s.windowTask.done) {
      s.windowTask.done = true;
      try {
        windowHandler?.cancel?.(s.windowTask.token);
      } catch {
        /* the host cleans up on its side */
      }
    }
    if (s.toy && activeToy() === s.toy) r.stopToy?.();
    if (tailDemo && tailDemo.auto && tailDemo.step === s) beginTailReturn(now);
    if (c.bellyRubUntil <= now) {
      if (c.act && c.act === s.id && c.actStartAt === s.start) c.act = null;
      if (c.tailAct && c.tailAct === s.id && c.tailActStartAt === s.start) {
        c.tailAct = null;
        c.tailTapKey = null;
        c.tailTapFired = false;
      }
    }
    if (normal) cursor = { profileId: s.profileId, index: s.index };
    stopSound();
  }

  function startStep(choice, now) {
    const { profile, index, entry } = choice;
    if (choice.switching) {
      playingProfileId = profile.id;
      cursor = { profileId: profile.id, index: -1 };
    }
    pendingProfileId = null;
    const id = idleActionId(entry);
    const seconds = idleDuration(entry, profile.durations?.[entry] ?? profile.durations?.[id]);
    const duration = seconds * 1000;
    const s = {
      id,
      key: entry,
      start: now,
      end: now + duration,
      duration,
      playStart: null,
      toy: null,
      windowTask: null,
      profileId: profile.id,
      index,
    };
    step = s;
    playSound(id);
    if (id.startsWith('window:')) {
      const task = { token: uuid(), done: false };
      s.windowTask = task;
      queueMicrotask(() => {
        if (disposed || step !== s || !windowHandler) return;
        let result;
        try {
          result = Promise.resolve(windowHandler.start(task.token, id, seconds));
        } catch (error) {
          result = Promise.reject(error);
        }
        result
          .then(
            () => {
              windowError = null;
            },
            (error) => {
              windowError = windowErrorText(error);
            },
          )
          .finally(() => {
            task.done = true;
          });
      });
    } else if (id.startsWith('eyes:')) {
      c.idleEyeAction = { id, until: s.end, nextBlink: now };
      if (id === 'eyes:blink') {
        c.blinkUntil = now + 180;
        c.idleEyeAction.nextBlink = now + 1600;
      }
    } else if (id === 'toy') {
      const kinds = toyKinds();
      const kind = kinds[Math.floor(random() * kinds.length) % kinds.length];
      r.startToy?.(`cat.toy.${kind}`, now, duration);
      s.toy = activeToy();
    } else if (id === 'floorSweep' || id === 'tailDown') {
      tailDemo = {
        kind: id,
        start: now,
        auto: true,
        dur: seconds,
        variant: 0.28,
        speed: 2.5,
        k: 0,
        sweep: 0,
        clock: 0,
        step: s,
      };
      tailReturn = null;
    } else if (id === 'sweep' || id === 'flick') {
      c.triggerTailAct(id, now, duration);
      s.start = c.tailActStartAt;
    } else {
      c.triggerIdleAct(id, now, duration, true);
      s.start = c.actStartAt;
    }
  }

  function flagsNow(now) {
    return c.computeFlags(now);
  }

  function quiet(flags) {
    const eyesFollow = step?.id === 'eyes:follow' && !flags.typing && !flags.asleep && !flags.dragging;
    return (flags.calm || eyesFollow) && !c.pet && !c.mouseDown && !flags.angry && !flags.bellyRub;
  }

  function updateIdle(now, flags) {
    const enabled = idle().enabled !== false && !c.reduceMotion;
    if (step?.windowTask) {
      if (!enabled || c.dragging) stopStep(now, false);
      else if (step.windowTask.done) stopStep(now, true);
      return;
    }
    if (perched()) {
      stopStep(now, false);
      return;
    }
    if (strike()) {
      stopStep(now, false);
      return;
    }
    const isQuiet = quiet(flags);
    if (step) {
      if (step.toy === null && step.id === 'toy' && activeToy()) step.toy = activeToy();
      if (step.toy && step.playStart === null && toyPlaying(step.toy)) step.playStart = now;
      const inputAfter = step.id !== 'eyes:follow' && c.lastInput > step.start;
      if (!enabled || !isQuiet || inputAfter) {
        stopStep(now, false);
        return;
      }
      if (step.toy && activeToy() === step.toy) return;
      if (now < step.end && !(step.toy && activeToy() !== step.toy)) return;
      stopStep(now, true);
      return;
    }
    if (!canStart(now, enabled, isQuiet)) return;
    const choice = nextEntry();
    if (choice) startStep(choice, now);
  }

  function canStart(now, enabled, isQuiet) {
    return (
      enabled &&
      isQuiet &&
      now - c.lastInput >= QUIET_BEFORE_STEP_MS &&
      now >= manualUntil &&
      now >= (c.interactionActionUntil || 0) &&
      !loopState &&
      !c.act &&
      !c.tailAct &&
      !activeToy() &&
      !tailDemo &&
      !tailReturn &&
      (r.bellyBlend ?? 0) <= 0.02 &&
      (r.toyBlend ?? 0) <= 0.04
    );
  }

  function beginTailReturn(now) {
    if (!tailDemo) return;
    const k = tailDemo.k;
    const demo = tailDemo;
    tailDemo = null;
    if (c.dragging || c.tailAct || c.mode === 'sleepy' || c.reduceMotion) return;
    const dur = tailReturnDuration(k);
    if (dur <= 0) return;
    tailReturn = {
      start: now,
      dur,
      k,
      sweep: demo.sweep,
      clock: demo.clock,
      kind: demo.kind,
      variant: demo.variant,
      speed: demo.speed,
    };
    c.nextTailAct = Math.max(c.nextTailAct, now + dur * 1000 + 1500);
  }

  function updateTail(now) {
    if (tailDemo && !c.reduceMotion) {
      const t = (now - tailDemo.start) / 1000;
      const a = tailDemoAmounts(tailDemo, t);
      tailDemo.k = a.k;
      tailDemo.sweep = a.sweep;
      tailDemo.clock = t;
      if (a.done) tailDemo = null;
    } else if (tailDemo && c.reduceMotion) {
      tailDemo = null;
    }
    if (tailReturn) {
      const blocked = c.dragging || c.tailAct || c.act === 'belly_up' || c.act === 'stretch' || c.reduceMotion;
      const t = (now - tailReturn.start) / 1000 / tailReturn.dur;
      if (blocked || t >= 1) tailReturn = null;
    }
    let published = null;
    if (tailDemo) {
      published = {
        kind: tailDemo.kind,
        k: tailDemo.k,
        sweep: tailDemo.sweep,
        clock: tailDemo.clock,
        amplitude: tailDemo.auto ? tailDemo.variant : 0.32,
        speed: tailDemo.auto ? tailDemo.speed : 3.2,
        direction: 1,
      };
    } else if (tailReturn) {
      const t = Math.min(1, (now - tailReturn.start) / 1000 / tailReturn.dur);
      published = {
        kind: tailReturn.kind,
        k: tailReturn.k * (1 - smooth(0, 1, t)),
        sweep: tailReturn.sweep * (1 - t) ** 2,
        clock: tailReturn.clock + (now - tailReturn.start) / 1000,
        amplitude: tailReturn.variant ?? 0.32,
        speed: tailReturn.speed ?? 3.2,
        direction: 1,
      };
    }
    r.tailDemo = published;
    r.bellyDemoStart = c.act === 'belly_up' && bellyDemoStart !== null ? bellyDemoStart : null;
  }

  function updateWelcome(now) {
    if (c.lastInput !== seenInput) {
      const wasReady = welcomeReady;
      welcomeReady = false;
      seenInput = c.lastInput;
      if (
        wasReady &&
        behavior().interactionEnabled !== false &&
        !perched() &&
        !strike() &&
        !c.dragging &&
        !c.pet &&
        !c.isAngry &&
        !activeToy()
      ) {
        const lastKey = c.lastKey;
        const lastMouse = c.lastMouse;
        stopStep(now, false);
        if (c.triggerIdleAct('welcome', now)) {
          c.lastKey = lastKey;
          c.lastMouse = lastMouse;
          playSound('welcome');
        }
      }
    } else if (now - c.lastInput > WELCOME_AFTER_MS) {
      welcomeReady = true;
    }
  }

  function clearTimer(t) {
    if (t !== null) timers.clearTimeout(t);
    return null;
  }

  function isTailState(name) {
    return TAIL_STATES.has(name);
  }

  function resetCat(now) {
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
    seenInput = now;
    welcomeReady = false;
  }

  function scheduleLoop(name, now) {
    const kind = isTailState(name) ? 'tail' : 'state';
    if (!loops[kind]) return;
    const toy = toyIdOf(name);
    const period = toy ? TOY_LOOP_MS : (demoDelay(name) ?? 1000);
    loopState = { name, kind };
    const replay = () => {
      loopTimer = null;
      if (disposed || !loopState || loopState.name !== name || !loops[kind]) return;
      if (toy && activeToy()) {
        loopTimer = timers.setTimeout(replay, 300);
        return;
      }
      run(name, { now: clock() });
    };
    loopTimer = timers.setTimeout(replay, period);
    void now;
  }

  function run(name, opts = {}) {
    if (disposed || typeof name !== 'string') return;
    const now = Number.isFinite(opts.now) ? opts.now : clock();
    const reaction = Boolean(opts.reaction);
    const durationMs = Number.isFinite(opts.durationMs) && opts.durationMs > 0 ? opts.durationMs : null;
    const toy = toyIdOf(name);

    stopStep(now, false);
    if (name === 'idle') beginTailReturn(now);
    else tailReturn = null;
    if (activeToy()) r.stopToy?.();

    manualUntil = now + (toy ? TOY_PLAY_MS : name === 'wake' ? WAKE_MS : (demoDelay(name) ?? 1000));
    bellyDemoStart = name === 'belly' ? now : null;
    if (name === 'floorSweep' || name === 'tailDown') {
      tailDemo = {
        kind: name,
        start: now,
        auto: false,
        dur: TAIL_DEMO_DUR[name],
        variant: 0.32,
        speed: 3.2,
        k: 0,
        sweep: 0,
        clock: 0,
        step: null,
      };
    } else if (name !== 'idle') {
      tailDemo = null;
    }
    send({ type: 'clear' });
    playSound(name);
    demoTimer = clearTimer(demoTimer);
    loopTimer = clearTimer(loopTimer);
    loopState = null;
    reactionPetUntil = null;
    resetCat(now);
    if (!reaction) scheduleLoop(name, now);

    const pose = sleepPose(name);
    if (pose) {
      tailDemo = null;
      tailReturn = null;
      c.tailAct = null;
      if (c.mode !== 'sleepy') c.toggleSleep(now);
      c.sleepPose = pose.pose;
      return;
    }
    if (c.mode === 'sleepy') c.wake(now);

    if (toy) {
      c.wake(now);
      c.act = null;
      c.tailAct = null;
      c.nextAct = Math.max(c.nextAct, now + 6000);
      c.nextTailAct = Math.max(c.nextTailAct, now + 6000);
      r.startToy?.(toy, now, durationMs ?? TOY_PLAY_MS);
    } else if (name === 'wake') {
      // Waking was all.
    } else if (name === 'blink') {
      c.blinkUntil = now + 180;
      c.blinkAt = now + 2600;
    } else if (name === 'angry') {
      c.triggerAngryDemo(now);
    } else if (name === 'pet') {
      c.setPetting(true, 1, now);
      if (reaction) reactionPetUntil = now + 1600;
      else
        demoTimer = timers.setTimeout(() => {
          demoTimer = null;
          if (!disposed) c.setPetting(false, 1, clock());
        }, 1600);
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
    } else if (Object.hasOwn(IDLE_ACTS, name)) {
      c.triggerIdleAct(IDLE_ACTS[name], now);
    }

    if (durationMs !== null) {
      manualUntil = now + durationMs;
      if (c.act) {
        c.actUntil = now + durationMs;
        c.actSustained = true;
      }
      if (c.tailAct) c.tailActUntil = now + durationMs;
      if (tailDemo) {
        tailDemo.dur = durationMs / 1000;
        tailDemo.auto = true;
      }
      if (reactionPetUntil !== null) reactionPetUntil = now + durationMs;
      if (name === 'angry') c.angryUntil = now + durationMs;
      if (name === 'blink') c.idleEyeAction = { id: 'eyes:blink', until: now + durationMs, nextBlink: now + 1600 };
    }
  }

  function status(now) {
    const flags = flagsNow(now);
    const enabled = idle().enabled !== false;
    const has = somethingToPlay();
    let reason;
    const strikeReason = r.lifeState?.strikeReason ?? c.lifeStrikeReason ?? null;
    if (!enabled) reason = 'disabled';
    else if (c.reduceMotion) reason = 'reduced';
    else if (!has && !step) reason = 'empty';
    else if (strike())
      reason =
        strikeReason === 'hungry' ? 'strikeHungry' : strikeReason === 'thirsty' ? 'strikeThirsty' : 'strikeTired';
    else if (step) reason = 'playing';
    else if (flags.asleep) reason = 'sleep';
    else if (c.dragging) reason = 'drag';
    else if (c.pet || flags.happy) reason = 'pet';
    else if (flags.angry) reason = 'angry';
    else if (perched()) reason = 'desktop';
    else if (flags.typing || flags.mousing || c.mouseDown) reason = 'input';
    else if (now < manualUntil || loopState) reason = 'demo';
    else if (now - c.lastInput < QUIET_BEFORE_STEP_MS) reason = 'waiting';
    else reason = 'transition';

    const out = {
      reason,
      current: null,
      next: null,
      profileId: null,
      profileName: null,
      nextProfileId: null,
      nextProfileName: null,
      nextDuration: null,
      preparing: false,
      windowError,
      remainingMs: 0,
      step: 0,
      total: 0,
    };
    const upcoming = enabled && has ? nextEntry() : null;
    if (step) {
      const profile = profileById(step.profileId);
      out.current = step.key;
      out.profileId = step.profileId;
      out.profileName = profile?.name ?? null;
      out.step = step.index + 1;
      out.total = profile ? availableEntries(profile).length : 0;
      out.preparing =
        (step.id === 'toy' && !toyPlaying(step.toy)) || (step.windowTask !== null && step.playStart === null);
      if (out.preparing) out.remainingMs = step.duration;
      else out.remainingMs = Math.max(0, (step.playStart !== null ? step.playStart + step.duration : step.end) - now);
    } else if (playingProfileId) {
      const profile = profileById(playingProfileId);
      out.profileId = playingProfileId;
      out.profileName = profile?.name ?? null;
      out.total = profile ? availableEntries(profile).length : 0;
      if (reason === 'waiting') out.remainingMs = Math.max(0, QUIET_BEFORE_STEP_MS - (now - c.lastInput));
    } else if (reason === 'waiting') {
      out.remainingMs = Math.max(0, QUIET_BEFORE_STEP_MS - (now - c.lastInput));
    }
    if (upcoming) {
      out.next = upcoming.entry;
      out.nextProfileId = upcoming.profile.id;
      out.nextProfileName = upcoming.profile.name;
      const id = idleActionId(upcoming.entry);
      out.nextDuration = idleDuration(
        upcoming.entry,
        upcoming.profile.durations?.[upcoming.entry] ?? upcoming.profile.durations?.[id],
      );
    }
    if (c.isAngry && c.angerSource === 'typing') {
      const choices = c.getAngryTailChoices();
      const playing = c.tailAct && c.angryTailKey && now < c.tailActUntil ? c.angryTailKey : null;
      const index = playing ? choices.indexOf(playing) : -1;
      out.typingPlayback = {
        active: true,
        key: playing,
        step: index >= 0 ? index + 1 : 0,
        total: choices.length,
        remainingMs: playing ? Math.max(0, c.tailActUntil - now) : 0,
      };
    }
    return out;
  }

  return {
    update(now = clock()) {
      if (disposed) return;
      if (reactionPetUntil !== null && now >= reactionPetUntil) {
        reactionPetUntil = null;
        c.setPetting(false, 1, now);
      }
      updateTail(now);
      updateWelcome(now);
      updateIdle(now, flagsNow(now));
    },
    demo(name, opts = {}) {
      run(name, opts);
    },
    setDemoLoop(on, kind) {
      const key = kind === 'tail' ? 'tail' : 'state';
      loops[key] = Boolean(on);
      if (!on && loopState && loopState.kind === key) {
        loopTimer = clearTimer(loopTimer);
        loopState = null;
      }
    },
    idleActionStatus(now = clock()) {
      return status(now);
    },
    cancelPetting(now = clock(), { cancelAction = false } = {}) {
      demoTimer = clearTimer(demoTimer);
      reactionPetUntil = null;
      manualUntil = Math.min(manualUntil, now);
      stopSound();
      if (!cancelAction) return;
      if (c.act || c.tailAct || activeToy() || r.desktopDemo) r.startPoseTransition?.(now, 280);
      bellyDemoStart = null;
      if (tailDemo) {
        if (c.dragging || c.mode === 'sleepy' || c.reduceMotion) tailDemo = null;
        else beginTailReturn(now);
      }
      if (activeToy()) r.stopToy?.();
      c.act = null;
      c.bellyRubUntil = 0;
      c.tailAct = null;
      c.tailTapKey = null;
      c.tailTapFired = false;
      if (c.idleEyeAction) {
        c.idleEyeAction = null;
        c.blinkUntil = 0;
      }
    },
    windowProgress(pose) {
      if (!step?.windowTask || !pose || pose.idleRequest !== step.windowTask.token) return;
      if (['sit', 'walk', 'wash', 'doze'].includes(pose.phase) && step.playStart === null) step.playStart = clock();
    },
    shiftReactionClock(delta) {
      if (!Number.isFinite(delta)) return;
      manualUntil += delta;
      if (bellyDemoStart !== null) bellyDemoStart += delta;
      if (tailDemo) tailDemo.start += delta;
      if (reactionPetUntil !== null) reactionPetUntil += delta;
    },
    reactionDuration(name) {
      if (toyIdOf(name)) return TOY_PLAY_MS;
      if (Object.hasOwn(TAIL_DEMO_DUR, name)) return TAIL_DEMO_DUR[name] * 1000;
      if (name === 'wake') return WAKE_MS;
      return demoDelay(name) ?? 3000;
    },
    behaviorChanged(previous, next) {
      const sig = (b) => JSON.stringify([b?.idle?.enabled, b?.idle?.playbackMode, b?.idle?.profiles]);
      if (sig(previous) === sig(next)) return;
      stopStep(clock(), false);
      cursor = null;
      windowError = null;
      playingProfileId = null;
      pendingProfileId = null;
      bag = [];
    },
    setWindowHandler(handler) {
      windowHandler = handler && typeof handler.start === 'function' ? handler : null;
    },
    get step() {
      return step;
    },
    get tailDemo() {
      return tailDemo;
    },
    get manualUntil() {
      return manualUntil;
    },
    dispose() {
      if (disposed) return;
      stopStep(clock(), true);
      disposed = true;
      demoTimer = clearTimer(demoTimer);
      loopTimer = clearTimer(loopTimer);
      loopState = null;
      c.keepAwake = previousKeepAwake ?? null;
    },
  };
}
