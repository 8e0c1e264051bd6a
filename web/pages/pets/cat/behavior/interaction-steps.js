// Touch reactions: the mood and state a touched part plays, renewed by input
// and paced by the frame clock, so a reaction never stutters when requests
// arrive at irregular intervals. Steps of the interaction context `x`:
// {r: the renderer, c: the cat controller, actions, tail, request, current}
// (see interaction-state.js).

import { desktopAdventure, isDesktopAdventureId } from './desktop-adventures.js';
import { isWindowInteraction } from './window-actions.js';
import { touchDuration } from './touch-config.js';
import { clearAngerLevel } from './cat-resets.js';

const RENEW_MS = 700;
const EFFECT_MS = 350;
const HOLD_AT = 0.55;

const behavior = (x) => x.c.config.behavior;
const windowBusy = (x) => isWindowInteraction(x.r.windowPose);
const playbackOf = (x, rule) => rule ?? behavior(x).touchPlayback ?? { repeat: 'whileActive', gapMs: 300 };
const gapOf = (p) => (Number.isFinite(p.gapMs) ? p.gapMs : 0);
const requestActive = (x, now) =>
  Boolean(x.request && x.current && now - x.request.at < RENEW_MS && x.request.signature === x.current.signature);

function clearDesktopDemo(x) {
  const { r } = x;
  if (typeof r.clearDesktopDemo === 'function') r.clearDesktopDemo();
  else r.desktopDemo = null;
}

const dropParticles = (x, kind) => {
  x.c.pendingParticles = x.c.pendingParticles.filter((p) => p.kind !== kind);
};

function releaseTail(x) {
  const { c } = x;
  c.interactionTailChoices = null;
  c.interactionTailManaged = false;
}

function start(x, id, now, keepTail, timedSeconds = null) {
  const { r, c, actions, tail } = x;
  const rule = x.request.rule;
  const saved = keepTail ? tail.snapshot() : null;
  x.current = {
    id,
    mood: x.request.mood,
    rule,
    signature: x.request.signature,
    until: now,
    holdStart: now,
    lastFrame: now,
    holding: false,
    holdDone: false,
    stepIndex: x.current?.timed && keepTail ? x.current.stepIndex : 0,
    sequenceDone: false,
    nextEffectAt: now + EFFECT_MS,
    timed: timedSeconds !== null,
  };
  c.interactionTailChoices = rule && Array.isArray(rule.tail) && rule.tail.length ? [...rule.tail] : null;
  c.interactionTailManaged = Boolean(rule);

  clearDesktopDemo(x);
  if (typeof r.clearWindowPose === 'function') r.clearWindowPose();
  else r.windowPose = null;
  c.windowPerched = false;

  const adventure = isDesktopAdventureId(id) ? desktopAdventure(id) : null;
  if (isDesktopAdventureId(id)) {
    actions.demo('idle', { now, reaction: true });
    r.desktopDemo = { id, start: now };
    c.windowPerched = true;
  } else {
    actions.demo(id, { now, reaction: true, durationMs: timedSeconds !== null ? timedSeconds * 1000 : undefined });
  }

  if (saved) tail.restore(saved);
  else tail.start(rule, now);

  let until;
  if (timedSeconds !== null) {
    until = now + timedSeconds * 1000;
  } else {
    until = now + (adventure ? adventure.seconds * 1000 : actions.reactionDuration(id));
    if (c.act) until = Math.max(until, c.actUntil);
    if (!rule && c.tailAct) until = Math.max(until, c.tailActUntil);
    if (id === 'angry') until = Math.max(until, c.angryUntil);
  }
  x.current.until = until;

  if (x.current.mood === 'happy') {
    clearAngerLevel(c);
    c.happyUntil = Math.max(c.happyUntil, until);
    dropParticles(x, 'anger');
    if (id !== 'pet') c.pendingParticles.push({ kind: 'fish' });
  } else if (x.current.mood === 'angry') {
    c.pet = false;
    c.petStartAt = 0;
    c.happyUntil = 0;
    c.anger = 1;
    c.isAngry = true;
    c.angerSource = 'interaction';
    c.angryUntil = Math.max(c.angryUntil, until);
    dropParticles(x, 'fish');
    if (id !== 'angry') c.queueFrustrationParticle(now, true);
  }
  c.interactionActionUntil = until;
  c.interactionEffectUntil = until;
  x.current.holdStart = now + HOLD_AT * (until - now);
}

function startSequenceStep(x, index, now, keepTail) {
  const rule = x.request.rule;
  const list = rule.actions;
  const id = list.length ? list[index] : 'idle';
  const seconds = touchDuration(id, rule.durations?.[id]);
  start(x, id, now, keepTail, seconds);
  x.current.stepIndex = index;
}

