// The cat workshop in the real app against the server double: it opens from
// the coat panel's "自定义花色" card; a template change shows in the preview;
// undo and redo; a slider drag makes one settings write; the AI tab switches
// the MCP endpoint (an SDK client's ping answers, then is refused) and an
// edit made by that client shows in the open workshop and can be undone;
// brush, gradient, spot drag and tattoo reach cat_get_draft; a work is
// exported and imported through the file dialogs; publishing uploads the
// cover and the archive; a head outline that misses the centre is refused.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { startApp, pagePoll } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

let api;
let app;
let client = null;

before(async () => {
  api = await startServerDouble();
  app = await startApp({ args: ['--api-env', 'local'] });
});

after(async () => {
  if (client) await client.close().catch(() => {});
  if (app) await app.stop();
  if (api) await api.stop();
});

const main = (expression, timeout) => app.evaluate('main', expression, timeout ? { timeout } : undefined);
const poll = (expression, what, timeout = 45000) => main(pagePoll(expression, what, timeout), timeout + 5000);
const shot = async (name) => {
  const file = await app.screenshot('main', name);
  assert.ok(fs.statSync(file).size > 5000, `${name} has content`);
  return file;
};
const W = 'petPlusPage.workshop.editor';
const draft = () => main(`${W}.state.draft`);
const settingsFile = () => path.join(app.profile.data, 'config', 'vossel-preview.json');
const stored = () => JSON.parse(fs.readFileSync(settingsFile(), 'utf8'));

async function mouse() { return (await app.client('main')).Input; }
async function centre(selector) {
  return main(`(() => { const el = document.querySelector(${JSON.stringify(selector)});
    el.scrollIntoView({ block: 'center' });
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, left: r.left, top: r.top, width: r.width, height: r.height }; })()`);
}
async function click(selector) {
  const p = await centre(selector);
  const input = await mouse();
  await input.dispatchMouseEvent({ type: 'mouseMoved', x: p.x, y: p.y });
  await input.dispatchMouseEvent({ type: 'mousePressed', x: p.x, y: p.y, button: 'left', clickCount: 1 });
  await input.dispatchMouseEvent({ type: 'mouseReleased', x: p.x, y: p.y, button: 'left', clickCount: 1 });
}
// A real drag along the points (page coordinates) with the given button.
async function drag(points, button = 'left') {
  const input = await mouse();
  const [first] = points;
  await input.dispatchMouseEvent({ type: 'mouseMoved', x: first.x, y: first.y });
  await input.dispatchMouseEvent({ type: 'mousePressed', x: first.x, y: first.y, button, clickCount: 1 });
  for (const p of points.slice(1)) await input.dispatchMouseEvent({ type: 'mouseMoved', x: p.x, y: p.y, button, buttons: button === 'left' ? 1 : 2 });
  const last = points[points.length - 1];
  await input.dispatchMouseEvent({ type: 'mouseReleased', x: last.x, y: last.y, button, clickCount: 1 });
}
const line = (a, b, n = 12) => Array.from({ length: n + 1 }, (_, i) => ({ x: a.x + ((b.x - a.x) * i) / n, y: a.y + ((b.y - a.y) * i) / n }));
const tab = (id) => click(`.cat-workshop .cw-tab[data-tab="${id}"]`);

// Counts of strongly red and dark pixels of the preview stage in a screenshot.
async function stageColours(name) {
  const file = await shot(name);
  const data = fs.readFileSync(file).toString('base64');
  return main(`(async () => {
    const img = new Image();
    img.src = 'data:image/png;base64,${data}';
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const scale = img.width / window.innerWidth;
    const r = document.querySelector('.cat-workshop .cw-stage').getBoundingClientRect();
    const px = ctx.getImageData(Math.floor(r.x * scale), Math.floor(r.y * scale), Math.ceil(r.width * scale), Math.ceil(r.height * scale)).data;
    const out = { red: 0, dark: 0 };
    for (let i = 0; i < px.length; i += 4) {
      const [R, G, B] = [px[i], px[i + 1], px[i + 2]];
      if (R > 150 && G < 90 && B < 90) out.red += 1;
      else if (R < 60 && G < 60 && B < 60) out.dark += 1;
    }
    return out;
  })()`);
}
async function until(what, probe, timeout = 45000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await new Promise((r) => setImmediate(r));
  }
}
// Sets a colour field the way the colour picker does (the native picker
// itself cannot be driven here).
const pickColour = (key, value) => main(`(() => { const input = document.querySelector('.cat-workshop [data-key="${key}"] input');
  input.value = '${value}'; input.dispatchEvent(new Event('input', { bubbles: true })); input.dispatchEvent(new Event('change', { bubbles: true })); return true; })()`);

