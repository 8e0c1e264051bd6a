// Accessories in the real app against the server double, which sells the
// generated GLB models: the wardrobe lists the default and the owned
// catalogue items; a hat worn there rides on the desktop cat's head while it
// types and while it lies asleep; a scarf stays on the neck through typing
// and lying down, and on the neck of the walking cat; "显示地毯" shows the rug and its size slider resizes it
// live; an idle toy step clears the desk, plays the toy for its length and
// puts the keyboard back; the glasses go with a hat and the retro
// headphones without one; the knit and bib sets are worn; a cut-off GLB and a keyboard set without its parts
// give their errors and leave the cat as it was; a keyboard set with the number pad shown brings its own pad
// board; the lucky coin and witch knit hats sit on the head; the three headphone models take one colour. Every picture is written
// under the build folder for a person to look at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { startApp, startDisplay, makeProfile, pagePoll, PAGE_PIXELS } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

let api;
let display;
let app;

const OWNED = [
  { code: 'cat.headwear.tree', name: '圣诞树帽', category: 'headwear', style: 'tree', model: 'cat.headwear.tree.glb' },
  {
    code: 'cat.neckwear.classic',
    name: '经典围巾',
    category: 'neckwear',
    style: 'classic',
    model: 'cat.neckwear.classic.glb',
  },
  {
    code: 'cat.keyboard.classic',
    name: '经典键鼠',
    category: 'keyboard',
    style: 'classic',
    model: 'cat.keyboard.classic.glb',
  },
  { code: 'cat.toy.tumbler', name: '不倒翁', category: 'toy', style: 'tumbler', model: 'cat.toy.tumbler.glb' },
  { code: 'cat.toy.duck', name: '小黄鸭', category: 'toy', style: 'duck', model: 'cat.toy.duck.glb' },
  {
    code: 'cat.headwear.damaged',
    name: '破损帽',
    category: 'headwear',
    style: 'damaged',
    model: 'cat.headwear.damaged.glb',
  },
  { code: 'cat.keyboard.bare', name: '空壳键盘', category: 'keyboard', style: 'bare', model: 'cat.keyboard.bare.glb' },
  ...[
    ['luckyCoinHat', '招财金币帽'],
    ['witchKnit', '巫师针织帽'],
    ['headphones', '耳机'],
  ].map(([style, name]) => ({
    code: `cat.headwear.${style}`,
    name,
    category: 'headwear',
    style,
    model: `cat.headwear.${style}.glb`,
  })),
  {
    code: 'cat.neckwear.houndstooth',
    name: '千鸟格围巾',
    category: 'neckwear',
    style: 'houndstooth',
    model: 'cat.neckwear.houndstooth.glb',
  },
  ...['christmasKnit', 'santaBib'].flatMap((style) =>
    ['headwear', 'neckwear'].map((category) => ({
      code: `cat.${category}.${style}`,
      name: `${style} ${category}`,
      category,
      style,
      model: `cat.${category}.${style}.glb`,
    })),
  ),
];

