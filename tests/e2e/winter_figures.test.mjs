// Snowballs and snowmen on the winter desktop of the real app, with the
// pointer driven by xdotool through the native pointer loop: a swipe along
// the bank rolls a snowball, it is carried and dropped from high up so it
// bursts into the bank, carried snowballs stack into a snowman, and a
// double click bursts the snowman.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, startDisplay, makeProfile, pagePoll } from './harness.mjs';

let display;
let app;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  profile.write('config/vossel-skin.json', JSON.stringify({
    config: {
      activeSkin: 'christmas-snow',
      christmasSnow: { accumulation: true, maxDepth: 40, density: 40, showTree: false, showSleigh: false, parade: false, buddySnow: false },
    },
    images: {}, enabled: true,
  }));
  app = await startApp({ display: display.display, profile });
  // A deep bank to roll from, and the snow window's place on the screen.
  await app.evaluate('snow', pagePoll(`(() => {
    const layer = window.__fernwickSkinLayer;
    const scene = layer && layer.scene();
    if (!scene || !scene.craft || !scene.running) return null;
    scene.snow.bank.fill(34);
    scene.snow.revision += 1;
    return true;
  })()`, 'the winter scene'), { timeout: 60000 });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  if (app) app.profile.remove();
});

const craft = (expression) => app.evaluate('snow', `(() => {
  const scene = window.__fernwickSkinLayer.scene();
  const craft = scene.craft;
  const at = { left: window.screenX, top: window.screenY };
  return (${expression});
})()`);

// Moves the pointer through the points (screen pixels) in small moves, so
// that even a pointer loop that reads late on a busy machine never sees a
// flick (42 px between two reads) that lets a carried snowball go.
let last = null;
async function path(points, ms = 25, stride = 3) {
  for (const [x, y] of points) {
    const from = last || [x, y];
    const n = Math.max(1, Math.ceil(Math.hypot(x - from[0], y - from[1]) / stride));
    for (let i = 1; i <= n; i += 1) {
      const px = from[0] + ((x - from[0]) * i) / n; const py = from[1] + ((y - from[1]) * i) / n;
      await app.xdotool('mousemove', String(Math.round(px)), String(Math.round(py)));
      await sleep(ms);
    }
    last = [x, y];
  }
}
async function jump(x, y) {
  await app.xdotool('mousemove', String(Math.round(x)), String(Math.round(y)));
  last = [x, y];
  await sleep(60);
}

async function waitFor(expression, what, timeout = 30000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (await craft(expression)) return;
    await sleep(100);
  }
  throw new Error(`timed out: ${what}`);
}

test('a swipe rolls a snowball; carried high and let go, it bursts into the bank', async () => {
  const { height, top, left } = await craft('({ height: scene.snow.height, top: at.top, left: at.left })');
  const y = top + height - 20;
  await jump(left + 300, y);
  await path([[left + 1100, y]], 12, 8);
  await waitFor('craft.orbs.length >= 1', 'a rolled snowball');
  // Let it come to rest, then press on it and carry it up.
  await waitFor('craft.orbs.every((o) => Math.abs(o.vx) < 1)', 'the snowball at rest');
  const orb = await craft('({ x: craft.orbs[0].x + at.left, y: craft.orbs[0].y + at.top, count: craft.orbs.length })');
  await jump(orb.x, orb.y - 200);
  await path([[orb.x, orb.y]]);
  await app.xdotool('mousedown', '1');
  await waitFor('craft.held !== null', 'the snowball picked up');
  await path([[orb.x, top + 80]]);
  assert.ok(await craft('craft.held !== null'), 'still carried at the top');
  const bankHeld = await craft(`scene.snow.bank[Math.round(${orb.x - left} / scene.snow.width * (scene.snow.bank.length - 1))]`);
  await app.xdotool('mouseup', '1');
  await waitFor(`craft.orbs.length === ${orb.count - 1}`, 'the dropped snowball burst');
  const bankAfter = await craft(`scene.snow.bank[Math.round(${orb.x - left} / scene.snow.width * (scene.snow.bank.length - 1))]`);
  assert.ok(bankAfter > bankHeld, `the bank rose (${bankHeld} → ${bankAfter})`);
});

test('snowballs carried onto each other stack into a snowman, and a double click bursts it', async () => {
  // Three snowballs on the bank, side by side, made by the engine itself.
  await craft(`(() => {
    craft.orbs = [];
    for (const [x, r] of [[600, 24], [800, 20], [1000, 16]]) craft.orbs.push(craft.makeOrb(x, craft.groundHeightAt(x) - r, r));
    return true;
  })()`);
  await waitFor('craft.orbs.length === 3 && craft.orbs.every((o) => o.grounded)', 'three resting snowballs');
  await jump(960, 200);
  for (const [from, onto] of [[1, 0], [2, 1]]) {
    const p = await craft(`({ x: craft.orbs[${from}].x + at.left, y: craft.orbs[${from}].y + at.top, tx: craft.orbs[${onto}].x + at.left, ty: craft.orbs[${onto}].y + at.top, r: craft.orbs[${onto}].radius })`);
    await jump(p.x, p.y - 150);
    await path([[p.x, p.y]]);
    await app.xdotool('mousedown', '1');
    await waitFor('craft.held !== null', 'a snowball picked up');
    await path([[p.x, p.y - 140], [p.tx, p.ty - 140], [p.tx, p.ty - p.r * 1.6]]);
    await waitFor('craft.held === null', 'stacked on the lower snowball');
    await app.xdotool('mouseup', '1');
    await jump(960, 200);
    if (from === 1) await waitFor('craft.orbs.some((o) => o.base)', 'the first stack');
  }
  await waitFor('craft.figures.length === 1', 'the snowman');
  assert.equal(await craft('craft.orbs.length'), 0);
  assert.ok(await app.screenshot('snow', 'winter-snowman'));
  const figure = await craft('({ x: craft.figures[0].x + at.left, y: craft.figures[0].baseY + at.top - 0.74 * craft.figures[0].radius })');
  await jump(figure.x, figure.y - 100);
  await path([[figure.x, figure.y]]);
  await app.xdotool('click', '--repeat', '2', '--delay', '120', '1');
  await waitFor('craft.figures.length === 0', 'the snowman burst');
  assert.ok(await craft('craft.bursts.some((p) => p.color === "#f77f00")'), 'the carrot flies off');
});
