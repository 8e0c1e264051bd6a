// The pet window's page in Chromium as the window "pet", with the fake native
// host beneath the real bridge and a stub engine in place of the cat: the
// show handshake, the background taps and the click-through state.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';
import { normalizePet } from '../../../web/bridge/controls.js';
import { sortedCopy as viaNative } from '../../../web/utils/values.js';

// The engine the page loads: a pet interface that records what the host asks.
const STUB_ENGINE = `
export function loadCatSource() {
  return Promise.resolve(function mount(host, onLoss, afterFrame, initial) {
    if (window.__failMount) throw new Error(window.__failMount);
    const canvas = document.createElement('canvas');
    canvas.style.cssText = 'width:100%;height:100%;display:block';
    host.replaceChildren(canvas);
    const log = window.__stub = { mounted: initial, options: [], paused: [], activity: [], drags: [], waits: 0, renders: 0 };
    const pet = {
      canvas, interacting: false, interactionEnabled: true, holdingSign: false, windowInteracting: false,
      failAccessory: window.__failAccessory || '',
      setOptions: (o) => log.options.push(o.startupRevision),
      setDesktopPaused: (p) => log.paused.push(p),
      waitForAccessories: () => {
        log.waits += 1;
        if (pet.failAccessory) { const m = pet.failAccessory; pet.failAccessory = ''; return Promise.reject(new Error(m)); }
        return Promise.resolve();
      },
      renderNow: () => { log.renders += 1; },
      hitCat: (u) => u < 0.5,
      trackPointer() {}, hoverPet() {}, demo() {}, setDemoLoop() {},
      setDrag: (on) => log.drags.push(on),
      setInteractionDragHandler: (handler) => { window.__engineDrag = handler; },
      setWindowPose() {}, setLifeState() {}, setTaskOverlay() {}, endInteraction() {},
      activity: (e) => log.activity.push({ code: e.code, down: e.down, anonymous: e.anonymous, at: performance.now() }),
      idleActionStatus: () => ({ phase: 'stopped' }), eyeActionStatus: () => null,
      activityStatus: () => ({ awake: true }), dispose() {},
    };
    window.__pet = pet;
    return pet;
  });
}
`;

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session.close();
});

// Opens the pet page; `shows` answers "show" by revision, `init` (given the
// number of the call) the startup options.
async function openPet({ shows, failAccessory = '', failMount = '', init = null }) {
  const options = (revision, extra = {}) => ({
    petType: 'cat',
    enabled: true,
    startupRevision: revision,
    overallScale: 1,
    ...extra,
  });
  // A blank start, so the stub engine is in place before the pet page loads.
  let inits = 0;
  const view = await session.openPage('/assets/icon.png', {
    label: 'pet',
    handler: async (name, args) => {
      if (name !== 'overlay') return null;
      if (args.action === 'init') return init ? init(inits++) : options(1);
      if (args.action === 'show') return shows(args.value);
      return null;
    },
  });
  await view.page.route('**/pages/pets/cat/entry.js', (route) =>
    route.fulfill({ contentType: 'text/javascript', body: STUB_ENGINE }),
  );
  await view.page.addInitScript(
    ([accessory, mount]) => {
      window.__failAccessory = accessory;
      window.__failMount = mount;
    },
    [failAccessory, failMount],
  );
  await view.page.goto(session.server.url('/pages/pets/cat/desktop/cat-desktop.html?petType=cat'));
  if (!failMount) await view.page.waitForFunction(() => window.__stub);
  const overlays = (action) =>
    view.calls.filter((c) => c.name === 'overlay' && c.args.action === action).map((c) => c.args.value);
  const until = async (check, what = String(check), ms = 15000) => {
    for (const end = Date.now() + ms; !check() && Date.now() < end;) await new Promise((r) => setTimeout(r, 20));
    assert.ok(check(), `timed out waiting for ${what}`);
  };
  return {
    view,
    options,
    overlays,
    until,
    stub: () => view.page.evaluate(() => window.__stub),
    shown: () => view.page.evaluate(() => window.__petHost.state.shown),
  };
}

