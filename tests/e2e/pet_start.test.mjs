// The pet window at start-up in the real app: when the stored pet comes on,
// its window is opened hidden before the main page runs, mounts the cat from
// the stored section and is shown by the main page's first options without
// a reload; the settings page's warm cat still works with it; when the pet
// stays off (here: a login launch whose own switch is off) no pet window is
// opened at all.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startApp, startDisplay, makeProfile, pagePoll, until, stopAll, grabScreen, waitPetShown } from './harness.mjs';

let display;
let app;

after(() => stopAll(app, display));

async function start(pet, args = []) {
  if (app) {
    await app.stop();
    app.profile.remove();
  }
  if (!display) display = await startDisplay();
  const profile = makeProfile();
  const file = profile.write('config/vossel-preview.json', JSON.stringify({ app: {}, pet, widget: {}, workshop: {} }));
  app = await startApp({ display: display.display, profile, args });
  return file;
}

const petState = () =>
  app.evaluate(
    'pet',
    `(() => { const s = window.__petHost && window.__petHost.state;
      return s && { startupRevision: s.startupRevision, revision: s.revision, active: s.active, shown: s.shown,
        visible: document.visibilityState, loads: performance.getEntriesByType('navigation').map((n) => n.type) }; })()`,
  );

const SWITCH = '#pet-plus-panel .pet-plus-head input[data-field="enabled"]';

test('a pet on at start is mounted before the main page asks and shown by its options; it answers', async () => {
  const settingsFile = await start({ enabled: true, petType: 'cat', showPreview: true });
  await waitPetShown(app);
  // Started from the options stored at start-up (not live), shown at the
  // main page's revision, in the page that was loaded first.
  assert.deepEqual(await petState(), {
    startupRevision: 1,
    revision: 2,
    active: true,
    shown: true,
    visible: 'visible',
    loads: ['navigate'],
  });
  // The pet reports to the native side, and the main page sees it live.
  const playback = await until('a playback report of the shown pet', async () => {
    const answer = await app.invoke('main', 'playback', {});
    return answer.ok && answer.value.status ? answer.value : null;
  });
  assert.equal(playback.enabled, true);
  await app.evaluate(
    'pet',
    `new Promise((resolve) => { let n = 0; const f = () => (++n >= 10 ? resolve(true) : requestAnimationFrame(f)); requestAnimationFrame(f); })`,
  );
  assert.ok(await app.screenshot('pet', 'pet-start-shown'));

  // The settings page's warm cat: off keeps the window hidden, on shows it again.
  await app.evaluate(
    'main',
    'if (typeof modal !== "undefined" && modal) closeModal(); document.getElementById("tab-pet-plus").click(), true',
  );
  await app.evaluate(
    'main',
    pagePoll(
      `window.petPlusPage && window.petPlusPage.pet && !document.querySelector('${SWITCH}').disabled
        && document.querySelector('${SWITCH}').checked && true`,
      'the settings page with the pet on',
      60000,
    ),
    { timeout: 70000 },
  );
  await app.evaluate('main', `document.querySelector('${SWITCH}').click(), true`);
  await app.evaluate(
    'main',
    pagePoll('window.petPlusPage.cfg.enabled === false && !window.petPlusPage.busy', 'the pet switched off'),
  );
  const off = await until('the warm cat hidden', async () => {
    const s = await petState().catch(() => null);
    return s && !s.active && !s.shown && s.visible === 'hidden' ? s : null;
  });
  assert.deepEqual(off.loads, ['navigate'], 'the same page stays warm');
  assert.equal(JSON.parse(fs.readFileSync(settingsFile, 'utf8')).pet.enabled, false);

  await app.evaluate('main', `document.querySelector('${SWITCH}').click(), true`);
  const on = await until('the warm cat shown again', async () => {
    const s = await petState().catch(() => null);
    return s && s.shown && s.visible === 'visible' ? s : null;
  });
  assert.ok(on.revision > 2, `revision ${on.revision}`);
  assert.deepEqual(on.loads, ['navigate']);
});

// Where the X server has a window now (root coordinates).
async function placeOf(id) {
  const out = await app.xdotool('getwindowgeometry', String(id));
  const m = /Position: (-?\d+),(-?\d+)/.exec(out);
  return m ? { x: Number(m[1]), y: Number(m[2]) } : null;
}

test('the pet window moved elsewhere by the window manager as it is mapped goes back to the bottom-right', async () => {
  // A window manager mapping a window on a busy machine has been seen to put
  // it in the top-left corner of its own accord; here the test does that
  // move the moment the pet window is mapped.
  await start({ enabled: true, petType: 'cat' });
  const id = await until(
    'the pet window',
    async () => {
      const found = await app.xdotool('search', '--name', '^FernWick pet$').catch(() => '');
      return found.split('\n').filter(Boolean).map(Number)[0] || null;
    },
    { timeout: 90000, interval: 50 },
  );
  await until(
    'the pet window mapped',
    async () => {
      const shown = await app.xdotool('search', '--onlyvisible', '--name', '^FernWick pet$').catch(() => '');
      return shown.split('\n').filter(Boolean).map(Number).includes(id);
    },
    { timeout: 90000, interval: 20 },
  );
  await app.xdotool('windowmove', String(id), '0', '0');
  // The program's place: 16 px in from the right and bottom of the work area.
  const { pet, displays } = await until('the pet window back in its place', async () => {
    const l = await app.invoke('main', 'table', { action: 'layout', data: null });
    const layout = l.ok && l.value;
    if (!layout || !layout.pet) return null;
    const area = (layout.displays.find((d) => d.workArea) || layout.displays[0]).workArea;
    const want = { x: area.x + area.width - layout.pet.width - 16, y: area.y + area.height - layout.pet.height - 16 };
    const real = await placeOf(id);
    if (real && real.x === want.x && real.y === want.y && layout.pet.x === want.x && layout.pet.y === want.y)
      return layout;
    throw new Error(`last seen ${JSON.stringify({ want, real, app: { x: layout.pet.x, y: layout.pet.y } })}`);
  });
  assert.ok(pet.x > 0 && pet.y > 0, JSON.stringify({ pet, displays }));
  await waitPetShown(app);
  const grab = await grabScreen(display.display);
  grab.save('pet-start-placed', { x: pet.x - 200, y: pet.y - 200, w: pet.width + 216, h: pet.height + 216 });
});

test('a pet that stays off at start opens no pet window', async () => {
  // A login launch follows autoStart, which is off, not the manual switch.
  await start({ enabled: true, autoStart: false, petType: 'cat' }, ['--from-autostart']);
  await app.evaluate(
    'main',
    pagePoll(
      `!document.getElementById('boot-loading') && window.quorvaneApi && window.quorvaneApi.getBuddyV2 && true`,
      'the main page booted',
    ),
    { timeout: 60000 },
  );
  // The controller's start-up restore makes the decision; the page may
  // finish booting before it has run (its modules load on their own).
  const pet = await until(
    'the start-up restore to keep the pet off',
    async () => {
      const enabled = await app.evaluate(
        'main',
        'Promise.resolve(window.quorvaneApi.getBuddyV2()).then((p) => p.enabled)',
      );
      return enabled === false ? { enabled } : null;
    },
    { timeout: 30000 },
  );
  assert.equal(pet.enabled, false);
  // A window opened at start-up would exist by now: setup opens it before the main page runs.
  assert.deepEqual(
    (await app.windows()).map((w) => w.label).filter((label) => label === 'pet'),
    [],
  );
  const found = await app.xdotool('search', '--name', '^FernWick pet$').catch(() => '');
  assert.equal(found.trim(), '');
});
