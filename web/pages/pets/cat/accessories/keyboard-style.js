// Keyboard-and-mouse sets: a loaded set's chassis, key caps and mouse take
// the place of the built-in desk meshes, so they ride on the keys that
// sink and light and on the mouse that follows the user's.
//
// createKeyboardStyle(cat) -> {apply(style), update(), dispose(), ready, loadError}

import { loadAccessory, configureKeyboardLegends } from '../../accessory-model.js';
import { isNewYearStyle } from '../../new-year-styles.js';
import { KEYBOARD_UNITS, NUMPAD_GAP_U, NUMPAD_WIDTH_U } from '../../keyboard/keyboard-config.js';

const MISSING_PART = '键鼠套装缺少部件：';
// A pressed key's top keeps this much of its height.
const PRESSED_TOP = 0.82;
const STYLE = /^\w{1,64}$/;

export function keyboardSetStyle(style) {
  if (style === 'base' || style === 'sakura' || style === 'christmas' || isNewYearStyle(style)) return style;
  return typeof style === 'string' && STYLE.test(style) ? style : 'classic';
}

// The parts a set must bring for this desk; a compact set may leave out the keypad.
export function missingKeyboardPart(root, keys) {
  const has = (name) => Boolean(root.getObjectByName(name));
  if (!has('board-main')) return 'board-main';
  if (!has('desk-mouse')) return 'desk-mouse';
  for (const key of keys) if (!key.isNumpad && !has(`key-${key.code}`)) return `key-${key.code}`;
  return null;
}

export function createKeyboardStyle(cat) {
  let requested = null;
  // {style, model, swaps: [{target, geometry, material}], extras: [], hidden: [],
  //  keyTops: [{key, node}], owned: [geometries and materials made here]}
  let installed = null;
  let generation = 0;
  let disposed = false;
  const state = { ready: Promise.resolve(), loadError: '' };

  function uninstall() {
    if (!installed) return;
    for (const s of installed.swaps) {
      s.target.geometry = s.geometry;
      s.target.material = s.material;
    }
    for (const node of installed.extras) node.parent?.remove(node);
    for (const node of installed.hidden) node.visible = true;
    for (const { node } of installed.keyTops) node.scale.y = 1;
    for (const thing of installed.owned) thing.dispose();
    for (const key of cat.uniqueKeys ?? []) delete key.accessoryColor;
    installed.model.dispose();
    installed = null;
  }

  // With the number pad shown the desk stands on the wide chassis: a set
  // that brings "board-numpad" takes its place there, its main board over
  // the main keys and its pad over the pad keys, and the built-in wide
  // chassis draws nothing meanwhile.
  function installNumpad(root, swaps, extras, owned) {
    const pad = root.getObjectByName('board-numpad');
    const main = cat.boardBase;
    const wide = cat.boardBase98;
    if (!pad?.isMesh || !wide?.isMesh || !main?.isMesh) return;
    const T = cat.THREE;
    const unit = Number.isFinite(cat.KB?.unit) ? cat.KB.unit : 0.18;
    const mainX = ((NUMPAD_GAP_U + NUMPAD_WIDTH_U) * unit) / 2;
    const padX = mainX + (7.5 - KEYBOARD_UNITS - NUMPAD_GAP_U - NUMPAD_WIDTH_U / 2) * unit;
    const empty = new T.BufferGeometry();
    owned.push(empty);
    swaps.push({ target: wide, geometry: wide.geometry, material: wide.material });
    wide.geometry = empty;
    for (const [geometry, material, x, name] of [
      [main.geometry, main.material, mainX, 'board-main'],
      [pad.geometry, pad.material, padX, 'board-numpad'],
    ]) {
      const mesh = new T.Mesh(geometry, material.clone());
      mesh.name = `keyboard-set:${name}`;
      mesh.position.x = x;
      owned.push(mesh.material);
      wide.add(mesh);
      extras.push(mesh);
    }
  }

  function install(style, model) {
    const root = model.root;
    const swaps = [];
    const extras = [];
    const hidden = [];
    const keyTops = [];
    const owned = [];
    const swap = (target, source, key = null) => {
      if (!target || !source) return;
      if (target.isMesh && source.isMesh) {
        swaps.push({ target, geometry: target.geometry, material: target.material });
        target.geometry = source.geometry;
        target.material = source.material.clone();
        target.material.userData.accessoryColor = `#${target.material.color.getHexString()}`;
        if (key && source.userData?.keyTop) keyTops.push({ key, node: target });
      }
      for (const child of [...source.children]) {
        target.add(child);
        extras.push(child);
        if (key) child.traverse((node) => node.userData?.keyTop && keyTops.push({ key, node }));
      }
    };
    uninstall();
    swap(cat.boardBase, root.getObjectByName('board-main'));
    for (const key of cat.uniqueKeys ?? []) {
      const source = root.getObjectByName(`key-${key.code}`);
      if (!source) continue;
      swap(key.mesh, source, key);
      key.accessoryColor = `#${key.mesh.material.color.getHexString()}`;
    }
    installNumpad(root, swaps, extras, owned);
    const mouse = cat.mouseGroup;
    if (mouse) {
      for (const child of mouse.children)
        if (child.isMesh) {
          child.visible = false;
          hidden.push(child);
        }
      const source = root.getObjectByName('desk-mouse');
      for (const child of [...(source?.children ?? [])]) {
        mouse.add(child);
        extras.push(child);
      }
    }
    installed = { style, model, swaps, extras, hidden, keyTops, owned };
  }

  return {
    get ready() {
      return state.ready;
    },
    get loadError() {
      return state.loadError;
    },
    get style() {
      return installed?.style ?? 'base';
    },
    apply(value) {
      const style = keyboardSetStyle(value);
      if (disposed || style === requested) return state.ready;
      requested = style;
      state.loadError = '';
      const mine = ++generation;
      if (style === 'base') {
        uninstall();
        state.ready = Promise.resolve();
        return state.ready;
      }
      if (installed?.style === style) {
        state.ready = Promise.resolve();
        return state.ready;
      }
      state.ready = loadAccessory(cat.THREE, `cat.keyboard.${style}`)
        .then((model) => {
          if (mine !== generation || disposed) {
            model.dispose();
            return;
          }
          configureKeyboardLegends(model.root, cat.renderer);
          const missing = missingKeyboardPart(model.root, cat.uniqueKeys ?? []);
          if (missing) {
            model.dispose();
            throw new Error(MISSING_PART + missing);
          }
          install(style, model);
          cat.loop && cat.requestFrame?.();
        })
        .catch((error) => {
          if (mine !== generation) return;
          requested = null; // a later apply retries
          state.loadError = error instanceof Error ? error.message : String(error);
          console.warn(`键鼠配件未加载：${state.loadError}`);
        });
      return state.ready;
    },
    update() {
      if (!installed) return;
      const down = [Boolean(cat.sm?.mouseLeftDown), Boolean(cat.sm?.mouseRightDown)];
      for (const node of installed.extras) {
        const button = node.userData?.mouseButton;
        if (button === 0 || button === 1) node.visible = down[button];
      }
      for (const { key, node } of installed.keyTops) node.scale.y = key.down ? PRESSED_TOP : 1;
    },
    dispose() {
      disposed = true;
      generation += 1;
      uninstall();
    },
  };
}
