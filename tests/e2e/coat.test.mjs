// The coat in the real app: a cat stored with red fur and a green spot on
// its body is drawn red with a green spot in the pet window and in the
// settings preview; the coat panel's cards show thumbnails; wearing one of
// "我的作品" turns the desktop cat blue without a restart.
//
// Pixels come from the pages themselves (CDP screenshots of each page):
// without a compositor, X11 would show a translucent window black.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startApp, startDisplay, makeProfile, pagePoll, stopAll } from './harness.mjs';

let display;
let app;
let settingsFile;

const RED = {
  version: 1,
  template: 'midnight_cat',
  colors: { fur: '#d02020' },
  layers: [{ part: 'body', u: 0.25, v: 0.45, rx: 0.09, ry: 0.11, color: '#20c020', shape: 'round' }],
};
const BLUE = { version: 1, template: 'midnight_cat', colors: { fur: '#2050d0', paw: '#2050d0' } };
const LONG = { version: 1, template: 'persian' };

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  settingsFile = profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: { enabled: true, petType: 'cat', showPreview: true, appearance: RED },
      widget: {},
      workshop: {
        version: 1,
        works: [
          { id: 'w-blue', name: '蓝色小猫', appearance: BLUE },
          { id: 'w-long', name: '长毛小猫', appearance: LONG },
        ],
        _revision: 1,
      },
    }),
  );
  app = await startApp({ display: display.display, profile });
});

after(() => stopAll(app, display));

const poll = (expression, what, timeout = 45000) => pagePoll(expression, what, timeout);

// Counts of red, green and blue coat pixels in a page screenshot (within a
// rectangle of CSS pixels when given), decoded by the main page; `drawn`
// counts the pixels that differ from the top left one (the background).
async function colours(label, name, rect = null) {
  const file = await app.screenshot(label, name);
  const data = fs.readFileSync(file).toString('base64');
  return app.evaluate(
    'main',
    `(async () => {
    const img = new Image();
    img.src = 'data:image/png;base64,${data}';
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const scale = img.width / window.innerWidth;
    const r = ${JSON.stringify(rect)} || { x: 0, y: 0, width: window.innerWidth, height: window.innerHeight };
    const x0 = Math.max(0, Math.floor(r.x * scale)); const y0 = Math.max(0, Math.floor(r.y * scale));
    const w = Math.min(img.width - x0, Math.ceil(r.width * scale)); const h = Math.min(img.height - y0, Math.ceil(r.height * scale));
    const px = ctx.getImageData(x0, y0, w, h).data;
    const out = { red: 0, green: 0, blue: 0, drawn: 0, redBox: null, greenAt: null };
    let gx = 0; let gy = 0;
    const box = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
    for (let i = 0; i < px.length; i += 4) {
      const [R, G, B] = [px[i], px[i + 1], px[i + 2]];
      const x = (i / 4) % w; const y = Math.floor(i / 4 / w);
      if (Math.abs(R - px[0]) + Math.abs(G - px[1]) + Math.abs(B - px[2]) > 24) out.drawn += 1;
      if (R > 150 && G < 90 && B < 90) {
        out.red += 1;
        box.x0 = Math.min(box.x0, x); box.y0 = Math.min(box.y0, y); box.x1 = Math.max(box.x1, x); box.y1 = Math.max(box.y1, y);
      } else if (G > 150 && R < 90 && B < 90) { out.green += 1; gx += x; gy += y; }
      else if (B > 150 && R < 90 && G < 130) out.blue += 1;
    }
    if (out.red) out.redBox = box;
    if (out.green) out.greenAt = { x: gx / out.green, y: gy / out.green };
    return out;
  })()`,
  );
}

const inside = (p, box) => p && box && p.x > box.x0 && p.x < box.x1 && p.y > box.y0 && p.y < box.y1;

test('the stored red cat with a green spot is drawn so on the desktop and in the settings preview', async () => {
  await app.evaluate(
    'pet',
    poll(
      `document.querySelector('canvas') && document.visibilityState === 'visible'
    && window.buddyDesktop && true`,
      'the visible pet window',
      60000,
    ),
    { timeout: 70000 },
  );
  let desk = null;
  for (const started = Date.now(); Date.now() - started < 30000;) {
    desk = await colours('pet', 'coat-desktop-red');
    if (desk.red > 3000 && desk.green > 150) break;
  }
  assert.ok(desk.red > 3000, JSON.stringify(desk));
  assert.ok(desk.green > 150, JSON.stringify(desk));
  assert.ok(inside(desk.greenAt, desk.redBox), 'the spot sits on the cat: ' + JSON.stringify(desk));

  await app.evaluate(
    'main',
    'if (typeof modal !== "undefined" && modal) closeModal(); document.getElementById("tab-pet-plus").click(), true',
  );
  await app.evaluate(
    'main',
    poll(
      `window.petPlusPage && window.petPlusPage.pet && !window.petPlusPage.busy
    && document.querySelector('#pet-preview-host canvas') && true`,
      'the preview cat',
      60000,
    ),
    { timeout: 70000 },
  );
  const rect = await app.evaluate(
    'main',
    `(() => { const r = document.querySelector('#pet-preview-host').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height }; })()`,
  );
  let preview = null;
  for (const started = Date.now(); Date.now() - started < 30000;) {
    preview = await colours('main', 'coat-preview-red', rect);
    if (preview.red > 1500 && preview.green > 60) break;
  }
  assert.ok(preview.red > 1500, JSON.stringify(preview));
  assert.ok(preview.green > 60, JSON.stringify(preview));
  assert.ok(inside(preview.greenAt, preview.redBox), JSON.stringify(preview));
});

