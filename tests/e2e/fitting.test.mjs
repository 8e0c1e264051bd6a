// The fitting editor in the real app against the server double: "调属性" on
// a worn hat opens "当前配件属性"; dragging a placement slider moves the hat
// on the desktop cat at once; the drag is saved as one write holding the
// last value, which is the fitting file on disk and survives a restart;
// "恢复默认" deletes the file and the default placement returns. Each colour
// field of an accessory keeps its own recent colours. A placement typed
// beyond the slider's span is kept. Another account closes the fitting
// editor and leaves no download bar on the wardrobe.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startApp, startDisplay, makeProfile, pagePoll } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

let api;
let display;
let profile;
let app;
let productId;

const HAT = {
  code: 'cat.headwear.tree',
  name: '圣诞树帽',
  category: 'headwear',
  style: 'tree',
  model: 'cat.headwear.tree.glb',
};
const TINTED = {
  code: 'cat.headwear.tinted',
  name: '双色帽',
  category: 'headwear',
  style: 'tinted',
  model: 'cat.headwear.tree.glb',
  materials: { hat_felt: { label: '帽身', color: '#c0392b' }, hat_brim: { label: '帽檐', color: '#f4efe6' } },
};
const pet = (expression, options) => app.evaluate('pet', expression, options);
const main = (expression, options) => app.evaluate('main', expression, options);
const petPoll = (expression, what, timeout = 45000) =>
  pet(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
const mainPoll = (expression, what, timeout = 45000) =>
  main(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
const fitFile = () =>
  path.join(
    profile.data,
    'data',
    'vossel-accessories',
    String(productId),
    `${(0xf1c7e00 + productId).toString(16).padStart(32, '0')}.json`,
  );
const saves = async () => (await api.requests()).filter((r) => r.route === '/fern-wick/accessories/owned').length;
const PANEL = '#pet-plus-panel .pet-fitting-editor';
const STATUS = `${PANEL} [data-editor-status]`;

async function launchApp() {
  app = await startApp({ display: display.display, profile, args: ['--api-env', 'local'] });
  await petPoll(
    'window.__petHost && window.__petHost.pet && document.querySelector("canvas") && true',
    'the cat',
    70000,
  );
  await mainPoll('!document.getElementById("boot-loading") && window.quorvaneApi && true', 'the boot');
}

async function openFitting({ code, name } = HAT) {
  await main('if (modal) closeModal(); document.getElementById("tab-pet-plus").click(), true');
  await mainPoll(
    'window.petPlusPage && window.petPlusPage.pet && document.querySelector("#pet-preview-host canvas") && true',
    'the preview cat',
    60000,
  );
  await main('document.querySelector(\'.pet-settings-tab[data-tab="wardrobe"]\').click(), true');
  const card = `#pet-plus-panel .pet-wardrobe-card[data-code="${code}"]`;
  await mainPoll(`document.querySelector('${card} .pet-wardrobe-props') && true`, 'the hat in the wardrobe');
  await main(`document.querySelector('${card} .pet-wardrobe-props').click(), true`);
  const status = await mainPoll(
    `(() => { const t = document.querySelector('${STATUS}')?.textContent;
      const title = document.querySelector('${PANEL} [data-editor-title]')?.textContent ?? '';
      return t && t !== '正在读取配件配置…' && title.includes(${JSON.stringify(name)}) && t; })()`,
    'the fitting fields',
  ).catch(async (error) => {
    throw new Error(
      `${error.message}: ${await main(`JSON.stringify({ s: document.querySelector('${STATUS}')?.textContent, panel: Boolean(document.querySelector('${PANEL}')), hidden: document.querySelector('${PANEL}')?.hidden })`)}`,
    );
  });
  assert.equal(status, '修改即时预览并自动保存为自定义配置。');
}

const hatFit = () => pet('window.__petHost.pet.accessoryStatus().hatFit');

before(async () => {
  api = await startServerDouble();
  [productId] = await api.accessories([HAT, TINTED]);
  display = await startDisplay();
  profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: { enabled: true, petType: 'cat', showPreview: true, behavior: { idle: { enabled: false } } },
      widget: {},
      workshop: {},
    }),
  );
  await launchApp();
  await main('if (modal) closeModal(); quorvaneApi.login("1234").then(() => true)');
  await mainPoll('state && state.session && state.session.subAccountId === 42', 'the session');
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  if (api) await api.stop();
  profile?.remove();
});

