// The switch table that maps the desktop hook's scan codes to key codes, and
// the strike model of the portrait renderer. Scan codes identify switches,
// never characters. Extended keys carry 0x0E00 plus their code.

import { PHYSICAL_KEY_ROWS } from './keyboard-config.js';
import { clamp } from '../../../utils/values.js';

export { clamp };

// Smoothstep of t clamped to 0..1.
export function ease(t) {
  const c = clamp(t, 0, 1);
  return c * c * (3 - 2 * c);
}

const EXTENDED = 0x0e00;
const PITCH = 12;
const GAP = 2.1;

const SWITCH_ROWS = [
  [
    ['Escape', 1],
    ['Digit1', 2],
    ['Digit2', 3],
    ['Digit3', 4],
    ['Digit4', 5],
    ['Digit5', 6],
    ['Digit6', 7],
    ['Digit7', 8],
    ['Digit8', 9],
    ['Digit9', 10],
    ['Digit0', 11],
    ['Minus', 12],
    ['Equal', 13],
    ['Backspace', 14, 2],
  ],
  [
    ['Tab', 15, 1.5],
    ['KeyQ', 16],
    ['KeyW', 17],
    ['KeyE', 18],
    ['KeyR', 19],
    ['KeyT', 20],
    ['KeyY', 21],
    ['KeyU', 22],
    ['KeyI', 23],
    ['KeyO', 24],
    ['KeyP', 25],
    ['BracketLeft', 26],
    ['BracketRight', 27],
    ['Backslash', 43, 1.5],
  ],
  [
    ['CapsLock', 58, 1.75],
    ['KeyA', 30],
    ['KeyS', 31],
    ['KeyD', 32],
    ['KeyF', 33],
    ['KeyG', 34],
    ['KeyH', 35],
    ['KeyJ', 36],
    ['KeyK', 37],
    ['KeyL', 38],
    ['Semicolon', 39],
    ['Quote', 40],
    ['Enter', 28, 2.25],
  ],
  [
    ['ShiftLeft', 42, 2.25],
    ['KeyZ', 44],
    ['KeyX', 45],
    ['KeyC', 46],
    ['KeyV', 47],
    ['KeyB', 48],
    ['KeyN', 49],
    ['KeyM', 50],
    ['Comma', 51],
    ['Period', 52],
    ['Slash', 53],
    ['ShiftRight', 54, 2.75],
  ],
  [
    ['ControlLeft', 29, 1.5],
    ['MetaLeft', EXTENDED + 0x5b, 1.25],
    ['AltLeft', 56, 1.25],
    ['Space', 57, 7],
    ['AltRight', EXTENDED + 0x38, 1.25],
    ['MetaRight', EXTENDED + 0x5c, 1.25],
    ['ControlRight', EXTENDED + 0x1d, 1.5],
  ],
];

export const switches = Object.freeze(
  SWITCH_ROWS.flatMap((keys, rowIndex) => {
    let offset = 0;
    return keys.map(([code, scan, w = 1]) => {
      const entry = Object.freeze({
        code,
        scan,
        x: (7.5 - offset - w / 2) * PITCH,
        y: (rowIndex - 2) * PITCH,
        width: w * PITCH - GAP,
      });
      offset += w;
      return entry;
    });
  }),
);

const BY_CODE = new Map(switches.map((s, i) => [s.code, i]));
const BY_SCAN = new Map(switches.map((s, i) => [s.scan, i]));

// The key code of a scan code, or null when the switch table does not have it.
export function codeForScan(scan) {
  const i = BY_SCAN.get(scan);
  return i === undefined ? null : switches[i].code;
}

// The index in `switches` of an activity event's key: its code, else its scan code.
export function switchIndex(event) {
  if (!event || typeof event !== 'object') return -1;
  if (typeof event.code === 'string' && event.code) {
    const i = BY_CODE.get(event.code);
    if (i !== undefined) return i;
  }
  const j = BY_SCAN.get(event.scan);
  return j === undefined ? -1 : j;
}

// The key code an activity event names, or null when it names no known switch.
export function eventKeyCode(event) {
  const i = switchIndex(event);
  return i < 0 ? null : switches[i].code;
}

// Every code of the physical rows is a switch; this keeps the two tables honest.
export const SWITCH_CODES = Object.freeze(PHYSICAL_KEY_ROWS.flat().map((k) => k.code));