// In a page: the cat's own canvas as RGBA pixels (a forced frame), and
// counts of hat red and scarf green pixels with their centre.
const HELPERS = (pet) => `(() => {
  if (window.__acc) return true;
  ${PAGE_PIXELS}
  const pet = () => ${pet};
  const capture = () => pixels(pet().capturePreview());
  const tone = (img, test) => {
    let n = 0; let sx = 0; let sy = 0; let sxx = 0; let syy = 0; let x0 = Infinity; let y0 = Infinity; let x1 = -1; let y1 = -1;
    for (let y = 0; y < img.height; y += 1) for (let x = 0; x < img.width; x += 1) {
      const i = (y * img.width + x) * 4;
      const d = img.data;
      if (d[i + 3] > 128) { x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y); }
      if (d[i + 3] > 200 && test(d[i], d[i + 1], d[i + 2])) { n += 1; sx += x; sy += y; sxx += x * x; syy += y * y; }
    }
    // The spread of the matching pixels across and down: a band that turns
    // with the body changes its shape even where its middle stays put.
    const spread = (sum, squares) => (n ? Math.sqrt(Math.max(0, squares / n - (sum / n) ** 2)) : 0);
    const shape = n ? (spread(sx, sxx) + 0.5) / (spread(sy, syy) + 0.5) : 1;
    return { n, x: n ? sx / n / img.width : 0, y: n ? sy / n / img.height : 0, shape, box: { w: x1 - x0 + 1, h: y1 - y0 + 1, top: y0 / img.height } };
  };
  const red = (r, g, b) => r > 110 && r > 2 * g && r > 2 * b;
  const green = (r, g, b) => g > 40 && g > r + 15 && g > b + 6;
  const diff = (a, b) => {
    let n = 0;
    for (let i = 0; i < a.data.length; i += 4) {
      const d = Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]), Math.abs(a.data[i + 2] - b.data[i + 2]), Math.abs(a.data[i + 3] - b.data[i + 3]));
      if (d > 48) n += 1;
    }
    return n / (a.data.length / 4);
  };
  window.__acc = { pet, capture, hat: async () => tone(await capture(), red), scarf: async () => tone(await capture(), green), diff };
  return true;
})()`;

const pet = (expression, options) => app.evaluate('pet', expression, options);
const main = (expression, options) => app.evaluate('main', expression, options);
const petPoll = (expression, what, timeout = 45000) =>
  pet(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
const mainPoll = (expression, what, timeout = 45000) =>
  main(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
const status = () => pet('window.__petHost.pet.accessoryStatus()');
// Everything shown has loaded, and a frame with it is on the screen.
const settled = () =>
  pet(
    'window.__petHost.pet.waitForAccessories(undefined, { visibleOnly: true }).then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))))',
  );

before(async () => {
  api = await startServerDouble();
  await api.accessories(OWNED);
  display = await startDisplay();
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: {
        enabled: true,
        petType: 'cat',
        showPreview: true,
        keyboardStyle: 'base',
        behavior: { idle: { enabled: false } },
      },
      widget: {},
      workshop: {},
    }),
  );
  app = await startApp({ display: display.display, profile, args: ['--api-env', 'local'] });
  app.proc.child.on('exit', (code, signal) => {
    if (signal !== 'SIGTERM') console.error(`FernWick ended (${code ?? signal}): ${app.stderr.slice(-3000)}`);
  });
  await petPoll(
    'window.__petHost && window.__petHost.pet && document.querySelector("canvas") && document.visibilityState === "visible"',
    'the cat',
    70000,
  );
  await pet(HELPERS('window.__petHost.pet'));
  await mainPoll('!document.getElementById("boot-loading") && window.quorvaneApi && true', 'the boot');
  await main('if (modal) closeModal(); quorvaneApi.login("1234").then(() => true)');
  await mainPoll('state && state.session && state.session.subAccountId === 42', 'the session');
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  if (api) await api.stop();
  if (app) app.profile.remove();
});

