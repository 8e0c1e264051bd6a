// The pet page's view of its options: what the pet is built from, in the
// form the main window's controller gives it, and the key that tells whether
// new options change that. Loaded beside the engine, whose modules it shares.

import { sortedCopy } from '../../../../utils/values.js';
import { normalizePet } from '../../../../bridge/pet-section.js';

const RUNTIME_ONLY = ['enabled', 'startupRevision', 'longIdlePlayback'];

// The options as the main window's controller sends them: its normaliser
// over what the window got (at start-up, before the main page has run, that
// is the stored section as it stands), with the hat copied as `display`
// copies it. The same for options that already are.
export function petOptions(options) {
  const pet = normalizePet(options);
  pet.santaHat = pet.showSantaHat ?? null;
  return pet;
}

// What the pet is built from, its members in one order at every depth:
// equal keys, nothing for the engine to change, whichever way they came.
export function optionsKey(options) {
  const rest = petOptions(options);
  for (const key of RUNTIME_ONLY) delete rest[key];
  return JSON.stringify(sortedCopy(rest));
}
