// Colour themes of the desk keyboard and mouse.

import { isHexColor, isPlainObject } from './values.js';

// The desk theme of the default coat (the midnight cat); every coat's own
// theme is laid over it.
export const DEFAULT_DESK_THEME = Object.freeze({
  base: '#2c3a50',
  keyPlain: '#d6e4f4',
  keyMod: '#c0d4ea',
  keyAccent: '#5f8fd6',
  mouseBody: '#d6e4f4',
  mouseRim: '#2c3a50',
  mouseLine: '#2c3a50',
  mouseWheel: '#5f8fd6',
});

export const DESK_THEME_AUTO = 'auto';

export const DESK_THEME_PRESETS = Object.freeze(
  [
    { id: 'auto', label: '跟随皮肤' },
    { id: 'cream_retro', label: '奶油复古', base: '#66544d', keyPlain: '#f5ead6', keyAccent: '#c88758' },
    { id: 'noir_stealth', label: '极夜暗黑', base: '#1c2532', keyPlain: '#435167', keyAccent: '#8caed7' },
    { id: 'matcha_latte', label: '抹茶拿铁', base: '#526557', keyPlain: '#e8e8d7', keyAccent: '#9aaf73' },
    { id: 'sakura_milk', label: '樱花奶白', base: '#755f75', keyPlain: '#f4e5ee', keyAccent: '#ca8eab' },
    { id: 'mist_nordic', label: '雾霾蓝灰', base: '#46586f', keyPlain: '#e4edf3', keyAccent: '#81b8c7' },
  ].map(Object.freeze),
);

function rgb(hex) {
  const n = parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

function hex([r, g, b]) {
  return '#' + [r, g, b].map((c) => c.toString(16).padStart(2, '0')).join('');
}

// Relative luminance of an sRGB colour.
export function luminance(color) {
  const [r, g, b] = rgb(color).map((c) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrastRatio(a, b) {
  const la = luminance(a);
  const lb = luminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

// Moves colour `from` the given fraction toward colour `to`, channel by channel.
export function moveToward(from, to, amount) {
  const a = rgb(from);
  const b = rgb(to);
  return hex(a.map((c, i) => Math.round(c + (b[i] - c) * amount)));
}

// The palette the desk is drawn with, from the coat's own theme and the
// user's choice in the config.
export function resolveDeskTheme(coat, config) {
  const own = isPlainObject(coat) && isPlainObject(coat.deskTheme) ? coat.deskTheme : {};
  const theme = { ...DEFAULT_DESK_THEME };
  for (const key of Object.keys(DEFAULT_DESK_THEME)) if (isHexColor(own[key])) theme[key] = own[key];
  const presetId = isPlainObject(config) ? config.deskThemePreset : undefined;
  if (!presetId || presetId === DESK_THEME_AUTO) return theme;

  const preset = DESK_THEME_PRESETS.find((p) => p.id === presetId && p.id !== DESK_THEME_AUTO);
  const chosen = preset
    ? { base: preset.base, keyPlain: preset.keyPlain, keyAccent: preset.keyAccent, mouseBody: preset.keyPlain }
    : {
        base: config.deskBaseColor,
        keyPlain: config.deskKeyColor,
        keyAccent: config.deskAccentColor,
        mouseBody: config.deskMouseColor,
      };
  for (const [slot, color] of Object.entries(chosen)) if (isHexColor(color)) theme[slot] = color.toLowerCase();

  theme.keyMod = moveToward(theme.keyPlain, theme.base, 0.2);
  if (contrastRatio(theme.mouseBody, theme.base) >= 2) {
    theme.mouseLine = theme.base;
    theme.mouseRim = theme.base;
  } else {
    const line = luminance(theme.mouseBody) > 0.3 ? '#34445c' : '#dce8f5';
    theme.mouseLine = line;
    theme.mouseRim = line;
  }
  theme.mouseWheel = theme.keyAccent;
  return theme;
}
