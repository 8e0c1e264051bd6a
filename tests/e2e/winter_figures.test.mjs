// Snowballs and snowmen on the winter desktop of the real app, with the
// pointer driven by xdotool through the native pointer loop: a swipe along
// the bank rolls a snowball, it is carried and dropped from high up so it
// bursts into the bank, carried snowballs stack into a snowman, a double
// click bursts the snowman, and a seventh snowman is never assembled.
//
// The machine may be busy: every carried move waits until the scene has
// taken a step with the pointer there, so no step ever sees more movement
// than one stride (a flick of 42 px lets a carried snowball go).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, startDisplay, pagePoll, skinProfile, stopAll } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay();
  const profile = skinProfile({
    config: {
      activeSkin: 'christmas-snow',
      christmasSnow: {
        accumulation: true,
        maxDepth: 40,
        density: 40,
        showTree: false,
        showSleigh: false,
        parade: false,
        buddySnow: false,
        snowPlow: false,
      },
    },
    images: {},
    enabled: true,
  });
  app = await startApp({ display: display.display, profile });
  // A deep bank to roll from.
  await app.evaluate(
    'snow',
    pagePoll(
      `(() => {
    const layer = window.__fernwickSkinLayer;
    const scene = layer && layer.scene();
    if (!scene || !scene.craft || !scene.running) return null;
    scene.snow.bank.fill(34);
    scene.snow.revision += 1;
    return true;
  })()`,
      'the winter scene',
    ),
    { timeout: 60000 },
  );
});

after(() => stopAll(app, display));

// An expression over the scene, its snowball engine and the snow window's
// place on the screen (`at`); scene coordinates + at = screen pixels.
const inScene = (expression) => `(() => {
  const scene = window.__fernwickSkinLayer.scene();
  const craft = scene.craft;
  const at = { left: window.screenX, top: window.screenY };
  return (${expression});
})()`;
const craft = (expression) => app.evaluate('snow', inScene(expression));
// What the engine holds, for a failure's message.
const state = () =>
  craft(`JSON.stringify({
  orbs: craft.orbs.map((o) => ({ id: o.id, x: Math.round(o.x), y: Math.round(o.y), r: Math.round(o.radius), base: o.base && o.base.id, vx: Math.round(o.vx), grounded: o.grounded })),
  held: craft.held && craft.held.id, figures: craft.figures.length, pointer: craft.pointer, t: scene.snow.t })`);
async function waitFor(expression, what, timeout = 30000) {
  try {
    return await app.evaluate('snow', pagePoll(inScene(expression), what, timeout, 16));
  } catch (error) {
    throw new Error(`${error.message}; ${await state().catch(() => 'no state')}`);
  }
}

// Moves the pointer to a screen point and waits until the scene has
// stepped with it there.
let last = null;
async function moveTo(x, y) {
  const px = Math.round(x);
  const py = Math.round(y);
  await app.xdotool('mousemove', String(px), String(py));
  await waitFor(
    `craft.stepPointer && Math.abs(craft.stepPointer.x + at.left - ${px}) < 1
    && Math.abs(craft.stepPointer.y + at.top - ${py}) < 1`,
    `the pointer at ${px}, ${py}`,
  );
  last = [px, py];
}
// Through the points in moves of at most `stride` px (a carried snowball
// is let go by 42 px in one step).
async function path(points, stride = 34) {
  for (const [x, y] of points) {
    const from = last || [x, y];
    const n = Math.max(1, Math.ceil(Math.hypot(x - from[0], y - from[1]) / stride));
    for (let i = 1; i <= n; i += 1) await moveTo(from[0] + ((x - from[0]) * i) / n, from[1] + ((y - from[1]) * i) / n);
  }
}
// Far from every snowball, so that no hovering picks one up.
const away = () => moveTo(960, 150);

