// What the workshop draws, the desktop cat wears, in the real app: an
// appearance saved through the main window reaches the pet window, and its
// drawn ears, its diamond or round nose, its drawn mouth, its mouth colour
// and its head shape (headphones fitted to a wide head) change the picture
// against the plain calico. A stored work shows the same drawn parts in the
// workshop's preview as on the desktop. Every picture (the cat drawn alone
// by the pet's own capture) is written under the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startApp, startDisplay, makeProfile, pagePoll, SCREENSHOTS, PAGE_PIXELS, stopAll } from './harness.mjs';

let display;
let app;

const BASE = { version: 1, template: 'calico' };
const CROWN = [
  [-1.2, -1.2],
  [1.2, -1.2],
  [1.2, 1.2],
  [0.6, 0.1],
  [0, 1.2],
  [-0.6, 0.1],
  [-1.2, 1.2],
];
const ZIGZAG = [
  [-1, 0.6],
  [-0.5, -0.8],
  [0, 0.6],
  [0.5, -0.8],
  [1, 0.6],
];
const EARS = { ...BASE, earStyle: 'custom', earDrawings: { left: CROWN, right: CROWN } };
const BIG_NOSE = { ...BASE, shape: { noseSize: 1.8 } };
const DRAWN_MOUTH = { ...BASE, customParts: { mouth: true }, customDrawings: { mouth: ZIGZAG } };
const RED_MOUTH = { ...BASE, colors: { mouthColor: '#ff0000' } };
const WIDE_HEAD = { ...BASE, shape: { headWidth: 1.08, headHeight: 0.92 } };
// Tagged colours: the ears blue, the nose green, the mouth red, so each drawn
// part can be found in any picture of the cat.
const TAGS = { earLeft: '#1030ff', earRight: '#1030ff', noseColor: '#00e000', mouthColor: '#ff0000' };
const TAGGED = { ...BASE, colors: TAGS };
const WORK = {
  ...BASE,
  colors: TAGS,
  earStyle: 'custom',
  earDrawings: { left: CROWN, right: CROWN },
  noseStyle: 'diamond',
  shape: { noseSize: 1.8 },
  customParts: { mouth: true },
  customDrawings: { mouth: ZIGZAG },
};

// In a page: pictures as RGBA pixels, the count of pixels that differ, and
// the box of the pixels of a tagged colour.
const HELPERS = `(() => {
  if (window.__drawn) return true;
  ${PAGE_PIXELS}
  const diff = (a, b) => {
    if (a.width !== b.width || a.height !== b.height) return a.data.length / 4;
    let n = 0;
    for (let i = 0; i < a.data.length; i += 4) {
      const d = Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]),
        Math.abs(a.data[i + 2] - b.data[i + 2]), Math.abs(a.data[i + 3] - b.data[i + 3]));
      if (d > 48) n += 1;
    }
    return n;
  };
  const TESTS = {
    red: (r, g, b) => r > 200 && g < 70 && b < 70,
    green: (r, g, b) => g > 170 && r < 90 && b < 90,
    blue: (r, g, b) => b > 170 && r < 90 && g < 110,
  };
  const tone = (img, name) => {
    const test = TESTS[name];
    let n = 0; let x0 = Infinity; let y0 = Infinity; let x1 = -1; let y1 = -1;
    let cx0 = Infinity; let cy0 = Infinity; let cx1 = -1; let cy1 = -1;
    for (let y = 0; y < img.height; y += 1) for (let x = 0; x < img.width; x += 1) {
      const i = (y * img.width + x) * 4;
      const d = img.data;
      if (d[i + 3] > 128) { cx0 = Math.min(cx0, x); cx1 = Math.max(cx1, x); cy0 = Math.min(cy0, y); cy1 = Math.max(cy1, y); }
      if (d[i + 3] > 200 && test(d[i], d[i + 1], d[i + 2])) {
        n += 1; x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
      }
    }
    // the box relative to the whole cat's width, so pictures of different sizes compare
    const cat = Math.max(1, cx1 - cx0 + 1);
    return { n, w: n ? (x1 - x0 + 1) / cat : 0, h: n ? (y1 - y0 + 1) / cat : 0, area: n / (cat * cat) };
  };
  window.__drawn = { pixels, diff, tone, shots: {} };
  return true;
})()`;

const pet = (expression, options) => app.evaluate('pet', expression, options);
const main = (expression, options) => app.evaluate('main', expression, options);
const petPoll = (expression, what, timeout = 45000, interval = 200) =>
  pet(pagePoll(expression, what, timeout, interval), { timeout: timeout + 10000 });
const mainPoll = (expression, what, timeout = 45000) =>
  main(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });

