// A whole ordinary session in the real app against the server double, read
// the way a maintainer reads a user's report: every page's console (each page
// target over DevTools: its console calls, uncaught exceptions and the
// engine's own log entries), the app's stderr and its log file. The session:
// the login a logged-out start asks for, the pet on the desktop, a meal, the
// accessory shop, a try-on with a hat on two cats, a typed workshop value
// committed by leaving its field, the collection and the cursor store. Any
// error (or warning of a fault) on the way fails the test, named with the page
// it came from.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import CDP from 'chrome-remote-interface';
import { startApp, petProfile, pagePoll, until, grabScreen, SCREENSHOTS, LIFE_WITH_EMPTY_BOWL } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

let api;
let app;
let watch;

// What the pages say, from every page target the app opens (a pop-up's
// messages from before we saw it are given again when its console is enabled).
function watchConsoles(port) {
  const seen = new Map();
  const entries = [];
  let stopped = false;
  const attach = async (target) => {
    const client = await CDP({ port, target });
    seen.set(target.id, client);
    let label = target.url;
    const add = (kind, level, text, where = '') => entries.push({ label, kind, level, text, where });
    client.on('Runtime.consoleAPICalled', ({ type, args, stackTrace }) => {
      const text = args.map((a) => (a.value !== undefined ? String(a.value) : a.description || a.type)).join(' ');
      const top = stackTrace?.callFrames?.[0];
      add('console', type, text, top ? `${top.url}:${top.lineNumber + 1}` : '');
    });
    client.on('Runtime.exceptionThrown', ({ exceptionDetails: d }) =>
      add('exception', 'error', d.exception?.description || d.text, `${d.url || ''}:${(d.lineNumber ?? 0) + 1}`),
    );
    client.on('Log.entryAdded', ({ entry }) => add(`log:${entry.source}`, entry.level, entry.text, entry.url || ''));
    client.on('disconnect', () => seen.delete(target.id));
    await client.Runtime.enable();
    await client.Log.enable();
    const { result } = await client.Runtime.evaluate({
      expression: 'window.__FERNWICK_HOST__ ? window.__FERNWICK_HOST__.label : location.href',
      returnByValue: true,
    });
    label = result.value;
  };
  const loop = (async () => {
    while (!stopped) {
      try {
        for (const target of await CDP.List({ port }))
          if (target.type === 'page' && !seen.has(target.id)) {
            seen.set(target.id, null);
            await attach(target).catch(() => seen.delete(target.id));
          }
      } catch {
        /* the app is starting or busy */
      }
      await new Promise((r) => setTimeout(r, 250));
    }
  })();
  return {
    entries,
    async stop() {
      stopped = true;
      await loop;
      for (const client of seen.values()) await client?.close().catch(() => {});
    },
  };
}

// A console error, an uncaught exception, an engine error, or one of the
// warnings that tell of a fault: a missing accessory, two copies of three.js,
// audio refused, a property defined twice.
const FAULT_WARNING = /配件未加载|Multiple instances of Three|AudioContext|Cannot redefine|NotFoundError/i;
const isFault = (e) =>
  e.level === 'error' || e.level === 'assert' || (e.level === 'warning' && FAULT_WARNING.test(e.text));
// The app's own lines about page errors (Qt's "js:" lines) and its log's error lines.
const STDERR_FAULT = /^js: .*(Uncaught|Error|配件未加载|Multiple instances|AudioContext)/;

before(async () => {
  api = await startServerDouble();
  const profile = petProfile({ enabled: true, petType: 'cat', life: LIFE_WITH_EMPTY_BOWL });
  app = await startApp({ args: ['--api-env', 'local'], profile, waitFor: null });
  watch = watchConsoles(app.port);
  await app.ready('main');
});

after(async () => {
  if (watch) {
    await watch.stop();
    // All the pages said, for a reader of a failure.
    fs.mkdirSync(SCREENSHOTS, { recursive: true });
    fs.writeFileSync(path.join(SCREENSHOTS, 'clean-session-console.json'), JSON.stringify(watch.entries, null, 1));
  }
  if (app) {
    await app.stop();
    app.profile.remove();
  }
  if (api) await api.stop();
});

const main = (expression, timeout = 60000) => app.evaluate('main', expression, { timeout });
const mainPoll = (expression, what, timeout = 60000) => main(pagePoll(expression, what, timeout), timeout + 10000);
const SHOP = '#pet-plus-panel .pet-accessory-shop';

