// The style choices of an appearance.

export const EAR_STYLES = Object.freeze(['sleek', 'british', 'folded', 'custom']);
export const EYE_STYLES = Object.freeze(['hollow_ring', 'solid_iris', 'round', 'oval', 'slender', 'slit']);
export const HEAD_STYLES = Object.freeze(['default', 'round', 'oval', 'square']);
export const NOSE_STYLES = Object.freeze(['default', 'round', 'triangle', 'diamond']);
// Eye expressions an appearance may fix its eyes to ("auto" lets the behaviour choose).
export const EYE_STATES = Object.freeze([
  'auto',
  'normal',
  'relaxed',
  'happy',
  'curious',
  'excited',
  'alert',
  'fearful',
  'sleepy',
  'hunting',
  'angry',
]);
export const COAT_PATTERNS = Object.freeze(['solid', 'silver_tabby_bi', 'british_plush', 'patches']);

// Head style factors on the coat's head scale (x, y, z).
export const HEAD_STYLE_SCALES = Object.freeze({
  default: Object.freeze([1, 1, 1]),
  round: Object.freeze([0.94, 1.12, 1]),
  oval: Object.freeze([1.1, 0.9, 1]),
  square: Object.freeze([1, 1, 1]),
});