// Writes a page's stored capture (a PNG data URL) under the build folder.
async function keep(label, key, name) {
  const url = await app.evaluate(label, `window.__drawn.shots[${JSON.stringify(key)}]`);
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  const file = path.join(SCREENSHOTS, `${name}.png`);
  fs.writeFileSync(file, Buffer.from(url.split(',')[1], 'base64'));
  return file;
}

// The desktop cat alone, once it is still: two captures 300 ms apart agree.
const STILL = `(async () => {
  const pet = window.__petHost.pet;
  const urlA = pet.capturePreview({ catOnly: true });
  const a = await window.__drawn.pixels(urlA);
  await new Promise((r) => setTimeout(r, 300));
  const urlB = pet.capturePreview({ catOnly: true });
  const b = await window.__drawn.pixels(urlB);
  return window.__drawn.diff(a, b) === 0 ? { url: urlB, img: b } : null;
})()`;

// Saves an appearance the way the coat panel does and waits in the pet window
// until the still picture differs from the plain one by more than `least`
// pixels; keeps it under `key` and writes it as `name`.
async function wear(appearance, key, name, least = 40) {
  await main(`window.quorvaneApi.setBuddyV2Appearance(${JSON.stringify(appearance)}).then(() => true)`);
  const seen = await petPoll(
    `${STILL}.then((s) => {
      if (!s) return null;
      const d = window.__drawn;
      const changed = d.diff(d.base, s.img);
      if (changed <= ${least}) return null;
      d.shots[${JSON.stringify(key)}] = s.url;
      d[${JSON.stringify(key)}] = s.img;
      return { changed, tones: { red: d.tone(s.img, 'red'), green: d.tone(s.img, 'green'), blue: d.tone(s.img, 'blue') } };
    })`,
    `the ${key} cat on the desktop`,
    30000,
    100,
  );
  await keep('pet', key, name);
  return seen;
}

// The plain calico, still: a reference picture for every test below.
async function plain(appearance = BASE, key = 'base') {
  await main(`window.quorvaneApi.setBuddyV2Appearance(${JSON.stringify(appearance)}).then(() => true)`);
  // twice the same picture 300 ms apart, and the same again after another second
  const seen = await petPoll(
    `${STILL}.then(async (s) => {
      if (!s) return null;
      await new Promise((r) => setTimeout(r, 1000));
      const t = await (${STILL});
      if (!t || window.__drawn.diff(s.img, t.img) !== 0) return null;
      const d = window.__drawn;
      d.shots[${JSON.stringify(key)}] = t.url;
      d[${JSON.stringify(key)}] = t.img;
      return { red: d.tone(t.img, 'red'), green: d.tone(t.img, 'green'), blue: d.tone(t.img, 'blue') };
    })`,
    'the still plain cat',
    40000,
    100,
  );
  return seen;
}

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: {
        enabled: true,
        petType: 'cat',
        appearance: BASE,
        showPreview: false,
        behavior: { idle: { enabled: false } },
      },
      widget: {},
      workshop: { version: 1, works: [{ id: 'w-drawn', name: '画的小猫', appearance: WORK }], _revision: 1 },
    }),
  );
  app = await startApp({ display: display.display, profile });
  await petPoll(
    'window.__petHost && window.__petHost.pet && document.querySelector("canvas") && document.visibilityState === "visible"',
    'the cat',
    70000,
  );
  await mainPoll('!document.getElementById("boot-loading") && window.quorvaneApi && true', 'the boot');
  // Still pictures: no motion (the system preference), the eyes held open.
  const client = await app.client('pet');
  await client.Emulation.setEmulatedMedia({ features: [{ name: 'prefers-reduced-motion', value: 'reduce' }] });
  await pet(HELPERS);
  await pet('window.__petHost.pet.holdEyes(true), true');
  await plain();
  await keep('pet', 'base', 'drawn-parts-plain-calico');
});

after(() => stopAll(app, display));

test('drawn ears replace the built-in ears on the desktop cat', async () => {
  const seen = await wear(EARS, 'ears', 'drawn-parts-custom-ears', 150);
  assert.ok(seen.changed > 150, JSON.stringify(seen));
});

test('a diamond and a round nose each change the nose of the desktop cat', async () => {
  await plain(BIG_NOSE, 'base');
  await keep('pet', 'base', 'drawn-parts-big-nose-default');
  const diamond = await wear({ ...BIG_NOSE, noseStyle: 'diamond' }, 'diamond', 'drawn-parts-diamond-nose', 25);
  const round = await wear({ ...BIG_NOSE, noseStyle: 'round' }, 'round', 'drawn-parts-round-nose', 25);
  const apart = await pet('window.__drawn.diff(window.__drawn.diamond, window.__drawn.round)');
  assert.ok(apart > 10, `the diamond and the round nose differ: ${apart}`);
  assert.ok(diamond.changed > 25 && round.changed > 25, JSON.stringify({ diamond, round }));
  await plain();
});

