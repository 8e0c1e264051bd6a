// Typing anger with hysteresis, the angry tail combo and the angry demo.

import { CAT_RESPONSE_SETTINGS as R } from '../core/interaction-config.js';
import { NEVER, TAIL_ACT_DURATION, TAIL_TAP_KEYS } from './state-config.js';
import { idleActionId } from './idle-duration.js';
import { resetAnger, clearInputs, wake } from './cat-resets.js';

export { resetAnger };

const PRESS_WINDOW_MS = 1000;
const PRESS_LIMIT = 20;

function typingAnger(c) {
  return c.config.behavior.typingAnger;
}

export function dropParticles(c, kind) {
  c.pendingParticles = c.pendingParticles.filter((p) => p.kind !== kind);
}

export function queueFrustrationParticle(c, now, force = false) {
  if (c.reduceMotion) return false;
  if (!force && now - c.lastAngerParticleAt < R.frustrationParticleGapMs) return false;
  c.pendingParticles.push({ kind: 'anger' });
  c.lastAngerParticleAt = now;
  return true;
}

// Called on every key-down: the press rate over the last second drives anger.
export function registerTypingPressure(c, now) {
  const plan = typingAnger(c);
  if (c.lifeStrike || c.dragging || !plan.enabled) {
    c.typingPressTimes = [];
    return;
  }
  const times = c.typingPressTimes.filter((t) => now - t < PRESS_WINDOW_MS);
  times.push(now);
  c.typingPressTimes = times.slice(-PRESS_LIMIT);
  const rate = c.typingPressTimes.length;
  const threshold = plan.keyRate;
  if (rate < threshold) return;
  if (c.isAngry) c.angryUntil = Math.max(c.angryUntil, now + R.frustrationHoldMs);
  c.anger = Math.min(1, Math.max(R.frustrationStart, c.anger + 0.14 + (rate - threshold) * 0.045));
  if (!c.isAngry) {
    c.isAngry = true;
    c.angerSource = 'typing';
    c.angryUntil = now + R.frustrationHoldMs;
    c.angryTailIndex = 0;
    c.nextAngryTailAt = now;
    queueFrustrationParticle(c, now, true);
  }
}

// Every frame, before the flags.
export function updateAnger(c, dt, now) {
  if (c.angerSource === 'typing' && (c.lifeStrike || !typingAnger(c).enabled)) {
    resetAnger(c);
    dropParticles(c, 'anger');
  }
  const quiet = now - c.lastKey;
  if (quiet > 320) c.anger -= 0.28 * dt;
  else if (c.rate < 5) c.anger -= 0.06 * dt;
  if (c.anger < 0) c.anger = 0;
  if (c.isAngry) {
    if (now > c.angryUntil && c.anger <= R.frustrationStop) {
      c.isAngry = false;
      c.angerSource = null;
      c.angryTailIndex = 0;
      c.nextAngryTailAt = 0;
      c.nextTailAct = Math.max(c.nextTailAct, now + 2500);
    } else if (quiet < 900) {
      queueFrustrationParticle(c, now, false);
    }
  }
  if (!c.reduceMotion && !c.dragging && c.burstPeakRate >= R.reliefKeyRate && quiet >= R.reliefQuietMs) {
    if (quiet < 2000) c.postBurstSighAt = now;
    c.burstPeakRate = 0;
  }
}

function typingPlan(c) {
  return c.angerSource === 'typing' ? typingAnger(c) : null;
}

export function angryTailChoices(c) {
  if (Array.isArray(c.interactionTailChoices) && c.interactionTailChoices.length) return [...c.interactionTailChoices];
  const plan = typingPlan(c);
  const angryTail = c.config.behavior.angryTail ?? [];
  if (plan) {
    if (Array.isArray(plan.order) && plan.order.length) return [...plan.order];
    if (Array.isArray(plan.tail) && plan.tail.length) return [...plan.tail];
    return [...angryTail];
  }
  if (c.isAngry) return [...angryTail];
  return [];
}

function playback(c) {
  const plan = typingPlan(c);
  if (plan)
    return {
      repeat: plan.repeat === 'once' ? 'once' : 'whileActive',
      gapMs: Number.isFinite(plan.gapMs) ? plan.gapMs : 900,
    };
  return { repeat: 'whileActive', gapMs: 900 };
}

export function triggerAngryTail(c, now) {
  if (c.interactionTailManaged) return false;
  const choices = angryTailChoices(c);
  const { repeat, gapMs } = playback(c);
  if (!choices.length || (repeat === 'once' && c.angryTailIndex >= choices.length)) {
    c.nextAngryTailAt = now + 500;
    return false;
  }
  const index = c.angryTailIndex % choices.length;
  const entry = choices[index];
  const id = idleActionId(entry);
  const plan = typingPlan(c);
  let duration;
  if (
    plan &&
    Array.isArray(plan.order) &&
    plan.order.length &&
    !(Array.isArray(c.interactionTailChoices) && c.interactionTailChoices.length)
  ) {
    const seconds = plan.durations?.[entry] ?? plan.durations?.[id];
    duration = Number.isFinite(seconds) ? seconds * 1000 : (TAIL_ACT_DURATION[id] ?? 440);
  } else {
    duration = TAIL_ACT_DURATION[id] ?? 440;
  }
  c.tailAct = id;
  c.tailActStartAt = now;
  c.tailActUntil = now + duration;
  c.tailTapKey =
    id === 'tap_key' ? TAIL_TAP_KEYS[Math.floor(c.random() * TAIL_TAP_KEYS.length) % TAIL_TAP_KEYS.length] : null;
  c.tailTapFired = id === 'tap_key' || id === 'slam_key';
  c.angryTailKey = entry;
  c.angryTailIndex = index + 1;
  if (repeat !== 'once') c.angryTailIndex %= choices.length;
  c.nextAngryTailAt = c.tailActUntil + gapMs;
  return true;
}

// The "angry" reaction: a new anger episode, or the ongoing one continued.
export function triggerAngryDemo(c, now) {
  const continuing = c.isAngry && c.mode === 'awake';
  if (c.mode === 'sleepy') wake(c, now);
  if (!continuing) {
    c.act = null;
    c.bellyRubUntil = 0;
  }
  c.pet = false;
  c.petStartAt = 0;
  c.happyUntil = 0;
  clearInputs(c, now);
  c.rate = 0;
  c.burstPeakRate = 0;
  c.anger = 1;
  c.isAngry = true;
  c.angerSource = 'interaction';
  c.angryUntil = now + R.frustrationHoldMs;
  c.lastKey = NEVER;
  c.lastMouse = NEVER;
  c.lastInput = now;
  c.lastTailAssistAt = now;
  c.thump = 0;
  c.joltAt = NEVER;
  c.nextAct = Math.max(c.nextAct, c.angryUntil + 1500);
  if (!continuing) {
    c.angryTailIndex = 0;
    c.nextAngryTailAt = now;
    triggerAngryTail(c, now);
  }
  queueFrustrationParticle(c, now, !continuing);
}