test('show handshake: null keeps the page hidden, stale options are ignored, enable off and on does not rebuild', async () => {
  const pet = await openPet({ shows: (revision) => (revision === 1 ? null : true) });
  const { view, options, overlays, until } = pet;
  await until(() => overlays('ready').length === 1);
  // The options listener is attached before "ready" goes out.
  const listenAt = view.calls.findIndex((c) => c.name === 'event.listen' && c.args.event === 'options');
  const readyAt = view.calls.findIndex((c) => c.name === 'overlay' && c.args.action === 'ready');
  assert.ok(listenAt >= 0 && listenAt < readyAt);
  assert.deepEqual(overlays('ready'), [1]);
  assert.deepEqual(overlays('show'), [1]);
  assert.equal(await pet.shown(), false, 'a null answer is not a show');

  await view.emit('options', options(2));
  await until(() => overlays('show').length === 2);
  await until(() => overlays('activity').length > 0);
  assert.equal(await pet.shown(), true);

  await view.emit('options', options(1, { overallScale: 2 }));
  await view.emit('options', options(3, { enabled: false }));
  await view.emit('options', options(4));
  await until(() => overlays('show').length === 3);
  const stub = await pet.stub();
  assert.deepEqual(overlays('show'), [1, 2, 4]);
  assert.deepEqual(stub.options, [], 'neither the stale options nor the visibility switches reached the engine');
  assert.equal(stub.waits, 1, 'the prepared outfit was kept');
  assert.deepEqual(stub.paused.slice(-2), [true, false]);
  assert.deepEqual(view.errors, []);
  await view.close();
});

test('background taps alternate F and J released after 65 ms; hover follows the hit test; a failed accessory still shows the pet', async () => {
  const pet = await openPet({ shows: () => true, failAccessory: '头饰模型下载失败' });
  const { view, overlays, until } = pet;
  await until(() => overlays('show').length === 1);
  assert.equal(await pet.shown(), true);
  assert.ok(view.calls.some((c) => c.name === 'report' && /头饰模型下载失败/.test(c.args.message)));
  assert.deepEqual(overlays('failed'), []);

  await view.emit('input', { type: 'tap' });
  await view.emit('input', { type: 'tap' });
  await view.page.waitForFunction(() => window.__stub.activity.length === 4);
  const taps = (await pet.stub()).activity;
  assert.deepEqual(taps.map((t) => `${t.code}:${t.down}:${t.anonymous}`).sort(), [
    'KeyF:false:true',
    'KeyF:true:true',
    'KeyJ:false:true',
    'KeyJ:true:true',
  ]);
  for (const code of ['KeyF', 'KeyJ']) {
    const down = taps.find((t) => t.code === code && t.down);
    const up = taps.find((t) => t.code === code && !t.down);
    assert.ok(up.at - down.at >= 60, `${code} held ${up.at - down.at} ms`);
  }
  assert.equal(taps[0].code, 'KeyF');

  const hovers = () => overlays('hover');
  await view.emit('cursor', { u: 0.2, v: 0.5 });
  await view.emit('cursor', { u: 0.3, v: 0.5 });
  await view.emit('cursor', { u: 0.8, v: 0.5 });
  await until(() => hovers().length === 2);
  assert.deepEqual(hovers(), [true, false]);
  // An interaction takes the mouse once; when it ends off the pet the window lets go again.
  await view.page.evaluate(() => {
    window.__pet.interacting = true;
  });
  await view.emit('cursor', { u: 0.9, v: 0.5 });
  await view.emit('cursor', { u: 0.9, v: 0.6 });
  await view.page.evaluate(() => {
    window.__pet.interacting = false;
  });
  await view.emit('cursor', { u: 0.9, v: 0.5 });
  await until(() => hovers().length === 4);
  assert.deepEqual(hovers(), [true, false, true, false]);
  assert.deepEqual(view.errors, []);
  await view.close();
});