// The hold: time stands still for the reaction while the touch continues.
function shiftClocks(x, delta, withTail) {
  const { r, c, actions } = x;
  for (const k of ['actStartAt', 'actUntil', 'angryUntil', 'happyUntil', 'wokeAt', 'blinkUntil', 'nextAct'])
    c[k] += delta;
  if (withTail) for (const k of ['tailActStartAt', 'tailActUntil', 'tailPokeUntil', 'nextTailAct']) c[k] += delta;
  if (r.desktopDemo && Number.isFinite(r.desktopDemo.start)) r.desktopDemo.start += delta;
  actions.shiftReactionClock?.(delta);
  r.activeToy?.shiftClock?.(delta);
  x.current.until += delta;
  c.interactionActionUntil = x.current.until;
}

export function reset(x) {
  const { c, tail } = x;
  x.request = null;
  x.current = null;
  tail.reset();
  releaseTail(x);
  c.interactionMood = null;
  c.interactionEffectUntil = 0;
  c.interactionActionUntil = 0;
}

export function play(x, now, mood, rule) {
  const { r, c } = x;
  if (windowBusy(x)) return false;
  if (c.lifeStrike) {
    r.lifeStrikeTouchAt = now;
    return false;
  }
  const bh = behavior(x);
  const id = rule?.action ?? (mood === 'happy' ? bh.happyState : bh.angryState) ?? (mood === 'happy' ? 'pet' : 'angry');
  const fresh = !x.request || now - x.request.at > RENEW_MS;
  const signature = JSON.stringify([id, mood, rule ?? null]);
  x.request = { id, mood, rule: rule ?? null, signature, at: now };
  const playing = x.current && now < x.current.until;

  if (rule && Array.isArray(rule.actions)) {
    if (!x.current || x.current.signature !== signature || (x.current.sequenceDone && fresh))
      startSequenceStep(x, 0, now, false);
    return true;
  }
  const playback = playbackOf(x, rule);
  if (x.current && x.current.signature !== signature && playing) {
    start(x, id, now, false);
  } else if (
    playing &&
    x.current.id === 'angry' &&
    mood === 'angry' &&
    c.isAngry &&
    playback.repeat === 'whileActive'
  ) {
    c.triggerAngryDemo(now);
    x.current.until = Math.max(x.current.until, c.angryUntil, c.tailAct ? c.tailActUntil : 0);
    c.interactionActionUntil = x.current.until;
  } else if (
    !x.current ||
    (!playing && now >= x.current.until + gapOf(playback) && (fresh || playback.repeat === 'whileActive'))
  ) {
    const keepTail = Boolean(x.current) && !fresh && x.current.signature === signature;
    start(x, id, now, keepTail);
  }
  return true;
}

export function update(x, now) {
  const { c, tail } = x;
  if (!x.current) {
    tail.update(now, false);
    return;
  }
  if (windowBusy(x) || c.lifeStrike || c.dragging || behavior(x).interactionEnabled === false) {
    reset(x);
    return;
  }
  const playback = playbackOf(x, x.current.rule);
  const gap = gapOf(playback);
  const active = requestActive(x, now);
  // The frame's clock moves on before anything else, so a hold never adds
  // up the time of frames it did not see.
  const lastFrame = x.current.lastFrame;
  x.current.lastFrame = now;

  if (x.current.timed) {
    if (now >= x.current.until + gap && !x.current.sequenceDone) {
      const list = x.current.rule.actions;
      if (x.current.stepIndex + 1 < list.length) startSequenceStep(x, x.current.stepIndex + 1, now, true);
      else if (active && playback.repeat === 'whileActive') startSequenceStep(x, 0, now, true);
      else {
        x.current.sequenceDone = true;
        clearDesktopDemo(x);
        if (c.mode === 'sleepy') c.wake(now);
      }
    }
  } else if (playback.repeat === 'hold' && !x.current.holdDone) {
    if (active && now > x.current.holdStart) {
      const delta = now - lastFrame;
      if (delta > 0) shiftClocks(x, delta, !x.current.rule);
      x.current.holding = true;
    } else if (x.current.holding && !active) {
      x.current.holding = false;
      x.current.holdDone = true;
    }
  }

  tail.update(now, active);

  const playing = now < x.current.until || tail.active || (active && playback.repeat === 'whileActive');
  if (playing) {
    c.interactionEffectUntil = Math.max(c.interactionEffectUntil, now + EFFECT_MS);
    c.interactionMood = x.current.mood;
    if (now >= x.current.nextEffectAt) {
      x.current.nextEffectAt = now + EFFECT_MS;
      if (!c.reduceMotion) {
        if (x.current.mood === 'happy') c.pendingParticles.push({ kind: 'fish' });
        else if (x.current.mood === 'angry') c.queueFrustrationParticle(now, true);
      }
    }
  } else {
    c.interactionEffectUntil = 0;
    c.interactionMood = null;
  }
  if (now >= x.current.until && !active && !tail.active) releaseTail(x);

  if (
    !x.current.timed &&
    playback.repeat === 'whileActive' &&
    now >= x.current.until + gap &&
    x.request &&
    now - x.request.at < RENEW_MS
  ) {
    start(x, x.current.id, now, true);
  }
  x.current.lastFrame = now;
}