const MOVE_GRIP_MS = 320;
const BUTTON_GRIP_MS = 220;
const BUTTON_PULSE_MS = 145;
const MIN_PRESS_MS = 105;
const LANE_FADE_MS = 160;
const LANE_RISE_MS = 72;
const HOT_STRIKES = 6;
const HOT_WINDOW_MS = 800;
const HOT_MS = 1250;
const TEMPER_FADE_MS = 280;

// The portrait renderer's strike model: which paw is on which key, the
// pointer grip and the temper after a burst of strikes.
export function createInput() {
  let held;
  let buttons;
  let lanes;
  let gripUntil;
  let pulses;
  let x;
  let y;
  let strikes;
  let hotUntil;

  function clear() {
    held = new Set();
    buttons = new Set();
    lanes = { left: null, right: null };
    gripUntil = -Infinity;
    pulses = { 1: -Infinity, 2: -Infinity };
    x = 0;
    y = 0;
    strikes = [];
    hotUntil = -Infinity;
  }
  clear();

  function strike(now) {
    strikes.push(now);
    if (strikes.length > HOT_STRIKES) strikes.shift();
    if (strikes.length === HOT_STRIKES && now - strikes[0] <= HOT_WINDOW_MS) hotUntil = now + HOT_MS;
  }

  function input(event, now) {
    if (!event || typeof event !== 'object') return false;
    switch (event.type) {
      case 'clear':
        clear();
        return true;
      case 'move':
        if (!Number.isFinite(event.x) || !Number.isFinite(event.y)) return false;
        x = clamp(event.x, -1, 1);
        y = clamp(event.y, -1, 1);
        gripUntil = Math.max(gripUntil, now + MOVE_GRIP_MS);
        return true;
      case 'button': {
        const b = event.button;
        if (b !== 1 && b !== 2) return false;
        if (event.down) {
          if (!buttons.has(b)) {
            buttons.add(b);
            strike(now);
            pulses[b] = now + BUTTON_PULSE_MS;
          }
        } else {
          buttons.delete(b);
        }
        gripUntil = Math.max(gripUntil, now + BUTTON_GRIP_MS);
        return true;
      }
      case 'key': {
        const index = switchIndex(event);
        if (index < 0) return false;
        if (event.down) {
          if (held.has(index)) return true;
          held.add(index);
          strike(now);
          const sw = switches[index];
          let side;
          if (sw.code === 'Space' && (event.spaceSide === 'left' || event.spaceSide === 'right'))
            side = event.spaceSide;
          else side = buttons.size > 0 || now < gripUntil || sw.x >= 0 ? 'right' : 'left';
          lanes[side] = { index, start: now, end: null };
        } else {
          held.delete(index);
          for (const lane of Object.values(lanes)) {
            if (lane && lane.index === index && lane.end === null) lane.end = Math.max(now, lane.start + MIN_PRESS_MS);
          }
        }
        return true;
      }
      default:
        return false;
    }
  }

  function sampleLane(side, now, calm) {
    const lane = lanes[side];
    if (!lane) return null;
    if (lane.end !== null && (now > lane.end + LANE_FADE_MS || (calm && now >= lane.end))) {
      lanes[side] = null;
      return null;
    }
    const returning = lane.end !== null && now >= lane.end;
    let t;
    if (!returning) t = ease((now - lane.start) / LANE_RISE_MS);
    else t = calm ? 1 : 1 - ease((now - lane.end) / LANE_FADE_MS);
    const sw = switches[lane.index];
    const arc = calm ? 0 : Math.sin(Math.PI * t) * (returning ? 14 : 24);
    return { index: lane.index, code: sw.code, x: sw.x, y: sw.y, t, hit: t === 1 && !returning, returning, arc };
  }

  function sample(now, calm = false) {
    return {
      left: sampleLane('left', now, calm),
      right: sampleLane('right', now, calm),
      x,
      y,
      temper: ease((hotUntil - now) / TEMPER_FADE_MS),
      grip: buttons.size > 0 || now < gripUntil,
      buttons: {
        1: buttons.has(1) || now < pulses[1],
        2: buttons.has(2) || now < pulses[2],
      },
    };
  }

  return { input, sample, clear };
}