// Takes the snowball `id` with a press: the pointer comes straight down (a
// sideways move near a snowball would push it) to a point 18 px over its
// rim, within the reach of a press (radius + 22) but out of the reach of
// hovering (radius + 14).
async function pickUp(id) {
  const orb = await craft(`(() => { const o = craft.orbs.find((b) => b.id === ${id});
    return { x: o.x + at.left, y: o.y + at.top, r: o.radius }; })()`);
  await moveTo(orb.x, orb.y - orb.r - 160);
  await moveTo(orb.x, orb.y - orb.r - 18);
  await app.xdotool('mousedown', '1');
  await waitFor(`craft.held && craft.held.id === ${id}`, `snowball ${id} picked up`);
  return orb;
}

// Carries the held snowball up, over and down onto snowball `onto`,
// arriving from above and to one side, near the edge of where it stacks
// (0.82 × the two radii aside, 1.38 × above), so that the pointer is out of
// hovering reach of the snowball once it sits on the other.
async function stackOnto(onto) {
  const p = await craft(`(() => { const o = craft.orbs.find((b) => b.id === ${onto});
    return { x: o.x + at.left, y: o.y + at.top, reach: o.radius + craft.held.radius }; })()`);
  const x = p.x + 0.8 * p.reach;
  await path([
    [last[0], p.y - 140],
    [x, p.y - 140],
    [x, p.y - 1.3 * p.reach],
  ]);
  await waitFor('craft.held === null', 'stacked on the lower snowball');
  await away();
  await app.xdotool('mouseup', '1');
}

test('a swipe rolls a snowball; carried high and let go, it bursts into the bank', async () => {
  const { height, top, left } = await craft('({ height: scene.snow.height, top: at.top, left: at.left })');
  const y = top + height - 20;
  await moveTo(left + 300, y);
  // One steady swipe, then straight up and away, so that the pointer never
  // rests over a snowball it has just rolled.
  const swipe = [];
  for (let x = 308; x <= 900; x += 8) swipe.push('mousemove', String(left + x), String(y), 'sleep', '0.02');
  await app.xdotool(...swipe, 'mousemove', String(left + 900), String(y - 400));
  last = [left + 900, y - 400];
  await waitFor('craft.orbs.length >= 1', 'a rolled snowball');
  await waitFor(
    'craft.held === null && craft.orbs.every((o) => o.grounded && Math.abs(o.vx) < 1)',
    'the snowballs at rest',
  );
  // The snowball with the most room around it.
  const id = await craft(`craft.orbs.map((o) => ({ id: o.id,
    room: Math.min(...craft.orbs.filter((b) => b !== o).map((b) => Math.abs(b.x - o.x) - b.radius - o.radius), 1e9) }))
    .sort((a, b) => b.room - a.room)[0].id`);
  const count = await craft('craft.orbs.length');
  const orb = await pickUp(id);
  await path([[orb.x, top + 80]]);
  assert.ok(await craft(`craft.held !== null && craft.held.id === ${id}`), 'still carried at the top');
  // Over the place of the bank farthest from the other snowballs, then let
  // go with no sideways speed.
  const dropX = await craft(`(() => {
    let best = null;
    for (let x = 150; x <= scene.snow.width - 150; x += 10) {
      const room = Math.min(...craft.orbs.filter((o) => o !== craft.held).map((o) => Math.abs(o.x - x) - o.radius), 1e9);
      if (!best || room > best.room) best = { x, room };
    }
    return best.x + at.left;
  })()`);
  await path([[dropX, top + 80]]);
  await moveTo(dropX, top + 81);
  assert.ok(await craft(`craft.held !== null && craft.held.id === ${id}`), 'still carried over the drop point');
  const sample = `scene.snow.bank[Math.round(${dropX - left} / scene.snow.width * (scene.snow.bank.length - 1))]`;
  const bankHeld = await craft(sample);
  await app.xdotool('mouseup', '1');
  await waitFor(
    `craft.held === null && craft.orbs.length === ${count - 1} && !craft.orbs.some((o) => o.id === ${id})`,
    'the dropped snowball burst',
  );
  const bankAfter = await craft(sample);
  assert.ok(bankAfter > bankHeld, `the bank rose (${bankHeld} → ${bankAfter})`);
});

