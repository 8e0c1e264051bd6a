// The built-in coat templates, in the order the pickers show them.

import { CLOUD_RAGDOLL, MAINE_COON, COW, CALICO } from './cat-pattern-library.js';
import { LONG_COAT_BREEDS } from './cat-long-coat-breeds.js';
import { WINTER_COATS } from './cat-winter-coats.js';
import { hasBaseMarkings, createBaseMarkingLayers } from './base-marking-layers.js';
import { deepFreeze } from './values.js';

// Short coats are written as compact palettes.
const SHORT_COAT_PALETTES = [
  {
    id: 'midnight_cat',
    name: '墨夜黑猫',
    coat: '#111111',
    ink: '#2a2a2e',
    light: '#1c1c1f',
    iris: '#ffffff',
    nose: '#ffffff',
    inside: '#e7a6b7',
    ear: 'sleek',
    pattern: 'solid',
    head: [0.865, 0.92, 0.876],
    body: [0.83, 0.95, 0.99],
    ring: true,
    outline: '#3a3a40',
    pupil: '#111111',
    closed: '#ffffff',
    noseSize: [0.036, 0.034],
    sample: '#111111',
    sampleRing: '#9cc2f0',
    whiskers: ['#f7f5ef', '#7d7a74'],
    impact: '#9cc2f0',
    desk: ['#2c3a50', '#d6e4f4', '#c0d4ea', '#5f8fd6'],
  },
  {
    id: 'silver_fold',
    name: '银斑折耳',
    coat: '#c8c6c1',
    ink: '#5e5b57',
    light: '#f7f5ef',
    iris: '#9dbb5e',
    nose: '#d98f96',
    inside: '#e7a6b7',
    ear: 'folded',
    pattern: 'silver_tabby_bi',
    head: [0.9, 0.9, 0.89],
    body: [0.86, 0.94, 1],
    ring: false,
    outline: '#a9a6a0',
    pupil: '#25262b',
    closed: '#4a4744',
    noseSize: [0.042, 0.034],
    sample: '#c8c6c1',
    sampleRing: '#585652',
    mark: '#585652',
    whiskers: ['#f7f5ef', '#8f8b85'],
    impact: '#b9c7d6',
    desk: ['#4a4f57', '#eef0f2', '#d7dadf', '#8fa3b8'],
  },
  {
    id: 'british_blue',
    name: '英短蓝猫',
    coat: '#7c8491',
    ink: '#4b515b',
    light: '#9aa1ad',
    iris: '#d9962b',
    nose: '#5f6470',
    inside: '#c99aa2',
    ear: 'british',
    pattern: 'british_plush',
    head: [0.93, 0.9, 0.9],
    body: [0.9, 0.94, 1.02],
    ring: false,
    outline: '#5d636d',
    pupil: '#25262b',
    closed: '#3a3e45',
    noseSize: [0.044, 0.034],
    sample: '#7c8491',
    sampleRing: '#d9962b',
    mark: '#5c6067',
    whiskers: ['#e6e8ec', '#8a909a'],
    impact: '#e8b656',
    desk: ['#3b4350', '#dde3ea', '#c4ccd6', '#d9962b'],
  },
];

export function compileShortCoat(p) {
  const [base, keyPlain, keyMod, keyAccent] = p.desk;
  const coat = {
    id: p.id,
    name: p.name,
    species: 'cat',
    pattern: p.pattern,
    fur: p.coat,
    paw: p.pattern === 'silver_tabby_bi' ? p.light : p.coat,
    patch: p.light,
    swatch: p.sample,
    swatchRing: p.sampleRing,
    line: p.ink,
    halo: p.outline,
    hitColor: p.impact,
    deskTheme: {
      base,
      keyPlain,
      keyMod,
      keyAccent,
      mouseBody: keyPlain,
      mouseRim: base,
      mouseLine: base,
      mouseWheel: keyAccent,
    },
    eyeStyle: p.ring ? 'hollow_ring' : 'solid_iris',
    eyeColor: p.iris,
    pupilColor: p.pupil,
    shutColor: p.closed,
    noseColor: p.nose,
    noseScale: [...p.noseSize],
    earStyle: p.ear,
    earInner: p.inside,
    headScale: [...p.head],
    bodyScale: [...p.body],
    hasMuzzle: !p.ring,
    hasWhiskers: !p.ring,
    coatLayers: [],
  };
  if (p.mark) coat.stripe = p.mark;
  if (p.whiskers) [coat.whiskerColor, coat.whiskerOut] = p.whiskers;
  // Built-in coats carry their generated markings as ordinary layers.
  if (hasBaseMarkings(coat)) {
    coat.coatLayers = createBaseMarkingLayers(coat);
    coat.baseMarkingsVersion = 1;
  }
  return coat;
}

export const BUILTIN_CAT_COATS = deepFreeze([
  ...SHORT_COAT_PALETTES.map(compileShortCoat),
  CLOUD_RAGDOLL,
  MAINE_COON,
  ...LONG_COAT_BREEDS,
  ...WINTER_COATS,
  COW,
  CALICO,
]);

export const CAT_TEMPLATES = BUILTIN_CAT_COATS;
export const CAT_TEMPLATE_IDS = Object.freeze(BUILTIN_CAT_COATS.map((c) => c.id));

export function isBuiltinCoatId(id) {
  return CAT_TEMPLATE_IDS.includes(id);
}

// The template with this id, else the first template.
export function resolveCatCoat(id) {
  return BUILTIN_CAT_COATS.find((c) => c.id === id) ?? BUILTIN_CAT_COATS[0];
}

export function resolveCoatSpecies(id) {
  return resolveCatCoat(id).species ?? 'cat';
}
