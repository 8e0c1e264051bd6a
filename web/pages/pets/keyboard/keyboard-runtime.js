// The desk keyboard and mouse for a pet other than the cat: the shared desk
// meshes, the keys held down and tinted, the mouse that moves and presses,
// and the paw targets that the pet's model reaches for. Species-independent:
// the model only reads `pawTargets`.

import { buildDeskAssembly } from './keyboard-model.js';
import { displayKeyCode, NUMPAD_GAP_U, NUMPAD_WIDTH_U } from './keyboard-config.js';
import { clamp } from './input.js';
import {
  LEFT_PAW,
  RIGHT_PAW,
  createPawLanes,
  clearLanes,
  pressKey,
  releaseKey,
  moveMouse,
  setButton,
  packetCode,
  pawTarget,
  mouseBlend,
} from './paw-lanes.js';

export const KEY_DROP = 0.045;
export const HELD_TINT = '#e8b05b';
export const HELD_TINT_SHARE = 0.65;
export const MOUSE_X = Object.freeze({ compact: -1.73, full: -2.12 });
export const OFFSET_LIMIT = 0.25;
const UNIT = 0.18;
const Z0 = 0.92;
const DESK_DX = 0.2825;
const MOUSE_Z = 1.08;
const MOUSE_PRESS = 0.03;

export function createKeyboard(THREE, scene, { reducedMotion = () => false } = {}) {
  const desk = {
    THREE,
    scene,
    KB: { unit: UNIT, z0: Z0, x0: 0 },
    DESK_DX,
    MOUSE_AT: { x: MOUSE_X.compact, y: 0, z: MOUSE_Z },
  };
  const board = buildDeskAssembly.call(desk);
  const mouse = desk.mouseGroup;
  const keys = desk.uniqueKeys;
  const lanes = createPawLanes();
  const options = { full: false, keyboardOffset: 0, mouseOffset: 0 };
  const tint = new THREE.Color(HELD_TINT);
  const scratch = new THREE.Color();
  const restY = new Map(keys.map((key) => [key, key.mesh.position.y]));
  let last = null;

  const getKey = (code) => {
    const shown = displayKeyCode(code, options.full);
    return desk.keyMap.get(shown) || null;
  };

  function layout() {
    desk.numpadGroup.visible = options.full;
    desk.boardBase.visible = !options.full;
    desk.boardBase98.visible = options.full;
    // The keypad widens the board to one side; the keys shift by half of it
    // so the board keeps its centre.
    const extra = options.full ? (NUMPAD_GAP_U + NUMPAD_WIDTH_U) * UNIT : 0;
    for (const key of keys) {
      key.x = DESK_DX + extra / 2 + key.xOffset;
      key.mesh.position.x = key.x;
    }
    board.position.x = options.keyboardOffset;
    mouse.position.x = (options.full ? MOUSE_X.full : MOUSE_X.compact) + options.mouseOffset;
  }

  function setOptions(next = {}) {
    const full = next.showNumpad === true || next.keyboardLayout === 'full';
    const keyboardOffset = Number.isFinite(next.keyboardOffset)
      ? clamp(next.keyboardOffset, -OFFSET_LIMIT, OFFSET_LIMIT)
      : options.keyboardOffset;
    const mouseOffset = Number.isFinite(next.mouseOffset)
      ? clamp(next.mouseOffset, -OFFSET_LIMIT, OFFSET_LIMIT)
      : options.mouseOffset;
    if (full !== options.full) clear();
    Object.assign(options, { full, keyboardOffset, mouseOffset });
    layout();
  }

  // An activity packet; answers whether it was a press (for the tap bob).
  function activity(event, now) {
    if (!event || typeof event !== 'object') return false;
    if (event.type === 'clear') {
      clear();
      return false;
    }
    if (event.type === 'move') {
      moveMouse(lanes, event.x, event.y, now);
      return false;
    }
    if (event.type === 'button') {
      const button = event.button === 2 ? 2 : 1;
      const was = lanes.buttons.has(button);
      setButton(lanes, button, event.down === true);
      if (event.down) lanes.mouse.until = now + 900;
      return event.down === true && !was;
    }
    if (event.type !== 'key') return false;
    const code = packetCode(event);
    if (!code) return false;
    const key = getKey(code);
    if (event.down) return pressKey(lanes, code, now, key) !== null;
    releaseKey(lanes, code, now);
    return false;
  }

  function clear() {
    clearLanes(lanes);
  }

  const keyPoint = (key) => {
    const world = new THREE.Vector3();
    key.mesh.getWorldPosition(world);
    return { x: world.x, y: world.y + 0.09, z: world.z };
  };

  // Per frame: keys down and tinted, the mouse moved and pressed, and the
  // two paw targets {point, weight, arc}.
  function update(now) {
    const calm = reducedMotion();
    const dt = last === null ? 0 : Math.min(0.08, Math.max(0, (now - last) / 1000));
    last = now;
    const down = new Set();
    for (const lane of lanes.held.values()) if (lane.key) down.add(lane.key);
    for (const key of keys) {
      const pressed = down.has(key);
      if (pressed === key.down) continue;
      key.down = pressed;
      key.mesh.position.y = restY.get(key) - (pressed ? KEY_DROP : 0);
      scratch.set(key.baseColor);
      if (pressed) scratch.lerp(tint, HELD_TINT_SHARE);
      key.mesh.material.color.copy(scratch);
    }
    const base = (options.full ? MOUSE_X.full : MOUSE_X.compact) + options.mouseOffset;
    mouse.position.x = base + lanes.mouse.x;
    mouse.position.z = MOUSE_Z + lanes.mouse.z;
    mouse.position.y = lanes.buttons.size ? -MOUSE_PRESS : 0;
    const targets = [RIGHT_PAW, LEFT_PAW].map((paw) => {
      const t = pawTarget(lanes, paw, now, calm);
      return {
        point: t.lane && t.lane.key ? keyPoint(t.lane.key) : null,
        weight: t.lane && t.lane.key ? t.weight : 0,
        arc: t.arc,
      };
    });
    const grip = mouseBlend(lanes, now, dt, calm);
    if (grip.blend > targets[RIGHT_PAW].weight) {
      const at = new THREE.Vector3();
      mouse.getWorldPosition(at);
      targets[RIGHT_PAW] = { point: { x: at.x, y: at.y + 0.2, z: at.z - 0.05 }, weight: grip.blend, arc: grip.arc };
    }
    return targets;
  }

  function dispose() {
    const seen = new Set();
    const release = (object) =>
      object.traverse((child) => {
        if (child.geometry && !seen.has(child.geometry)) {
          seen.add(child.geometry);
          child.geometry.dispose();
        }
        if (child.material && !seen.has(child.material)) {
          seen.add(child.material);
          child.material.dispose();
        }
      });
    release(board);
    release(mouse);
    scene.remove(board);
    scene.remove(mouse);
  }

  layout();
  return { board, mouse, keys, getKey, activity, update, setOptions, clear, dispose, lanes, options };
}
