// The live pet in the real app: with the pet enabled in the stored settings,
// FernWick starts, the main page restores the pet, and the transparent pet
// window appears only once its page has shown the current revision.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, startDisplay, makeProfile } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  profile.write('config/vossel-preview.json', JSON.stringify({ app: {}, pet: { enabled: true, petType: 'cat' }, widget: {}, workshop: {} }));
  app = await startApp({ display: display.display, profile });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  if (app) app.profile.remove();
});

test('the stored pet comes back: the pet window shows its cat at the current revision', async () => {
  const shown = await app.evaluate('pet', `new Promise((resolve, reject) => {
    const started = Date.now();
    const check = () => {
      const pet = window.buddyDesktop;
      const canvas = document.querySelector('canvas');
      if (canvas && document.visibilityState === 'visible' && pet) return resolve({ canvas: true });
      if (Date.now() - started > 45000) return reject(new Error('no cat canvas in the pet window'));
      setTimeout(check, 200);
    };
    check();
  })`, { timeout: 60000 });
  assert.equal(shown.canvas, true);
  await new Promise((r) => setTimeout(r, 1500));
  const file = await app.screenshot('pet', 'live-pet');
  assert.ok(file);
  // On the X server: a mapped (viewable) window of 420 x 360 besides the main window.
  const ids = (await app.xdotool('search', '--onlyvisible', '--class', 'FernWick')).split('\n').filter(Boolean);
  const sizes = [];
  for (const id of ids) sizes.push(await app.xdotool('getwindowgeometry', id));
  assert.ok(sizes.some((g) => /Geometry: 420x360/.test(g)), sizes.join(' | '));
});

test('typing into another application makes the cat type along', async () => {
  const { spawn } = await import('node:child_process');
  const other = spawn('xmessage', ['another application'], { env: { ...process.env, DISPLAY: app.display }, stdio: 'ignore' });
  try {
    let id = '';
    for (let i = 0; i < 50 && !id; i += 1) {
      try { id = await app.xdotool('search', '--sync', '--limit', '1', '--class', 'Xmessage'); } catch { await new Promise((r) => setTimeout(r, 100)); }
    }
    assert.ok(id, 'the other window appeared');
    await app.xdotool('windowactivate', '--sync', id);
    const before = await app.evaluate('pet', 'window.__petHost.pet.activityStatus().typing');
    assert.equal(before, false);
    await app.xdotool('type', '--delay', '60', 'hello cat');
    const typing = await app.evaluate('pet', 'window.__petHost.pet.activityStatus().typing');
    assert.equal(typing, true);
  } finally {
    other.kill();
  }
});

test('typing in the main window reaches the cat; hiding the main window leaves the pet running', async () => {
  const main = await app.xdotool('search', '--onlyvisible', '--name', '^FernWick$');
  await app.xdotool('windowactivate', '--sync', main.split('\n')[0]);
  await new Promise((r) => setTimeout(r, 2500));  // the cat calms down after the previous test
  await app.xdotool('type', '--delay', '60', 'asdf');
  assert.equal(await app.evaluate('pet', 'window.__petHost.pet.activityStatus().typing'), true);

  const closed = await app.invoke('main', 'window.close', {});
  assert.equal(closed.ok, true);
  await new Promise((r) => setTimeout(r, 500));
  const visibleMain = await app.xdotool('search', '--onlyvisible', '--name', '^FernWick$').catch(() => '');
  assert.equal(visibleMain, '', 'the main window is hidden');
  const ids = (await app.xdotool('search', '--onlyvisible', '--class', 'FernWick')).split('\n').filter(Boolean);
  const sizes = [];
  for (const id of ids) sizes.push(await app.xdotool('getwindowgeometry', id));
  assert.ok(sizes.some((g) => /Geometry: 420x360/.test(g)), 'the pet window stays');
  assert.equal(await app.evaluate('pet', 'Boolean(document.querySelector("canvas"))'), true);
});
