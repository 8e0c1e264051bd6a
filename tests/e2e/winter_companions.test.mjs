// The winter companions in the real app: counted in the winter editor of
// the main window, they walk on the snowbank; one carried with the pointer
// (xdotool through the native pointer loop) over an xmessage window lands on
// its top and walks there, and falls to the bank when the window closes;
// switching the parade off in the editor removes them all.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { startApp, startDisplay, pagePoll, skinProfile } from './harness.mjs';

let display;
let app;
let other = null;

before(async () => {
  display = await startDisplay();
  const profile = skinProfile({
    config: {
      activeSkin: 'christmas-snow',
      christmasSnow: {
        accumulation: true,
        maxDepth: 30,
        density: 30,
        showTree: false,
        showSleigh: false,
        snowPlow: false,
        parade: true,
        companions: [0, 0, 0, 0, 0, 0],
        buddySnow: false,
      },
    },
    images: {},
    enabled: true,
  });
  app = await startApp({ display: display.display, profile });
  await app.evaluate(
    'snow',
    pagePoll(
      `(() => {
    const layer = window.__fernwickSkinLayer;
    const scene = layer && layer.scene();
    return scene && scene.parade && scene.running;
  })()`,
      'the winter scene',
    ),
    { timeout: 60000 },
  );
});

after(async () => {
  if (other) other.kill();
  if (app) await app.stop();
  if (display) await display.stop();
  if (app) app.profile.remove();
});

const inScene = (expression) => `(() => {
  const scene = window.__fernwickSkinLayer.scene();
  const parade = scene.parade;
  const at = { left: window.screenX, top: window.screenY };
  return (${expression});
})()`;
const inSnow = (expression) => app.evaluate('snow', inScene(expression));
const state = () =>
  inSnow(`JSON.stringify({ companions: parade.companions.map((c) => ({ id: c.id, x: Math.round(c.x), y: Math.round(c.y),
  mode: c.mode, ledge: c.ledge })), ledges: [...scene.snow.ledges.keys()], grip: parade.grip && parade.grip.companion.id, pointer: scene.pointer })`);
async function waitFor(expression, what, timeout = 45000) {
  try {
    return await app.evaluate('snow', pagePoll(inScene(expression), what, timeout, 30));
  } catch (error) {
    throw new Error(`${error.message}; ${await state().catch(() => 'no state')}`);
  }
}
const inMain = (expression, what) => app.evaluate('main', pagePoll(expression, what, 60000, 100));

// Moves the pointer and waits until the scene has it there.
async function moveTo(x, y) {
  const px = Math.round(x);
  const py = Math.round(y);
  await app.xdotool('mousemove', String(px), String(py));
  await waitFor(
    `scene.pointer && Math.abs(scene.pointer.x + at.left - ${px}) < 1 && Math.abs(scene.pointer.y + at.top - ${py}) < 1`,
    `the pointer at ${px}, ${py}`,
  );
  return [px, py];
}

// Darkens the transparent layer for the picture only, so the snow shows.
async function snapshot(name) {
  await app.evaluate(
    'snow',
    "document.documentElement.style.background = 'linear-gradient(#0b162c, #162848 55%, #233b62)'",
  );
  try {
    assert.ok(await app.screenshot('snow', name));
  } finally {
    await app.evaluate('snow', "document.documentElement.style.background = ''");
  }
}

const COUNTS = [1, 2, 0, 1, 0, 1];

test('the companions counted in the winter editor walk on the bank', async () => {
  await inMain(
    `(() => {
    // Open until the winter editor shows (a click while the page still loads is lost).
    if (document.querySelector('#desktop-skin-panel .skin-editor[data-app="christmas-snow"]')) return true;
    const last = window.__editorClick || 0;
    if (Date.now() - last < 1500) return false;
    window.__editorClick = Date.now();
    const card = document.querySelector('#desktop-skin-panel .skin-card[data-app="christmas-snow"]');
    if (card) card.click();
    else if (document.getElementById('tab-desktop-skin')) document.getElementById('tab-desktop-skin').click();
    return false;
  })()`,
    'the winter editor',
  );
  const names = ['小狗', '企鹅', '麋鹿', '姜饼人', '北极熊', '小精灵'];
  for (let kind = 0; kind < names.length; kind += 1) {
    for (let n = 1; n <= COUNTS[kind]; n += 1) {
      // Each click re-renders the editor: one click, then wait for the count.
      await inMain(
        `(() => {
        const rows = [...document.querySelectorAll('.skin-companion')];
        const row = rows.find((r) => r.querySelector('.skin-label').textContent === ${JSON.stringify(names[kind])});
        if (!row) return false;
        const value = Number(row.querySelector('.skin-value').textContent);
        if (value >= ${n}) return true;
        // A click made while the editor was still loading its settings is
        // lost: click again when nothing came of it.
        const last = window.__companionClick;
        if (!last || last.key !== '${kind}:${n}' || Date.now() - last.at > 2500) {
          window.__companionClick = { key: '${kind}:${n}', at: Date.now() };
          row.querySelector('button[aria-label="增加${names[kind]}"]').click();
        }
        return false;
      })()`,
        `${n} ${names[kind]}`,
      );
    }
  }
  const total = COUNTS.reduce((a, b) => a + b, 0);
  await inMain(
    `[...document.querySelectorAll('.skin-count')].some((n) => n.textContent === '${total} / 14')`,
    'the total',
  );
  await waitFor(
    `parade.companions.length === ${total}
    && ${JSON.stringify(COUNTS)}.every((n, kind) => parade.companions.filter((c) => c.kind === kind).length === n)`,
    'the counted companions on the desktop',
  );
  // The main window is minimised: its top is a ledge too, and the
  // companions are to walk on the bank (one that fell onto it falls on).
  await app.evaluate('main', "document.getElementById('window-minimize').click()");
  await waitFor('scene.snow.ledges.size === 0', 'no window top left to walk on');
  // Every one of them walks some way along the bank.
  const start = await inSnow('parade.companions.map((c) => c.x)');
  await waitFor(
    `parade.companions.every((c, i) => Math.abs(c.x - ${JSON.stringify(start)}[i]) > 6)
    && parade.companions.every((c) => c.ledge === null && (c.mode !== 'walk' || Math.abs(c.y - scene.snow.height + scene.craftBank.depthAt(c.x)) < 1))`,
    'the companions walking on the bank',
  );
});

