// Which front paw plays which key, and where each paw is on its way: plain
// state and pure functions of (state, now) shared by every species at the
// desk keyboard. Lanes open on a key press and end at release (at least
// 110 ms after they began); a paw rises to its key over 90 ms on an arc,
// returns over 160 ms after its lane ends, then resumes the newest key still
// held on its side. Paw index 1 is the left paw, 0 the right one.

import { LEFT_HAND_KEYS } from './keyboard-config.js';
import { clamp, ease, codeForScan } from './input.js';

export const LEFT_PAW = 1;
export const RIGHT_PAW = 0;
export const MIN_LANE_MS = 110;
export const RISE_MS = 90;
export const RETURN_MS = 160;
export const KEY_ARC = 0.3;
export const MOUSE_ACTIVE_MS = 900;
export const MOUSE_RATE = 12;
export const MOUSE_ARC = 0.18;
export const MOUSE_REACH = Object.freeze({ x: 0.08, z: 0.12 });

// The keypad switches, which the desk key table lacks.
export const KEYPAD_SCANS = Object.freeze({
  55: 'NumpadMultiply',
  69: 'NumLock',
  71: 'Numpad7',
  72: 'Numpad8',
  73: 'Numpad9',
  74: 'NumpadSubtract',
  75: 'Numpad4',
  76: 'Numpad5',
  77: 'Numpad6',
  78: 'NumpadAdd',
  79: 'Numpad1',
  80: 'Numpad2',
  81: 'Numpad3',
  82: 'Numpad0',
  83: 'NumpadDecimal',
  3612: 'NumpadEnter',
  3637: 'NumpadDivide',
});

// The key code of an activity packet: its code, else its scan code.
export function packetCode(event) {
  if (typeof event.code === 'string' && event.code) return event.code;
  if (Number.isInteger(event.scan)) return codeForScan(event.scan) || KEYPAD_SCANS[event.scan] || null;
  return null;
}

export const pawForKey = (code) => (code === 'Space' || LEFT_HAND_KEYS.has(code) ? LEFT_PAW : RIGHT_PAW);

export function createPawLanes() {
  return {
    held: new Map(), // code -> lane
    buttons: new Set(),
    paws: [null, null], // the lane each paw plays (or returns from)
    serial: 0,
    mouse: { x: 0, z: 0, until: -Infinity, blend: 0 },
  };
}

export function clearLanes(state) {
  state.held.clear();
  state.buttons.clear();
  state.paws = [null, null];
  state.mouse.x = 0;
  state.mouse.z = 0;
  state.mouse.until = -Infinity;
}

// A key press opens a lane unless the key is held already; while a mouse
// button is down every new key goes to the left paw.
export function pressKey(state, code, now, key = code) {
  if (state.held.has(code)) return null;
  const paw = state.buttons.size > 0 ? LEFT_PAW : pawForKey(code);
  state.serial += 1;
  const lane = { code, key, start: now, end: null, serial: state.serial, paw, from: now };
  state.held.set(code, lane);
  state.paws[paw] = lane;
  return lane;
}

export function releaseKey(state, code, now) {
  const lane = state.held.get(code);
  if (!lane) return null;
  state.held.delete(code);
  lane.end = Math.max(now, lane.start + MIN_LANE_MS);
  return lane;
}

export function moveMouse(state, x, y, now) {
  state.mouse.x = MOUSE_REACH.x * clamp(Number(x) || 0, -1, 1);
  state.mouse.z = MOUSE_REACH.z * clamp(Number(y) || 0, -1, 1);
  state.mouse.until = now + MOUSE_ACTIVE_MS;
}

export function setButton(state, button, down) {
  if (down) state.buttons.add(button);
  else state.buttons.delete(button);
}

// One paw's target: { lane, weight 0..1 towards its key, arc }.
export function pawTarget(state, paw, now, calm = false) {
  let lane = state.paws[paw];
  if (lane && lane.end !== null && now >= lane.end + RETURN_MS) {
    // Back at rest: the newest key still held on this side takes the paw.
    let next = null;
    for (const held of state.held.values()) if (held.paw === paw && (!next || held.serial > next.serial)) next = held;
    if (next) next.from = now;
    state.paws[paw] = next;
    lane = next;
  }
  if (!lane) return { lane: null, weight: 0, arc: 0 };
  if (calm) return { lane, weight: lane.end !== null && now >= lane.end ? 0 : 1, arc: 0 };
  if (lane.end !== null && now >= lane.end) {
    const back = clamp((now - lane.end) / RETURN_MS, 0, 1);
    return { lane, weight: 1 - ease(back), arc: 0 };
  }
  const progress = clamp((now - lane.from) / RISE_MS, 0, 1);
  return { lane, weight: ease(progress), arc: KEY_ARC * Math.sin(Math.PI * progress) };
}

// The right paw's share on the mouse: it goes there while a button is down,
// or while the mouse moved lately and the paw has no key.
export function mouseBlend(state, now, dt, calm = false) {
  const right = state.paws[RIGHT_PAW];
  const busy = right && !(right.end !== null && now >= right.end);
  const wanted = state.buttons.size > 0 || (!busy && now < state.mouse.until) ? 1 : 0;
  if (calm) state.mouse.blend = wanted;
  else state.mouse.blend += (wanted - state.mouse.blend) * (1 - Math.exp(-Math.max(0, dt) * MOUSE_RATE));
  return { blend: state.mouse.blend, arc: calm ? 0 : MOUSE_ARC * Math.sin(Math.PI * state.mouse.blend) };
}
