// The live pet in the real app: with the pet enabled in the stored settings,
// FernWick starts, the main page restores the pet, and the transparent pet
// window appears only once its page has shown the current revision.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, startDisplay, makeProfile, pagePoll, until, x11, stopAll } from './harness.mjs';

let display;
let app;

// (The harness asks again when a window goes away during the search.)
const search = (...args) => app.xdotool('search', ...args);

before(async () => {
  // A desktop with a tray host: there, closing the main window only hides it.
  display = await startDisplay({ tray: true });
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({ app: {}, pet: { enabled: true, petType: 'cat' }, widget: {}, workshop: {} }),
  );
  app = await startApp({ display: display.display, profile });
});

after(() => stopAll(app, display));

test('the stored pet comes back: the pet window shows its cat at the current revision', async () => {
  const shown = await app.evaluate(
    'pet',
    pagePoll(
      `(() => {
    const pet = window.buddyDesktop;
    const canvas = document.querySelector('canvas');
    return canvas && document.visibilityState === 'visible' && pet && { canvas: true };
  })()`,
      'a cat canvas in the pet window',
    ),
    { timeout: 60000 },
  );
  assert.equal(shown.canvas, true);
  // A few painted frames of the cat before the picture.
  await app.evaluate(
    'pet',
    `new Promise((resolve) => { let n = 0; const f = () => (++n >= 10 ? resolve(true) : requestAnimationFrame(f)); requestAnimationFrame(f); })`,
  );
  const file = await app.screenshot('pet', 'live-pet');
  assert.ok(file);
  // On the X server: a mapped (viewable) window of 420 x 360 besides the main window.
  let sizes = [];
  await until('a mapped pet window', async () => {
    const ids = (await search('--onlyvisible', '--class', 'FernWick')).split('\n').filter(Boolean);
    sizes = [];
    for (const id of ids) sizes.push(await app.xdotool('getwindowgeometry', id));
    return sizes.some((g) => /Geometry: 420x360/.test(g));
  }).catch(() => {});
  assert.ok(
    sizes.some((g) => /Geometry: 420x360/.test(g)),
    sizes.join(' | '),
  );
});