test('one carried over an xmessage window walks on its top and falls to the bank when the window closes', async () => {
  other = spawn(
    'xmessage',
    ['-name', 'winter-window', '-geometry', '760x260+560+420', 'a window with a roof of snow'],
    { env: { ...process.env, DISPLAY: app.display }, stdio: 'ignore' },
  );
  const ledge = await waitFor(
    `(() => {
    const l = [...scene.snow.ledges.values()].find((e) => e.x1 + at.left < 700 && e.x2 + at.left > 1200
      && e.y + at.top > 360 && e.y + at.top < 460);
    return l && { key: l.key, x1: l.x1 + at.left, x2: l.x2 + at.left, y: l.y + at.top };
  })()`,
    'the window top as a ledge',
  );
  // Grip a companion on the bank (it may walk away before the press lands:
  // then let go and try again).
  let id = null;
  for (let attempt = 0; id === null; attempt += 1) {
    const target = await inSnow(`(() => {
      const free = parade.companions.filter((c) => c.mode === 'walk' && c.ledge === null && c.x > 100 && c.x < scene.snow.width - 100);
      const c = free[0];
      if (!c) return null;
      const s = parade.scale;
      return { id: c.id, x: c.x + at.left, y: c.y - 17 * s + at.top };
    })()`);
    if (target) {
      await moveTo(target.x, target.y);
      await app.xdotool('mousedown', '1');
      const gripped = await waitFor(
        'scene.pointerDown && { id: parade.grip ? parade.grip.companion.id : null }',
        'the press',
      );
      if (gripped.id !== null) {
        id = gripped.id;
        break;
      }
      await app.xdotool('mouseup', '1');
      await waitFor('!scene.pointerDown', 'the release');
    }
    assert.ok(attempt < 8, 'gripped a companion');
    await waitFor(`scene.snow.t > ${await inSnow('scene.snow.t')} + 0.3`, 'a moment of the scene');
  }
  // Up and over the window, then slowly to a stop above its middle.
  let [x, y] = await inSnow('[scene.pointer.x + at.left, scene.pointer.y + at.top]');
  const tx = (ledge.x1 + ledge.x2) / 2;
  const ty = ledge.y - 70;
  const steps = Math.ceil(Math.hypot(tx - x, ty - y) / 40);
  for (let i = 1; i <= steps; i += 1) await moveTo(x + ((tx - x) * i) / steps, y + ((ty - y) * i) / steps);
  [x, y] = [Math.round(tx), Math.round(ty)];
  await moveTo(x + 1, y);
  await moveTo(x, y);
  assert.ok(await inSnow(`parade.held && parade.held.id === ${id}`), 'carried');
  await app.xdotool('mouseup', '1');
  await waitFor(
    `(() => { const c = parade.companions.find((o) => o.id === ${id});
    return c.mode === 'walk' && c.ledge === ${JSON.stringify(ledge.key)}; })()`,
    'landed on the window top',
  );
  const onTop = await inSnow(`parade.companions.find((o) => o.id === ${id}).x`);
  await waitFor(
    `(() => { const c = parade.companions.find((o) => o.id === ${id});
    return c.ledge === ${JSON.stringify(ledge.key)} && Math.abs(c.x - ${onTop}) > 6; })()`,
    'walking on the window top',
  );
  await snapshot('winter-companions');
  // The window closes: it falls to the bank.
  other.kill();
  other = null;
  await waitFor(`!scene.snow.ledges.has(${JSON.stringify(ledge.key)})`, 'the window gone');
  await waitFor(
    `(() => { const c = parade.companions.find((o) => o.id === ${id});
    return c.mode === 'walk' && c.ledge === null && c.y > ${ledge.y} - at.top + 50
      && Math.abs(c.y - scene.snow.height + scene.craftBank.depthAt(c.x)) < 1; })()`,
    'fallen to the bank',
  );
});

test('switching the parade off in the editor removes every companion', async () => {
  await inMain(
    `(() => {
    const box = document.getElementById('snow-parade');
    if (!box) return false;
    const last = window.__paradeClick || 0;
    if (box.checked && Date.now() - last > 2500) {
      window.__paradeClick = Date.now();
      box.click();
    }
    return !box.checked && [...document.querySelectorAll('.skin-count')].some((n) => n.textContent === '已暂停');
  })()`,
    'the parade switched off',
  );
  await waitFor(
    'parade.companions.length === 0 && parade.shots.length === 0 && parade.effects.length === 0',
    'no companions',
  );
});