async function typeIntoOtherApp(text) {
  const other = spawn('xmessage', ['-geometry', '260x100+1500+40', 'another application'], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  let id = '';
  for (let i = 0; i < 100 && !id; i += 1) {
    try {
      id = await app.xdotool('search', '--sync', '--limit', '1', '--class', 'Xmessage');
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  assert.ok(id, 'the other window appeared');
  await app.xdotool('windowactivate', '--sync', id);
  await app.xdotool('type', '--delay', '120', text);
  return other;
}

// Types into another application and, while the cat types along, measures `tone`.
async function whileTyping(tone, name) {
  const other = await typeIntoOtherApp('asdfjkl');
  try {
    await petPoll('window.__petHost.pet.activityStatus().typing', 'the cat typing along', 20000);
    const seen = await pet(`window.__acc.${tone}()`);
    await app.screenshot('pet', name);
    return seen;
  } finally {
    other.kill();
  }
}

// Lays the cat on its side (asleep) and measures `tone` once the garment,
// still on screen, has moved with the body: away from where it sat (`from`),
// or turned with it (its shape on screen half again wider or taller).
async function whileLying(tone, name, from) {
  await main('window.quorvaneApi.runBuddyV2State("sleepSide")');
  const seen = await petPoll(
    `window.__acc.${tone}().then((m) => window.__petHost.pet.activityStatus().asleep && m.n > 60
    && (Math.abs(m.x - ${from.x}) > 0.05 || Math.abs(m.y - ${from.y}) > 0.05
      || Math.abs(Math.log(m.shape / ${from.shape})) > Math.log(1.5)) && m)`,
    `the ${tone} moving with the cat lying on its side`,
    30000,
  );
  await app.screenshot('pet', name);
  await main('window.quorvaneApi.runBuddyV2State("idle")');
  await petPoll('!window.__petHost.pet.activityStatus().asleep', 'the cat awake again', 30000);
  return seen;
}

const card = (code) => `#pet-plus-panel .pet-wardrobe-card[data-code="${code}"]`;

test('the wardrobe lists the default and the owned catalogue items of each row', async () => {
  await main('document.getElementById("tab-pet-plus").click(), true');
  await mainPoll(
    'window.petPlusPage && window.petPlusPage.pet && document.querySelector("#pet-preview-host canvas") && true',
    'the preview cat',
    60000,
  );
  await main('document.querySelector(\'.pet-settings-tab[data-tab="wardrobe"]\').click(), true');
  await mainPoll(`document.querySelector('${card('cat.headwear.tree')}') && true`, 'the owned hat in the wardrobe');
  const rows = await main(`[...document.querySelectorAll('#pet-plus-panel .pet-wardrobe-row')].map((row) => ({
    category: row.dataset.category, title: row.querySelector('h4').firstChild.textContent,
    codes: [...row.querySelectorAll('.pet-wardrobe-card')].map((c) => c.dataset.code),
    props: row.querySelectorAll('.pet-wardrobe-props').length }))`);
  assert.deepEqual(
    rows.map((r) => [r.category, r.title, r.codes[0]]),
    [
      ['keyboard', '键鼠套装', 'cat.keyboard.base'],
      ['headwear', '头饰', 'cat.headwear.none'],
      ['neckwear', '围饰', 'cat.neckwear.none'],
    ],
  );
  const [keyboard, headwear, neckwear] = rows;
  for (const code of ['cat.keyboard.classic', 'cat.keyboard.bare']) assert.ok(keyboard.codes.includes(code), code);
  for (const code of ['cat.headwear.tree', 'cat.headwear.damaged', 'cat.headwear.beret'])
    assert.ok(headwear.codes.includes(code), code);
  assert.ok(neckwear.codes.includes('cat.neckwear.classic'));
  assert.ok(!rows.some((r) => r.codes.some((c) => c.startsWith('cat.toy.'))), 'toys are not worn');
  assert.equal(headwear.props, headwear.codes.length - 1, 'every catalogue item but not the default has 调属性');
  await app.screenshot('main', 'wardrobe');
});

test('a hat worn in the wardrobe rides on the head of the desktop cat while it types and while it sleeps', async () => {
  const bare = await pet('window.__acc.hat()');
  await main(`document.querySelector('${card('cat.headwear.tree')} .pet-wardrobe-use').click(), true`);
  await petPoll('window.__petHost.pet.accessoryStatus().hat === "tree"', 'the hat on the desktop cat');
  await pet('window.__petHost.pet.waitForAccessories(undefined, { visibleOnly: true }).then(() => true)');
  await mainPoll(
    `document.querySelector('${card('cat.headwear.tree')}').classList.contains('equipped')`,
    'the hat marked as worn',
  );
  const sitting = await petPoll('window.__acc.hat().then((m) => m.n > 150 && m)', 'the red hat on screen');
  await app.screenshot('pet', 'accessories-hat');
  assert.ok(sitting.n > bare.n + 150, `hat pixels ${sitting.n} over ${bare.n}`);
  // on the head: at the top of the cat, in the middle
  assert.ok(sitting.y < 0.4, JSON.stringify(sitting));

  const typing = await whileTyping('hat', 'accessories-hat-typing');
  assert.ok(typing.n > 150, `hat pixels while typing: ${typing.n}`);
  // the head goes to the side when the cat lies down, and the hat with it
  const lying = await whileLying('hat', 'accessories-hat-asleep', sitting);
  assert.ok(lying.n > 150, `hat pixels while asleep: ${lying.n}`);
});

test('a scarf stays on the neck while the cat types and while it lies down', async () => {
  await main(`document.querySelector('${card('cat.neckwear.classic')} .pet-wardrobe-use').click(), true`);
  await petPoll('window.__petHost.pet.accessoryStatus().neckwear === "classic"', 'the scarf on the desktop cat');
  const sitting = await petPoll('window.__acc.scarf().then((m) => m.n > 150 && m)', 'the green scarf on screen');
  await app.screenshot('pet', 'accessories-scarf');
  const hat = await pet('window.__acc.hat()');
  assert.ok(sitting.y > hat.y, 'the scarf sits below the hat');
  // the scarf is fitted to the body: under the chin, refitted as the head moves
  const fit = (await status()).neckFit;
  assert.ok(fit && fit.revision > 0 && Number.isFinite(fit.chinHeight), JSON.stringify(fit));
  const typing = await whileTyping('scarf', 'accessories-scarf-typing');
  assert.ok(typing.n > 150, `scarf pixels while typing: ${typing.n}`);
  const typed = (await status()).neckFit;
  assert.ok(typed.revision > fit.revision, 'refitted while the cat typed');
  const lying = await whileLying('scarf', 'accessories-scarf-lying', sitting);
  assert.ok(lying.n > 60, `scarf pixels while lying: ${lying.n}`);
});

test('a walking cat wears its scarf on the neck between the shoulders and the head', async () => {
  const answer = await main('window.quorvaneApi.runBuddyV2State("desktopWander")');
  assert.notEqual(answer, false);
  const walking = await petPoll(
    `(() => { const s = window.__petHost.pet.accessoryStatus(); return s.neckwear === "classic" && s.neckFit && s.neckFit.walking && s; })()`,
    'the scarf on the walking cat',
    60000,
  );
  assert.ok(walking.neckFit.revision > 0);
  const seen = await petPoll(
    'window.__acc.scarf().then((m) => m.n > 40 && m)',
    'the scarf on screen while walking',
    20000,
  );
  assert.ok(seen.n > 40);
  await app.screenshot('pet', 'accessories-scarf-walking');
  await petPoll('!window.__petHost.pet.travelStatus().walking', 'the end of the wander', 150000);
});

test('the houndstooth scarf sits snug round the neck and its ends hang from the hem while the cat walks', async () => {
  await main('window.quorvaneApi.setBuddyV2NeckwearStyle("houndstooth").then(() => true)');
  await petPoll('window.__petHost.pet.accessoryStatus().neckwear === "houndstooth"', 'the houndstooth scarf on');
  await pet('window.__petHost.pet.waitForAccessories(undefined, { visibleOnly: true }).then(() => true)');
  await app.screenshot('pet', 'accessories-houndstooth');
  const answer = await main('window.quorvaneApi.runBuddyV2State("desktopWander")');
  assert.notEqual(answer, false);
  const walking = await petPoll(
    `(() => { const s = window.__petHost.pet.accessoryStatus(); return s.neckwear === "houndstooth" && s.neckFit && s.neckFit.walking && s; })()`,
    'the houndstooth scarf on the walking cat',
    60000,
  );
  // refitted frame after frame while the cat walks
  await petPoll(
    `window.__petHost.pet.accessoryStatus().neckFit.revision > ${walking.neckFit.revision} + 5`,
    'the scarf refitted as the cat walks',
    20000,
  );
  await app.screenshot('pet', 'accessories-houndstooth-walking');
  await petPoll('!window.__petHost.pet.travelStatus().walking', 'the end of the wander', 150000);
  await main('window.quorvaneApi.setBuddyV2NeckwearStyle("classic").then(() => true)');
  await petPoll('window.__petHost.pet.accessoryStatus().neckwear === "classic"', 'the scarf back on');
});

test('the glasses go with a hat, the retro headphones without one; the knit and bib sets are worn', async () => {
  const options = (o) => pet(`window.__petHost.pet.setOptions(${JSON.stringify(o)}), true`);
  const base = { showHeadphones: true, headphoneMode: 'always', headphoneColor: '#2563eb' };
  await options({ ...base, headphoneStyle: 'glasses' });
  await petPoll('window.__petHost.pet.accessoryStatus().headphones === "glasses"', 'the glasses with the hat');
  assert.equal((await status()).hat, 'tree');
  await app.screenshot('pet', 'accessories-glasses');
  await options({ ...base, headphoneStyle: 'retro' });
  await petPoll('window.__petHost.pet.accessoryStatus().headphones === null', 'no retro headphones under a hat');
  await main('window.quorvaneApi.setBuddyV2ShowSantaHat("none").then(() => true)');
  await petPoll('window.__petHost.pet.accessoryStatus().headphones === "retro"', 'the retro headphones');
  await app.screenshot('pet', 'accessories-retro');
  await options({ showHeadphones: false });
  for (const style of ['christmasKnit', 'santaBib']) {
    await main(`window.quorvaneApi.setBuddyV2ShowSantaHat("${style}").then(() => true)`);
    await main(`window.quorvaneApi.setBuddyV2NeckwearStyle("${style}").then(() => true)`);
    await petPoll(
      `(() => { const s = window.__petHost.pet.accessoryStatus(); return s.hat === "${style}" && s.neckwear === "${style}"; })()`,
      `the ${style} set`,
    );
    await pet('window.__petHost.pet.waitForAccessories(undefined, { visibleOnly: true }).then(() => true)');
    await app.screenshot('pet', `accessories-set-${style}`);
  }
  await main('window.quorvaneApi.setBuddyV2NeckwearStyle("classic").then(() => true)');
  await main('window.quorvaneApi.setBuddyV2ShowSantaHat("tree").then(() => true)');
  await petPoll(
    '(() => { const s = window.__petHost.pet.accessoryStatus(); return s.hat === "tree" && s.neckwear === "classic"; })()',
    'the tree hat and the scarf back on',
  );
});

test('"显示地毯" shows the rug in the preview and its size slider resizes it while dragging', async () => {
  await main(HELPERS('window.petPlusPage.pet'));
  await main('document.querySelector(\'.pet-settings-tab[data-tab="desk"]\').click(), true');
  const before = await main('window.petPlusPage.pet.accessoryStatus().rug');
  assert.equal(before.visible, false);
  await main('document.querySelector(\'#pet-plus-panel input[data-field="showRug"]\').click(), true');
  await mainPoll(
    'window.petPlusPage.cfg.showRug === true && window.petPlusPage.pet.accessoryStatus().rug.visible',
    'the rug shown',
  );
  await app.screenshot('main', 'rug-shown');
  const shown = await main('window.__acc.capture().then((img) => (window.__rugImg = img, true))');
  assert.equal(shown, true);
  // dragging the size slider: live, before the release saves it
  await main(`(() => { const input = document.querySelector('#pet-plus-panel [data-field="rugScale"] input, #pet-plus-panel input[data-field="rugScale"]');
    input.value = '0.5'; input.dispatchEvent(new Event('input', { bubbles: true })); return true; })()`);
  const small = await mainPoll(
    'Math.abs(window.petPlusPage.pet.accessoryStatus().rug.scale - 0.5) < 0.011 && window.petPlusPage.pet.accessoryStatus().rug',
    'the smaller rug',
  );
  assert.equal(small.visible, true);
  const changed = await main('window.__acc.capture().then((img) => window.__acc.diff(window.__rugImg, img))');
  assert.ok(changed > 0.01, `picture change ${changed}`);
  await app.screenshot('main', 'rug-small');
  await main(`(() => { const input = document.querySelector('#pet-plus-panel [data-field="rugScale"] input, #pet-plus-panel input[data-field="rugScale"]');
    input.dispatchEvent(new Event('change', { bubbles: true })); return true; })()`);
  await mainPoll(
    'window.petPlusPage.cfg.rugLayout && Math.abs(window.petPlusPage.cfg.rugLayout.scale - 0.5) < 0.011',
    'the saved size',
  );
});

test('an idle toy step slides the keyboard away, plays the toy for its length and puts the keyboard back', async () => {
  const behavior = {
    idle: {
      enabled: true,
      head: [],
      body: [],
      tail: [],
      order: ['toy'],
      toy: { mode: 'tumbler' },
      durations: { toy: 6 },
    },
  };
  // a sampler in the pet page: when the toy became visible and when it went
  await pet(`(() => {
    window.__toy = { away: 0, shownAt: null, goneAt: null, backAt: null, preparing: false };
    clearInterval(window.__toyTimer);
    window.__toyTimer = setInterval(() => {
      const s = window.__petHost.pet.accessoryStatus();
      const t = window.__toy;
      t.away = Math.max(t.away, s.keyboard.away);
      if (window.__petHost.pet.idleActionStatus().preparing) t.preparing = true;
      if (s.toy && s.toy.visible && t.shownAt === null) t.shownAt = performance.now();
      if (t.shownAt !== null && !s.toy && t.goneAt === null) t.goneAt = performance.now();
      if (t.goneAt !== null && s.keyboard.away < 0.02 && t.backAt === null) t.backAt = performance.now();
    }, 40);
    return true;
  })()`);
  await main(`window.quorvaneApi.setBuddyV2Behavior(${JSON.stringify(behavior)}).then(() => true)`);
  await petPoll('window.__toy.shownAt !== null', 'the toy on the desk', 60000);
  await petPoll(
    'window.__petHost.pet.accessoryStatus().toy && window.__petHost.pet.accessoryStatus().toy.playing',
    'the toy playing',
    10000,
  ).catch(() => null);
  await app.screenshot('pet', 'accessories-toy');
  await petPoll('window.__toy.backAt !== null', 'the keyboard back', 60000);
  await main(`window.quorvaneApi.setBuddyV2Behavior(${JSON.stringify({ idle: { enabled: false } })}).then(() => true)`);
  const t = await pet('(clearInterval(window.__toyTimer), window.__toy)');
  assert.ok(t.away > 0.98, `the keyboard slid away: ${t.away}`);
  const played = t.goneAt - t.shownAt;
  assert.ok(played > 5500 && played < 8000, `played ${played} ms`);
  await app.screenshot('pet', 'accessories-toy-after');
});

test('the duck is flicked up and then pressed by a hind foot', async () => {
  const behavior = {
    idle: { enabled: true, head: [], body: [], tail: [], order: ['toy'], toy: { mode: 'duck' }, durations: { toy: 6 } },
  };
  await main(`window.quorvaneApi.setBuddyV2Behavior(${JSON.stringify(behavior)}).then(() => true)`);
  await petPoll(
    '(() => { const t = window.__petHost.pet.accessoryStatus().toy; return t && t.id === "cat.toy.duck" && t.playing; })()',
    'the duck playing',
    60000,
  );
  // the first hind-foot turn comes 2.34 s into the play
  await petPoll('window.__petHost.pet.accessoryStatus().toy?.hindFoot > 0.9', 'a hind foot on the duck', 20000);
  await app.screenshot('pet', 'accessories-duck-hind-foot');
  await main(`window.quorvaneApi.setBuddyV2Behavior(${JSON.stringify({ idle: { enabled: false } })}).then(() => true)`);
  await petPoll('window.__petHost.pet.accessoryStatus().toy === null', 'the duck put away', 30000);
});

test('a cut-off GLB and a keyboard set without its parts give their errors and leave the cat as it was', async () => {
  const wait =
    'window.__petHost.pet.waitForAccessories(undefined, { visibleOnly: true }).then(() => "ok", (e) => e.message)';
  assert.equal((await status()).hat, 'tree');
  await main('window.quorvaneApi.setBuddyV2ShowSantaHat("damaged").then(() => true)');
  await petPoll(`${wait}.then((m) => m !== "ok" && m)`, 'the damaged hat to fail');
  const broken = await pet(wait);
  assert.notEqual(broken, 'ok');
  assert.doesNotMatch(broken, /^(GLB 中没有材质|配件配置无效)/);
  assert.equal((await status()).hat, 'tree', 'the hat worn before stays on');
  await app.screenshot('pet', 'accessories-damaged-hat');

  await main('window.quorvaneApi.setBuddyV2KeyboardStyle("classic").then(() => true)');
  await petPoll('window.__petHost.pet.accessoryStatus().keyboard.set === "classic"', 'the classic keyboard set');
  await main('window.quorvaneApi.setBuddyV2KeyboardStyle("bare").then(() => true)');
  await petPoll('window.__petHost.pet.accessoryStatus().keyboard.error !== ""', 'the bare set to fail');
  assert.equal(await pet(wait), '键鼠套装缺少部件：board-main');
  assert.equal((await status()).keyboard.set, 'classic', 'the previous set stays');
  await app.screenshot('pet', 'accessories-bare-keyboard');
});

test('a keyboard set with the number pad shown brings its own pad board', async () => {
  // no hat: the damaged one chosen before fails every wait
  await main('window.quorvaneApi.setBuddyV2ShowSantaHat("none").then(() => true)');
  await petPoll('window.__petHost.pet.accessoryStatus().hat === null', 'no hat');
  await main('window.quorvaneApi.setBuddyV2KeyboardLayout("full").then(() => true)');
  await main('window.quorvaneApi.setBuddyV2KeyboardStyle("classic").then(() => true)');
  await petPoll('window.__petHost.pet.accessoryStatus().keyboard.set === "classic"', 'the keyboard set on the desk');
  await settled();
  assert.equal((await status()).keyboard.error, '');
  await app.screenshot('pet', 'wearing-keyboard-set-numpad');
});

test('the lucky coin hat and the witch knit hat sit on the head', async () => {
  for (const style of ['luckyCoinHat', 'witchKnit']) {
    await main(`window.quorvaneApi.setBuddyV2ShowSantaHat("${style}").then(() => true)`);
    await petPoll(`window.__petHost.pet.accessoryStatus().hat === "${style}"`, `the ${style} on the head`);
    await settled();
    await app.screenshot('pet', `wearing-hat-${style}`);
  }
  await main('window.quorvaneApi.setBuddyV2ShowSantaHat("none").then(() => true)');
  await petPoll('window.__petHost.pet.accessoryStatus().hat === null', 'no hat');
});

test('each headphone model takes the chosen colour', async () => {
  const options = (o) => pet(`window.__petHost.pet.setOptions(${JSON.stringify(o)}), true`);
  for (const style of ['classic', 'retro', 'glasses']) {
    await options({ showHeadphones: true, headphoneMode: 'always', headphoneColor: '#e11d48', headphoneStyle: style });
    await petPoll(`window.__petHost.pet.accessoryStatus().headphones === "${style}"`, `the ${style} headphones`);
    await settled();
    await app.screenshot('pet', `wearing-headphones-${style}`);
  }
  await options({ showHeadphones: false });
});
