// The portrait cat's palette: every material is unlit and one per colour.

export const COLORS = Object.freeze({
  ink: '#141414',
  key: '#d6e4f4',
  deepKey: '#c0d4ea',
  accent: '#5f8fd6',
  base: '#2c3a50',
  earPink: '#e7a6b7',
  eyeWhite: '#fffaf3',
  nose: '#fff5ed',
  temper: '#e98a84',
  pressed: '#8fb6ea',
  chalk: [101, 96, 92],
});