// Three snowballs on the bank side by side, made by the engine itself;
// answers their ids.
const threeSnowballs = () =>
  craft(`(() => {
  craft.orbs = [];
  craft.figures = [];
  return [[600, 24], [800, 20], [1000, 16]].map(([x, r]) => {
    const orb = craft.makeOrb(x, craft.groundHeightAt(x) - r, r);
    craft.orbs.push(orb);
    return orb.id;
  });
})()`);

// A double click where the pointer is. The pointer loop reads the button at
// intervals, so each press is held long enough to be seen; a press a busy
// machine still missed makes another try.
async function doubleClick(done, what) {
  for (let attempt = 0; ; attempt += 1) {
    await app.xdotool(
      'mousedown',
      '1',
      'sleep',
      '0.09',
      'mouseup',
      '1',
      'sleep',
      '0.09',
      'mousedown',
      '1',
      'sleep',
      '0.09',
      'mouseup',
      '1',
    );
    try {
      return await waitFor(done, what, 4000);
    } catch (error) {
      if (attempt >= 4) throw error;
    }
  }
}

test('snowballs carried onto each other stack into a snowman, and a double click bursts it', async () => {
  // Away first: a pointer resting where a snowball appears would pick it up.
  await away();
  const [a, b, c] = await threeSnowballs();
  await waitFor('craft.orbs.length === 3 && craft.orbs.every((o) => o.grounded)', 'three resting snowballs');
  await pickUp(b);
  await stackOnto(a);
  await waitFor(
    `craft.orbs.find((o) => o.id === ${b}).base === craft.orbs.find((o) => o.id === ${a})`,
    'the first stack',
  );
  await pickUp(c);
  await stackOnto(b);
  await waitFor('craft.figures.length === 1', 'the snowman');
  assert.equal(await craft('craft.orbs.length'), 0);
  assert.equal(await craft('craft.figures[0].gift'), false);
  assert.ok(await app.screenshot('snow', 'winter-snowman'));
  const figure = await craft(
    '({ x: craft.figures[0].x + at.left, y: craft.figures[0].baseY + at.top - 0.74 * craft.figures[0].radius })',
  );
  await moveTo(figure.x, figure.y);
  // Read as soon as it bursts: the pieces fly for about a second.
  const burst = await doubleClick(
    'craft.figures.length === 0 && { carrot: craft.bursts.some((p) => p.color === "#f77f00") }',
    'the snowman burst',
  );
  assert.ok(burst.carrot, 'the carrot flies off');
});

test('with six snowmen standing, a seventh is never assembled', async () => {
  await away();
  const [a, b, c] = await threeSnowballs();
  await craft(`(() => {
    for (const x of [120, 260, 400, 1500, 1640, 1780]) craft.addFigure(x, 24);
    const base = craft.orbs.find((o) => o.id === ${a});
    craft.stackOn(craft.orbs.find((o) => o.id === ${b}), base);
    return true;
  })()`);
  await waitFor(
    `craft.figures.length === 6 && craft.orbs.find((o) => o.id === ${b}).base !== null`,
    'six snowmen and a stack of two',
  );
  await pickUp(c);
  await stackOnto(b);
  await waitFor(
    `craft.orbs.find((o) => o.id === ${c}).base === craft.orbs.find((o) => o.id === ${b})`,
    'three stacked',
  );
  // Half a second of scene time later the three are still snowballs.
  const t = await craft('scene.snow.t');
  await waitFor(`scene.snow.t > ${t + 0.5}`, 'half a second of the scene');
  assert.equal(await craft('craft.figures.length'), 6);
  assert.equal(await craft('craft.orbs.length'), 3, await state());
  assert.ok(await app.screenshot('snow', 'winter-six-snowmen'));
});
