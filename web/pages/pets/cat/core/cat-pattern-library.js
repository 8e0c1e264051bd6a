// Patterned coats: the shared defaults of designs built from a colour list and
// a few spots, and the compiler that turns a design into a coat template.
// A spot is [part, u, v, rx, ry, rotation, colour (index into the design's
// colours, or #rrggbb), shape?].

const PATTERN_DEFAULTS = Object.freeze({
  species: 'cat',
  pattern: 'patches',
  line: '#77716b',
  halo: '#b5afa5',
  hitColor: '#e8b656',
  eyeStyle: 'solid_iris',
  eyeColor: '#ba982e',
  pupilColor: '#25262b',
  shutColor: '#373238',
  noseColor: '#d98f96',
  noseScale: [0.045, 0.035],
  earStyle: 'sleek',
  earInner: '#e7a6b7',
  headScale: [0.865, 0.92, 0.876],
  bodyScale: [0.83, 0.95, 0.99],
  hasMuzzle: false,
  hasWhiskers: false,
  whiskerColor: '#77716b',
  whiskerOut: '#77716b',
  mouthColor: '#373238',
});

// Roughness of natural spots by design group; shaped spots are always smooth.
export const SPOT_ROUGHNESS = Object.freeze({ patterned: 0.22, long: 0.16, winter: 0.12 });

const copy = (v) =>
  Array.isArray(v)
    ? v.map(copy)
    : v && typeof v === 'object'
      ? Object.fromEntries(Object.entries(v).map(([k, x]) => [k, copy(x)]))
      : v;

export function compilePatternedCoat(design, group = 'patterned', groupDefaults = {}) {
  const { id, name, colors, spots = [], ...details } = design;
  const color = (c) => (typeof c === 'number' ? colors[c] : c);
  const coatLayers = spots.map(([part, u, v, rx, ry, rotation, c, shape]) => {
    const layer = { part, u, v, rx, ry, rotation, roughness: shape ? 0 : SPOT_ROUGHNESS[group], color: color(c) };
    if (shape) layer.shape = shape;
    return layer;
  });
  return {
    id,
    name,
    ...copy(PATTERN_DEFAULTS),
    fur: colors[0],
    paw: colors[0],
    stripe: colors[2] ?? colors[1],
    patch: colors[1],
    swatch: colors[0],
    swatchRing: colors[1],
    ...copy(groupDefaults),
    ...copy(details),
    coatLayers,
  };
}

const ragdollFur = { enabled: true, length: 0.95, fullness: 0.75, softness: 0.8, cheeks: 1.1, chest: 1.3, tail: 1.35 };

export const CLOUD_RAGDOLL = compilePatternedCoat({
  id: 'cloud_ragdoll',
  name: '云绒布偶',
  colors: ['#f4efe6', '#8a7466', '#5e4b42'],
  eyeColor: '#5f93d8',
  earInner: '#d9a6a6',
  earLeft: '#6b574c',
  earRight: '#6b574c',
  paw: '#fbf8f3',
  headScale: [0.88, 0.95, 0.9],
  bodyScale: [0.88, 0.98, 1.02],
  furSettings: ragdollFur,
  spots: [
    ['head', 0.25, 0.55, 0.13, 0.15, 0, 1],
    ['head', 0.25, 0.4, 0.09, 0.06, 0, '#f8f4ee'],
    ['body', 0.75, 0.6, 0.2, 0.25, 0, '#d9cfc2'],
    ['tail', 0.25, 0.72, 0.65, 0.3, 0, 1],
    ['tail', 0.75, 0.72, 0.65, 0.3, 0, 2],
  ],
});

export const MAINE_COON = compilePatternedCoat({
  id: 'maine_coon',
  name: '缅因长毛猫',
  colors: ['#8a6a4f', '#d8c3a5', '#3f3128'],
  eyeColor: '#c9a23a',
  earInner: '#d9a79c',
  headScale: [0.9, 0.98, 0.9],
  bodyScale: [0.92, 1.02, 1.05],
  furSettings: { enabled: true, length: 1.05, fullness: 0.7, softness: 0.7, cheeks: 1.2, chest: 1.4, tail: 1.4 },
  spots: [
    ['body', 0.75, 0.55, 0.12, 0.3, 0, 2],
    ['body', 0.55, 0.52, 0.04, 0.18, 0.3, 2],
    ['body', 0.95, 0.52, 0.04, 0.18, -0.3, 2],
    ['body', 0.25, 0.55, 0.15, 0.25, 0, 1],
    ['head', 0.25, 0.42, 0.12, 0.08, 0, 1],
    ['head', 0.25, 0.72, 0.05, 0.08, 0, 2],
    ['tail', 0.25, 0.5, 0.65, 0.04, 0, 2],
    ['tail', 0.25, 0.75, 0.65, 0.04, 0, 2],
    ['tail', 0.25, 0.95, 0.65, 0.05, 0, 2],
  ],
});

export const COW = compilePatternedCoat({
  id: 'cow',
  name: '奶牛猫',
  colors: ['#f7f5ef', '#222024'],
  eyeColor: '#c9a23a',
  earLeft: '#222024',
  earRight: '#222024',
  spots: [
    ['head', 0.25, 0.82, 0.2, 0.12, 0, 1],
    ['head', 0.12, 0.66, 0.07, 0.1, 0.3, 1],
    ['body', 0.7, 0.6, 0.2, 0.2, 0, 1],
    ['body', 0.45, 0.35, 0.12, 0.14, 0.4, 1],
    ['body', 0.95, 0.4, 0.1, 0.12, 0, 1],
    ['tail', 0.25, 0.7, 0.65, 0.35, 0, 1],
  ],
});

export const CALICO = compilePatternedCoat({
  id: 'calico',
  name: '三花猫',
  colors: ['#faf7ef', '#d98a3e', '#29262b'],
  eyeColor: '#c9a23a',
  earLeft: '#d98a3e',
  earRight: '#29262b',
  spots: [
    ['head', 0.15, 0.72, 0.1, 0.12, 0, 1],
    ['head', 0.36, 0.74, 0.1, 0.11, 0, 2],
    ['body', 0.7, 0.62, 0.18, 0.16, 0, 1],
    ['body', 0.5, 0.4, 0.12, 0.12, 0.5, 2],
    ['body', 0.92, 0.35, 0.1, 0.1, 0, 1],
    ['body', 0.82, 0.75, 0.08, 0.07, 0, 2],
    ['tail', 0.25, 0.4, 0.65, 0.15, 0, 1],
    ['tail', 0.25, 0.8, 0.65, 0.15, 0, 2],
  ],
});
