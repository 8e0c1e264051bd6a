// Blinking, the end of idle and tail acts, the angry tail combo, and the
// triggers through which the action controller and the interaction play acts.

import { FERNWICK_TIMING as T, CAT_RESPONSE_SETTINGS as R } from '../core/interaction-config.js';
import { AFFECTION_ACTIONS } from './companion-actions.js';
import { IDLE_HEAD_ACTIONS } from './idle-catalog.js';
import { NEVER, IDLE_ACT_DURATION, TAIL_ACT_DURATION, TAIL_TAP_KEYS } from './state-config.js';
import { triggerAngryTail } from './anger-controller.js';
import { wake } from './sleep-controller.js';

const uniform = (c, lo, hi) => lo + c.random() * (hi - lo);

export function clearTailAct(c) {
  c.tailAct = null;
  c.tailTapKey = null;
  c.tailTapFired = false;
}

function endAct(c) {
  c.act = null;
  c.bellyRubUntil = 0;
}

function actInterrupted(c, flags) {
  const common = flags.dragging || flags.asleep || c.pet || c.reduceMotion;
  switch (c.act) {
    case 'belly_up':
      return common || flags.typing;
    case 'welcome':
      return common;
    default:
      if (AFFECTION_ACTIONS.includes(c.act)) return common || flags.typing || flags.mousing;
      return !flags.calm || c.reduceMotion;
  }
}

const blocksTail = (act) => act === 'belly_up' || act === 'stretch';

// Holds the eyes open (a host's switch, e.g. while the user paints on a
// preview): no natural blink and no blink of an "eyes:blink" step while held.
// Releasing it schedules the next natural blink one full gap later.
export function holdEyes(c, held, now) {
  const on = Boolean(held);
  if (on === c.eyesHeld) return;
  c.eyesHeld = on;
  c.blinkUntil = 0;
  if (!on) c.blinkAt = now + uniform(c, T.BLINK_MIN_GAP_MS, T.BLINK_MAX_GAP_MS);
}

export function updateIdle(c, flags, now) {
  // Blink. While the eyes are held, a blink started elsewhere meanwhile (a
  // demo, an idle step) is undone here, before the frame draws the lids.
  const eye = c.idleEyeAction;
  if (c.eyesHeld) c.blinkUntil = 0;
  else if (eye && eye.id === 'eyes:blink' && now < eye.until) {
    if (now >= eye.nextBlink) {
      c.blinkUntil = now + 180;
      eye.nextBlink = now + 1600;
    }
  } else if (c.config.behavior.idle?.eyes?.blink !== false && now >= c.blinkAt) {
    c.blinkUntil = now + T.BLINK_DURATION_MS;
    c.blinkAt = now + uniform(c, T.BLINK_MIN_GAP_MS, T.BLINK_MAX_GAP_MS);
  }

  // End of the idle act.
  if (c.act) {
    const owned = now < c.interactionActionUntil && !c.dragging && !c.reduceMotion;
    if (now >= c.actUntil || (actInterrupted(c, flags) && !owned)) endAct(c);
  }

  // Tail acts.
  if (c.tailAct && now >= c.tailActUntil) clearTailAct(c);
  if (c.tailAct && (flags.asleep || c.dragging || c.reduceMotion || blocksTail(c.act))) clearTailAct(c);

  // Angry tail combo.
  if (
    c.isAngry &&
    !flags.asleep &&
    !c.dragging &&
    !c.reduceMotion &&
    !blocksTail(c.act) &&
    !c.tailAct &&
    now >= c.nextAngryTailAt
  ) {
    triggerAngryTail(c, now);
  }

  // A controller without an idle planner picks its own small acts.
  if (!c.config.idleSequenceManaged && flags.calm && !c.act && now >= c.nextAct) {
    const pool = IDLE_HEAD_ACTIONS.map((a) => a.id).filter((id) => Object.hasOwn(IDLE_ACT_DURATION, id));
    triggerIdleAct(c, pool[Math.floor(c.random() * pool.length) % pool.length], now);
  }
  if (!c.config.idleSequenceManaged && flags.calm && !c.tailAct && !c.isAngry && now >= c.nextTailAct) {
    triggerTailAct(c, c.random() < 0.5 ? 'sweep' : 'flick', now);
  }
}

// Where in a tail act the tip lands on its key (the tail's tap track reaches
// full contact there).
const TAIL_STRIKE_AT = Object.freeze({ tap_key: 0.3, slam_key: 0.38 });

// A tap or slam onto a named key reports the struck key once per act, when
// the tip lands.
export function strikeTailKey(c, now) {
  const at = TAIL_STRIKE_AT[c.tailAct];
  const code = c.tailTapKey?.code ?? (typeof c.tailTapKey === 'string' ? c.tailTapKey : null);
  if (at === undefined || !code || c.tailTapStruckAt === c.tailActStartAt) return false;
  const progress = (now - c.tailActStartAt) / Math.max(1, c.tailActUntil - c.tailActStartAt);
  if (progress < at || progress > 1) return false;
  c.tailTapStruckAt = c.tailActStartAt;
  c.onTailKeyTap?.(code, now);
  return true;
}

export function triggerIdleAct(c, id, now, duration, sustained) {
  if (!Object.hasOwn(IDLE_ACT_DURATION, id)) return false;
  if (c.mode === 'sleepy') wake(c, now);
  c.lastKey = NEVER;
  c.lastMouse = NEVER;
  if (id === 'tilt') c.tiltDir = c.random() < 0.5 ? 1 : -1;
  c.act = id;
  c.actStartAt = now;
  c.actUntil = now + (Number.isFinite(duration) ? duration : IDLE_ACT_DURATION[id]);
  c.actSustained = Boolean(sustained);
  c.nextAct = c.actUntil + uniform(c, T.IDLE_ACT_MIN_GAP_MS, T.IDLE_ACT_MAX_GAP_MS);
  if (id === 'belly_up') c.lastBellyUpAt = now;
  return true;
}

export function triggerTailAct(c, id, now, duration) {
  if (!Object.hasOwn(TAIL_ACT_DURATION, id)) return false;
  c.tailAct = id;
  c.tailActStartAt = now;
  c.tailActUntil = now + (Number.isFinite(duration) ? duration : TAIL_ACT_DURATION[id]);
  c.nextTailAct = c.tailActUntil + uniform(c, 5000, 11000);
  c.tailTapFired = false;
  c.tailTapCursor = (c.tailTapCursor + 1) % TAIL_TAP_KEYS.length;
  c.tailTapKey = id === 'tap_key' || id === 'slam_key' ? TAIL_TAP_KEYS[c.tailTapCursor] : null;
  return true;
}

export function triggerTailPoke(c, now) {
  if (c.dragging || c.mode === 'sleepy' || c.act === 'belly_up') return false;
  c.lastInput = now;
  c.tailAct = 'poke_fluff';
  c.tailActStartAt = now;
  c.tailActUntil = now + TAIL_ACT_DURATION.poke_fluff;
  c.nextTailAct = c.tailActUntil + uniform(c, 4200, 9000);
  c.tailTapKey = null;
  c.tailTapFired = false;
  c.tailPokeUntil = now + R.TAIL_POKE_LOOK_MS;
  return true;
}