test('typing into another application makes the cat type along', async () => {
  const { spawn } = await import('node:child_process');
  const other = spawn('xmessage', ['another application'], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  try {
    let id = '';
    for (let i = 0; i < 50 && !id; i += 1) {
      try {
        id = await app.xdotool('search', '--sync', '--limit', '1', '--class', 'Xmessage');
      } catch {
        await new Promise((r) => setTimeout(r, 100));
      }
    }
    assert.ok(id, 'the other window appeared');
    await app.xdotool('windowactivate', '--sync', id);
    const before = await app.evaluate('pet', 'window.__petHost.pet.activityStatus().typing');
    assert.equal(before, false);
    await app.xdotool('type', '--delay', '60', 'hello cat');
    // The keys reach the cat through the input thread and the main page.
    const typing = await app.evaluate(
      'pet',
      pagePoll('window.__petHost.pet.activityStatus().typing', 'the cat to type along', 30000),
    );
    assert.equal(typing, true);
  } finally {
    other.kill();
  }
});

test('typing in the main window reaches the cat; hiding the main window leaves the pet running', async () => {
  const main = await search('--onlyvisible', '--name', '^FernWick$');
  // Without a session the login prompt opens once at start, after the update
  // check (later on a busy machine), with the focus in its code boxes, whose
  // keys are private; typing here is about the page itself.
  await app.evaluate(
    'main',
    pagePoll(
      'window.autoLoginShown === true && modal && document.querySelector(".auth-code-box")',
      'the start-up login prompt',
    ),
    { timeout: 60000 },
  );
  await app.evaluate('main', 'closeModal(); true');
  await app.xdotool('windowactivate', '--sync', main.split('\n')[0]);
  // The cat calms down after the previous test's typing.
  await app.evaluate(
    'pet',
    pagePoll('window.__petHost.pet.activityStatus().typing === false', 'the cat to stop typing'),
    { timeout: 60000 },
  );
  await app.xdotool('type', '--delay', '60', 'asdf');
  // The keys travel from the main page to the pet window.
  assert.equal(
    await app.evaluate('pet', pagePoll('window.__petHost.pet.activityStatus().typing', 'the cat to type along', 30000)),
    true,
  );

  const closed = await app.invoke('main', 'window.close', {});
  assert.equal(closed.ok, true);
  let visibleMain = 'not asked';
  for (const end = Date.now() + 30000; visibleMain !== '' && Date.now() < end;) {
    visibleMain = await search('--onlyvisible', '--name', '^FernWick$').catch(() => '');
    if (visibleMain !== '') await new Promise((r) => setTimeout(r, 200));
  }
  assert.equal(visibleMain, '', 'the main window is hidden');
  const ids = (await search('--onlyvisible', '--class', 'FernWick')).split('\n').filter(Boolean);
  const sizes = [];
  for (const id of ids) sizes.push(await app.xdotool('getwindowgeometry', id));
  assert.ok(
    sizes.some((g) => /Geometry: 420x360/.test(g)),
    'the pet window stays',
  );
  assert.equal(await app.evaluate('pet', 'Boolean(document.querySelector("canvas"))'), true);
});

test('the pet window floats above, stays off the taskbar, never takes the focus, and is no surface', async () => {
  const { execFile } = await import('node:child_process');
  const xprop = (...args) =>
    new Promise((resolve, reject) =>
      execFile('xprop', args, { env: { ...process.env, DISPLAY: app.display } }, (e, out) =>
        e ? reject(e) : resolve(out),
      ),
    );
  const ids = (await search('--onlyvisible', '--class', 'FernWick')).split('\n').filter(Boolean);
  let pet = null;
  for (const id of ids) if (/Geometry: 420x360/.test(await app.xdotool('getwindowgeometry', id))) pet = id;
  assert.ok(pet, 'the pet window');
  const props = await xprop('-id', pet, '_NET_WM_STATE', 'WM_HINTS');
  assert.match(props, /_NET_WM_STATE_ABOVE/);
  assert.match(props, /_NET_WM_STATE_SKIP_TASKBAR/);
  assert.match(props, /_NET_WM_STATE_SKIP_PAGER/);
  assert.match(props, /Client accepts input or input focus: False/);

  const { spawn } = await import('node:child_process');
  const other = spawn('xmessage', ['-geometry', '300x120+40+40', 'a surface'], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  try {
    await app.xdotool('search', '--sync', '--limit', '1', '--class', 'Xmessage');
    // Listed once the window manager has mapped it.
    let listed = null;
    await until('the other window listed', async () => {
      listed = await app.invoke('main', 'surfaces', {});
      return listed.ok && listed.value.some((s) => s.width >= 300 && s.width <= 320);
    }).catch(() => {});
    assert.equal(listed.ok, true, listed.error);
    const surfaces = listed.value;
    assert.ok(Array.isArray(surfaces));
    assert.ok(
      surfaces.some((s) => s.width >= 300 && s.width <= 320),
      JSON.stringify(surfaces),
    );
    assert.ok(!surfaces.some((s) => s.width === 420 && s.height === 360), 'our own overlay is never a surface');
  } finally {
    other.kill();
  }
});

test('a click on an empty part of the pet window reaches the window behind it, one on the cat does not', async () => {
  const { spawn, execFile } = await import('node:child_process');
  const env = { ...process.env, DISPLAY: app.display };
  const run = (cmd, args) =>
    new Promise((resolve, reject) => execFile(cmd, args, { env }, (e, out) => (e ? reject(e) : resolve(out))));
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const ids = (await search('--onlyvisible', '--class', 'FernWick')).split('\n').filter(Boolean);
  let pet = null;
  for (const id of ids) if (/Geometry: 420x360/.test(await app.xdotool('getwindowgeometry', id))) pet = id;
  assert.ok(pet, 'the pet window');
  // The window manager's frame is what the pointer meets on the screen.
  const frame = String(
    Number.parseInt(/Parent window id: (0x[0-9a-f]+)/.exec(await run('xwininfo', ['-id', pet, '-tree']))[1], 16),
  );
  const where = async () => {
    const g = await app.xdotool('getwindowgeometry', pet);
    const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(g);
    return { x: Number(x), y: Number(y) };
  };
  const pointerWindow = async () => /window:(\d+)/.exec(await app.xdotool('getmouselocation'))[1];

  // A window that reports its clicks, right behind the pet window.
  const origin = await where();
  const behind = spawn('stdbuf', ['-oL', 'xev', '-event', 'button', '-geometry', `420x360+${origin.x}+${origin.y}`], {
    env,
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  let presses = 0;
  behind.stdout.setEncoding('utf8');
  behind.stdout.on('data', (d) => {
    presses += (d.match(/ButtonPress event/g) || []).length;
  });
  try {
    const tester = await app.xdotool('search', '--sync', '--limit', '1', '--name', '^Event Tester$');
    // The window manager's frame of the window behind, once it is on screen.
    const testerFrame = await until('the window behind on screen', async () => {
      const tree = await run('xwininfo', ['-id', tester.split('\n')[0], '-tree']);
      const parent = /Parent window id: (0x[0-9a-f]+)/.exec(tree);
      const root = /Root window id: (0x[0-9a-f]+)/.exec(tree);
      if (!parent || !root || parent[1] === root[1]) return null;
      const state = await run('xwininfo', ['-id', tester.split('\n')[0]]);
      return /Map State: IsViewable/.test(state) && String(Number.parseInt(parent[1], 16));
    });
    await app.evaluate(
      'pet',
      `(() => {
      window.__clicks = 0;
      window.addEventListener('pointerdown', () => { window.__clicks += 1; }, true);
    })()`,
    );

    // An empty part, clear of the frame the window manager draws around the
    // window behind: the click goes through to that window.
    const empty = await app.evaluate(
      'pet',
      `(() => {
      const pet = window.__petHost.pet;
      for (const [u, v] of [[0.12, 0.15], [0.88, 0.15], [0.12, 0.85], [0.88, 0.85]]) if (!pet.hitCat(u, v)) return { u, v };
      return null;
    })()`,
    );
    assert.ok(empty, 'some corner of the window is empty');
    const point = (at, p) => [String(Math.round(at.x + p.u * 420)), String(Math.round(at.y + p.v * 360))];
    let at = await where();
    await app.xdotool('mousemove', ...point(at, empty));
    // Through the pet window's empty part the pointer meets the window behind.
    await until('the pointer over the window behind', async () => (await pointerWindow()) === testerFrame).catch(
      () => {},
    );
    await app.xdotool('click', '1');
    for (const end = Date.now() + 30000; presses === 0 && Date.now() < end;) await sleep(100);
    assert.equal(presses, 1, 'the window behind got the click');
    assert.notEqual(await pointerWindow(), frame);

    // Over the cat: the page turns input on, and the click stays with the pet.
    // The cat watches the pointer and leans towards the mouse, so the spot is
    // taken in the middle of its body, where those small moves keep it covered.
    const spot = await app.evaluate(
      'pet',
      `(() => {
      const pet = window.__petHost.pet;
      const hits = [];
      for (let v = 0.3; v <= 0.9; v += 0.02) for (let u = 0.2; u <= 0.8; u += 0.02) if (pet.hitCat(u, v)) hits.push({ u, v });
      if (!hits.length) return null;
      const cu = hits.reduce((a, h) => a + h.u, 0) / hits.length;
      const cv = hits.reduce((a, h) => a + h.v, 0) / hits.length;
      return hits.reduce((best, h) => (Math.hypot(h.u - cu, h.v - cv) < Math.hypot(best.u - cu, best.v - cv) ? h : best));
    })()`,
    );
    assert.ok(spot, 'some point of the window shows the cat');
    at = await where();
    await app.xdotool('mousemove', ...point(at, spot));
    let over = '';
    for (const end = Date.now() + 30000; over !== frame && Date.now() < end;) {
      await sleep(100);
      over = await pointerWindow();
    }
    assert.equal(over, frame, "hovering the cat turns the window's input on");
    const before = presses;
    await app.xdotool('click', '1');
    // The X server gives a press to one window only: once the pet page has
    // it, the window behind has had its chance.
    const clicks = await app.evaluate(
      'pet',
      pagePoll('window.__clicks >= 1 && window.__clicks', 'the click on the cat'),
    );
    assert.ok(clicks >= 1, 'the pet page got the click');
    assert.equal(presses, before, 'the window behind got no click');
    // Away from the cat, clicks pass through again.
    await app.xdotool('mousemove', ...point(await where(), empty));
    for (const end = Date.now() + 30000; over === frame && Date.now() < end;) {
      await sleep(100);
      over = await pointerWindow();
    }
    assert.notEqual(over, frame);
  } finally {
    behind.kill();
  }
});

test('surfaces lists real windows front first, with their frames', async () => {
  const { spawn } = await import('node:child_process');
  const env = { ...process.env, DISPLAY: app.display };
  const others = [];
  try {
    const ids = [];
    for (const [i, x] of [
      [0, 60],
      [1, 460],
      [2, 860],
    ]) {
      others.push(
        spawn(
          'xmessage',
          ['-name', `surface${i}`, '-geometry', `${300 + 40 * i}x${120 + 20 * i}+${x}+200`, `surface ${i}`],
          { env, stdio: 'ignore' },
        ),
      );
      ids.push(await app.xdotool('search', '--sync', '--limit', '1', '--classname', `^surface${i}$`));
    }
    // Raise them in the order 2, 0, 1: 1 is in front, then 0, then 2. Each
    // is on top of the three once the window manager has restacked them.
    const x = x11(app.display);
    for (const i of [2, 0, 1]) {
      await app.xdotool('windowactivate', '--sync', ids[i]);
      await until(`surface ${i} raised`, async () => {
        const mine = (await x.stacking()).filter((id) => ids.includes(String(id)));
        return mine.length === 3 && mine[2] === Number(ids[i]);
      });
    }
    const listed = await app.invoke('main', 'surfaces', {});
    assert.equal(listed.ok, true, listed.error);
    const mine = listed.value.filter((s) => ids.includes(s.id));
    assert.deepEqual(
      mine.map((s) => ids.indexOf(s.id)),
      [1, 0, 2],
      JSON.stringify(listed.value),
    );
    for (const s of mine) {
      const i = ids.indexOf(s.id);
      assert.equal(typeof s.id, 'string');
      // The frame the window manager draws is part of the surface.
      assert.ok(s.width >= 300 + 40 * i && s.width <= 300 + 40 * i + 20, JSON.stringify(s));
      assert.ok(s.height >= 120 + 20 * i && s.height <= 120 + 20 * i + 40, JSON.stringify(s));
    }
    assert.ok(listed.value.length <= 64);
  } finally {
    for (const o of others) o.kill();
  }
});

test('the bowls open directly below the pet window in the stacking order', async () => {
  const { execFile } = await import('node:child_process');
  const env = { ...process.env, DISPLAY: app.display };
  const xprop = (...args) =>
    new Promise((resolve, reject) => execFile('xprop', args, { env }, (e, out) => (e ? reject(e) : resolve(out))));
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const opened = await app.invoke('main', 'table', {
    action: 'bowls',
    data: {
      running: true,
      food: { visible: true, amount: 2, capacity: 4 },
      water: { visible: true, amount: 4, capacity: 4 },
    },
  });
  assert.equal(opened.ok, true, opened.error);
  // The tray host's panel is no window of ours: it is left out of the order.
  const panel = (await app.xdotool('search', '--class', '^trayer$').catch(() => ''))
    .split('\n')
    .filter(Boolean)
    .map(Number);
  const stacking = async () => {
    const out = await xprop('-root', '_NET_CLIENT_LIST_STACKING');
    return (out.split('#')[1] || '')
      .split(',')
      .map((s) => Number.parseInt(s.trim(), 16))
      .filter((id) => Number.isFinite(id) && !panel.includes(id));
  };
  const byName = async (name) => Number((await search('--onlyvisible', '--name', name)).split('\n')[0]);
  let food = 0,
    water = 0,
    pet = 0;
  for (const end = Date.now() + 60000; !(food && water) && Date.now() < end;) {
    await sleep(200);
    food = await byName('^FernWick food$').catch(() => 0);
    water = await byName('^FernWick water$').catch(() => 0);
  }
  assert.ok(food && water, 'both bowl windows are shown');
  pet = await byName('^FernWick pet$');
  let order = [];
  for (const end = Date.now() + 30000; Date.now() < end;) {
    order = await stacking();
    const at = order.indexOf(pet);
    const below = new Set(order.slice(Math.max(0, at - 2), at));
    if (below.has(food) && below.has(water)) break;
    await sleep(200);
  }
  const at = order.indexOf(pet);
  assert.ok(at >= 2, JSON.stringify({ order, pet }));
  assert.deepEqual(
    new Set(order.slice(at - 2, at)),
    new Set([food, water]),
    JSON.stringify({ order, pet, food, water }),
  );
  const closed = await app.invoke('main', 'table', { action: 'bowls', data: { running: false } });
  assert.equal(closed.ok, true, closed.error);
});

test("the cat's recorded sounds load from the page scheme in the pet window", async () => {
  const loaded = await app.evaluate(
    'pet',
    `(async () => {
    const { createAudioPlayer } = await import('/pages/pets/cat/audio/player.js');
    const sizes = [];
    // Decoding is the audio hardware's business; the bytes reaching it are ours.
    const context = { state: 'closed', decodeAudioData: async (bytes) => { sizes.push(bytes.byteLength); return {}; } };
    const player = createAudioPlayer({ contextFactory: () => context });
    try {
      await player.play('cat-meow-recorded.wav');
      return { sizes };
    } catch (error) {
      return { error: String(error && error.message) };
    } finally {
      player.dispose();
    }
  })()`,
  );
  assert.equal(loaded.error, undefined);
  assert.equal(loaded.sizes.length, 1);
  assert.ok(loaded.sizes[0] > 1000, JSON.stringify(loaded));
});
