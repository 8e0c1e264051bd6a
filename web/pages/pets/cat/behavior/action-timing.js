// How long the cat's demos and idle steps last, which demo names play which
// act, and the text of a failed window action.

import { COMPANION_ACTIONS } from './companion-actions.js';
import { TOY_KINDS } from './idle-catalog.js';

export const TOY_PLAY_MS = 6000;
export const TOY_LOOP_MS = 6300;
export const WAKE_MS = 1300;
export const QUIET_BEFORE_STEP_MS = 4000;
export const WELCOME_AFTER_MS = 60000;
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

// The idle act each demo name plays.
export const idleActs = Object.freeze({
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
export const TAIL_STATES = new Set(['sweep', 'flick', 'tapKey', 'slamKey', 'poke', 'tailDown', 'floorSweep']);
export const TAIL_ACT_OF = Object.freeze({ sweep: 'sweep', flick: 'flick', tapKey: 'tap_key', slamKey: 'slam_key' });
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