async function mouseClick(label, x, y) {
  const { Input } = await app.client(label);
  await Input.dispatchMouseEvent({ type: 'mouseMoved', x, y });
  await Input.dispatchMouseEvent({ type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
  await Input.dispatchMouseEvent({ type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
}
async function clickSelector(selector) {
  const p = await main(`(() => { const el = document.querySelector(${JSON.stringify(selector)});
    el.scrollIntoView({ block: 'center' }); const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  await mouseClick('main', p.x, p.y);
}

test('a whole ordinary session leaves no error in the pages, the stderr or the log', async () => {
  // A logged-out start asks for the login once; the code from the double logs in.
  await mainPoll(
    'Boolean(document.querySelector(".auth-code-box")) && !document.getElementById("boot-loading")',
    'the login prompt',
    90000,
  );
  await main(`(() => {
    const data = new DataTransfer();
    data.setData('text/plain', '1234');
    document.querySelector('.auth-code-box').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    document.querySelector('.modal .auth-confirm').click();
    return true;
  })()`);
  await mainPoll('state && state.session && state.session.subAccountId === 42', 'the session');
  await mainPoll('document.querySelector(".announcement-modal")', 'the announcement after the login');
  await main(
    'document.querySelector(".announcement-modal .modal-close, .announcement-modal .primary-button")?.click(), true',
  );

  // The pet on the desktop, and a meal.
  await app.evaluate(
    'pet',
    pagePoll(
      'window.__petHost && window.__petHost.pet && document.querySelector("canvas") && document.visibilityState === "visible"',
      'the cat',
      90000,
    ),
    { timeout: 100000 },
  );
  await mainPoll('window.quorvaneApi.getBuddyV2Life().then((l) => l.running)', 'the running life', 90000);
  const fed = await main('window.quorvaneApi.controlBuddyV2Life("bowl", "add-food")');
  assert.match(fed.notice, /已加猫粮/);
  await app.evaluate(
    'pet',
    pagePoll(
      '(() => { const s = window.__petHost.pet.travelStatus(); return s && s.adventure === "desktopFeed" && s.eating > 0.5; })()',
      'the cat eating',
      120000,
    ),
    { timeout: 130000 },
  );

  // The accessory shop, and a try-on of a hat on sale.
  await main('document.getElementById("tab-pet-plus").click(), true');
  await mainPoll('document.querySelector(\'#pet-plus-panel .pet-plus-view[data-view="shop"]\')', 'the shop tab');
  await main('document.querySelector(\'#pet-plus-panel .pet-plus-view[data-view="shop"]\').click(), true');
  await main(`document.querySelector('${SHOP} .pet-shop-category[data-category="headwear"]').click(), true`);
  const hat = 'cat.headwear.crown';
  await mainPoll(
    `document.querySelector('${SHOP} .pet-shop-list')?.getAttribute('aria-busy') === 'false'
      && document.querySelector('${SHOP} .pet-store-card[data-code="${hat}"] .pet-store-try') && true`,
    'the hat card',
  );
  const known = (await app.windows()).map((w) => w.label);
  await main(`document.querySelector('${SHOP} .pet-store-card[data-code="${hat}"] .pet-store-try').click(), true`);
  const label = await until(
    'the try-on pop-up',
    async () =>
      (await app.windows())
        .map((w) => w.label)
        .find((l) => typeof l === 'string' && l.startsWith('preview-') && !known.includes(l)),
    { timeout: 60000 },
  );
  const pop = (expression, timeout = 100000) => app.evaluate(label, expression, { timeout });
  const popPoll = (expression, what, timeout = 90000) => pop(pagePoll(expression, what, timeout), timeout + 10000);
  const frame = 'document.querySelector(".store-try-frame").contentWindow';
  await popPoll(
    `(() => { const s = ${frame}?.storePreviewStatus?.(); return s && s.hat === 'crown' && document.querySelector('.store-try-status').hidden; })()`,
    'the try-on cat wearing the hat',
  );
  // Each catalogue cat in turn wears it (the cow cat among them).
  const choices = await popPoll(
    'document.querySelectorAll(".store-try-choice").length > 1 && !document.querySelectorAll(".store-try-choice")[1].disabled && [...document.querySelectorAll(".store-try-choice")].map((b) => b.dataset.choice)',
    'the cat choices',
  );
  for (const choice of choices.slice(1, 3)) {
    await pop(`document.querySelector('.store-try-choice[data-choice="${choice}"]').click(), true`);
    await popPoll(
      `document.querySelector('.store-try-choice[data-choice="${choice}"]').getAttribute('aria-pressed') === 'true' && !document.querySelector('.store-try-choice[data-choice="${choice}"]').disabled`,
      `the cat ${choice} fitted`,
    );
  }
  await app.screenshot(label, 'clean-session-try-on');
  // The hat and the head under it, enlarged.
  const stage = await pop(`(() => { const f = document.querySelector('.store-try-frame').getBoundingClientRect();
    const s = ${frame}.document.getElementById('stage').getBoundingClientRect();
    return { x: f.left + s.left, y: f.top + s.top, width: s.width, height: s.height }; })()`);
  const { Page } = await app.client(label);
  const { data } = await Page.captureScreenshot({
    format: 'png',
    clip: { x: stage.x + stage.width / 2 - 110, y: stage.y + stage.height * 0.2, width: 220, height: 190, scale: 3 },
  });
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  fs.writeFileSync(path.join(SCREENSHOTS, 'clean-session-try-on-hat.png'), Buffer.from(data, 'base64'));
  await pop(
    '[...document.querySelectorAll(".store-try-footer button")].find((b) => b.textContent === "关闭预览").click(), true',
  );
  await until('the pop-up closed', async () => !(await app.windows()).some((w) => w.label === label), {
    timeout: 30000,
  });
  // The desktop cat wears the owned hat of the same make, for the comparison.
  const owned = 'cat.headwear.beret';
  await main(`document.querySelector('${SHOP} .pet-store-card[data-code="${owned}"] .pet-store-cover').click(), true`);
  await app.evaluate(
    'pet',
    pagePoll('window.__petHost.pet.accessoryStatus?.()?.hat === "beret"', 'the desktop cat wearing the hat', 60000),
    { timeout: 70000 },
  );
  await app.screenshot('pet', 'clean-session-desktop-hat');

  // The workshop: a typed value committed by leaving its field (Tab).
  await main('document.querySelector(\'#pet-plus-panel .pet-plus-view[data-view="settings"]\').click(), true');
  await mainPoll('document.getElementById("pet-tab-coat")?.getBoundingClientRect().width > 0', 'the coat tab');
  await clickSelector('#pet-tab-coat');
  await mainPoll(
    `document.querySelector('.pet-coat-card[data-card="custom"]')?.getBoundingClientRect().width > 0`,
    'the coat panel',
  );
  await clickSelector('.pet-coat-card[data-card="custom"]');
  const W = 'petPlusPage.workshop.editor';
  await mainPoll(
    `${W}.state.pet && document.querySelector('.cat-workshop .cw-host canvas') && true`,
    'the workshop',
    90000,
  );
  await clickSelector('.cat-workshop .cw-tab[data-tab="body"]');
  const box = '.cat-workshop [data-key="tail-length"] .cw-number';
  await mainPoll(`document.querySelector('${box}')`, 'the tail length field');
  await clickSelector(box);
  const { Input } = await app.client('main');
  await main(`document.querySelector('${box}').select(), true`);
  await Input.insertText({ text: '115' });
  await Input.dispatchKeyEvent({ type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
  await Input.dispatchKeyEvent({ type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
  await mainPoll(`${W}.state.draft.tailShape.length === 1.15`, 'the typed tail length');
  await clickSelector(box);
  await main(`document.querySelector('${box}').select(), true`);
  await Input.insertText({ text: '125' });
  await Input.dispatchKeyEvent({ type: 'keyDown', key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 });
  await Input.dispatchKeyEvent({ type: 'keyUp', key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 });
  await mainPoll(`${W}.state.draft.tailShape.length === 1.25`, 'the tail length committed on leaving the field');
  // Its preview detached into a pop-up and docked again.
  const knownWindows = (await app.windows()).map((w) => w.label);
  await clickSelector('.cat-workshop .pet-preview-detach');
  const detached = await until(
    'the detached preview',
    async () =>
      (await app.windows())
        .map((w) => w.label)
        .find((l) => typeof l === 'string' && l.startsWith('preview-') && !knownWindows.includes(l)),
    { timeout: 60000 },
  );
  await app.evaluate(
    detached,
    pagePoll('document.querySelector("#detached-preview-root canvas")', 'the detached cat'),
    {
      timeout: 60000,
    },
  );
  await clickSelector('.cat-workshop .pet-preview-detach');
  await until('the preview docked', async () => !(await app.windows()).some((w) => w.label === detached), {
    timeout: 30000,
  });
  // The tattoo tab's file field is a button of the page's language.
  await clickSelector('.cat-workshop .cw-tab[data-tab="tattoos"]');
  await mainPoll('document.querySelector(".cat-workshop .cw-upload")', 'the tattoo tab');

  // The collection: the works others published, one opened, and my own.
  await clickSelector('#pet-plus-panel .pet-plus-view[data-view="collection"]');
  await mainPoll('document.querySelector(".cm-scope[data-scope=\\"public\\"]")', 'the collection scopes');
  await clickSelector('.cm-scope[data-scope="public"]');
  const card = await mainPoll(
    `(() => { const c = [...document.querySelectorAll('.cm-card')].find((c) => c.querySelector('.cm-name')?.textContent === '雪团');
      const img = c && c.querySelector('img');
      return img && img.complete && img.naturalWidth > 0 && { cover: img.naturalWidth }; })()`,
    'the card of 雪团 with its cover',
  );
  assert.ok(card.cover > 0);
  await main(
    `[...document.querySelectorAll('.cm-card')].find((c) => c.querySelector('.cm-name')?.textContent === '雪团').querySelector('button').click(), true`,
  );
  const preview = await mainPoll(
    `(() => { const d = document.querySelector('.cm-dialog'); const img = d && d.querySelector('img');
      return img && img.complete && img.naturalWidth > 0 && [...d.querySelectorAll('p')].map((p) => p.textContent); })()`,
    'the preview of 雪团 with its cover',
  );
  assert.ok(preview.includes('作者 1024'), preview.join('|'));
  // Got for free and applied to the desktop cat.
  await main(
    '[...document.querySelectorAll(".cm-dialog button")].find((b) => b.textContent === "免费获取并使用").click(), true',
  );
  await mainPoll('document.querySelector(".cm-dialog-status")?.textContent === "已应用到小猫。"', '雪团 applied');
  await main('[...document.querySelectorAll(".cm-dialog button")].find((b) => b.textContent === "关闭").click(), true');
  await clickSelector('.cm-scope[data-scope="mine"]');
  const mine = await mainPoll(
    `document.querySelector('.cm-scope.active')?.dataset.scope === 'mine' && document.querySelector('.cm-status').textContent === ''
      && document.querySelector('.cm-grid .cm-empty, .cm-grid .cm-card') && [...document.querySelectorAll('.cm-grid .cm-card')].map((c) => c.textContent)`,
    'my published works',
  );
  assert.deepEqual(mine, [], 'a user who published nothing has no works there');

  // The desktop skins, with the winter scene's preview.
  await mainPoll(
    `(() => {
      if (document.querySelector('#desktop-skin-panel .skin-editor[data-app="christmas-snow"] canvas')) return true;
      if (Date.now() - (window.__skinClick || 0) < 1500) return false;
      window.__skinClick = Date.now();
      const card = document.querySelector('#desktop-skin-panel .skin-card[data-app="christmas-snow"]');
      if (card) card.click();
      else document.getElementById('tab-desktop-skin').click();
      return false;
    })()`,
    'the winter scene preview',
  );

  // The cursor store.
  await main('document.getElementById("tab-store").click(), true');
  await mainPoll(
    `(() => { const imgs = [...document.querySelectorAll('.store-card .store-cover img')]; return imgs.length >= 2 && imgs.every((i) => i.complete && i.naturalWidth > 0); })()`,
    'the cursor store with its covers',
  );
  // The pet window says what it does in the while.
  await app.evaluate('pet', 'new Promise((r) => setTimeout(() => r(true), 3000))');

  const faults = watch.entries.filter(isFault);
  const stderr = app.stderr.split('\n').filter((l) => STDERR_FAULT.test(l));
  const logFile = path.join(app.profile.data, 'logs', 'vossel-preview.log');
  const logged = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8').split('\n').filter(Boolean) : [];
  assert.deepEqual(
    faults.map((e) => `[${e.label}] ${e.kind}/${e.level}: ${e.text.slice(0, 300)} ${e.where}`),
    [],
    'the pages said nothing of a fault',
  );
  assert.deepEqual(stderr, [], 'the stderr has no page error');
  assert.deepEqual(logged, [], 'the log has no report');
});
