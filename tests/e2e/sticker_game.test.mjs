// The sticker merge game on the desktop of the real app: a stored sticker
// skin with the game on plays in the skin window; the space bar drops a
// piece while the desktop has the focus, and does nothing while another
// application has it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { deflateSync } from 'node:zlib';
import { startApp, startDisplay, pagePoll, skinProfile, until } from './harness.mjs';
import { pngChunk, concatBytes, PNG_SIGNATURE } from '../../web/renderers/widgets/apng.js';

// A size × size PNG of a red disc on white, as a data URL.
function discPng(size = 48) {
  const be32 = (n) => Uint8Array.of((n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255);
  const rows = new Uint8Array(size * (size * 4 + 1));
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      const inside = Math.hypot(x - size / 2, y - size / 2) < size / 3;
      rows.set(inside ? [220, 30, 30, 255] : [255, 255, 255, 255], y * (size * 4 + 1) + 1 + x * 4);
    }
  }
  const png = concatBytes([
    PNG_SIGNATURE,
    pngChunk('IHDR', concatBytes([be32(size), be32(size), Uint8Array.of(8, 6, 0, 0, 0)])),
    pngChunk('IDAT', deflateSync(rows)),
    pngChunk('IEND', new Uint8Array(0)),
  ]);
  return `data:image/png;base64,${Buffer.from(png).toString('base64')}`;
}
const DISC = discPng();

let display;
let app;
let other;

before(async () => {
  display = await startDisplay();
  const profile = skinProfile({
    config: {
      activeSkin: 'stickers',
      background: 'gingham',
      color: '#bfe3d0',
      game: { enabled: true, showHints: true },
      items: [{ id: 'disc', name: '红点', x: 0.3, y: 0.2 }],
    },
    images: { disc: { original: DISC } },
    enabled: true,
  });
  app = await startApp({ display: display.display, profile });
});

after(async () => {
  if (other) other.kill();
  if (app) await app.stop();
  if (display) await display.stop();
  if (app) app.profile.remove();
});

const game = () =>
  app.evaluate(
    'skin',
    pagePoll(
      `(() => {
  const layer = window.__fernwickSkinLayer;
  const scene = layer && layer.scene();
  return scene && scene.gameReady && scene.running
    ? { pieces: scene.game.bodies.length, over: scene.game.over } : null;
})()`,
      'the sticker game in the skin window',
    ),
    { timeout: 60000 },
  );

const pieces = async () => (await game()).pieces;

// The drops are counted in the page as they happen: a second piece of the
// first one's size falls on it and the two merge into one, so a slow read of
// the pieces can miss the moment there were two.
const countDrops = () =>
  app.evaluate(
    'skin',
    `(() => {
  const scene = window.__fernwickSkinLayer.scene();
  if (!scene.countedDrops) {
    const gameInput = scene.gameInput.bind(scene);
    window.__drops = 0;
    scene.gameInput = (input) => {
      const before = scene.game.serial;
      gameInput(input);
      if (scene.game.serial > before) window.__drops += 1;
    };
    scene.countedDrops = true;
  }
  return true;
})()`,
  );
const drops = () => app.evaluate('skin', 'window.__drops');

async function waitDrops(count, what) {
  let last;
  await until(`${what}: ${count} drops`, async () => (last = await drops()) === count).catch((error) => {
    throw new Error(`${error.message} (${last} so far)`);
  });
}

async function activeWindow() {
  return app.xdotool('getactivewindow').then(
    (id) => id.trim(),
    () => '',
  );
}

// The desktop has the focus: no window is active, or the one the window
// manager still names as active is gone.
const desktopFocused = async () => {
  const id = await activeWindow();
  return (
    !id ||
    app.xdotool('getwindowname', id).then(
      () => false,
      () => true,
    )
  );
};

test('the space bar drops a piece only while the desktop has the focus', async () => {
  assert.equal(await pieces(), 0);
  await countDrops();
  // The desktop gets the focus once the main window is out of the way (its
  // own title-bar button minimises it).
  await app.evaluate('main', `document.getElementById('window-minimize').click()`);
  await until('the desktop with the focus', desktopFocused);

  await app.xdotool('keydown', 'space');
  try {
    await waitDrops(1, 'space on the desktop');
  } finally {
    await app.xdotool('keyup', 'space');
  }
  assert.ok(await app.screenshot('skin', 'sticker-game-desktop'));

  // Another application with the focus takes the keys itself.
  other = spawn('xmessage', ['-name', 'game-other', '-geometry', '420x160+200+200', 'keys go here'], {
    env: { ...process.env, DISPLAY: display.display },
    stdio: 'ignore',
  });
  const id = (await app.xdotool('search', '--sync', '--limit', '1', '--classname', '^game-other$')).trim();
  await app.xdotool('windowactivate', '--sync', id);
  assert.equal(await activeWindow(), id);
  // The tracking loop reads the keys every 16 ms: a second and a half held
  // covers many reads.
  await app.xdotool('keydown', 'space');
  await new Promise((r) => setTimeout(r, 1500));
  await app.xdotool('keyup', 'space');
  assert.equal(await drops(), 1, 'no piece dropped while xmessage had the focus');

  // Back on the desktop, the keys count again.
  other.kill();
  other = null;
  await until('the desktop with the focus again', desktopFocused);
  await app.xdotool('keydown', 'space');
  try {
    await waitDrops(2, 'space on the desktop again');
  } finally {
    await app.xdotool('keyup', 'space');
  }
});

test('a cut-out applied from the main page reaches the desktop layer; restoring the original takes it back', async () => {
  const layerItem = () =>
    app.evaluate(
      'skin',
      pagePoll(
        `(() => {
    const scene = window.__fernwickSkinLayer && window.__fernwickSkinLayer.scene();
    const item = scene && scene.config && scene.config.items.find((entry) => entry.id === 'disc');
    return item ? { cutout: item.cutout, revision: item.cutoutRevision, source: item.source.slice(0, 40) } : null;
  })()`,
        'the disc sticker on the layer',
      ),
      { timeout: 60000 },
    );
  const before = await layerItem();
  assert.equal(before.cutout, false);
  // The cut-out: the original with its corners cleared, made in the main page.
  const result = await app.evaluate(
    'main',
    `(async () => {
    const original = await window.quorvaneApi.getDesktopSkinOriginal('disc');
    const img = new Image();
    await new Promise((resolve, reject) => { img.onload = resolve; img.onerror = reject; img.src = original; });
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    ctx.clearRect(0, 0, 8, 8);
    const options = await window.quorvaneApi.saveDesktopSkinCutout('disc', c.toDataURL('image/png'));
    return options.items.find((item) => item.id === 'disc');
  })()`,
    { timeout: 30000 },
  );
  assert.equal(result.cutout, true);
  const end = Date.now() + 30000;
  let now = before;
  while (Date.now() < end && !(now.cutout === true && now.revision === before.revision + 1)) {
    await new Promise((r) => setTimeout(r, 200));
    now = await layerItem();
  }
  assert.deepEqual([now.cutout, now.revision], [true, before.revision + 1], 'the layer has the cut-out');
  const restored = await app.evaluate(
    'main',
    `window.quorvaneApi.saveDesktopSkinCutout('disc', null)
    .then((options) => options.items.find((item) => item.id === 'disc').cutout)`,
    { timeout: 30000 },
  );
  assert.equal(restored, false);
});
