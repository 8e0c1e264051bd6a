// The pet page's options key: the stored section the window is opened with at
// start-up and the options the main page's controller sends for it later
// build the same pet, so they give the same key; a real change does not.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { optionsKey, petOptions } from '../../../../web/pages/pets/cat/desktop/pet-options.js';
import { normalizePet } from '../../../../web/bridge/controls.js';
import { sortedCopy as viaNative } from '../../../../web/utils/values.js';

// What the window is opened with before the main page runs.
const atStart = (section) =>
  viaNative({
    ...section,
    petType: section.petType === 'dog' ? 'dog' : 'cat',
    enabled: false,
    santaHat: section.showSantaHat ?? null,
    startupRevision: 1,
  });

// What the main page's restore sends for the same section.
function fromMainPage(section, patch = {}) {
  const next = normalizePet({ ...normalizePet(section), enabled: true, ...patch });
  return viaNative({ ...next, santaHat: next.showSantaHat ?? null, startupRevision: 2 });
}

const SECTIONS = [
  {},
  { enabled: true, petType: 'cat' },
  { enabled: true, petType: 'dog', overallScale: 1.4 },
  { enabled: true, showSantaHat: true, hatStyle: 'tree', tailShape: 'curl', showRug: true, rugStyle: 'base' },
  { enabled: true, behavior: { stateControls: { footprints: true } }, focusTimer: { tasks: [] }, life: { meals: 2 } },
  { enabled: true, appearance: { version: 9 }, eyeSequence: 'bad', keyboardLayout: 'full', maskDigits: true },
];

test('the stored section at start and the main page options for it give one key', () => {
  for (const section of SECTIONS) {
    assert.equal(optionsKey(atStart(section)), optionsKey(fromMainPage(section)), JSON.stringify(section));
    // The main page's options are their own normal form.
    const sent = fromMainPage(section);
    assert.equal(JSON.stringify(viaNative(petOptions(sent))), JSON.stringify(sent), JSON.stringify(section));
  }
});

test('a real change gives another key; visibility, revision and playback do not', () => {
  const section = { enabled: true, petType: 'cat' };
  const key = optionsKey(atStart(section));
  for (const patch of [{ showWhiskers: false }, { overallScale: 2 }, { showSantaHat: true }, { tailScale: 1.2 }])
    assert.notEqual(optionsKey(fromMainPage(section, patch)), key, JSON.stringify(patch));
  for (const patch of [{ enabled: false }, { longIdlePlayback: { phase: 'playing' } }])
    assert.equal(optionsKey(fromMainPage(section, patch)), key, JSON.stringify(patch));
  assert.equal(optionsKey({ ...atStart(section), startupRevision: 9 }), key);
});
