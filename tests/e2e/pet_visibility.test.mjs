// A minimised pet window costs nothing: its page is told it is hidden, so the
// cat's animation frames stop until the window is restored; and the login
// prompt shown by itself at start leaves its code boxes unfocused (a blinking
// caret repaints the whole main window) while a typed digit still lands in
// the first box.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, startDisplay, makeProfile, pagePoll, until, stopAll, waitPetShown } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({ app: {}, pet: { enabled: true, petType: 'cat' }, widget: {}, workshop: {} }),
  );
  app = await startApp({ display: display.display, profile });
});

after(() => stopAll(app, display));

// Whether the page gets an animation frame within `ms` (a hidden page gets
// none); true as soon as one comes.
const frameWithin = (ms) => `new Promise((resolve) => {
  requestAnimationFrame(() => resolve(true));
  setTimeout(() => resolve(false), ${ms});
})`;

async function petWindow() {
  return until(
    'the pet window',
    async () => (await app.xdotool('search', '--name', '^FernWick pet$').catch(() => '')).split('\n')[0],
  );
}

test('the login prompt at start has no focused box; a typed digit goes into the first box', async () => {
  await until(
    'the login prompt',
    () =>
      app.evaluate(
        'main',
        'Boolean(document.querySelector(".auth-code-box")) && !document.getElementById("boot-loading")',
      ),
    { timeout: 60000 },
  );
  assert.equal(
    await app.evaluate('main', 'document.activeElement && document.activeElement.classList.contains("auth-code-box")'),
    false,
  );
  assert.ok(await app.screenshot('main', 'login-prompt-unfocused'));
  const main = (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick$')).split('\n')[0];
  await app.xdotool('windowactivate', '--sync', main);
  await app.xdotool('type', '--delay', '80', '4');
  await until('the digit in the first box', () =>
    app.evaluate('main', 'document.querySelectorAll(".auth-code-box")[0].value === "4"'),
  );
  assert.equal(
    await app.evaluate('main', 'document.activeElement === document.querySelectorAll(".auth-code-box")[1]'),
    true,
    'the focus moves on to the second box',
  );
  await app.evaluate('main', 'if (modal) closeModal(); true');
});

test('a minimised pet window stops its frames; restored, the cat paints again', async () => {
  await waitPetShown(app);
  assert.equal(await app.evaluate('pet', frameWithin(30000)), true, 'a shown pet paints');
  const id = await petWindow();
  await app.xdotool('windowminimize', id);
  await app.evaluate('pet', pagePoll('document.hidden', 'the pet page hidden'), { timeout: 30000 });
  assert.equal(await app.evaluate('pet', frameWithin(1000)), false, 'no animation frames while minimised');
  await app.xdotool('windowmap', id);
  await app.evaluate('pet', pagePoll(`document.visibilityState === 'visible'`, 'the pet page visible again'), {
    timeout: 30000,
  });
  assert.equal(await app.evaluate('pet', frameWithin(30000)), true, 'frames again once restored');
  const file = await app.screenshot('pet', 'pet-restored');
  assert.ok(file);
});