test('a drag the engine starts takes the mouse, grabs, sets the drag and moves the window once; not while hidden', async () => {
  const pet = await openPet({ shows: (revision) => revision === 2 });
  const { view, options, overlays, until } = pet;
  await until(() => overlays('show').length === 1, 'the first show');
  await view.page.evaluate(() => window.__engineDrag({ pointerId: 7 }));
  assert.deepEqual([overlays('grab').length, (await pet.stub()).drags], [0, []], 'hidden: no drag');

  await view.emit('options', options(2));
  await until(() => overlays('show').length === 2, 'the show');
  await until(() => overlays('activity').length > 0, 'the shown pet');
  await view.page.evaluate(() => window.__engineDrag({ pointerId: 7 }));
  await until(() => overlays('move').length === 1, 'the move');
  assert.deepEqual(overlays('hover').at(-1), true, 'the window takes the mouse');
  assert.equal(overlays('grab').length, 1);
  assert.deepEqual((await pet.stub()).drags, [true]);
  // A second start while the drag holds the pointer is not a second grab.
  await view.page.evaluate(() => window.__engineDrag({ pointerId: 8 }));
  assert.equal(overlays('grab').length, 1);
  assert.deepEqual(view.errors, []);
  await view.close();
});

test('a window opened at start with the stored section shows on the main page options without rebuilding the pet', async () => {
  const section = { enabled: true, petType: 'cat', showWhiskers: false, tailScale: 1.1 };
  const atStart = viaNative({ ...section, enabled: false, santaHat: null, startupRevision: 1 });
  const pet = await openPet({ init: () => atStart, shows: (revision) => (revision === 2 ? true : null) });
  const { view, overlays, until } = pet;
  await until(() => overlays('ready').length === 1);
  const mounted = (await pet.stub()).mounted;
  // Built as the main page will ask: its defaults under the stored members.
  assert.deepEqual(
    [mounted.showWhiskers, mounted.tailScale, mounted.showKeyChips, mounted.santaHat, mounted.enabled],
    [false, 1.1, true, false, false],
  );
  assert.deepEqual(overlays('show'), [], 'not on yet: prepared, not asked to be shown');

  const next = normalizePet({ ...normalizePet(section), enabled: true });
  await view.emit('options', viaNative({ ...next, santaHat: next.showSantaHat, startupRevision: 2 }));
  await until(() => overlays('show').length === 1);
  await until(() => overlays('activity').length > 0);
  assert.equal(await pet.shown(), true);
  const stub = await pet.stub();
  assert.deepEqual(overlays('show'), [2]);
  assert.deepEqual(stub.options, [], 'the engine was not handed the same pet again');
  assert.equal(stub.waits, 1, 'the prepared outfit was kept');

  await view.emit('options', viaNative({ ...next, showWhiskers: true, santaHat: false, startupRevision: 3 }));
  await pet.view.page.waitForFunction(() => window.__stub.options.length === 1);
  assert.deepEqual((await pet.stub()).options, [3], 'a real change reaches the engine');
  assert.deepEqual(view.errors, []);
  await view.close();
});

test('a start that fails reports the revision stored now for its pet type, else its own', async () => {
  const cases = [
    [{ petType: 'cat', startupRevision: 2 }, 2],
    [{ petType: 'dog', startupRevision: 2 }, 1],
  ];
  for (const [now, revision] of cases) {
    const pet = await openPet({
      failMount: 'no WebGL',
      shows: () => true,
      init: (n) => (n === 0 ? { petType: 'cat', enabled: false, startupRevision: 1 } : now),
    });
    await pet.until(() => pet.overlays('failed').length === 1);
    assert.deepEqual(pet.overlays('failed'), [{ message: 'no WebGL', revision }], JSON.stringify(now));
    await pet.view.close();
  }
});
