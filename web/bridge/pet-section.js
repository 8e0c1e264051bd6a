// The stored pet section ("pet"): its defaults, the setters the page calls
// and the normaliser that puts the defaults under what is stored.

import { normalizePetSelection } from '../pages/pets/shared/pet-selection.js';
import { normalizeAppearance, tryNormalizeAppearance } from '../pages/pets/cat/core/appearance-config.js';
import { normalizeBehavior } from '../pages/pets/cat/behavior/cat-behavior.js';
import { presetBehavior } from '../pages/pets/preset-defaults.js';
import { normalizeTailShape } from '../pages/pets/cat/behavior/tail-shape.js';
import { normalizeEyeSequence } from '../pages/pets/cat/behavior/eye-sequence.js';
import { normalizeRugLayout } from '../pages/pets/cat/core/rug-config.js';
import { isObject } from '../utils/values.js';

export const PET_DEFAULTS = Object.freeze({
  showWhiskers: true,
  showKeyChips: true,
  showPreview: false,
  showRug: false,
  enabled: false,
  spaceAction: 'hand',
  spaceSide: 'right',
  keyboardLayout: 'compact',
  keyboardStyle: 'base',
  neckwearStyle: 'none',
  showSantaHat: false,
  hatStyle: 'none',
  catMat: 'cloud',
  rugStyle: 'base',
  eyeState: 'auto',
  mouthStyle: 'smile',
  overallScale: 1,
  tailScale: 0.8,
  keyboardOffset: 0,
  mouseOffset: 0,
  desktopBackgroundColor: '#e5e7eb',
  longIdlePlayback: Object.freeze({ phase: 'stopped' }),
});

// The setters → the members their arguments set, in order.
export const PET_SETTERS = Object.freeze({
  setBuddyV2Pet: ['petType', 'breed'],
  setBuddyV2Space: ['spaceAction', 'spaceSide'],
  setBuddyV2Eye: ['eyeState', 'eyeSequence'],
  setBuddyV2Mouth: ['mouthStyle', 'mouthPosition', 'mouthColor'],
  setBuddyV2Mat: ['catMat'],
  setBuddyV2Rug: ['showRug', 'rugStyle', 'rugLayout'],
  setBuddyV2Size: ['overallScale', 'tailScale'],
  setBuddyV2DesktopBackground: ['showDesktopBackground', 'desktopBackgroundColor'],
  setBuddyV2KeyboardOffset: ['keyboardOffset'],
  setBuddyV2MouseOffset: ['mouseOffset'],
  setBuddyV2AutoStart: ['autoStart'],
  setBuddyV2ShowPreview: ['showPreview'],
  setBuddyV2MaskDigits: ['maskDigits'],
  setBuddyV2ShowKeyChips: ['showKeyChips'],
  setBuddyV2ShowWhiskers: ['showWhiskers'],
  setBuddyV2KeyboardLayout: ['keyboardLayout'],
  setBuddyV2KeyboardStyle: ['keyboardStyle'],
  setBuddyV2NeckwearStyle: ['neckwearStyle'],
  setBuddyV2TailShape: ['tailShape'],
  setBuddyV2Behavior: ['behavior'],
});

function safeAppearance(value) {
  const { appearance } = tryNormalizeAppearance(value);
  return appearance || normalizeAppearance(null);
}

// The stored section with the defaults under it and the structured members
// replaced by their normalised forms. Never fails.
export function normalizePet(value) {
  const stored = isObject(value) ? value : {};
  const pet = { ...PET_DEFAULTS, ...stored };
  if (!isObject(pet.longIdlePlayback)) pet.longIdlePlayback = { ...PET_DEFAULTS.longIdlePlayback };
  const selection = normalizePetSelection(stored);
  pet.petType = selection.petType;
  pet.breed = selection.breed;
  pet.appearance = safeAppearance(stored.appearance);
  // A section without a behaviour (a new pet) starts from the editors' first presets.
  pet.behavior = isObject(stored.behavior) ? normalizeBehavior(stored.behavior) : presetBehavior();
  pet.tailShape = normalizeTailShape(stored.tailShape);
  pet.eyeSequence = normalizeEyeSequence(stored.eyeSequence);
  pet.rugLayout = normalizeRugLayout(stored.rugLayout);
  return pet;
}

// Hat switch: "none" and "headphones" take the hat off; a style name puts that hat on.
export function hatPatch(value, current) {
  const showSantaHat = value !== false && value !== 'none' && value !== 'headphones';
  const previous = current && current.hatStyle && current.hatStyle !== 'none' ? current.hatStyle : 'tree';
  let hatStyle;
  if (value === 'none') hatStyle = 'none';
  else if (showSantaHat && typeof value === 'string') hatStyle = value;
  else hatStyle = previous;
  return { showSantaHat, hatStyle };
}