test('a drawn mouth replaces the mouth style', async () => {
  const seen = await wear(DRAWN_MOUTH, 'mouth', 'drawn-parts-drawn-mouth', 40);
  assert.ok(seen.changed > 40, JSON.stringify(seen));
});

test("the coat's mouth colour reaches the desktop cat's mouth", async () => {
  const plainRed = await pet('window.__drawn.tone(window.__drawn.base, "red").n');
  const seen = await wear(RED_MOUTH, 'redMouth', 'drawn-parts-red-mouth', 20);
  assert.ok(seen.tones.red.n > plainRed + 20, `red mouth pixels ${plainRed} -> ${seen.tones.red.n}`);
});

test('headphones keep their proportions on a wide head and span it', async () => {
  // the glasses variant of the headphones, in blue, on the plain head and then on a wide one
  await pet(
    `window.__petHost.pet.setOptions({ showHeadphones: true, headphoneStyle: 'glasses', headphoneColor: '#1030ff', headphoneMode: 'always' }), true`,
  );
  const narrow = await wear(BASE, 'glasses', 'drawn-parts-glasses-plain-head', 200);
  const wide = await wear(WIDE_HEAD, 'glassesWide', 'drawn-parts-glasses-wide-head', 100);
  await pet(`window.__petHost.pet.setOptions({ showHeadphones: false }), true`);
  const a = narrow.tones.blue;
  const b = wide.tones.blue;
  assert.ok(a.n > 200 && b.n > 200, JSON.stringify({ a, b }));
  // On the head stretched 1.08 wide and 0.92 tall the glasses would be 17 %
  // wider for their height if they stretched with it; fitted, they keep their
  // shape and grow with the larger dimension.
  const aspect = b.w / b.h / (a.w / a.h);
  assert.ok(Math.abs(aspect - 1) < 0.06, `glasses proportions ${aspect} ${JSON.stringify({ a, b })}`);
  assert.ok(b.h > a.h * 1.03, `the glasses span the wide head: ${a.h} -> ${b.h}`);
});

test('a stored work shows the same drawn parts in the workshop preview as on the desktop cat', async () => {
  const plainTags = await plain(TAGGED, 'tagged');
  await keep('pet', 'tagged', 'drawn-parts-tagged-plain');
  const desk = (await wear(WORK, 'work', 'drawn-parts-work-desktop', 150)).tones;
  // The workshop opens on the work, as "继续编辑" does.
  await main('if (modal) closeModal(); document.getElementById("tab-pet-plus").click(), true');
  await mainPoll('window.petPlusPage && petPlusPage.workshop && true', 'the pet page');
  await main(`document.querySelector('#pet-plus-panel').dispatchEvent(new CustomEvent('workshop-open',
    { bubbles: true, detail: { appearance: ${JSON.stringify(WORK)} } })), true`);
  const W = 'petPlusPage.workshop.editor';
  await mainPoll(
    `${W}.state.pet && document.querySelector('.cat-workshop .cw-host canvas') && !document.querySelector('.pet-workshop-view').hidden`,
    'the workshop preview',
    60000,
  );
  await main(HELPERS);
  await main(`${W}.state.pet.holdEyes(true), true`);
  const shop = await mainPoll(
    `(async () => {
      const pet = ${W}.state.pet;
      const url = pet.capturePreview({ catOnly: true });
      const img = await window.__drawn.pixels(url);
      const d = window.__drawn;
      const tones = { red: d.tone(img, 'red'), green: d.tone(img, 'green'), blue: d.tone(img, 'blue') };
      if (!(tones.red.n > 20 && tones.green.n > 20 && tones.blue.n > 100)) return null;
      d.shots.workshop = url;
      return tones;
    })()`,
    'the work in the workshop preview',
  );
  await keep('main', 'workshop', 'drawn-parts-work-workshop');
  await app.screenshot('main', 'drawn-parts-workshop-page');
  // Each drawn part has the same shape in both pictures (relative to the
  // cat's width), and a shape of its own against the plain cat.
  const close = (x, y, tol) => Math.abs(x - y) <= tol * Math.max(x, y);
  for (const tone of ['blue', 'green', 'red']) {
    const [a, b, p] = [desk[tone], shop[tone], plainTags[tone]];
    assert.ok(close(a.w, b.w, 0.2) && close(a.h, b.h, 0.25), `${tone}: ${JSON.stringify({ desk: a, workshop: b })}`);
    const same = close(a.w, p.w, 0.08) && close(a.h, p.h, 0.08) && close(a.area, p.area, 0.12);
    assert.ok(!same, `${tone} differs from the plain cat: ${JSON.stringify({ desk: a, plain: p })}`);
  }
});
