// Wearable catalogue tables and the helpers shared by the wearables.

import { NEW_YEAR_STYLES } from '../../new-year-styles.js';
import { releaseAccessory } from '../../accessory-model.js';

export const BUILTIN_HATS = Object.freeze([
  'tree',
  'slouch',
  'snowStar',
  'lamb',
  'earhole',
  'yellowFish',
  'christmasKnit',
  'santaBib',
]);
export const FESTIVE_HATS = Object.freeze([
  'treeStar',
  'ruffleAntler',
  'reindeerHood',
  'earSanta',
  'limeEarHood',
  'counterVisor',
  'luckyCoinHat',
  'pomTree',
  'sharkHood',
  'witchKnit',
  ...NEW_YEAR_STYLES,
]);
export const BUILTIN_NECKWEAR = Object.freeze(['classic', 'christmasKnit', 'santaBib', 'candyTree']);
export const REFERENCE_NECKWEAR = Object.freeze([
  'counterBib',
  'luckyRuffle',
  'hollyBell',
  'houndstooth',
  'treePom',
  'redPetals',
  'peachLace',
  'citrusLace',
  'starLace',
  'pinkBlossom',
  'daisyNet',
  'witchPumpkin',
  ...NEW_YEAR_STYLES,
]);
// Hats that leave both ears out (ear caps and open hats); "slouch" shows the left one.
const EAR_CAPS = new Set([
  'snowStar',
  'earSanta',
  'counterVisor',
  'luckyCoinHat',
  'pomTree',
  'witchKnit',
  ...NEW_YEAR_STYLES,
]);
const BOTH_EARS = new Set([...EAR_CAPS, 'earhole', 'santaBib', 'yellowFish']);

// A catalogue style: the shop sells hats and neckwear beyond the built-in tables.
export const CATALOGUE_STYLE = /^\w{1,64}$/;

export function hatStyleOf(style) {
  if (typeof style !== 'string') return 'tree';
  if (BUILTIN_HATS.includes(style) || FESTIVE_HATS.includes(style)) return style;
  return CATALOGUE_STYLE.test(style) && style !== 'none' && style !== 'headphones' ? style : 'tree';
}

export function neckwearStyleOf(style) {
  if (style === 'none') return 'none';
  if (typeof style !== 'string') return 'classic';
  if (BUILTIN_NECKWEAR.includes(style) || REFERENCE_NECKWEAR.includes(style)) return style;
  return CATALOGUE_STYLE.test(style) ? style : 'classic';
}

// Which ears show under a hat: {left, right}.
export function earsUnderHat(on, style) {
  if (!on) return { left: true, right: true };
  if (BOTH_EARS.has(style)) return { left: true, right: true };
  if (style === 'slouch') return { left: true, right: false };
  return { left: false, right: false };
}

export function disposeFestiveAccessory(root) {
  root.userData?.disposeAccessory?.();
  releaseAccessory(root);
}
