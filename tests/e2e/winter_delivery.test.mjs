// The winter scene's art, gift delivery and snowplow in the real app: the
// scene loads its fir, sleigh and crystals from the generated art files; a
// sleigh called from the editor's button drops parcels that land and a gift
// whose helper builds a gift snowman (two gift snowmen at most, the user's
// stay); the plow clears an xmessage window's top that holds more snow than
// it leaves alone; and a picture of the winter desktop with snowmen,
// companions and the sleigh.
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
        density: 60,
        showTree: true,
        treePosition: 88,
        showSleigh: true,
        sleighSize: 1,
        snowPlow: true,
        parade: true,
        companions: [1, 1, 1, 1, 1, 1],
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
    return scene && scene.running && scene.artReady && scene.artReady.then(() => true);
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
  const craft = scene.craft;
  const parade = scene.parade;
  const helpers = scene.helpers;
  const at = { left: window.screenX, top: window.screenY };
  return (${expression});
})()`;
const inSnow = (expression) => app.evaluate('snow', inScene(expression));
async function waitFor(expression, what, timeout = 60000) {
  try {
    return await app.evaluate('snow', pagePoll(inScene(expression), what, timeout, 30));
  } catch (error) {
    const state =
      await inSnow(`JSON.stringify({ sleigh: scene.snow.sleigh.active && Math.round(scene.snow.sleigh.active.x),
      delivery: helpers.delivery && { age: helpers.delivery.age, landed: helpers.delivery.landed },
      figures: craft.figures.map((f) => ({ x: Math.round(f.x), gift: f.gift })), parcels: parade.parcels.length,
      plow: helpers.plow && { key: helpers.plow.key, d: Math.round(helpers.plow.distance) }, ledges: [...scene.snow.ledges.keys()] })`).catch(
        () => 'no state',
      );
    throw new Error(`${error.message}; ${state}`);
  }
}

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

test('the scene loads its fir, sleigh and crystal cells from the generated art files', async () => {
  const art = await inSnow(`(() => {
    const named = (root, name) => { let n = 0; root.traverse((o) => { if (o.name === name) n += 1; }); return n; };
    return {
      art: scene.art,
      branches: named(scene.tree.group, 'Branches'),
      deer: named(scene.sleighView.group, 'Deer'),
      legs: scene.sleighView.legs.map((l) => l.name),
      atlas: scene.atlas.image && [scene.atlas.image.width, scene.atlas.image.height],
    };
  })()`);
  assert.deepEqual(art.art, { crystals: true, fir: true, sleigh: true, error: null });
  assert.equal(art.branches, 2, 'the crown filled with a second set of branches');
  assert.equal(art.deer, 4, 'four reindeer');
  assert.equal(art.legs.length, 16);
  assert.deepEqual(art.legs.slice(0, 4), ['LegHindNear', 'LegFrontNear', 'LegHindFar', 'LegFrontFar']);
  assert.deepEqual(art.atlas, [192, 128]);
  const files = await app.evaluate(
    'snow',
    `Promise.all(['fir', 'sleigh'].map((name) => new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', '/pages/desktop-skin/christmas-snow/art/' + name + '.json');
    xhr.onload = () => resolve(JSON.parse(xhr.responseText).metadata.version);
    xhr.send();
  })))`,
  );
  assert.deepEqual(files, [4.7, 4.7]);
});

test("the sleigh drops parcels that land and a gift that becomes a gift snowman; two at most, the user's snowmen stay", async () => {
  // Two snowmen of the user's and two gift snowmen already stand.
  const before = await inSnow(`(() => {
    craft.figures = [];
    const user = [craft.addFigure(260, 26), craft.addFigure(1500, 26)].map((f) => f.id);
    const gifts = [craft.buildGiftSnowman(700, undefined, 24), craft.buildGiftSnowman(1200, undefined, 24)].map((f) => f.id);
    return { user, gifts };
  })()`);
  // Called from the editor.
  await app.evaluate(
    'main',
    pagePoll(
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
    ),
    { timeout: 45000 },
  );
  await app.evaluate(
    'main',
    pagePoll(
      `(() => {
    const call = [...document.querySelectorAll('#desktop-skin-panel button')].find((b) => b.textContent === '召唤雪橇');
    if (!call || call.disabled) return false;
    call.click();
    return true;
  })()`,
      'the sleigh called',
    ),
    { timeout: 45000 },
  );
  await waitFor('scene.snow.sleigh.active !== null', 'the sleigh in the sky');
  await waitFor('scene.snow.sleigh.active !== null && helpers.delivery !== null', 'the gift falling from the sleigh');
  await snapshot('winter-desktop');
  await waitFor('parade.parcels.some((p) => p.landed)', 'a parcel landed');
  await waitFor('helpers.delivery && helpers.delivery.landed', 'the gift landed');
  await waitFor('helpers.delivery && helpers.delivery.age > 2', 'the helper rolling');
  await snapshot('winter-gift-helper');
  await waitFor('helpers.delivery === null || helpers.delivery.built', 'the gift snowman built');
  const after = await inSnow('craft.figures.map((f) => ({ id: f.id, gift: f.gift }))');
  const gifts = after.filter((f) => f.gift).map((f) => f.id);
  assert.equal(gifts.length, 2, 'two gift snowmen at most');
  assert.ok(!gifts.includes(before.gifts[0]), 'the oldest gift snowman made room');
  // (A crossing of its own may have come too, so the second old gift may be gone as well.)
  assert.ok(
    gifts.some((id) => !before.gifts.includes(id)),
    'a new gift snowman',
  );
  assert.ok(
    before.user.every((id) => after.some((f) => f.id === id && !f.gift)),
    "the user's snowmen stay",
  );
});

test('the plow clears a window top that holds more snow than it leaves alone', async () => {
  other = spawn('xmessage', ['-name', 'plowed', '-geometry', '700x200+300+380', 'snow on my roof'], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  // Snow 6 px deep where the window holds snow: deeper than the 5 px the
  // plow waits for. The window manager can still move the window after it
  // first shows (a busy machine shows that), which makes its top a new,
  // bare ledge: the poll fills whichever ledge is the window's top now, and
  // waits for the plow on it.
  const { key, before } = await waitFor(
    `(() => {
    const l = [...scene.snow.ledges.values()].find((e) => e.x1 + at.left < 400 && e.x2 + at.left > 900
      && e.y + at.top > 320 && e.y + at.top < 420);
    if (!l) return false;
    if (l.testFill === undefined && !(helpers.plow && helpers.plow.key === l.key)) {
      for (let i = 0; i < l.samples.length; i += 1) l.samples[i] = Math.min(l.caps[i], 6);
      scene.snow.revision += 1;
      l.testFill = Array.from(l.samples).reduce((a, b) => a + b, 0);
    }
    return helpers.plow && helpers.plow.key === l.key && helpers.plow.distance > 200 && l.testFill !== undefined
      && { key: l.key, before: l.testFill };
  })()`,
    'the plow on the window',
  );
  assert.ok(before > 0);
  await snapshot('winter-plow');
  // Read the moment it is done: snow goes on falling onto the bare roof.
  const { left } = await waitFor(
    `(!helpers.plow || helpers.plow.key !== ${JSON.stringify(key)})
    && { left: Array.from(scene.snow.ledges.get(${JSON.stringify(key)}).samples).reduce((a, b) => a + b, 0) }`,
    'the plow done',
  );
  assert.ok(left < 0.25 * before, `cleared (${before.toFixed(1)} → ${left.toFixed(1)})`);
});
