// The rug under the desk: the built-in woven rug (three stacked rounded
// slabs) or a catalogue rug model, shown when switched on or while the cat
// lies down (the resting amount), placed by the user's rug layout.
//
// createDeskRug(T, scene) -> {group, set(visible, style), setLayout(value), sync(restingAmount), dispose()}

import { accessoryPlaceholder } from '../../accessory-model.js';
import { normalizeRugLayout } from '../core/rug-config.js';
import { disposeFestiveAccessory } from './accessory-runtime.js';

const RUG_STYLE = /^\w{1,64}$/;
const HOME = Object.freeze({ x: -0.15, z: 0.56 });
const SLABS = [
  [0, -0.09, '#af9982'],
  [0.068, -0.066, '#c5af94'],
  [0.115, -0.043, '#e6d6bd'],
];

function roundedSlab(T, width, depth, radius, height, color) {
  const s = new T.Shape();
  const w = width / 2;
  const d = depth / 2;
  const r = radius;
  s.moveTo(-w + r, -d);
  s.lineTo(w - r, -d);
  s.quadraticCurveTo(w, -d, w, -d + r);
  s.lineTo(w, d - r);
  s.quadraticCurveTo(w, d, w - r, d);
  s.lineTo(-w + r, d);
  s.quadraticCurveTo(-w, d, -w, d - r);
  s.lineTo(-w, -d + r);
  s.quadraticCurveTo(-w, -d, -w + r, -d);
  const geometry = new T.ExtrudeGeometry(s, { depth: height, bevelEnabled: false, curveSegments: 8 });
  geometry.rotateX(-Math.PI / 2);
  return new T.Mesh(geometry, new T.MeshBasicMaterial({ color }));
}

export function createDeskRug(T, scene) {
  const group = new T.Group();
  group.name = 'desk-rug';
  group.visible = false;
  group.position.set(HOME.x, 0, HOME.z);
  scene.add(group);
  let builtin = null;
  let model = null;
  let modelId = null;
  let on = false;
  let layout = normalizeRugLayout(null);

  const hasContent = () => Boolean(model && model.children.length > 0);
  function ensureBuiltin() {
    if (builtin) return builtin;
    builtin = new T.Group();
    builtin.name = 'desk-rug-builtin';
    for (const [inset, y, color] of SLABS) {
      const slab = roundedSlab(T, 6.1 - 2 * inset, 4.1 - 2 * inset, 0.48 - inset / 2, 0.025, color);
      slab.position.y = y;
      builtin.add(slab);
    }
    group.add(builtin);
    return builtin;
  }

  return {
    group,
    get modelSlot() {
      return model;
    },
    set(visible, style) {
      on = Boolean(visible);
      // "base" is the built-in rug and "none" no catalogue rug: neither has a model.
      const catalogue = typeof style === 'string' && style !== 'base' && style !== 'none' && RUG_STYLE.test(style);
      const id = catalogue ? `cat.rug.${style}` : null;
      if (id === modelId) return;
      if (model) {
        disposeFestiveAccessory(model);
        group.remove(model);
        model = null;
      }
      modelId = id;
      if (id) {
        model = accessoryPlaceholder(T, id);
        group.add(model);
      }
    },
    setLayout(value) {
      layout = normalizeRugLayout(value, layout);
    },
    get layout() {
      return { ...layout };
    },
    sync(restingAmount) {
      const show = on || restingAmount > 0.01;
      group.visible = show;
      if (!show) return;
      const rug = ensureBuiltin();
      rug.visible = !hasContent();
      group.position.set(HOME.x + layout.x, 0, HOME.z + layout.z);
      group.scale.set(layout.scale, 1, layout.scale);
    },
    dispose() {
      if (model) disposeFestiveAccessory(model);
      if (builtin) disposeFestiveAccessory(builtin);
      scene.remove(group);
    },
  };
}
