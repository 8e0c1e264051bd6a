// Keyboard-and-mouse sets: a loaded set's chassis, key caps and mouse take
// the place of the built-in desk meshes, so they ride on the keys that
// sink and light and on the mouse that follows the user's.
//
// createKeyboardStyle(cat) -> {apply(style), update(), dispose(), ready, loadError}

import { loadAccessory, configureKeyboardLegends } from '../../accessory-model.js';
import { isNewYearStyle } from '../../new-year-styles.js';

const MISSING_PART = '键鼠套装缺少部件：';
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
  let installed = null; // {style, model, swaps: [{target, geometry, material}], extras: [], hidden: []}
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
    for (const key of cat.uniqueKeys ?? []) delete key.accessoryColor;
    installed.model.dispose();
    installed = null;
  }

  function install(style, model) {
    const root = model.root;
    const swaps = [];
    const extras = [];
    const hidden = [];
    const swap = (target, source) => {
      if (!target || !source) return;
      if (target.isMesh && source.isMesh) {
        swaps.push({ target, geometry: target.geometry, material: target.material });
        target.geometry = source.geometry;
        target.material = source.material.clone();
        target.material.userData.accessoryColor = `#${target.material.color.getHexString()}`;
      }
      for (const child of [...source.children]) {
        target.add(child);
        extras.push(child);
      }
    };
    uninstall();
    swap(cat.boardBase, root.getObjectByName('board-main'));
    for (const key of cat.uniqueKeys ?? []) {
      const source = root.getObjectByName(`key-${key.code}`);
      if (!source) continue;
      swap(key.mesh, source);
      key.accessoryColor = `#${key.mesh.material.color.getHexString()}`;
    }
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
    installed = { style, model, swaps, extras, hidden };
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
      const down = cat.sm?.mouseButtons ?? null;
      for (const node of installed.extras) {
        const button = node.userData?.mouseButton;
        if (button === 0 || button === 1) node.visible = Boolean(down?.[button] ?? (button === 0 && cat.sm?.mouseDown));
      }
    },
    dispose() {
      disposed = true;
      generation += 1;
      uninstall();
    },
  };
}
