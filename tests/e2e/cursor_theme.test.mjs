// Cursor schemes reach the X pointer: enabling an imported product in the
// real app makes its arrow the session's cursor (a window created afterwards
// shows it, as XFIXES reports it through the probe built with the tests), a
// size change redraws it at the new size, and "恢复默认光标" gives back the
// cursor that was there before.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { BUILD, encodePng, grabScreen, makeProfile, pagePoll, startApp, startDisplay, until } from './harness.mjs';

const PROBE = path.join(BUILD, 'fernwick_cursor_probe');
const COLOUR = [0xe0, 0x20, 0x40];
const ARGB = (0xff000000 | (COLOUR[0] << 16) | (COLOUR[1] << 8) | COLOUR[2]) >>> 0;

// An opaque PNG of one colour, for icotool.
function solidPng(size, [r, g, b]) {
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: size }, () => [r, g, b, 255]).flat())]);
  return encodePng(
    size,
    size,
    Array.from({ length: size }, () => row),
  );
}

let display;
let app;
let profile;

before(async () => {
  display = await startDisplay();
  profile = makeProfile();
  // A cursor pack as a user downloads it: Rouge.zip holding Rouge/cur/Arrow.cur.
  const source = path.join(profile.root, 'pack', 'Rouge');
  fs.mkdirSync(path.join(source, 'cur'), { recursive: true });
  const picture = path.join(profile.root, 'rouge.png');
  fs.writeFileSync(picture, solidPng(32, COLOUR));
  execFileSync('icotool', [
    '-c',
    '--cursor',
    '-X',
    '2',
    '-Y',
    '3',
    '-o',
    path.join(source, 'cur', 'Arrow.cur'),
    picture,
  ]);
  fs.writeFileSync(path.join(source, 'manifest.json'), JSON.stringify({ name: '胭脂' }));
  execFileSync('zip', ['-qr', path.join(profile.root, 'Rouge.zip'), 'Rouge'], { cwd: path.join(profile.root, 'pack') });
  app = await startApp({
    display: display.display,
    profile,
    env: { FERNWICK_REGISTRY_FILE: path.join(profile.root, 'registry.json'), SystemRoot: '' },
  });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  if (profile) profile.remove();
});

// The environment of a program the user starts in this session.
const sessionEnv = () => ({ ...process.env, DISPLAY: display.display, HOME: profile.home });

const run = (tool, args) =>
  new Promise((resolve, reject) =>
    execFile(tool, args, { env: sessionEnv() }, (error, stdout) => (error ? reject(error) : resolve(stdout))),
  );

const probe = async () => JSON.parse(await run(PROBE, []));

// A new X window (xmessage) with the pointer resting over its middle; what
// the pointer shows there, and a picture of the screen around it.
async function pointerOverNewWindow(shot) {
  const title = `fernwick-cursor-${shot}`;
  // Its widgets ask the cursor theme for the arrow by name, as toolkits do.
  const args = ['-name', title, '-geometry', '320x160+200+200', '-xrm', '*cursorName: left_ptr', 'FernWick cursor'];
  const child = spawn('xmessage', args, {
    env: sessionEnv(),
    stdio: 'ignore',
  });
  try {
    const id = await until(`the ${title} window`, async () => {
      const out = await run('xdotool', ['search', '--onlyvisible', '--classname', title]).catch(() => '');
      return out.split('\n').filter(Boolean)[0];
    });
    // Over the root window first (a corner no window covers): its own cursor.
    const root = await overRoot();
    await run('xdotool', ['mousemove', '--sync', '--window', id, '160', '60']);
    const image = await probe();
    const location = Object.fromEntries(
      (await run('xdotool', ['getmouselocation', '--shell']))
        .trim()
        .split('\n')
        .map((line) => line.split('=')),
    );
    const screen = await grabScreen(display.display);
    const file = screen.save(`cursor-theme-${shot}`, {
      x: Number(location.X) - 48,
      y: Number(location.Y) - 48,
      w: 144,
      h: 144,
    });
    return { image, root, screen, location: { x: Number(location.X), y: Number(location.Y) }, file };
  } finally {
    child.kill('SIGTERM');
  }
}

const visibleWindows = async () =>
  (await run('xdotool', ['search', '--onlyvisible', '--name', '.*']).catch(() => '')).split('\n').filter(Boolean);

// What the pointer shows over the bare root window.
async function overRoot() {
  const rootId = parseInt(/Window id: (0x[0-9a-f]+)/.exec(await run('xwininfo', ['-root']))[1], 16);
  for (const [x, y] of [
    [1915, 1075],
    [5, 1075],
    [1915, 540],
  ]) {
    await run('xdotool', ['mousemove', '--sync', String(x), String(y)]);
    const location = await run('xdotool', ['getmouselocation', '--shell']);
    if (Number(/WINDOW=(\d+)/.exec(location)[1]) === rootId) return probe();
  }
  throw new Error('no place on the screen shows the root window');
}

