// The main window's page shell over a fake native host: the boot overlay,
// the router, toasts, the modal and the confirmation dialog, error texts.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { closeLoginPrompt, startSession } from '../support/browser.mjs';
import { mainHost } from '../support/main-host.mjs';
import { buildDir } from '../support/serve.mjs';

let session;
before(async () => {
  mkdirSync(path.join(buildDir(), 'screenshots'), { recursive: true });
  session = await startSession();
});
after(async () => {
  await session?.close();
});

// The autostart switch answers the state it was asked for.
const startup = (args) => (args.enabled === undefined ? false : args.enabled);

function host(overrides = {}) {
  const { calls, handler } = mainHost({ commands: { startup, ...overrides } });
  return { calls, handler };
}

async function openMain(h) {
  const view = await session.openPage('/', { label: 'main', handler: h.handler });
  await view.page.waitForFunction(() => typeof renderTabs === 'function');
  await closeLoginPrompt(view.page);
  return view;
}

test('the boot overlay stays at least 500 ms and leaves once the data is ready', async () => {
  const h = host();
  const started = Date.now();
  const view = await openMain(h);
  try {
    await view.page.waitForFunction(() => !document.getElementById('boot-loading'), null, { timeout: 5000 });
    assert.ok(Date.now() - started >= 500);
    assert.equal(await view.page.textContent('#tab-store'), '产品商店');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('with a session and a busy store the overlay waits for the store, then leaves', async () => {
  const h = host({
    snapshot: () => ({ ready: true, session: { token: '***' }, products: [], store: { busy: true, products: [] } }),
  });
  const view = await openMain(h);
  try {
    await view.page.waitForTimeout(1500);
    assert.ok(await view.page.$('#boot-loading'), 'still loading while the store is busy');
    await view.page.evaluate(() => {
      state = { ...state, store: { busy: false, products: [] } };
    });
    await view.page.waitForFunction(() => !document.getElementById('boot-loading'), null, { timeout: 15000 });
  } finally {
    await view.close();
  }
});

// The ring and the bar move by a timer: no animation of the page's own runs
// while the overlay shows (a CSS animation keeps the compositor drawing every
// display frame), and the timer ends with the overlay.
test('the boot overlay turns its ring and slides its bar without CSS animations, and stops with it', async () => {
  const h = host({
    snapshot: () => ({ ready: true, session: { token: '***' }, products: [], store: { busy: true, products: [] } }),
  });
  const view = await openMain(h);
  const { page } = view;
  const motion = () =>
    page.evaluate(() => {
      const ring = getComputedStyle(document.querySelector('.boot-ring'), '::before').transform;
      const bar = getComputedStyle(document.querySelector('.boot-bar span')).transform;
      return { ring, bar, animations: document.getAnimations().length };
    });
  try {
    await page.waitForFunction(() => bootMotion !== null);
    const first = await motion();
    await page.waitForFunction(
      (ring) => getComputedStyle(document.querySelector('.boot-ring'), '::before').transform !== ring,
      first.ring,
      { timeout: 3000 },
    );
    const later = await motion();
    assert.notEqual(later.bar, first.bar, 'the bar slides');
    assert.equal(first.animations + later.animations, 0, 'no CSS animation runs on the page');
    await page.screenshot({ path: path.join(buildDir(), 'screenshots', 'boot-overlay.png') });
    await page.evaluate(() => {
      state = { ...state, store: { busy: false, products: [] } };
    });
    await page.waitForFunction(() => !document.getElementById('boot-loading'), null, { timeout: 3000 });
    assert.equal(await page.evaluate(() => bootMotion), null, 'the timer ends with the overlay');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('a store that never settles: the hints at 4 s and 9 s, and the overlay gone after 12 s', async () => {
  const h = host({
    snapshot: () => ({ ready: true, session: { token: '***' }, products: [], store: { busy: true, products: [] } }),
  });
  const started = Date.now();
  const view = await openMain(h);
  try {
    await view.page.waitForFunction(
      () => document.getElementById('boot-loading-text').textContent === '网络有点慢，正在继续加载…',
      null,
      { timeout: 7000 },
    );
    assert.ok(Date.now() - started >= 4000);
    await view.page.waitForFunction(
      () => document.getElementById('boot-loading-text').textContent === '仍在加载商品数据，请稍候…',
      null,
      { timeout: 7000 },
    );
    await view.page.waitForFunction(() => !document.getElementById('boot-loading'), null, { timeout: 6000 });
    assert.ok(Date.now() - started >= 12000);
  } finally {
    await view.close();
  }
});

test('router: each navigation item shows its section and only its tools', async () => {
  const h = host();
  const view = await openMain(h);
  const { page } = view;
  try {
    const visible = (id) => page.evaluate((i) => !document.getElementById(i).hidden, id);
    assert.equal(await page.getAttribute('#tab-store', 'class'), 'nav-item active');
    assert.equal(await visible('store-filters'), true);
    assert.equal(await visible('side-panel'), false);
    assert.equal(await page.textContent('#switch-cursor'), '光标皮肤');

    await page.click('#tab-local');
    assert.equal(await page.textContent('#section-title'), '我的产品');
    assert.equal(await page.textContent('#switch-widget'), '我的挂件');
    assert.equal(await visible('refresh-products'), true);
    assert.equal(await visible('side-panel'), true);

    await page.click('#switch-widget');
    assert.equal(await visible('widgets-section'), true);
    assert.equal(await visible('product-section'), false);
    assert.equal(await visible('refresh-products'), false);
    assert.equal(await page.textContent('#widgets-title'), '我的挂件');

    await page.click('#tab-store');
    assert.equal(await page.evaluate(() => activeKind), 'cursor', 'the store remembers its own last kind');
    await page.click('#tab-local');
    assert.equal(await page.evaluate(() => activeKind), 'widget', 'my products remember theirs');

    for (const [tab, section, cls] of [
      ['tab-stats', 'stats-section', 'is-stats'],
      ['tab-recycle', 'recycle-section', 'is-recycle'],
      ['tab-task-center', 'task-center-section', 'is-task-center'],
    ]) {
      await page.click(`#${tab}`);
      assert.equal(await visible(section), true, section);
      assert.equal(await visible('content-header'), false, `${tab} is standalone`);
      assert.equal(await page.evaluate((c) => document.getElementById('workspace').classList.contains(c), cls), true);
      assert.equal(await page.evaluate(() => document.getElementById('tab-local').classList.contains('active')), false);
    }
  } finally {
    await view.close();
  }
});

test('toasts replace each other and setStatus stays quiet right after one', async () => {
  const view = await openMain(host());
  const { page } = view;
  try {
    await page.evaluate(() => {
      showToast('第一条');
      showToast('第二条', 'error');
      setStatus('状态');
    });
    assert.equal(await page.textContent('#toast'), '第二条');
    assert.equal(await page.getAttribute('#toast', 'class'), 'toast error');
    await page.waitForFunction(() => document.getElementById('toast').hidden, null, { timeout: 4500 });
  } finally {
    await view.close();
  }
});

test('error texts lose the shell prefixes; an empty error reads 操作失败', async () => {
  const view = await openMain(host());
  try {
    const out = await view.page.evaluate(() => [
      errorMessage(new Error("Error invoking remote method 'settings': Error: 配置必须是对象")),
      errorMessage(new Error('')),
      errorMessage(null),
      errorMessage('Error: 网络错误'),
      format('{a} 和 {b} {c}', { a: 1, b: 'x' }),
    ]);
    assert.deepEqual(out, ['配置必须是对象', '操作失败', '操作失败', '网络错误', '1 和 x {c}']);
  } finally {
    await view.close();
  }
});

test('one modal at a time; confirm resolves once; Escape honours the close guard', async () => {
  const view = await openMain(host());
  const { page } = view;
  try {
    await page.evaluate(() => {
      window.__closed = [];
      openModal({ title: '一', body: el('p', '', 'a'), onClose: () => window.__closed.push('一') });
      openModal({ title: '二', body: el('p', '', 'b'), onClose: () => window.__closed.push('二') });
    });
    assert.deepEqual(await page.evaluate(() => window.__closed), ['一']);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.modal').length), 1);
    assert.equal(await page.evaluate(() => document.querySelector('.modal-footer').hidden), true);

    await page.evaluate(() => {
      window.__guarded = openModal({ title: '守', closeGuard: () => false });
    });
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.querySelectorAll('.modal').length), 1, 'the guard keeps it open');
    await page.evaluate(() => closeModal());

    const answer = page.evaluate(() => confirmDialog({ title: '删除', message: '确定删除？', danger: true }));
    await page.click('.modal .danger-button');
    assert.equal(await answer, true);
    const cancelled = page.evaluate(() => confirmDialog({ title: '删除', message: '确定删除？' }));
    await page.waitForSelector('.modal'); // the key must reach an open dialog
    await page.keyboard.press('Escape');
    assert.equal(await cancelled, false);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.modal').length), 0);
  } finally {
    await view.close();
  }
});

test('autostart switch, title bar buttons, no reload, errors reported', async () => {
  const h = host({
    startup: (args) => {
      if (args.enabled !== undefined) throw new Error('写入失败');
      return true;
    },
  });
  const view = await openMain(h);
  const { page } = view;
  try {
    await page.waitForFunction(() => document.getElementById('app-autostart').checked === true);
    await page.click('#app-autostart');
    await page.waitForFunction(() => !document.getElementById('toast').hidden);
    assert.equal(await page.textContent('#toast'), '开机自启设置失败：写入失败');
    assert.equal(await page.isChecked('#app-autostart'), true, 'the switch goes back');

    await page.click('#window-minimize');
    await page.click('#window-close');
    await page.waitForFunction(() => true);
    const names = h.calls.map(([n]) => n);
    assert.ok(names.includes('window.minimize'));
    assert.ok(names.includes('window.close'));
    assert.equal(
      await page.evaluate(() => document.documentElement.classList.contains('window-titlebar-overlay')),
      true,
    );

    const reloaded = await page.evaluate(() => {
      const e = new KeyboardEvent('keydown', { key: 'F5', bubbles: true, cancelable: true });
      document.dispatchEvent(e);
      const r = new KeyboardEvent('keydown', { key: 'r', ctrlKey: true, bubbles: true, cancelable: true });
      document.dispatchEvent(r);
      return [e.defaultPrevented, r.defaultPrevented];
    });
    assert.deepEqual(reloaded, [true, true]);

    await page.evaluate(() => {
      setTimeout(() => {
        throw new Error('页面出错');
      });
    });
    const reports = [];
    for (const end = Date.now() + 15000; !reports.some((m) => m.startsWith('Uncaught Error')) && Date.now() < end;) {
      await new Promise((r) => setTimeout(r, 50));
      reports.splice(0, reports.length, ...h.calls.filter(([n]) => n === 'report').map(([, a]) => a.message));
    }
    assert.ok(
      reports.some((m) => m.startsWith('Uncaught Error: 页面出错 @ ')),
      JSON.stringify(reports),
    );
  } finally {
    await view.close();
  }
});
