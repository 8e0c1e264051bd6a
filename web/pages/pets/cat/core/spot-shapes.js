// Outlines of coat spots and the hit test used by the painting tools.

import { pointInOutline } from './hand-drawing.js';
import { isFiniteNumber, isPlainObject } from './values.js';

const TURN = Math.PI * 2;
const SAMPLES = 96;

function radial(fn) {
  return Array.from({ length: SAMPLES }, (_, i) => fn((i / SAMPLES) * TURN));
}

function polar(radius) {
  return radial((a) => [Math.cos(a) * radius(a), Math.sin(a) * radius(a)]);
}

function unitOutline(shape, roughness, drawing) {
  switch (shape) {
    case 'custom':
      if (Array.isArray(drawing) && drawing.length >= 3) return drawing.map(([x, y]) => [x, y]);
      break;
    case 'diamond':
      return [
        [0, 1],
        [1, 0],
        [0, -1],
        [-1, 0],
      ];
    case 'star':
      return Array.from({ length: 10 }, (_, i) => {
        const a = Math.PI / 2 + (i * Math.PI) / 5;
        const r = i % 2 ? 0.45 : 1;
        return [Math.cos(a) * r, Math.sin(a) * r];
      });
    case 'heart':
      return radial((a) => [
        Math.sin(a) ** 3,
        (13 * Math.cos(a) - 5 * Math.cos(2 * a) - 2 * Math.cos(3 * a) - Math.cos(4 * a) + 2) / 16,
      ]);
    case 'flower':
      return polar((a) => 0.78 + 0.22 * Math.cos(5 * (a - Math.PI / 2)));
    case 'round':
      return polar(() => 1);
    default:
      break;
  }
  const rough = isFiniteNumber(roughness) ? roughness : 0.22;
  return polar((a) => 1 + rough * (0.55 * Math.sin(-3 * a + 0.6) + 0.3 * Math.cos(5 * a) + 0.15 * Math.sin(-7 * a)));
}

export const SPOT_SHAPES = Object.freeze(
  [
    ['natural', '自然斑'],
    ['round', '圆形'],
    ['heart', '爱心'],
    ['star', '星星'],
    ['flower', '花朵'],
    ['diamond', '菱形'],
    ['custom', '自定义花斑'],
  ].map(([id, label]) => Object.freeze({ id, label, icon: unitOutline(id, 0.22, null) })),
);

export const SPOT_SHAPE_IDS = Object.freeze(SPOT_SHAPES.map((s) => s.id));

// The layer's outline in texture units around its centre (y upwards).
export function spotOutline(layer) {
  const l = isPlainObject(layer) ? layer : {};
  const rx = isFiniteNumber(l.rx) ? l.rx : 0.1;
  const ry = isFiniteNumber(l.ry) ? l.ry : 0.15;
  return unitOutline(l.shape, l.roughness, l.drawing).map(([x, y]) => [x * rx, y * ry]);
}

// Whether the texture point (u, v) of the layer's part lies inside the spot.
export function spotContains(layer, u, v) {
  if (!isPlainObject(layer) || !isFiniteNumber(u) || !isFiniteNumber(v)) return false;
  const rx = isFiniteNumber(layer.rx) && layer.rx > 0 ? layer.rx : 0.1;
  const ry = isFiniteNumber(layer.ry) && layer.ry > 0 ? layer.ry : 0.15;
  const cu = isFiniteNumber(layer.u) ? layer.u : 0.25;
  const cv = isFiniteNumber(layer.v) ? layer.v : 0.5;
  const rot = isFiniteNumber(layer.rotation) ? layer.rotation : 0;
  const outline = unitOutline(layer.shape, layer.roughness, layer.drawing);
  const cos = Math.cos(-rot);
  const sin = Math.sin(-rot);
  for (const shift of [-1, 0, 1]) {
    const dx = u + shift - cu;
    const dy = v - cv;
    let x = (dx * cos - dy * sin) / rx;
    const y = (dx * sin + dy * cos) / ry;
    if (layer.mirrored === true) x = -x;
    if (pointInOutline(outline, x, y)) return true;
  }
  return false;
}
