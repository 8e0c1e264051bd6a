// The cat workshop in the real app against the server double: it opens from
// the coat panel's "自定义花色" card; a template change shows in the preview;
// undo and redo; a slider drag makes one settings write; the AI tab switches
// the MCP endpoint (an SDK client's ping answers, then is refused) and an
// edit made by that client shows in the open workshop and can be undone;
// brush, gradient, spot drag and tattoo reach cat_get_draft; a work is
// exported and imported through the file dialogs; publishing uploads the
// cover and the archive; a head outline that misses the centre is refused.
// An AI edit that a refused page save finds before its "workshop" event
// survives a brush stroke held across it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { startApp, pagePoll, SCREENSHOTS } from './harness.mjs';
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

async function mouse() {
  return (await app.client('main')).Input;
}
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
  for (const p of points.slice(1))
    await input.dispatchMouseEvent({ type: 'mouseMoved', x: p.x, y: p.y, button, buttons: button === 'left' ? 1 : 2 });
  const last = points[points.length - 1];
  await input.dispatchMouseEvent({ type: 'mouseReleased', x: last.x, y: last.y, button, clickCount: 1 });
}
const line = (a, b, n = 12) =>
  Array.from({ length: n + 1 }, (_, i) => ({ x: a.x + ((b.x - a.x) * i) / n, y: a.y + ((b.y - a.y) * i) / n }));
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
const pickColour = (key, value) =>
  main(`(() => { const input = document.querySelector('.cat-workshop [data-key="${key}"] input');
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
  await poll(
    `document.querySelector('.pet-coat-card[data-card="custom"]')?.getBoundingClientRect().width > 0`,
    'the coat panel',
  );
  assert.equal(await main('document.querySelector(".pet-coat-card[data-card=custom]").disabled'), false);
  await click('.pet-coat-card[data-card="custom"]');
  await poll(
    `${W}.state.pet && document.querySelector('.cat-workshop .cw-host canvas') && !document.querySelector('.pet-workshop-view').hidden`,
    'the workshop preview',
    60000,
  );
  assert.equal(await main('document.querySelector("#pet-plus-panel .pet-plus-body").hidden'), true);
  assert.equal((await draft()).template, 'midnight_cat');
  await shot('workshop-open');
});

test('a template change shows in the preview; undo and redo step through it', async () => {
  await tab('body');
  await pickColour('fur', '#d02020');
  const red = await until('a red cat', async () => {
    const c = await stageColours('workshop-red-fur');
    return c.red > 2000 && c;
  });
  assert.ok(red.red > 2000, JSON.stringify(red));
  await tab('templates');
  assert.equal(await main('document.querySelector(".cw-template-card").classList.contains("active")'), false);
  await click('.cw-template-card');
  assert.notEqual((await draft()).colors.fur, '#d02020');
  const black = await until('the black template', async () => {
    const c = await stageColours('workshop-template-black');
    return c.red < 100 && c;
  });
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
  const again = await until('the red cat again', async () => {
    const c = await stageColours('workshop-redo');
    return c.red > 2000 && c;
  });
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

// --- the AI tab and the preview gestures, seen through an MCP client ---

const callTool = async (name, args = {}) => {
  const answer = await client.callTool({ name, arguments: args });
  assert.ok(!answer.isError, `${name}: ${answer.content[0].text}`);
  return JSON.parse(answer.content[0].text);
};
const aiDraft = async () => (await callTool('cat_get_draft')).draft;
const select = (key, value) =>
  main(`(() => { const s = document.querySelector('.cat-workshop [data-key="${key}"] select');
  s.value = '${value}'; s.dispatchEvent(new Event('change', { bubbles: true })); return true; })()`);
// A page point on the preview whose picked coat point passes `test` (a
// function text of the hit), searched over a grid of the stage.
const coatPoint = (test, options = '{}') =>
  main(`(() => {
  const pet = ${W}.state.pet;
  const r = document.querySelector('.cat-workshop .cw-stage').getBoundingClientRect();
  const ok = ${test};
  for (let y = 0.2; y < 0.9; y += 0.015) for (let x = 0.3; x < 0.7; x += 0.015) {
    const hit = pet.pickCoat(x, y, ${options});
    // the neighbours left and right are of the same part: away from the part's edge
    const side = [-0.04, 0.04].map((d) => pet.pickCoat(x + d, y, ${options}));
    if (hit && ok(hit) && side.every((s) => s && s.part === hit.part)) return { x: r.left + x * r.width, y: r.top + y * r.height, hit };
  }
  return null;
})()`);

// A 64 × 32 blue PNG.
function bluePng(width = 64, height = 32) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y += 1)
    for (let x = 0; x < width; x += 1) rows.set([30, 70, 230], y * (width * 3 + 1) + 1 + x * 3);
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

test('the AI tab turns the endpoint on and stores the choice; an MCP edit shows in the workshop and can be undone', async () => {
  await tab('mcp');
  await poll('document.querySelector(".cw-mcp-badge")?.textContent === "未开启"', 'the AI tab');
  await click('.cw-mcp-head input');
  await poll(
    'document.querySelector(".cw-mcp-status")?.textContent === "服务已开启，可在 AI 客户端中连接。"',
    'the endpoint on',
  );
  const url = await main('document.querySelector(".cw-mcp-url").value');
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/mcp$/);
  assert.equal(stored().app.mcpEnabled, true);
  await shot('workshop-ai-on');
  client = new Client({ name: 'fernwick-e2e', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(url)));
  await client.ping();

  await until('the draft saved', () => stored().workshop.draft.shape.bodyWidth > 1.1);
  const { revision, draft: before } = await callTool('cat_get_draft');
  await callTool('cat_update_appearance', { revision, patch: { colors: { fur: '#20c020' } } });
  await poll(
    `${W}.state.message === 'AI 已更新小猫，可继续编辑或撤销。' && ${W}.state.draft.colors.fur === '#20c020'`,
    'the AI edit in the workshop',
  );
  await shot('workshop-ai-edit');
  await click('.cw-preview [data-action="undo"]');
  assert.equal((await draft()).colors.fur, before.colors.fur);
  await until('the undo saved', async () => (await aiDraft()).colors.fur === before.colors.fur);

  // A burst of AI edits, one right after the other: the workshop takes each
  // at once and its preview ends up painting the last.
  const edits = await main(`${W}.state.aiEdits`);
  let next = (await callTool('cat_get_draft')).revision;
  for (const fur of ['#2040c0', '#c0c020', '#d02020']) {
    next = (await callTool('cat_update_appearance', { revision: next, patch: { colors: { fur } } })).revision;
  }
  await poll(
    `${W}.state.aiEdits === ${edits + 3} && ${W}.state.draft.colors.fur === '#d02020'`,
    'the three AI edits in the workshop',
  );
  const red = await until('the last AI edit painted', async () => {
    const c = await stageColours('workshop-ai-burst');
    return c.red > 2000 && c;
  });
  assert.ok(red.red > 2000);
  await callTool('cat_update_appearance', { revision: next, patch: { colors: { fur: before.colors.fur } } });
  await poll(`${W}.state.draft.colors.fur === ${JSON.stringify(before.colors.fur)}`, 'the fur colour back');
});

test('an AI edit that arrives while a slider is held survives its release', async () => {
  await tab('body');
  const box = await centre('.cat-workshop [data-key="bodyWidth"] input[type="range"]');
  const widthBefore = (await draft()).shape.bodyWidth;
  const furBefore = (await draft()).colors.fur;
  assert.notEqual(furBefore, '#30a0e0');
  const input = await mouse();
  // press near the right end and drag left, holding the button
  const from = { x: box.left + box.width - 6, y: box.y };
  const to = { x: box.left + box.width * 0.35, y: box.y };
  await input.dispatchMouseEvent({ type: 'mouseMoved', x: from.x, y: from.y });
  await input.dispatchMouseEvent({ type: 'mousePressed', x: from.x, y: from.y, button: 'left', clickCount: 1 });
  const path = line(from, to, 16);
  for (const p of path.slice(1, 9))
    await input.dispatchMouseEvent({ type: 'mouseMoved', x: p.x, y: p.y, button: 'left', buttons: 1 });
  // what the page was working on: a work being edited, its name, a layer and a tattoo
  await main(`(() => { const s = ${W}.state.editor; s.editingWork = 'work-in-hand'; s.layer = 0; s.tattoo = 0;
    document.querySelector('.cat-workshop input.cw-name').value = '手上的作品'; return true; })()`);
  // the AI writes the draft while the slider is still held
  const { revision } = await callTool('cat_get_draft');
  await callTool('cat_update_appearance', { revision, patch: { colors: { fur: '#30a0e0' } } });
  await poll(`${W}.state.draft.colors.fur === '#30a0e0'`, 'the AI edit in the workshop');
  assert.deepEqual(
    await main(`(() => { const s = ${W}.state.editor; return [s.editingWork, s.layer, s.tattoo,
      document.querySelector('.cat-workshop input.cw-name').value]; })()`),
    [null, -1, -1, ''],
    'the edited work, its name and the selections are let go',
  );
  for (const p of path.slice(9))
    await input.dispatchMouseEvent({ type: 'mouseMoved', x: p.x, y: p.y, button: 'left', buttons: 1 });
  await input.dispatchMouseEvent({ type: 'mouseReleased', x: to.x, y: to.y, button: 'left', clickCount: 1 });

  const after = await draft();
  assert.equal(after.colors.fur, '#30a0e0', 'the release keeps the AI colour');
  assert.ok(after.shape.bodyWidth < widthBefore - 0.05, `the slider moved: ${widthBefore} -> ${after.shape.bodyWidth}`);
  await until('the release saved', async () => {
    const d = await aiDraft();
    return d.shape.bodyWidth === after.shape.bodyWidth && d.colors.fur === '#30a0e0';
  });
  assert.equal(stored().workshop.draft.colors.fur, '#30a0e0');
  await shot('workshop-ai-edit-during-drag');
  // the previous colour back for the tests that follow
  const now = (await callTool('cat_get_draft')).revision;
  await callTool('cat_update_appearance', { revision: now, patch: { colors: { fur: furBefore } } });
  await poll(`${W}.state.draft.colors.fur === ${JSON.stringify(furBefore)}`, 'the fur colour back');
});

// Holds the main page's "workshop" events where the web channel delivers
// them, as a busy page or a slow relay would, and lets them go again.
const holdWorkshopEvents = () =>
  main(`(() => {
  const transport = qt.webChannelTransport;
  const deliver = transport.onmessage;
  window.__heldEvents = [];
  window.__releaseEvents = () => {
    transport.onmessage = deliver;
    for (const m of window.__heldEvents.splice(0)) deliver.call(transport, m);
    return true;
  };
  transport.onmessage = (message) => {
    const text = typeof message.data === 'string' ? message.data : JSON.stringify(message.data);
    if (text.includes('workshop')) window.__heldEvents.push(message);
    else deliver.call(transport, message);
  };
  return true;
})()`);

test('an AI edit that a refused page save finds before its event survives a held brush stroke', async () => {
  await tab('fur');
  await select('brushTool', 'color');
  const furBefore = (await draft()).colors.fur;
  const strokes = (await draft()).paint.length;
  const body = await until('the body on the stage', () => coatPoint('(h) => h.part === "body"'));
  await holdWorkshopEvents();
  const input = await mouse();
  const path = line({ x: body.x - 15, y: body.y }, { x: body.x + 15, y: body.y }, 12);
  await input.dispatchMouseEvent({ type: 'mouseMoved', x: path[0].x, y: path[0].y });
  await input.dispatchMouseEvent({ type: 'mousePressed', x: path[0].x, y: path[0].y, button: 'left', clickCount: 1 });
  for (const p of path.slice(1, 6))
    await input.dispatchMouseEvent({ type: 'mouseMoved', x: p.x, y: p.y, button: 'left', buttons: 1 });
  assert.equal(await main(`${W}.state.gesture`), true, 'the stroke is held');

  // the AI writes the draft; its "workshop" event is held back
  const { revision } = await callTool('cat_get_draft');
  await callTool('cat_update_appearance', { revision, patch: { colors: { fur: '#e07030' } } });
  assert.equal((await draft()).colors.fur, furBefore, 'the page has not heard of it yet');
  // a fur shape slider stepped with the keys while the stroke is held: its
  // save is refused, and the page reads the AI's draft
  await main(`(() => { const r = document.querySelector('.cat-workshop [data-key^="fur-"] input[type="range"]');
    r.value = String(Number(r.value) + Number(r.step || 0.01) * 5);
    r.dispatchEvent(new Event('input', { bubbles: true })); r.dispatchEvent(new Event('change', { bubbles: true })); return true; })()`);
  await poll(`${W}.state.draft.colors.fur === '#e07030'`, 'the AI edit taken on the refused save');
  assert.equal(await main(`${W}.state.gesture`), false, 'the stroke is let go');
  // the event comes now, already seen; then the button is released
  await main('window.__releaseEvents()');
  for (const p of path.slice(6))
    await input.dispatchMouseEvent({ type: 'mouseMoved', x: p.x, y: p.y, button: 'left', buttons: 1 });
  const last = path.at(-1);
  await input.dispatchMouseEvent({ type: 'mouseReleased', x: last.x, y: last.y, button: 'left', clickCount: 1 });

  const after = await draft();
  assert.equal(after.colors.fur, '#e07030', 'the release keeps the AI colour');
  assert.equal(after.paint.length, strokes, 'the stroke made on the older draft is not committed');
  assert.equal((await aiDraft()).colors.fur, '#e07030');
  assert.equal(stored().workshop.draft.colors.fur, '#e07030');
  const now = (await callTool('cat_get_draft')).revision;
  await callTool('cat_update_appearance', { revision: now, patch: { colors: { fur: furBefore } } });
  await poll(`${W}.state.draft.colors.fur === ${JSON.stringify(furBefore)}`, 'the fur colour back');
});

test('brush, gradient, spot drag and tattoo change what cat_get_draft answers', async () => {
  // The colour brush on the body.
  await tab('fur');
  await select('brushTool', 'color');
  const body = await until('the body on the stage', () => coatPoint('(h) => h.part === "body"'));
  assert.ok(body, 'the body is on the stage');
  await drag(line({ x: body.x - 15, y: body.y }, { x: body.x + 15, y: body.y }, 10));
  // The cat breathes and looks around: a stroke that crosses onto the head starts a second one.
  const strokes = (await draft()).paint;
  assert.ok(
    strokes.length >= 1 && strokes.some((st) => st.part === 'body' && st.points.length >= 2),
    JSON.stringify(strokes.map((st) => [st.part, st.points.length])),
  );
  await until('the stroke reaches the tools', async () => (await aiDraft()).paint.length === strokes.length);
  await shot('workshop-brush-colour');

  // Fur on, then a gradient stroke: gradient paint and grow dabs.
  await click('.cat-workshop [data-key="furEnabled"] input');
  assert.equal((await draft()).fur.enabled, true);
  await select('brushTool', 'gradient');
  const furred = await until('the furred body on the stage', () => coatPoint('(h) => h.part === "body"'));
  await drag(line({ x: furred.x - 15, y: furred.y + 10 }, { x: furred.x + 15, y: furred.y + 10 }, 10));
  const painted = (await draft()).fur;
  assert.ok(
    painted.gradientPaint.length >= 1 && painted.groom.length > 0,
    JSON.stringify([painted.gradientPaint.length, painted.groom.length]),
  );
  await until('the gradient reaches the tools', async () => {
    const fur = (await aiDraft()).fur;
    return (
      Array.isArray(fur.gradientPaint) &&
      fur.gradientPaint.length === painted.gradientPaint.length &&
      (fur.groom?.length > 0 || typeof fur.groom === 'string')
    );
  });
  await shot('workshop-brush-gradient');

  // A new spot on the head, dragged by the mouse.
  await tab('layers');
  await click('.cat-workshop [data-action="add-spot"]');
  const layers = (await draft()).layers.length;
  // The cat breathes and turns its head: the spot's point is looked for
  // until a frame shows it.
  const spot = await until('the new spot is on the stage', () =>
    coatPoint('(h) => h.part === "head" && Math.abs(h.u - 0.25) < 0.03 && Math.abs(h.v - 0.55) < 0.04'),
  );
  await drag(line(spot, { x: spot.x + 24, y: spot.y - 12 }, 8));
  const moved = (await draft()).layers[layers - 1];
  assert.ok(Math.abs(moved.u - 0.25) > 0.01 || Math.abs(moved.v - 0.55) > 0.01, JSON.stringify(moved));
  await until('the spot reaches the tools', async () => {
    const l = (await aiDraft()).layers[layers - 1];
    return l.u === moved.u && l.v === moved.v;
  });
  await shot('workshop-spot-drag');
  // A right-button drag rotates the view and leaves the draft alone.
  const kept = JSON.stringify(await draft());
  await drag(line(spot, { x: spot.x + 60, y: spot.y }, 6), 'right');
  assert.equal(JSON.stringify(await draft()), kept);
  assert.notEqual((await main(`${W}.state.view`)).yaw, 0);
  const input = await mouse();
  await input.dispatchKeyEvent({
    type: 'rawKeyDown',
    key: '0',
    code: 'Digit0',
    windowsVirtualKeyCode: 48,
    modifiers: 2,
  });
  await input.dispatchKeyEvent({ type: 'keyUp', key: '0', code: 'Digit0', windowsVirtualKeyCode: 48, modifiers: 2 });

  // A tattoo uploaded through the file field, then placed by a click.
  await tab('tattoos');
  // The field is the page's own labelled button; the engine's file field
  // (its untranslated "Choose File") is not shown.
  assert.deepEqual(
    await main(`(() => {
      const box = document.querySelector('.cat-workshop .cw-upload');
      const pick = box.querySelector('button');
      return [pick.textContent, pick.getBoundingClientRect().width > 0, box.querySelector('input[type="file"]').getBoundingClientRect().width];
    })()`),
    ['选择图片', true, 0],
  );
  const file = path.join(app.profile.root, 'sticker.png');
  fs.writeFileSync(file, bluePng());
  const cdp = await app.client('main');
  const { root } = await cdp.DOM.getDocument();
  const { nodeId } = await cdp.DOM.querySelector({
    nodeId: root.nodeId,
    selector: '.cat-workshop .cw-upload input[type="file"]',
  });
  await cdp.DOM.setFileInputFiles({ nodeId, files: [file] });
  await poll(`${W}.state.draft.tattoos.length === 1`, 'the tattoo');
  const t = (await draft()).tattoos[0];
  assert.deepEqual([t.part, t.u, t.v, t.width, t.height], ['body', 0.25, 0.5, 0.3, 0.15]);
  assert.equal(await main(`${W}.state.message`), '图片已贴到小猫身上，可拖动定位或调整下方参数。');
  // (Picking on the fur surface renders a frame per probe: the search uses the skin.)
  const place = await until('a place for the tattoo', () =>
    coatPoint(`(h) => h.part === "body" && Math.hypot(h.u - 0.25, h.v - 0.5) > 0.06`),
  );
  await drag([place, place]);
  await until('the tattoo reaches the tools', async () => {
    const placed = (await aiDraft()).tattoos[0];
    return placed && Math.hypot(placed.u - 0.25, placed.v - 0.5) > 0.03;
  });
  await shot('workshop-tattoo');
});

test('the AI tab turns the endpoint off: the client is refused and the choice is stored', async () => {
  await tab('mcp');
  await click('.cw-mcp-head input');
  await poll('document.querySelector(".cw-mcp-badge")?.textContent === "未开启"', 'the endpoint off');
  assert.equal(stored().app.mcpEnabled, false);
  await assert.rejects(client.ping());
  await client.close().catch(() => {});
  client = null;
  await shot('workshop-ai-off');
});

// --- works: export and import, publishing, the drawing editor ---

// The file dialog of the shell: a window of its own; the path is typed into
// its file name field.
async function answerFileDialog(file) {
  let id = null;
  await until('the file dialog', async () => {
    const ids = await app.xdotool('search', '--onlyvisible', '--name', '.').then(
      (o) => o.split('\n').filter(Boolean),
      () => [],
    );
    for (const candidate of ids) {
      const name = await app.xdotool('getwindowname', candidate).catch(() => '');
      if (name && name !== 'FernWick') {
        id = candidate;
        return true;
      }
    }
    return false;
  });
  await app.xdotool('windowactivate', '--sync', id).catch(() => {});
  await app.xdotool('key', '--clearmodifiers', 'ctrl+a');
  await app.xdotool('type', '--delay', '5', file);
  await app.xdotool('key', 'Return');
}

test('a saved work exports to FernWick-cat.json and imports back as a new work', async () => {
  await main(
    `(() => { const n = document.querySelector('.cat-workshop .cw-name'); n.value = '导出小猫'; return true; })()`,
  );
  await click('.cat-workshop [data-action="save-new"]');
  await poll(`${W}.state.message === '作品已保存在本机。'`, 'the saved work');
  assert.equal(await main('document.querySelector(".cw-save h4").textContent'), '留住这次灵感');
  const work = stored().workshop.works.find((w) => w.name === '导出小猫');
  assert.ok(work, 'the work is stored');

  await click('#pet-plus-panel .pet-plus-view[data-view="collection"]');
  await poll(`document.querySelector('.cw-work[data-work="${work.id}"]')`, 'the local work card');
  const file = path.join(app.profile.root, 'FernWick-cat.json');
  await click(`.cw-work[data-work="${work.id}"] [data-action="export"]`);
  await answerFileDialog(file);
  await poll(`document.querySelector('.cw-works-status').textContent === '「导出小猫」配置已导出。'`, 'the export');
  const exported = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.equal(exported.format, 'fernwick-cat');
  assert.equal(exported.version, 1);
  assert.equal(exported.name, '导出小猫');
  assert.deepEqual(exported.appearance.colors, work.appearance.colors);

  await click('.cw-works [data-action="import"]');
  await answerFileDialog(file);
  await poll(
    `document.querySelector('.cw-works-status').textContent === '已导入「导出小猫」，可继续编辑或使用。'`,
    'the import',
  );
  const works = stored().workshop.works.filter((w) => w.name === '导出小猫');
  assert.equal(works.length, 2);
  assert.notEqual(works[0].id, works[1].id);
  assert.deepEqual(works[1].appearance, works[0].appearance);
  await until('both cards', async () => (await main('document.querySelectorAll(".cw-work").length')) === 2);
  await shot('workshop-collection-local');
});

test('publishing a local work uploads its cover and archive; it is listed among my published works', async () => {
  const work = stored().workshop.works[0];
  await click(`.cw-work[data-work="${work.id}"] [data-action="publish"]`);
  await poll('document.querySelector(".cm-dialog .cm-publish")', 'the publish dialog');
  await main(
    `(() => { const d = document.querySelector('.cm-publish textarea'); d.value = '<b>红色</b>的小猫'; return true; })()`,
  );
  await click('.cm-publish button[type="submit"]');
  await poll(
    `document.querySelector('.cm-dialog-status')?.textContent === '已发布，可在“我的发布”中查看。'`,
    'the publish answer',
    90000,
  );
  const posts = (await api.requests()).filter((r) => r.method === 'POST' && r.route === '/fern-wick/cat-works');
  assert.equal(posts.length, 1);
  const parts = Object.fromEntries(posts[0].parts.map((p) => [p.name, p]));
  assert.equal(parts.cover.filename, 'cover.png');
  assert.equal(parts.cover.head.slice(0, 8), '89504e47');
  assert.equal(parts.archive.filename, 'work.7z');
  assert.equal(parts.archive.head, '377abcaf271c');
  assert.equal(parts.sourceId.text, work.id);
  assert.equal(parts.name.text, '导出小猫');
  await shot('workshop-publish-done');

  await click('.cm-publish button[type="submit"]');
  await poll(
    `document.querySelector('.cm-scope.active')?.dataset.scope === 'mine' && [...document.querySelectorAll('.cm-card .cm-name')].some((n) => n.textContent === '导出小猫')`,
    'my published works',
  );
  // The server's text is shown as text.
  const desc = await main(
    `[...document.querySelectorAll('.cm-card')].find((c) => c.querySelector('.cm-name').textContent === '导出小猫').querySelector('.cm-desc')`,
  );
  assert.ok(desc !== undefined);
  assert.equal(
    await main(
      `[...document.querySelectorAll('.cm-card')].find((c) => c.querySelector('.cm-name').textContent === '导出小猫').querySelector('.cm-desc').textContent`,
    ),
    '<b>红色</b>的小猫',
  );
  assert.equal(await main('document.querySelectorAll(".cm-card .cm-desc b").length'), 0);
  await shot('workshop-collection-mine');
});

test('a head outline that does not enclose the centre stays on the canvas and does not reach the cat', async () => {
  await click('#pet-plus-panel .pet-plus-view[data-view="workshop"]');
  await poll(`${W}.state.pet && true`, 'the workshop again');
  await tab('head');
  await click('.cat-workshop [data-key="headStyle"] [data-id="custom"]');
  await poll('document.querySelector(".cw-drawing[data-part=head] canvas")', 'the head drawing editor');
  const before = JSON.stringify((await draft()).customDrawings.head);
  const box = await centre('.cw-drawing[data-part=head] canvas');
  // A small loop in the upper right corner, far from the centre cross.
  const cx = box.left + box.width * 0.8;
  const cy = box.top + box.height * 0.25;
  const loop = Array.from({ length: 25 }, (_, i) => ({
    x: cx + 20 * Math.cos((i / 24) * Math.PI * 2),
    y: cy + 14 * Math.sin((i / 24) * Math.PI * 2),
  }));
  await drag(loop);
  assert.equal(
    await main('document.querySelector(".cw-drawing-hint").textContent'),
    '继续补画围住中心十字的轮廓，完成后更新小猫。',
  );
  assert.equal(JSON.stringify((await draft()).customDrawings.head), before);
  assert.equal((await draft()).customParts.head, false);
  await shot('workshop-head-drawing-refused');

  // An outline around the centre is taken.
  const mid = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  const ring = Array.from({ length: 33 }, (_, i) => ({
    x: mid.x + 90 * Math.cos((i / 32) * Math.PI * 2),
    y: mid.y + 70 * Math.sin((i / 32) * Math.PI * 2),
  }));
  await click('.cw-drawing [data-tool="clear"]');
  await drag(ring);
  assert.equal(
    await main('document.querySelector(".cw-drawing-hint").textContent'),
    '已更新到小猫预览，可继续补画或擦除。',
  );
  assert.equal((await draft()).customParts.head, true);
  await shot('workshop-head-drawing-taken');
});

// --- the preview controls, the detailed head, body and fur controls, bought cats ---

const checkbox = (row) => `.cat-workshop .cw-view-toggles label:nth-child(${row}) input`;
const typeNumber = (selector, value) =>
  main(`(() => { const box = document.querySelector(${JSON.stringify(selector)});
  box.value = '${value}'; box.dispatchEvent(new Event('input', { bubbles: true }));
  box.dispatchEvent(new Event('change', { bubbles: true })); return true; })()`);

test('the preview controls: interaction pauses the editing, the desk and accessory switches reach the cat, wheel and reset', async () => {
  await main('document.querySelector(".cw-drawing-dialog")?.remove(), true');
  await tab('layers');
  // Spy on what the switches hand to the engine.
  await main(`(() => { const pet = ${W}.state.pet; window.__seen = { desk: [], options: [] };
    const desk = pet.setPreviewDeskVisible.bind(pet); pet.setPreviewDeskVisible = (v) => { __seen.desk.push(v); return desk(v); };
    const set = pet.setOptions.bind(pet); pet.setOptions = (o) => { __seen.options.push({ hatStyle: o.hatStyle, showRug: o.showRug, santaHat: o.santaHat }); return set(o); };
    return true; })()`);
  assert.deepEqual(
    await main('[...document.querySelectorAll(".cat-workshop .cw-view-toggles label span")].map((s) => s.textContent)'),
    ['预览互动', '显示键鼠', '隐藏配饰'],
  );
  // "隐藏配饰" is on: the cat wears nothing; switched off, the pet's own choices come back.
  await click(checkbox(3));
  await click(checkbox(3));
  const options = await main('__seen.options');
  assert.ok(options.length >= 2, JSON.stringify(options));
  assert.deepEqual(options.at(-1), { hatStyle: 'none', showRug: false, santaHat: false });
  await click(checkbox(2));
  assert.deepEqual(await main('__seen.desk'), [false]);
  await shot('workshop-preview-no-desk');
  await click(checkbox(2));
  assert.deepEqual(await main('__seen.desk'), [false, true]);

  // With interaction on, a press on a spot is the cat's: the draft stays.
  await click(checkbox(1));
  assert.equal(await main(`${W}.state.controls.interactionToggle.checked`), true);
  assert.equal(
    await main('document.querySelector(".cw-mode-note").textContent'),
    '互动预览已开启，绘画暂时暂停。关闭“预览互动”或点击绘制模式继续编辑。',
  );
  const kept = JSON.stringify(await draft());
  const r = await centre('.cat-workshop .cw-stage');
  await drag(line({ x: r.x, y: r.y - 20 }, { x: r.x + 30, y: r.y - 30 }, 6));
  assert.equal(JSON.stringify(await draft()), kept);
  await shot('workshop-preview-interaction');
  // Choosing an editing mode switches interaction off again.
  await click('.cat-workshop .cw-mode[data-mode="move"]');
  assert.equal(await main(`${W}.state.controls.interactionToggle.checked`), false);

  // The wheel zooms by e^(-0.002·delta) about the pointer; "复位" restores the view.
  const before = (await main(`${W}.state.view`)).zoom;
  const input = await mouse();
  await input.dispatchMouseEvent({ type: 'mouseWheel', x: r.x, y: r.y, deltaX: 0, deltaY: 100 });
  await until('the wheel zoom', async () => (await main(`${W}.state.view`)).zoom !== before);
  const zoomed = (await main(`${W}.state.view`)).zoom;
  assert.ok(Math.abs(zoomed - before * Math.exp(-0.2)) < 1e-6, `${before} -> ${zoomed}`);
  await typeNumber('.cat-workshop .cw-view-tools input[aria-label="缩放预览（%）"]', '150');
  assert.equal((await main(`${W}.state.view`)).zoom, 1.5);
  await click('.cat-workshop .cw-view-bar .pet-preview-reset');
  assert.deepEqual(await main(`${W}.state.view`), { yaw: 0, zoom: 1, x: 0, y: 0 });
});

// Samples the drawn eyelid of the preview cat on every animation frame of
// the page from now on: the largest closure seen and the page time covered.
const sampleLids = () =>
  main(`(() => {
  if (window.__lids) window.__lids.stop = true;
  const s = (window.__lids = { max: 0, frames: 0, start: performance.now(), end: performance.now(), stop: false });
  const step = () => {
    if (s.stop) return;
    const pet = ${W}.state.pet;
    if (pet) {
      s.max = Math.max(s.max, pet.eyeLid);
      s.frames += 1;
      s.end = performance.now();
    }
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
  return true;
})()`);
const lids = () => main('window.__lids');
// The preview cat's idle plan off: its licks and naps shut the lids too, and
// only blinks are counted here.
const quietIdle = async () => {
  await main(`${W}.state.pet.setOptions({ behavior: { idle: { enabled: false } } }), true`);
  await poll(`${W}.state.pet.eyeLid < 0.1`, 'open lids');
};

test('in the fur and tattoo tabs the preview cat does not blink; elsewhere it does', async () => {
  // The control: in the head tab the cat blinks (every 2.8..5.9 s), and the
  // sampler sees the lids shut.
  await tab('head');
  assert.equal(await main(`${W}.state.pet.eyesHeld`), false);
  await quietIdle();
  await sampleLids();
  await poll('window.__lids.max > 0.6', 'a blink in the head tab', 120000);

  // The fur tab: the eyes are held, and over 16 s of frames (several blink
  // gaps) the lids never close. A busy machine draws fewer frames; it gets
  // more time to draw a few dozen.
  await tab('fur');
  assert.equal(await main(`${W}.state.pet.eyesHeld`), true);
  await quietIdle();
  await sampleLids();
  await poll('window.__lids.end - window.__lids.start > 16000 && window.__lids.frames > 40', '16 s of frames', 240000);
  const held = await lids();
  assert.ok(held.max < 0.3, `the lids closed to ${held.max} over ${held.frames} frames`);
  await shot('workshop-fur-eyes-open');

  // "预览互动" on releases the hold; the tattoo tab holds the eyes as well.
  await click(checkbox(1));
  assert.equal(await main(`${W}.state.pet.eyesHeld`), false);
  await click('.cat-workshop .cw-mode[data-mode="move"]');
  assert.equal(await main(`${W}.state.pet.eyesHeld`), true);
  await tab('tattoos');
  assert.equal(await main(`${W}.state.pet.eyesHeld`), true);
  await tab('layers');
  assert.equal(await main(`${W}.state.pet.eyesHeld`), false);
  await main('window.__lids.stop = true');
});

test('the preview detaches into a window of its own and docks back', async () => {
  await click('.cat-workshop .cw-view-bar .pet-preview-detach');
  await poll(`${W}.state.detached && !document.querySelector('.cat-workshop .cw-stage')`, 'the detached preview');
  assert.equal(await main('document.querySelector(".cat-workshop .pet-preview-detach").textContent'), '收回预览');
  const popup = await until('the pop-up page', async () =>
    (await app.windows()).find((w) => /detached-preview\.html/.test(w.url)),
  );
  const inPopup = async (expression) =>
    (await popup.client.Runtime.evaluate({ expression, returnByValue: true, awaitPromise: true })).result.value;
  await until('the stage in the pop-up', () =>
    inPopup('Boolean(document.querySelector("#detached-preview-root .cw-stage canvas"))'),
  );
  assert.equal(await inPopup('document.title'), '创意工坊 · 悬浮预览');
  const { data } = await popup.client.Page.captureScreenshot({ format: 'png' });
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  fs.writeFileSync(path.join(SCREENSHOTS, 'workshop-detached-popup.png'), Buffer.from(data, 'base64'));
  await shot('workshop-detached-main');
  await click('.cat-workshop .cw-view-bar .pet-preview-detach');
  await poll(`!${W}.state.detached && document.querySelector('.cat-workshop .cw-stage canvas')`, 'the docked preview');
  assert.equal(await main('document.querySelector(".cat-workshop .pet-preview-detach").textContent'), '脱离预览');
});

test('mouth position, whisker style, region colours and the fur shape are edits of the draft', async () => {
  await tab('head');
  // The mouth's offsets read in thousandths of the default position.
  await typeNumber('.cat-workshop [data-key="mouth-x"] .cw-number', '40');
  const mouth = (await draft()).mouthPosition;
  assert.ok(Math.abs(mouth.x - 0.04) < 1e-9, JSON.stringify(mouth));
  assert.equal(await main('document.querySelector(".cat-workshop [data-key=\\"mouth-x\\"] .cw-number").value'), '40');
  await select('whiskerCount', '5');
  assert.equal((await draft()).whiskers.count, 5);
  assert.deepEqual(
    await main(
      '[...document.querySelectorAll(".cat-workshop [data-key=whiskerCount] option")].map((o) => o.textContent)',
    ),
    [
      '每侧 1 根 · 共 2 根',
      '每侧 2 根 · 共 4 根',
      '每侧 3 根 · 共 6 根',
      '每侧 4 根 · 共 8 根',
      '每侧 5 根 · 共 10 根',
    ],
  );
  await pickColour('whisker-tipColor', '#ff00aa');
  assert.equal((await draft()).whiskers.tipColor, '#ff00aa');
  // Hidden whiskers keep their style, whose controls then rest.
  await click('.cat-workshop [data-key="whiskers"] input');
  assert.equal((await draft()).whiskers.visible, false);
  assert.equal((await draft()).whiskers.count, 5);
  assert.equal(await main('document.querySelector(".cat-workshop [data-key=whiskerCount] select").disabled'), true);
  await pickColour('earInnerLeft', '#22aa22');
  assert.equal((await draft()).colors.earInnerLeft, '#22aa22');
  await shot('workshop-head-controls');

  await tab('body');
  await pickColour('pawBackRight', '#3344ff');
  assert.equal((await draft()).colors.pawBackRight, '#3344ff');
  await typeNumber('.cat-workshop [data-key="tail-length"] .cw-number', '120');
  const tail = (await draft()).tailShape;
  assert.equal(tail.preset, 'custom');
  assert.equal(tail.length, 1.2);

  await tab('fur');
  const style = (await draft()).fur.style;
  await typeNumber('.cat-workshop [data-key="fur-fullness"] .cw-number', '30');
  assert.equal((await draft()).fur.fullness, 0.3);
  await shot('workshop-fur-shape');
  // Undo steps back through the edits one by one.
  await click('.cw-preview [data-action="undo"]');
  assert.notEqual((await draft()).fur.fullness, 0.3);
  assert.equal((await draft()).fur.style, style);
});

test('colours picked in the workshop are remembered per field', async () => {
  await tab('body');
  await click('.cat-workshop [data-key="fur"] input[type="color"]');
  await poll(`document.querySelector('[aria-label="HEX 颜色值"]')`, 'the colour dialog');
  await main(`(() => { const hex = document.querySelector('[aria-label="HEX 颜色值"]');
    hex.value = '#123456'; hex.dispatchEvent(new Event('input', { bubbles: true })); return true; })()`);
  await main('sharedColorPicker.close(), true');
  assert.equal((await draft()).colors.fur, '#123456');
  const recent = await main('JSON.parse(localStorage.getItem("fernwick.recent-colors.by-field.v1") || "{}")');
  assert.deepEqual(recent['workshop:底色']?.[0], '#123456', JSON.stringify(recent));
});

test('the templates tab lists the bought cats; choosing one makes it the draft, "恢复默认" reloads it', async () => {
  await tab('templates');
  await poll(`document.querySelector('.cat-workshop .cw-bought [data-product="201"]')`, 'the bought cat card');
  assert.equal(
    await main('document.querySelector(".cat-workshop .cw-bought [data-product=\\"201\\"]").title'),
    '使用“橘猫”作为创作模板',
  );
  await click('.cat-workshop .cw-bought [data-product="201"]');
  await poll(`${W}.state.draft.productId === '201'`, 'the bought cat as the draft');
  assert.equal((await draft()).template, 'shop_cat_201');
  await poll(
    `document.querySelector('.cat-workshop .cw-bought [data-product="201"]').classList.contains('active')`,
    'the bought card marked',
  );
  assert.equal(
    await main('document.querySelector(".cw-template-card[data-template]").classList.contains("active")'),
    false,
  );
  await shot('workshop-bought-cat');
  await tab('body');
  await pickColour('fur', '#00ffff');
  await click('.cw-preview-head .cw-button');
  await poll(
    `${W}.state.draft.colors.fur !== '#00ffff' && ${W}.state.draft.productId === '201'`,
    'the bought cat again',
  );
});
