// Tables of the behaviour state machine: act lengths, tail tap targets and key labels.

import { COMPANION_ACTIONS } from './companion-actions.js';

// "Never" for the controller's clocks: far enough back that no recent() test holds.
export const NEVER = -1_000_000_000;

export const HOLD_SWEEP_MS = 175;

export const IDLE_ACT_DURATION = Object.freeze({
  ear: 420,
  earL: 420,
  earR: 420,
  lick: 3200,
  lickL: 3200,
  lickR: 3200,
  lookL: 1700,
  lookR: 1700,
  tilt: 1700,
  belly_up: 7200,
  yawn: 3000,
  washFace: 5000,
  knead: 4000,
  scratchEar: 3600,
  lookAway: 3000,
  ...Object.fromEntries(COMPANION_ACTIONS.map((a) => [a.id, Math.round(a.seconds * 1000)])),
});

export const TAIL_ACT_DURATION = Object.freeze({
  sweep: 2400,
  flick: 1100,
  tap_key: 280,
  slam_key: 440,
  poke_fluff: 780,
});

export const TAIL_TAP_KEYS = Object.freeze(
  [
    ['Space', 'space'],
    ['Enter', '⏎'],
    ['ShiftRight', '⇧'],
    ['Period', '.'],
    ['Comma', ','],
    ['Slash', '/'],
    ['KeyM', 'M'],
  ].map(([code, label]) => Object.freeze({ code, label })),
);

const NAMED_LABELS = Object.freeze({
  Space: 'Space',
  Enter: 'Enter',
  Escape: 'Esc',
  Backspace: 'Backspace',
  Tab: 'Tab',
  CapsLock: 'Caps',
  ShiftLeft: 'Shift',
  ShiftRight: 'Shift',
  ControlLeft: 'Ctrl',
  ControlRight: 'Ctrl',
  AltLeft: 'Alt',
  AltRight: 'Alt',
  MetaLeft: 'Cmd',
  MetaRight: 'Cmd',
  Minus: '-',
  Equal: '=',
  BracketLeft: '[',
  BracketRight: ']',
  Backslash: '\\',
  Semicolon: ';',
  Quote: "'",
  Comma: ',',
  Period: '.',
  Slash: '/',
  Backquote: '`',
});

// The legend shown on a key chip for a key code.
export function keyLabel(code) {
  if (typeof code !== 'string') return '';
  if (/^Key[A-Z]$/.test(code)) return code.slice(3);
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  return Object.hasOwn(NAMED_LABELS, code) ? NAMED_LABELS[code] : code;
}

export function idleActDuration(id) {
  return Object.hasOwn(IDLE_ACT_DURATION, id) ? IDLE_ACT_DURATION[id] : 1700;
}
