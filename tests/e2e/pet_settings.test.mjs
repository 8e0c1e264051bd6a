// The pet settings page in the real app: the sidebar entry opens it, the
// preview cat mounts, and its "在桌面显示" switch shows the pet window on the
// desktop and stores the choice; switching it off stores that too.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startApp, startDisplay, makeProfile, pagePoll, stopAll } from './harness.mjs';

let display;
let app;
let settingsFile;

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  settingsFile = profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: { enabled: false, petType: 'cat', showPreview: true },
      widget: {},
      workshop: {},
    }),
  );
  app = await startApp({ display: display.display, profile });
});

after(() => stopAll(app, display));

const poll = (expression, what, timeout = 45000) => pagePoll(expression, what, timeout);

const storedPet = () => JSON.parse(fs.readFileSync(settingsFile, 'utf8')).pet;
const SWITCH = '#pet-plus-panel .pet-plus-head input[data-field="enabled"]';

test('the desktop switch of the settings page shows the pet window and stores the choice', async () => {
  await app.evaluate(
    'main',
    'if (typeof modal !== "undefined" && modal) closeModal(); document.getElementById("tab-pet-plus").click(), true',
  );
  const ready = await app.evaluate(
    'main',
    poll(
      `window.petPlusPage && window.petPlusPage.pet
    && !document.querySelector('${SWITCH}').disabled && document.querySelector('#pet-preview-host canvas') && true`,
      'the preview cat',
      60000,
    ),
    { timeout: 70000 },
  );
  assert.equal(ready, true);
  assert.ok(fs.statSync(await app.screenshot('main', 'pet-settings')).size > 5000);

  await app.evaluate('main', `document.querySelector('${SWITCH}').click(), true`);
  await app.evaluate(
    'main',
    poll('window.petPlusPage.cfg.enabled === true && !window.petPlusPage.busy', 'the saved switch'),
    { timeout: 50000 },
  );
  assert.equal(storedPet().enabled, true);
  const shown = await app.evaluate(
    'pet',
    poll(
      `document.querySelector('canvas') && document.visibilityState === 'visible'
    && window.buddyDesktop && true`,
      'the visible pet window',
      45000,
    ),
    { timeout: 60000 },
  );
  assert.equal(shown, true);

  await app.evaluate('main', `document.querySelector('${SWITCH}').click(), true`);
  await app.evaluate(
    'main',
    poll('window.petPlusPage.cfg.enabled === false && !window.petPlusPage.busy', 'the switch off'),
    { timeout: 50000 },
  );
  assert.equal(storedPet().enabled, false);
  assert.equal(await app.evaluate('main', `document.querySelector('${SWITCH}').checked`), false);
});