const centre = (image) => image.pixels[(image.height >> 1) * image.width + (image.width >> 1)];
const pageUntil = (expression) => app.evaluate('main', pagePoll(expression, expression, 45000, 100));

test('an enabled product is the pointer of new windows, follows the size and goes back', async () => {
  const original = await pointerOverNewWindow('before');
  assert.ok(original.image.width > 0, 'a cursor is shown before');
  assert.notEqual(centre(original.image), ARGB);

  // Imported through the app's own file dialog, answered as a user would.
  await pageUntil(`typeof window.renderGrid === 'function' && !document.getElementById('boot-loading')`);
  const shown = new Set(await visibleWindows());
  const imported = app.invoke('main', 'cursor', { action: 'importDialog', data: { mode: 'zip' } });
  const dialog = await until('the file dialog', async () => (await visibleWindows()).find((id) => !shown.has(id)));
  await run('xdotool', ['windowactivate', '--sync', dialog]).catch(() => {});
  await run('xdotool', ['type', '--delay', '20', path.join(profile.root, 'Rouge.zip')]);
  await run('xdotool', ['key', 'Return']);
  const result = await imported;
  assert.equal(result.ok, true, JSON.stringify(result));
  assert.equal(result.value.selectedName, 'Rouge');

  await app.evaluate('main', `typeof refreshState === 'function' && refreshState()`);
  await app.evaluate('main', `document.getElementById('tab-local').click()`);
  await pageUntil(`document.querySelector('.local-card[data-name="Rouge"]')`);
  await app.evaluate(
    'main',
    `document.querySelector('.local-card[data-name="Rouge"]').click(); document.getElementById('cursor-enable').click()`,
  );
  await pageUntil(`document.getElementById('cursor-enable').textContent === '停用当前配置'`);

  const themed = await pointerOverNewWindow('enabled');
  assert.equal(themed.image.width, 32);
  assert.equal(themed.image.height, 32);
  assert.deepEqual([themed.image.xhot, themed.image.yhot], [2, 3]);
  assert.equal(centre(themed.image), ARGB, "the product's arrow");
  assert.ok(
    themed.image.pixels.every((p) => p === ARGB),
    'every pixel of it',
  );
  // The screen shows it too: below and right of the hotspot lies its colour.
  assert.deepEqual(themed.screen.rgb(themed.location.x + 10, themed.location.y + 10), COLOUR);
  // The backup keeps the session's own pointer settings beside the scheme.
  const backup = JSON.parse(fs.readFileSync(path.join(profile.data, 'config', 'vossel-cursor-backup.json'), 'utf8'));
  assert.deepEqual(backup.pointerTheme, {
    'Gtk/CursorThemeName': null,
    'Gtk/CursorThemeSize': null,
    'Xcursor.size': null,
    'Xcursor.theme': null,
  });
  const resources = await run('xprop', ['-root', 'RESOURCE_MANAGER']);
  assert.match(resources, /Xcursor\.theme:\\tFernWick/);
  // The size the scheme is at (a scheme without one: the standard 32).
  assert.match(resources, /Xcursor\.size:\\t32/);

  const size = await app.invoke('main', 'cursor', { action: 'setCursorSize', data: { level: 3 } });
  assert.equal(size.ok, true, JSON.stringify(size));
  assert.equal(size.value.baseSize, 64);
  const larger = await pointerOverNewWindow('size-64');
  assert.equal(larger.image.width, 64);
  assert.equal(larger.image.height, 64);
  assert.deepEqual([larger.image.xhot, larger.image.yhot], [4, 6]);
  assert.equal(centre(larger.image), ARGB);
  assert.deepEqual(larger.root, larger.image);
  assert.deepEqual(larger.screen.rgb(larger.location.x + 40, larger.location.y + 40), COLOUR);

  await app.evaluate('main', `[...document.querySelectorAll('.side-danger .danger-button')].pop().click()`);
  await until('the scheme restored', async () => {
    const scheme = await app.invoke('main', 'cursor', { action: 'getSystemCursors', data: {} });
    return scheme.ok && scheme.value.values.Arrow === '';
  });
  const restored = await until('the cursor from before', async () => {
    const shot = await pointerOverNewWindow('restored');
    return shot.image.width === original.image.width ? shot : null;
  });
  assert.deepEqual(
    { ...restored.image, pixels: undefined },
    { ...original.image, pixels: undefined },
    'the same cursor as before',
  );
  assert.deepEqual(restored.image.pixels, original.image.pixels);
  assert.deepEqual(restored.root, original.root, "the bare desktop's cursor from before");
  assert.doesNotMatch(await run('xprop', ['-root', 'RESOURCE_MANAGER']).catch(() => ''), /FernWick/);
  assert.ok(!fs.existsSync(path.join(profile.home, '.local', 'share', 'icons', 'FernWick')));
});