test('the coat panel shows thumbnails, and wearing a work turns the desktop cat blue at once', async () => {
  await app.evaluate('main', 'document.getElementById("pet-tab-coat").click(), true');
  const thumbs = await app.evaluate(
    'main',
    poll(
      `(() => {
    const imgs = ['w-blue', 'midnight_cat', 'custom'].map((id) => document.querySelector('.pet-coat-card[data-card="' + id + '"] .pet-coat-thumb img'));
    return imgs.every((img) => img && img.complete && img.naturalWidth > 0) ? imgs.map((img) => img.naturalWidth) : false;
  })()`,
      'the coat thumbnails',
      90000,
    ),
    { timeout: 100000 },
  );
  assert.equal(thumbs.length, 3);
  await app.screenshot('main', 'coat-panel');
  // Each card's own picture: the blue work, the black default cat, and the
  // worn red coat on the custom card.
  const pictures = await app.evaluate(
    'main',
    `(() => {
    const count = (id) => {
      const img = document.querySelector('.pet-coat-card[data-card="' + id + '"] .pet-coat-thumb img');
      const c = document.createElement('canvas');
      c.width = img.naturalWidth; c.height = img.naturalHeight;
      const ctx = c.getContext('2d');
      ctx.drawImage(img, 0, 0);
      const px = ctx.getImageData(0, 0, c.width, c.height).data;
      const out = { red: 0, blue: 0, dark: 0 };
      for (let i = 0; i < px.length; i += 4) {
        if (px[i + 3] < 200) continue;
        if (px[i] > 150 && px[i + 1] < 90 && px[i + 2] < 90) out.red += 1;
        else if (px[i + 2] > 150 && px[i] < 90) out.blue += 1;
        else if (px[i] < 40 && px[i + 1] < 40 && px[i + 2] < 40) out.dark += 1;
      }
      return out;
    };
    return { work: count('w-blue'), builtin: count('midnight_cat'), custom: count('custom') };
  })()`,
  );
  assert.ok(pictures.work.blue > 2000 && pictures.work.red === 0, JSON.stringify(pictures));
  assert.ok(
    pictures.builtin.dark > 2000 && pictures.builtin.red === 0 && pictures.builtin.blue === 0,
    JSON.stringify(pictures),
  );
  assert.ok(pictures.custom.red > 2000 && pictures.custom.blue === 0, JSON.stringify(pictures));

  await app.evaluate('main', 'document.querySelector(\'.pet-coat-card[data-card="w-blue"]\').click(), true');
  await app.evaluate(
    'main',
    poll(`window.petPlusPage.cfg.appearance.colors.fur === '#2050d0' && !window.petPlusPage.busy`, 'the worn work'),
    { timeout: 50000 },
  );
  assert.equal(JSON.parse(fs.readFileSync(settingsFile, 'utf8')).pet.appearance.colors.fur, '#2050d0');
  let desk = null;
  for (const started = Date.now(); Date.now() - started < 30000;) {
    desk = await colours('pet', 'coat-desktop-blue');
    if (desk.blue > 3000 && desk.red < 50) break;
  }
  assert.ok(desk.blue > 3000 && desk.red < 50, JSON.stringify(desk));
  assert.equal(desk.green, 0);
  blueCat = desk;
});

let blueCat = null;

test('wearing a long-coat work grows shell fur on the desktop cat', async () => {
  assert.ok(blueCat, 'needs the blue cat of the test before');
  await app.evaluate('main', 'document.querySelector(\'.pet-coat-card[data-card="w-long"]\').click(), true');
  await app.evaluate(
    'main',
    poll(`window.petPlusPage.cfg.appearance.template === 'persian' && !window.petPlusPage.busy`, 'the long coat'),
    { timeout: 50000 },
  );
  // The shells widen the silhouette well beyond the short-coat cat's.
  let desk = null;
  for (const started = Date.now(); Date.now() - started < 30000;) {
    desk = await colours('pet', 'coat-desktop-long');
    if (desk.blue < 50 && desk.drawn > blueCat.drawn * 1.2) break;
  }
  assert.ok(desk.blue < 50, JSON.stringify(desk));
  assert.ok(desk.drawn > blueCat.drawn * 1.2, `long coat covers ${desk.drawn} px, short coat ${blueCat.drawn} px`);
});
