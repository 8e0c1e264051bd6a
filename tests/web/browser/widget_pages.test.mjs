// The main window's cursor-widget pages through the real bridge and the real
// widget controller (built-in packages from the page server), over a fake
// native host that keeps the settings document in memory and records
// `display`, `pet_control` and `files`.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession, closeLoginPrompt, waitForToast } from '../support/browser.mjs';
import { mainHost } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

function nativeHost(widget = {}) {
  const sections = { widget: { ...widget } };
  const { calls, handler } = mainHost({
    snapshot: {
      ready: true,
      session: null,
      products: [],
      store: { busy: false, products: [] },
      authConfig: { apiEnvKey: 'local' },
    },
    commands: {
      settings: (args) => {
        if (args.patch === undefined || args.patch === null) return sections[args.section] ?? {};
        sections[args.section] = { ...(sections[args.section] ?? {}), ...args.patch };
        return sections[args.section];
      },
      files: (args) =>
        args.action === 'exportWidget' ? { canceled: false, filePath: '/home/me/FernWick-widget.json' } : null,
    },
  });
  const displays = () => calls.filter(([n, a]) => n === 'display' && a.kind === 'widget').map(([, a]) => a);
  const kicks = () => calls.filter(([n, a]) => n === 'pet_control' && a.action === 'kick').length;
  const saves = () => calls.filter(([n, a]) => n === 'settings' && a.section === 'widget' && a.patch);
  return { calls, sections, handler, displays, kicks, saves };
}

async function openWidgets(host, view = 'local') {
  const v = await session.openPage('/', { label: 'main', handler: host.handler });
  await v.page.waitForFunction(
    () => typeof window.renderWidgets === 'function' && !document.getElementById('boot-loading'),
    null,
    { timeout: 20000 },
  );
  await closeLoginPrompt(v.page);
  await v.page.click(view === 'local' ? '#tab-local' : '#tab-store');
  await v.page.click('#switch-widget');
  await v.page.waitForSelector('#widgets-grid .grid-head');
  return v;
}

const toast = waitForToast;
const texts = (page, selector) => page.$$eval(selector, (nodes) => nodes.map((n) => n.textContent));
const card = (id) => `.widget-card[data-widget-id="${id}"]`;

