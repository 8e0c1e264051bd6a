// Mouth styles, position and colour. Points are in face units, y upwards.

import { isFiniteNumber, hexColor, isPlainObject } from './values.js';
import { clamp } from './math.js';

function ring(cx, cy, rx, ry, n) {
  return Array.from({ length: n }, (_, i) => {
    const a = Math.PI / 2 + (i / n) * Math.PI * 2;
    return [+(cx + Math.cos(a) * rx).toFixed(4), +(cy + Math.sin(a) * ry).toFixed(4)];
  });
}

export const MOUTH_STYLES = Object.freeze(
  [
    {
      id: 'smile',
      label: '猫咪微笑',
      closed: false,
      points: [
        [-0.12, -0.06],
        [-0.09, -0.095],
        [-0.055, -0.11],
        [-0.02, -0.1],
        [0, -0.08],
        [0.02, -0.1],
        [0.055, -0.11],
        [0.09, -0.095],
        [0.12, -0.06],
      ],
    },
    {
      id: 'happy',
      label: '弯弯笑嘴',
      closed: false,
      points: [
        [-0.1, -0.07],
        [-0.05, -0.11],
        [0, -0.12],
        [0.05, -0.11],
        [0.1, -0.07],
      ],
    },
    {
      id: 'neutral',
      label: '一字小嘴',
      closed: false,
      points: [
        [-0.09, -0.09],
        [0, -0.09],
        [0.09, -0.09],
      ],
    },
    { id: 'surprised', label: '惊讶圆嘴', closed: true, points: ring(0, -0.1, 0.035, 0.045, 7) },
    { id: 'none', label: '不显示嘴巴', closed: false, points: [] },
  ].map(Object.freeze),
);

export const DEFAULT_MOUTH_POSITION = Object.freeze({ x: 0, y: -0.1 });
export const MOUTH_POSITION_LIMITS = Object.freeze({ x: [-0.12, 0.12], y: [-0.2, 0.04] });

export function mouthStyle(id) {
  return MOUTH_STYLES.find((s) => s.id === id) ?? null;
}

export function normalizeMouthStyle(value, fallback = 'smile') {
  return MOUTH_STYLES.some((s) => s.id === value) ? value : fallback;
}

export function normalizeMouthPosition(value) {
  const src = isPlainObject(value) ? value : {};
  const axis = (key) =>
    isFiniteNumber(src[key])
      ? clamp(src[key], MOUTH_POSITION_LIMITS[key][0], MOUTH_POSITION_LIMITS[key][1])
      : DEFAULT_MOUTH_POSITION[key];
  return { x: axis('x'), y: axis('y') };
}

export function normalizeMouthColor(value) {
  return hexColor(value);
}