test('"调属性" shows the hat\'s placement; a slider drag moves the desktop hat at once and is saved once, with the last value', async () => {
  await openFitting(); // wears the hat, then opens its fitting
  await petPoll('window.__petHost.pet.accessoryStatus().hat === "tree"', 'the hat on the desktop cat', 60000);
  const panel = await main(`(() => { const p = document.querySelector('${PANEL}');
    return { title: p.querySelector('[data-editor-title]').firstChild.textContent, inRow: Boolean(p.closest('.pet-wardrobe-row[data-category="headwear"]')),
      sections: [...p.querySelectorAll('.pet-editor-section h5')].map((h) => h.textContent),
      y: p.querySelector('input[aria-label="位置 Y"]').value, scale: p.querySelector('input[aria-label="缩放 X"]').value }; })()`);
  assert.equal(panel.title, '当前配件属性 · 圣诞树帽');
  assert.equal(panel.inRow, true, 'the panel sits in the headwear row');
  assert.deepEqual(panel.sections, ['位置与尺寸']);
  assert.equal(panel.y, '0');
  assert.equal(panel.scale, '1');
  assert.deepEqual((await hatFit()).position, [0, 0, 0]);
  await app.screenshot('main', 'fitting-editor');

  const before = await saves();
  // a drag: twelve moves of the "位置 Y" slider in a row, the last at 0.35
  await main(`(() => { const s = document.querySelector('${PANEL} input[aria-label="位置 Y 滑块"]');
    for (let i = 1; i <= 12; i += 1) { s.value = String((i * 0.35 / 12).toFixed(4)); s.dispatchEvent(new Event('input', { bubbles: true })); }
    return true; })()`);
  // the desktop cat wears the moved hat before anything is saved
  const moved = await petPoll(
    '(() => { const f = window.__petHost.pet.accessoryStatus().hatFit; return f && Math.abs(f.position[1] - 0.35) < 1e-6 && f; })()',
    'the hat moved on the desktop cat',
    20000,
  );
  assert.deepEqual(
    moved.position.map((n) => Math.round(n * 1000) / 1000),
    [0, 0.35, 0],
  );
  await mainPoll(
    `document.querySelector('${STATUS}').textContent === '已自动保存自定义配置，并同步桌面小猫。'`,
    'the save',
  );
  assert.equal((await saves()) - before, 1, 'one write for the whole drag');
  const saved = JSON.parse(fs.readFileSync(fitFile(), 'utf8'));
  assert.equal(saved.id, HAT.code);
  assert.deepEqual(saved.transform.position, [0, 0.35, 0]);
  await app.screenshot('pet', 'fitting-hat-moved');

  // a number typed out of range changes nothing; a valid scale applies
  await main(`(() => { const n = document.querySelector('${PANEL} input[aria-label="缩放 X"]');
    n.value = '1000'; n.dispatchEvent(new Event('input', { bubbles: true })); return true; })()`);
  assert.deepEqual((await hatFit()).scale, [1, 1, 1]);
});

test('the fit survives a restart, and "恢复默认" deletes it and brings the default placement back', async () => {
  await app.stop();
  await launchApp();
  await petPoll('window.__petHost.pet.accessoryStatus().hat === "tree"', 'the hat after the restart', 60000);
  const fit = await hatFit();
  assert.deepEqual(
    fit.position.map((n) => Math.round(n * 1000) / 1000),
    [0, 0.35, 0],
    'the saved fit is worn after the restart',
  );
  await openFitting();
  assert.equal(await main(`document.querySelector('${PANEL} input[aria-label="位置 Y"]').value`), '0.35');

  await main(`document.querySelector('${PANEL} [data-editor-reset]').click(), true`);
  await mainPoll(
    `document.querySelector('${STATUS}').textContent === '已恢复产品目录中的默认 JSON，并清除自定义配置。'`,
    'the reset',
  );
  assert.equal(fs.existsSync(fitFile()), false, 'the fitting file is gone');
  assert.equal(await main(`document.querySelector('${PANEL} input[aria-label="位置 Y"]').value`), '0');
  await petPoll(
    '(() => { const f = window.__petHost.pet.accessoryStatus().hatFit; return f && f.position.every((n) => n === 0); })()',
    'the default placement on the desktop cat',
    20000,
  );
  await app.screenshot('main', 'fitting-reset');
  await app.screenshot('pet', 'fitting-hat-default');
});