test('from the widget store to a widget in use, configured from its settings panel', async () => {
  const host = nativeHost();
  const view = await openWidgets(host, 'store');
  const { page } = view;
  try {
    assert.equal(await page.textContent('#widgets-title'), '挂件商店');
    assert.equal(await page.textContent('#widgets-grid .grid-head'), '5 个挂件');
    assert.deepEqual(await texts(page, '.widget-card .card-title'), [
      '小跳蛙',
      '大便便',
      '小蜜蜂',
      '晴天娃娃',
      '打不死小强',
    ]);
    assert.deepEqual(await texts(page, `${card('pond-frog')} .card-actions button`), ['安装']);
    assert.equal(await page.getAttribute(`${card('pond-frog')} img`, 'src'), '/packages/pond-frog/assets/active.png');

    await page.click(`${card('pond-frog')} [data-action="install"]`);
    await toast(page, '挂件已安装到我的产品。');
    await page.waitForFunction(() => document.getElementById('widgets-title').textContent === '我的挂件');
    assert.deepEqual(await texts(page, '.widget-card .card-title'), ['小跳蛙']);
    assert.deepEqual(await texts(page, `${card('pond-frog')} .card-actions button`), ['使用', '移除']);
    assert.equal(await page.textContent('#widget-settings-panel .side-title'), '未选择挂件');

    await page.click(`${card('pond-frog')} [data-action="use"]`);
    await toast(page, '已切换挂件。');
    const opened = host.displays().at(-1);
    assert.equal(opened.enabled, true);
    assert.equal(opened.options.settings.petId, 'pond-frog');
    assert.deepEqual(await texts(page, `${card('pond-frog')} .card-actions button`), ['使用中', '停止使用']);
    assert.equal(await page.textContent('#widget-settings-panel .side-title'), '小跳蛙');
    assert.equal(await page.textContent('#widget-settings-panel .pill'), '运行中');
    assert.equal(await page.inputValue('[data-setting="size"] .setting-number'), '50');
    assert.equal(await page.locator('[data-setting="followSpeed"]').count(), 0);

    // Follower mode: rope controls go, follow speed comes, offsets are the follower's.
    await page.click('.widget-mode [data-value="FOLLOWER"]');
    await page.waitForSelector('[data-setting="followSpeed"]');
    assert.equal(await page.locator('[data-setting="length"]').count(), 0);
    assert.equal(await page.locator('.widget-rope-colour').count(), 0);
    assert.equal(await page.locator('[data-setting="offscreen"]').count(), 0);
    assert.equal(await page.inputValue('[data-setting="followSpeed"] .setting-number'), '0.16');
    assert.deepEqual(
      [
        await page.inputValue('[data-setting="offsetX"] .setting-number'),
        await page.inputValue('[data-setting="offsetY"] .setting-number'),
      ],
      ['28', '36'],
    );
    assert.equal(host.sections.widget.packageSettings['pond-frog'].mode, 'FOLLOWER');

    // Back to hanging: the stored per-mode offsets show.
    await page.click('.widget-mode [data-value="PENDANT"]');
    await page.waitForSelector('[data-setting="length"]');
    assert.deepEqual(
      [
        await page.inputValue('[data-setting="offsetX"] .setting-number'),
        await page.inputValue('[data-setting="offsetY"] .setting-number'),
      ],
      ['3', '-8'],
    );

    // A quick drag of the length: one live preview, then one saving update on release.
    const before = { displays: host.displays().length, saves: host.saves().length };
    await page.evaluate(() => {
      const range = document.getElementById('widget-length');
      for (const v of [95, 100, 105, 110, 120]) {
        range.value = String(v);
        range.dispatchEvent(new Event('input', { bubbles: true }));
      }
      range.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await page.waitForFunction((n) => window.getWidgetState().settings.length === 120, before.saves);
    const sent = host
      .displays()
      .slice(before.displays)
      .map((d) => d.options.settings.length);
    assert.deepEqual(sent, [95, 120], 'one preview at the start of the drag, one update on release');
    assert.equal(host.saves().length, before.saves + 1);
    assert.equal(host.sections.widget.packageSettings['pond-frog'].length, 120);

    // A custom rope colour and the export, shown in the local API environment.
    await page.click('.widget-rope-colour .swatch[title="红色"]');
    await page.waitForFunction(() => window.getWidgetState().settings.ropeColor === '#ef4444');
    assert.equal(await page.textContent('.widget-colour-value'), '#ef4444');
    // Dragging the custom hue shows the colour as it goes: its code, no
    // swatch marked but the custom button, the lightness track through the hue.
    await page.click('.widget-rope-colour .swatch-custom');
    await page.waitForSelector('[data-setting="rope-hue"] input[type=range]');
    const dragged = await page.evaluate(() => {
      const range = document.querySelector('[data-setting="rope-hue"] input[type=range]');
      const before = document.querySelector('[data-setting="rope-lightness"] input[type=range]').style.background;
      range.value = '220';
      range.dispatchEvent(new Event('input', { bubbles: true }));
      const row = document.querySelector('.widget-rope-colour');
      return {
        code: row.querySelector('.widget-colour-value').textContent,
        marked: [...row.querySelectorAll('.widget-swatches .active')].map((b) => b.textContent || b.title),
        track: row.querySelector('[data-setting="rope-lightness"] input[type=range]').style.background,
        before,
      };
    });
    assert.match(dragged.code, /^#[0-9a-f]{6}$/);
    assert.notEqual(dragged.code, '#ef4444');
    assert.deepEqual(dragged.marked, ['自定义颜色']);
    assert.match(dragged.track, /rgb\(0, 0, 0\).*rgb\(255, 255, 255\)/);
    assert.notEqual(dragged.track, dragged.before, 'the track follows the hue');
    await page.evaluate(() =>
      document
        .querySelector('[data-setting="rope-hue"] input[type=range]')
        .dispatchEvent(new Event('change', { bubbles: true })),
    );
    await page.waitForFunction((code) => window.getWidgetState().settings.ropeColor === code, dragged.code);
    await page.click('.widget-rope-colour .swatch[title="红色"]');
    await page.waitForFunction(() => window.getWidgetState().settings.ropeColor === '#ef4444');
    await page.click('text=导出当前配置');
    await toast(page, '当前配置已导出到：/home/me/FernWick-widget.json');
    const exported = host.calls.find(([n, a]) => n === 'files' && a.action === 'exportWidget')[1].data;
    assert.equal(exported.ropeColor, '#ef4444');
    assert.equal(exported.length, 120);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('showing the widget kicks it, hiding does not; clearing keeps the widget in use', async () => {
  const host = nativeHost({ petId: 'poo-pal', enabled: true, installed: ['pond-frog', 'poo-pal', 'honey-bee'] });
  const view = await openWidgets(host);
  const { page } = view;
  try {
    await page.waitForSelector('#widget-visible-toggle input:checked');
    await page.click('#widget-visible-toggle input');
    await page.waitForFunction(() => window.getWidgetState().settings.hidden === true);
    assert.equal(await page.textContent('#widget-settings-panel .pill'), '已隐藏');
    assert.equal(host.displays().at(-1).enabled, false);
    assert.equal(host.kicks(), 0);
    await page.click('#widget-visible-toggle input');
    await page.waitForFunction(() => window.getWidgetState().settings.hidden === false);
    for (let i = 0; i < 50 && host.kicks() === 0; i += 1) await new Promise((r) => setTimeout(r, 20));
    assert.equal(host.kicks(), 1);

    await page.click('#widget-clear-buttons >> text=一键清空');
    await page.waitForSelector('.modal >> text=全部清空');
    assert.match(await page.textContent('.modal .confirm-message'), /确定清空这 2 个挂件吗？\n使用中的挂件会保留/);
    await page.click('.modal >> text=全部清空');
    await toast(page, '已将 2 个挂件移入回收站。');
    assert.deepEqual(await texts(page, '.widget-card .card-title'), ['大便便']);
    assert.deepEqual(host.sections.widget.installed, ['poo-pal']);
    assert.deepEqual(
      host.sections.widget.recycled.map((r) => r.id),
      ['pond-frog', 'honey-bee'],
    );

    await page.click('#widget-clear-buttons >> text=选择清空');
    await toast(page, '当前没有可清空的挂件。');
    await page.click(`${card('poo-pal')} [data-action="stop"]`);
    await page.waitForFunction(() => window.getWidgetState().settings.enabled === false);
    assert.equal(await page.textContent('#widget-settings-panel .pill'), '已停止使用');
    assert.deepEqual(await texts(page, `${card('poo-pal')} .card-actions button`), ['使用', '移除']);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('a widget restored from the recycle bin is in the widget state at once, and in "我的挂件"', async () => {
  const host = nativeHost({
    petId: 'poo-pal',
    enabled: true,
    installed: ['poo-pal'],
    recycled: [
      { id: 'pond-frog', type: 'widget', name: '池塘小蛙', deletedAt: Date.UTC(2026, 0, 2), restorable: true },
    ],
  });
  const view = await session.openPage('/', { label: 'main', handler: host.handler });
  const { page } = view;
  try {
    await page.waitForFunction(
      () => typeof window.refreshWidgets === 'function' && !document.getElementById('boot-loading'),
      null,
      { timeout: 20000 },
    );
    await closeLoginPrompt(page);
    // The boot read the widget state without the widget section being opened.
    await page.waitForFunction(() => window.getWidgetState().settings?.petId === 'poo-pal');
    await page.click('#tab-recycle');
    await page.waitForSelector('.recycle-card');
    await page.click('.recycle-filters [data-type="widget"]');
    // the removed widget shows its own picture, not the word 挂件
    await page.waitForFunction(() => {
      const img = document.querySelector('.recycle-card .recycle-thumb img');
      return img && img.complete && img.naturalWidth > 0;
    });
    assert.deepEqual(
      await page.$eval('.recycle-card .recycle-thumb', (thumb) => [
        new URL(thumb.querySelector('img').src).pathname,
        thumb.textContent,
      ]),
      ['/packages/pond-frog/assets/active.png', ''],
    );
    await page.click('.recycle-card .primary-button');
    await toast(page, '挂件已恢复到「我的挂件」。');
    const installed = await page.evaluate(() =>
      window
        .getWidgetState()
        .packages.filter((p) => p.installed)
        .map((p) => p.id),
    );
    assert.deepEqual(installed.sort(), ['pond-frog', 'poo-pal']);
    await page.click('#tab-local');
    await page.click('#switch-widget');
    await page.waitForSelector(card('pond-frog'));
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