test('the workshop opens from the coat panel of the pet page', async () => {
  await poll('!document.getElementById("boot-loading") && window.quorvaneApi && true', 'the boot');
  await main('if (modal) closeModal(); quorvaneApi.login("1234").then(() => true)');
  await poll('state && state.session && state.session.subAccountId === 42', 'the session');
  await main('if (modal) closeModal(); document.getElementById("tab-pet-plus").click(), true');
  await poll('window.petPlusPage && petPlusPage.pet && petPlusPage.workshop && true', 'the pet page');
  // The coat panel is the settings editor's "小猫花色" tab.
  await poll('document.getElementById("pet-tab-coat")', 'the coat tab');
  await click('#pet-tab-coat');
  await poll(`document.querySelector('.pet-coat-card[data-card="custom"]')?.getBoundingClientRect().width > 0`, 'the coat panel');
  assert.equal(await main('document.querySelector(".pet-coat-card[data-card=custom]").disabled'), false);
  await click('.pet-coat-card[data-card="custom"]');
  await poll(`${W}.state.pet && document.querySelector('.cat-workshop .cw-host canvas') && !document.querySelector('.pet-workshop-view').hidden`, 'the workshop preview', 60000);
  assert.equal(await main('document.querySelector("#pet-plus-panel .pet-plus-body").hidden'), true);
  assert.equal((await draft()).template, 'midnight_cat');
  await shot('workshop-open');
});

test('a template change shows in the preview; undo and redo step through it', async () => {
  await tab('body');
  await pickColour('fur', '#d02020');
  const red = await until('a red cat', async () => { const c = await stageColours('workshop-red-fur'); return c.red > 2000 && c; });
  assert.ok(red.red > 2000, JSON.stringify(red));
  await tab('templates');
  assert.equal(await main('document.querySelector(".cw-template-card").classList.contains("active")'), false);
  await click('.cw-template-card');
  assert.notEqual((await draft()).colors.fur, '#d02020');
  const black = await until('the black template', async () => { const c = await stageColours('workshop-template-black'); return c.red < 100 && c; });
  assert.ok(black.dark > 2000, JSON.stringify(black));
  assert.equal(await main('document.querySelector(".cw-template-card").classList.contains("active")'), true);

  await tab('body');
  await pickColour('fur', '#d02020');
  await click('.cw-preview [data-action="undo"]');
  assert.notEqual((await draft()).colors.fur, '#d02020');
  await click('.cw-preview [data-action="redo"]');
  assert.equal((await draft()).colors.fur, '#d02020');
  // The keyboard does the same outside text fields.
  await main('document.activeElement.blur(), true');
  const input = await mouse();
  const key = async (shift) => {
    const modifiers = 2 | (shift ? 8 : 0);
    await input.dispatchKeyEvent({ type: 'rawKeyDown', key: 'z', code: 'KeyZ', windowsVirtualKeyCode: 90, modifiers });
    await input.dispatchKeyEvent({ type: 'keyUp', key: 'z', code: 'KeyZ', windowsVirtualKeyCode: 90, modifiers });
  };
  await key(false);
  assert.notEqual((await draft()).colors.fur, '#d02020');
  await key(true);
  assert.equal((await draft()).colors.fur, '#d02020');
  const again = await until('the red cat again', async () => { const c = await stageColours('workshop-redo'); return c.red > 2000 && c; });
  assert.ok(again.red > 2000);
});

test('a burst of slider moves makes one settings write', async () => {
  await until('the draft saved', () => stored().workshop?.draft?.colors?.fur === '#d02020');
  const revision = () => Number(stored().workshop._revision);
  const start = revision();
  const box = await centre('.cat-workshop [data-key="bodyWidth"] input[type="range"]');
  await drag(line({ x: box.left + 4, y: box.y }, { x: box.left + box.width - 4, y: box.y }, 20));
  const width = (await draft()).shape.bodyWidth;
  assert.ok(width > 1.1, `slider moved: ${width}`);
  await until('the drag saved', () => stored().workshop.draft.shape.bodyWidth === width);
  assert.equal(revision(), start + 1, 'one write for the whole drag');
  await shot('workshop-body-slider');
});