test('each colour field of an accessory keeps its own recent colours in the colour dialog', async () => {
  await openFitting(TINTED);
  const picker = (label) =>
    `[...document.querySelectorAll('${PANEL} .pet-editor-material')].find((g) => g.querySelector('h6').textContent === '${label}').querySelector('input[type=color]')`;
  const keys = await main(`[${picker('帽身')}.dataset.colorHistory, ${picker('帽檐')}.dataset.colorHistory]`);
  assert.deepEqual(keys, [`accessory:${TINTED.code}:hat_felt:color`, `accessory:${TINTED.code}:hat_brim:color`]);
  // pick a colour for the felt in the shared dialog, then close it
  await main(`(${picker('帽身')}.click(), true)`);
  await mainPoll('document.querySelector(".ui-color-hex") && true', 'the colour dialog');
  await main(`(() => { const h = document.querySelector('.ui-color-hex'); h.value = '#1d6fa5';
    h.dispatchEvent(new Event('input', { bubbles: true })); window.sharedColorPicker.close(); return true; })()`);
  await mainPoll(`${picker('帽身')}.value === '#1d6fa5'`, 'the felt recoloured');
  const recent = (label) =>
    main(`(() => { ${picker(label)}.click(); const chips = [...document.querySelectorAll('.ui-color-recent .ui-color-chip')].map((c) => c.title);
      window.sharedColorPicker.close(); return chips; })()`);
  assert.deepEqual(await recent('帽身'), ['#1D6FA5']);
  assert.deepEqual(await recent('帽檐'), [], 'the brim has a list of its own');
  await main(`(${picker('帽身')}.click(), true)`);
  await app.screenshot('main', 'fitting-recent-colours');
  await main('(window.sharedColorPicker.close(), true)');
});

test('a placement typed beyond the slider, 3.5 across and 270° round, is kept and saved', async () => {
  await openFitting();
  const type = (label, value) =>
    main(`(() => { const n = document.querySelector('${PANEL} input[aria-label="${label}"]');
      n.value = '${value}'; n.dispatchEvent(new Event('input', { bubbles: true })); n.dispatchEvent(new Event('change', { bubbles: true }));
      return n.value; })()`);
  assert.equal(await type('位置 X', '3.5'), '3.5', 'the field keeps what was typed');
  assert.equal(await type('旋转（度） Z', '270'), '270');
  await mainPoll(
    `document.querySelector('${STATUS}').textContent === '已自动保存自定义配置，并同步桌面小猫。'`,
    'the save',
  );
  const saved = await (async () => {
    for (const end = Date.now() + 20000; Date.now() < end;) {
      const fit = fs.existsSync(fitFile()) ? JSON.parse(fs.readFileSync(fitFile(), 'utf8')) : null;
      if (
        fit &&
        fit.transform.position[0] === 3.5 &&
        Math.abs(fit.transform.rotation[2] - (270 * Math.PI) / 180) < 1e-9
      )
        return fit;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`timed out: the typed placement saved (${fs.readFileSync(fitFile(), 'utf8')})`);
  })();
  assert.equal(saved.transform.position[0], 3.5);
  const worn = await petPoll(
    '(() => { const f = window.__petHost.pet.accessoryStatus().hatFit; return f && f.position[0] === 3.5 && f; })()',
    'the hat moved on the desktop cat',
    20000,
  );
  assert.ok(Math.abs(worn.rotation[2] - (270 * Math.PI) / 180) < 1e-9);
  // back to the default placement for the test that follows
  await main(`document.querySelector('${PANEL} [data-editor-reset]').click(), true`);
  await mainPoll(
    `document.querySelector('${STATUS}').textContent === '已恢复产品目录中的默认 JSON，并清除自定义配置。'`,
    'the reset',
  );
});

test('another account: the fitting editor closes and no download bar is left on the wardrobe', async () => {
  const SLOW = { ...HAT, code: 'cat.headwear.slow', name: '慢慢帽', style: 'slow' };
  await api.accessories([SLOW]);
  await openFitting(); // the tree hat's fitting is open
  await main('window.petPlusPage.layout.reloadWardrobe().then(() => true)');
  await api.downloads({ chunkSize: 1024, chunkDelayMs: 400 });
  const card = `#pet-plus-panel .pet-wardrobe-card[data-code="${SLOW.code}"]`;
  await mainPoll(`document.querySelector('${card} .pet-wardrobe-use') && true`, 'the new hat in the wardrobe');
  await main(`document.querySelector('${card} .pet-wardrobe-use').click(), true`);
  await mainPoll(
    `document.querySelector('${card} .pet-store-progress-head')?.textContent.startsWith('资源下载中')
      && !document.querySelector('${PANEL}').hidden`,
    'the download bar and the open fitting editor',
  );
  await main('quorvaneApi.login("5678").then(() => true)');
  await mainPoll('state && state.session && state.session.subAccountId === 7', 'the other account');
  await mainPoll(
    `!document.querySelector('#pet-plus-panel .pet-wardrobe-card .pet-store-progress')
      && (!document.querySelector('${PANEL}') || document.querySelector('${PANEL}').hidden)
      && document.querySelector('${card}') && true`,
    'no download bar and no fitting editor',
    20000,
  );
  await main(`document.querySelector('${card}').scrollIntoView({ block: 'center' }), true`);
  await app.screenshot('main', 'wardrobe-after-account-switch');
  await api.downloads({ chunkSize: 0, chunkDelayMs: 0 });
});
