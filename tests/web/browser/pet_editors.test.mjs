// The pet settings page's behaviour editors and views in the real main page
// over a fake native host that keeps the settings it is given: presets,
// playlists and their saves, the eye cycle, touch rules, typing anger, long
// idle, the state panel, the life and data views, and the help buttons.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { closeLoginPrompt, startSession } from '../support/browser.mjs';

const SHOTS = path.resolve(process.env.FW_BUILD_DIR || 'build', 'browser-shots');
fs.mkdirSync(SHOTS, { recursive: true });

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

function host(storedPet = {}) {
  const pet = structuredClone(storedPet);
  const saves = [];
  const handler = async (name, args) => {
    switch (name) {
      case 'snapshot':
        return {
          ready: true,
          session: null,
          products: [],
          store: { products: [] },
          authConfig: { apiEnvKey: 'local' },
        };
      case 'startup':
        return false;
      case 'window.is_maximized':
        return false;
      case 'settings':
        if (args.patch) {
          saves.push({ section: args.section, patch: args.patch });
          if (args.section === 'pet') Object.assign(pet, structuredClone(args.patch));
          return args.patch;
        }
        if (args.section === 'pet') return structuredClone(pet);
        return {};
      case 'display':
        return null;
      case 'playback':
        return { enabled: false, status: null };
      case 'table':
        return { scale: 1, displays: [], cursor: { x: 0, y: 0 } };
      case 'desktop_input':
        return null;
      default:
        return null;
    }
  };
  return { pet, saves, handler };
}

async function openSettings(h) {
  const view = await session.openPage('/', { label: 'main', handler: h.handler });
  await view.page.waitForFunction(
    () => typeof renderTabs === 'function' && typeof window.setPetPlusPageVisible === 'function',
  );
  await closeLoginPrompt(view.page);
  await view.page.click('#tab-pet-plus');
  await view.page.waitForFunction(
    () => window.petPlusPage?.open && window.petPlusPage.cfg && document.querySelector('.pet-settings-tab'),
  );
  return view;
}

const idle = () => !window.petPlusPage.busy;
async function tab(page, id, sub) {
  await page.click(`#pet-tab-${id}`);
  if (sub) await page.click(`.pet-subtabs [data-sub="${sub}"]`);
}
const shot = (page, name) => page.screenshot({ path: path.join(SHOTS, `${name}.png`) });

test('idle presets: "安静专注" stores its plans and mode; a changed duration marks it modified, "恢复默认" restores it', async () => {
  const h = host({ showPreview: false });
  const view = await openSettings(h);
  const { page } = view;
  try {
    await tab(page, 'interaction', 'behavior');
    await page.waitForSelector('.pet-idle-slot .pet-preset-card[data-preset="quiet"] .pet-preset-pick');
    await page.click('.pet-idle-slot .pet-preset-card[data-preset="quiet"] .pet-preset-pick');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.idle.playbackMode === 'sequence',
    );
    const stored = h.pet.behavior.idle;
    assert.equal(stored.playbackMode, 'sequence');
    assert.deepEqual(
      stored.profiles.map((p) => p.name),
      ['安静陪你', '轻轻张望', '舒展放松'],
    );
    assert.deepEqual(stored.profiles[0].order, ['eyes:calm', 'loaf', 'eyes:blink']);
    assert.equal(stored.profiles[0].durations['eyes:calm'], 20);
    assert.equal(stored.selectedSystemPresetId, 'quiet');
    const state = () => page.textContent('.pet-idle-slot .pet-preset-card[data-preset="quiet"] .pet-preset-state');
    assert.equal(await state(), '✓ 当前方案');

    await page.fill('.pet-idle-slot .pet-playlist-row:nth-child(2) .pet-step-seconds', '9');
    await page.press('.pet-idle-slot .pet-playlist-row:nth-child(2) .pet-step-seconds', 'Enter');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.idle.durations.loaf === 9,
    );
    assert.equal(await state(), '✓ 已修改');
    assert.ok(h.pet.behavior.idle.systemPresetOverrides.quiet, 'the change is kept as the preset override');
    assert.equal(
      await page.isVisible('.pet-idle-slot .pet-preset-card[data-preset="quiet"] .pet-preset-restore'),
      true,
    );
    await shot(page, 'idle-editor');

    await page.click('.pet-idle-slot .pet-preset-card[data-preset="quiet"] .pet-preset-restore');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.idle.durations.loaf === 15,
    );
    assert.equal(await state(), '✓ 当前方案');
    assert.deepEqual(h.pet.behavior.idle.systemPresetOverrides, {});
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('idle playlist: adding lookL twice gives two steps; deleting both leaves the head group without it', async () => {
  const h = host({ showPreview: false });
  const view = await openSettings(h);
  const { page } = view;
  try {
    await tab(page, 'interaction', 'behavior');
    await page.click('.pet-idle-slot .pet-preset-custom .pet-preset-pick');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.idle.presetKind === 'custom',
    );
    assert.deepEqual(
      h.pet.behavior.idle.profiles.map((p) => p.name),
      ['方案 1'],
    );
    const card = '.pet-idle-slot .pet-action-card:has-text("看左") .pet-action-add';
    await page.click(card);
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.idle.order.length === 1,
    );
    await page.click(card);
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.idle.order.length === 2,
    );
    const order = h.pet.behavior.idle.order;
    assert.equal(order[0], 'lookL');
    assert.match(order[1], /^lookL~[0-9a-f-]+$/);
    assert.deepEqual(h.pet.behavior.idle.head, ['lookL']);
    assert.equal(
      await page.textContent('.pet-idle-slot .pet-action-card:has-text("看左") .pet-action-state'),
      '已添加 2 次 · 点击再加',
    );
    for (let i = 0; i < 2; i += 1) {
      await page.click('.pet-idle-slot .pet-playlist-row:first-child button:has-text("删除")');
      await page.waitForFunction(
        (n) => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.idle.order.length === n,
        1 - i,
      );
    }
    assert.deepEqual(h.pet.behavior.idle.head, []);
    // A blank name is refused.
    await page.click('.pet-idle-slot .pet-custom-area button:has-text("保存为新方案")');
    assert.equal(await page.textContent('.pet-idle-slot .pet-custom-feedback'), '请先输入自定义方案名称。');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('eye presets: "日常陪伴" selects the custom cycle and shows as current until a duration changes', async () => {
  const h = host({ showPreview: false });
  const view = await openSettings(h);
  const { page } = view;
  try {
    await tab(page, 'input');
    await page.click('.pet-eye-presets [data-preset="playful"]');
    await page.waitForFunction(() => !window.petPlusPage.busy && window.petPlusPage.cfg.eyeState === 'custom');
    assert.deepEqual(h.pet.eyeSequence.order, ['curious', 'happy', 'excited', 'normal']);
    assert.equal(await page.textContent('.pet-eye-presets [data-preset="playful"] .pet-preset-state'), '✓ 当前方案');
    await page.fill('.pet-eye-custom .pet-playlist-row:first-child .pet-step-seconds', '4');
    await page.press('.pet-eye-custom .pet-playlist-row:first-child .pet-step-seconds', 'Enter');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.eyeSequence.durations.curious === 4,
    );
    assert.equal(await page.textContent('.pet-eye-presets [data-preset="playful"] .pet-preset-state'), '点击选择');
    await shot(page, 'eye-editor');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('touch presets: "日常亲近" lists 7 rules; removing the tail rule marks it modified; a deselected rule plays "idle"', async () => {
  const h = host({ showPreview: false });
  const view = await openSettings(h);
  const { page } = view;
  try {
    await tab(page, 'interaction', 'interaction');
    await page.click('.pet-touch-slot .pet-preset-card[data-preset="daily"] .pet-preset-pick');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.selectedTouchSystemPresetId === 'daily',
    );
    assert.equal(await page.locator('.pet-touch-slot .pet-rule').count(), 7);
    assert.equal(await page.textContent('.pet-touch-slot .pet-touch-list .pet-pill'), '7 条');
    assert.equal(h.pet.behavior.touchRules.head.click, 'happy');
    assert.deepEqual(h.pet.behavior.touchDetails.head.click.actions, ['tiltL', 'blink']);
    const state = () => page.textContent('.pet-touch-slot .pet-preset-card[data-preset="daily"] .pet-preset-state');
    assert.equal(await state(), '✓ 当前方案');
    await page.click('.pet-touch-slot .pet-rule[data-part="tail"] button:has-text("移除")');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.touchRules.tail.click === 'none',
    );
    assert.equal(await state(), '✓ 已修改');

    // The head click rule: deselect both actions → "idle" and "未选择".
    await page.click('.pet-touch-slot .pet-rule[data-part="head"][data-mode="click"]');
    await page.click('.pet-touch-slot .pet-touch-form summary:has-text("动作")');
    for (const name of ['左歪头', '眨眼']) {
      await page.click(`.pet-touch-slot .pet-action-card:has(.pet-action-label:text-is("${name}")) .pet-action-add`);
      await page.waitForFunction(() => !window.petPlusPage.busy);
    }
    await page.waitForFunction(() => window.petPlusPage.cfg.behavior.touchDetails.head.click.actions.length === 0);
    assert.equal(h.pet.behavior.touchDetails.head.click.action, 'idle');
    assert.match(await page.textContent('.pet-touch-slot .pet-rule[data-part="head"][data-mode="click"]'), /未选择/);
    await shot(page, 'touch-editor');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('typing presets: "轻声抗议" stores its rate, strokes, mode and gap; a gap of 2500 is stored as 2000', async () => {
  const h = host({ showPreview: false });
  const view = await openSettings(h);
  const { page } = view;
  try {
    await tab(page, 'interaction', 'typing');
    await page.click('.pet-typing-slot .pet-preset-card[data-preset="gentle"] .pet-preset-pick');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.typingAnger.keyRate === 10,
    );
    const t = h.pet.behavior.typingAnger;
    assert.deepEqual(
      [t.keyRate, t.order, t.durations.sweep, t.durations.flick, t.repeat, t.gapMs],
      [10, ['sweep', 'flick'], 2.5, 1.5, 'once', 600],
    );
    assert.equal(await page.textContent('.pet-typing-slot .pet-progress-now'), '桌面小猫 · 桌面小猫尚未运行');
    await page.fill('.pet-typing-slot .pet-field:has-text("动作间隔") input', '2500');
    await page.press('.pet-typing-slot .pet-field:has-text("动作间隔") input', 'Enter');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.typingAnger.gapMs === 2000,
    );
    assert.equal(
      await page.textContent('.pet-typing-slot .pet-preset-card[data-preset="gentle"] .pet-preset-state'),
      '✓ 已修改',
    );
    await shot(page, 'typing-editor');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('long idle presets: "满屏撒欢" sets random mode, 3 minutes and two plans; the delay alone does not mark it modified', async () => {
  const h = host({ showPreview: false });
  const view = await openSettings(h);
  const { page } = view;
  try {
    await tab(page, 'interaction', 'longIdle');
    await page.click('.pet-long-idle-slot .pet-preset-card[data-preset="playful"] .pet-preset-pick');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.longIdle.playbackMode === 'random',
    );
    const l = h.pet.behavior.longIdle;
    assert.deepEqual(
      [l.afterValue, l.afterUnit, l.profiles.map((p) => p.name)],
      [3, 'minutes', ['追鸟撒欢', '卖萌互动']],
    );
    await page.fill('.pet-long-idle-slot .pet-field:has-text("闲置多久后开始") input', '7');
    await page.press('.pet-long-idle-slot .pet-field:has-text("闲置多久后开始") input', 'Enter');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.longIdle.afterValue === 7,
    );
    assert.equal(
      await page.textContent('.pet-long-idle-slot .pet-preset-card[data-preset="playful"] .pet-preset-state'),
      '✓ 当前方案',
    );
    assert.equal(await page.textContent('.pet-long-idle-slot .pet-progress-now'), '桌面小猫 · 长时间待机已关闭');
    // The first user preset without a name.
    await page.click('.pet-long-idle-slot .pet-preset-custom .pet-preset-pick');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.longIdle.presetKind === 'custom',
    );
    await page.click('.pet-long-idle-slot .pet-custom-area button:has-text("保存为新方案")');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.longIdle.customPresets.length === 1,
    );
    assert.equal(h.pet.behavior.longIdle.customPresets[0].name, '自定义方案 1');
    assert.equal(await page.textContent('.pet-long-idle-slot .pet-custom-feedback'), '已保存「自定义方案 1」。');
    await shot(page, 'long-idle-editor');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('state panel: follow mode blocks the preview run and shows the default length; footprints report; keyboard volume 150 → 100', async () => {
  const h = host({ showPreview: false });
  const view = await openSettings(h);
  const { page } = view;
  try {
    await tab(page, 'state');
    await page.waitForSelector('.pet-state-slot [data-group="desktop"]');
    assert.equal(await page.textContent('.pet-state-slot .pet-available'), '请先打开上方“在桌面显示”。');
    assert.equal(await page.isDisabled('.pet-state-slot button:has-text("在桌面执行")'), true);
    await page.click('.pet-state-slot [data-group="desktop"]');
    await page.click('.pet-state-slot [data-state="desktopRun"]');
    // The wander speed field exists but stays hidden, even for the wander itself.
    for (const id of ['desktopRun', 'desktopWander']) {
      await page.click(`.pet-state-slot [data-state="${id}"]`);
      assert.equal(await page.locator('.pet-state-slot label:has-text("闲逛速度")').count(), 1);
      assert.equal(await page.isVisible('.pet-state-slot label:has-text("闲逛速度")'), false, id);
    }
    await page.click('.pet-state-slot [data-state="desktopRun"]');
    await page.click('.pet-state-slot .pet-option-card:has-text("开启鼠标跟随")');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.stateControls.runMode === 'follow',
    );
    assert.equal(await page.isDisabled('.pet-state-slot button:has-text("在预览框执行")'), true);
    assert.equal(
      await page.isVisible('.pet-state-slot label:has-text("鼠标跟随加入长时间待机队列时的默认时长（秒）")'),
      true,
    );
    await page.click('.pet-state-slot .switch-row:has-text("走路留下脚印")');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.stateControls.footprints === true,
    );
    await page.waitForFunction(
      () =>
        document.querySelector('.pet-state-slot > .pet-feedback-line').textContent ===
        '脚印设置已保存，走动中立即生效。',
    );
    // A stay of 700 s is stored as 600.
    await page.click('.pet-state-slot [data-state="wash"]');
    await page.fill('.pet-state-slot label:has-text("停留时长（秒）") input', '700');
    await page.press('.pet-state-slot label:has-text("停留时长（秒）") input', 'Enter');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.stateControls.windowStay === 600,
    );
    // A basic state plays in the preview, once the preview pet is there.
    await page.waitForFunction(() => window.petPlusPage.pet, null, { timeout: 60000 });
    await page.click('.pet-state-slot [data-group="basic"]');
    await page.click('.pet-state-slot [data-state="yawn"]');
    await page.click('.pet-state-slot button:has-text("在预览框执行")');
    await page.waitForFunction(
      () => document.querySelector('.pet-state-slot > .pet-feedback-line').textContent === '正在预览框播放所选动作。',
      null,
      { timeout: 30000 },
    );
    await shot(page, 'state-controls');

    await tab(page, 'input');
    await page.fill('.pet-audio-slot input[type="number"]', '150');
    await page.press('.pet-audio-slot input[type="number"]', 'Enter');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.audio.keyboard.volume === 1,
    );
    await page.click('.pet-audio-slot .switch-row:has-text("开启键盘敲击音效")');
    await page.waitForFunction(
      () => !window.petPlusPage.busy && window.petPlusPage.cfg.behavior.audio.keyboard.enabled === true,
    );
    assert.equal(await page.textContent('.pet-audio-slot .pet-feedback-line'), '音效设置已保存。');
    await shot(page, 'general-audio-eyes');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('life view: the mode and bowl switches save; a full bowl disables "+"; the shortcut field takes Ctrl+Shift+K and refuses Shift+K', async () => {
  const h = host({ showPreview: false, life: { config: { enabled: false }, bowls: { food: { amount: 3 } } } });
  const view = await openSettings(h);
  const { page } = view;
  try {
    await tab(page, 'life');
    await page.waitForSelector('.pet-life-view .switch-row:has-text("开启生活模式")');
    await page.click('.pet-life-view .switch-row:has-text("开启生活模式")');
    await page.waitForFunction(
      () => document.querySelector('.pet-life-view .pet-feedback-line').textContent === '已保存。',
    );
    await page.click('.pet-life-view .switch-row:has-text("猫碗")');
    await page.waitForFunction(() => document.querySelector('.pet-life-view [data-bowl="food"] .switch').checked);
    assert.equal(h.pet.life.config.enabled, true);
    assert.equal(h.pet.life.config.foodBowlEnabled, true);
    const plus = '.pet-life-view [data-bowl="food"] button:has-text("+")';
    assert.equal(await page.isDisabled(plus), false);
    await page.click(plus);
    await page.waitForFunction(() =>
      /4 \/ 4 份/.test(document.querySelector('.pet-life-view [data-bowl="food"] .pet-bowl-amount').textContent),
    );
    assert.equal(await page.isDisabled(plus), true);
    assert.equal(await page.getAttribute(plus, 'title'), '猫碗已满');

    await page.click('.pet-life-view .pet-shortcut');
    await page.keyboard.press('Shift+K');
    assert.equal(
      await page.textContent('.pet-life-view .pet-shortcut-feedback'),
      '请使用 Ctrl、Alt 或 Win 搭配字母、数字或 F1～F24。',
    );
    await page.keyboard.press('Control+Shift+K');
    await page.waitForFunction(
      () => document.querySelector('.pet-life-view .pet-shortcut').value === 'Ctrl + Shift + K',
    );
    await page.waitForFunction(
      () => document.querySelector('.pet-life-view .pet-feedback-line').textContent === '已保存。',
    );
    assert.equal(h.pet.life.config.shortcut, 'Ctrl+Shift+K');
    await page.click('.pet-life-view .pet-shortcut', { modifiers: ['Control'] });
    await page.waitForFunction(
      () => document.querySelector('.pet-life-view .pet-shortcut').value === 'Ctrl + 鼠标左键',
    );
    await shot(page, 'life-view');

    await tab(page, 'data');
    await page.waitForFunction(() => document.querySelector('.pet-data-view .pet-data-status')?.textContent);
    assert.equal(await page.textContent('.pet-data-view .pet-data-status'), '桌面小猫未开启 · 键鼠输入仍在后台统计');
    await page.click('.pet-data-view .pet-stat-card:has-text("干饭与喝水")');
    await page.waitForFunction(() => document.querySelector('#pet-tab-life').getAttribute('aria-selected') === 'true');
    await tab(page, 'data');
    await shot(page, 'data-view');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('every labelled control of every tab has one help button; one pop-over shows at a time; no tab says the feature is missing', async () => {
  const h = host({ showPreview: true });
  const view = await openSettings(h);
  const { page } = view;
  try {
    const missing = [];
    const unavailable = [];
    for (const id of ['coat', 'input', 'interaction', 'desk', 'state', 'data', 'focus', 'life']) {
      const subs = id === 'interaction' ? ['interaction', 'behavior', 'longIdle', 'typing'] : [null];
      for (const sub of subs) {
        await tab(page, id, sub);
        await page.waitForFunction((pane) => {
          const p = document.querySelector(`#pet-pane-${pane}`);
          return p && p.children.length > 0 && !p.querySelector('.pet-module-slot:empty');
        }, id);
        await page.waitForTimeout(100);
        const found = await page.evaluate((pane) => {
          const root = document.querySelector(`#pet-pane-${pane}`);
          const visible = (n) => n.getClientRects().length > 0;
          const own = (n) =>
            [...n.childNodes]
              .filter((c) => !(c.classList && c.classList.contains('pet-help')))
              .map((c) => c.textContent)
              .join('')
              .trim();
          const labels = [
            ...root.querySelectorAll('.switch-row > span:first-child, .pet-field > span:first-child, legend'),
          ].filter((n) => visible(n) && !n.closest('.pet-stat-card, .pet-meter, .focus-view'));
          return {
            missing: labels
              .filter((n) => {
                const row = n.closest('label.switch-row');
                const holders = row ? row.querySelectorAll(':scope > .pet-help') : n.querySelectorAll('.pet-help');
                return holders.length !== 1;
              })
              .map(own),
            unavailable: root.textContent.includes('此功能暂不可用。'),
          };
        }, id);
        missing.push(...found.missing.map((l) => `${id}/${sub ?? ''}: ${l}`));
        if (found.unavailable) unavailable.push(`${id}/${sub ?? ''}`);
      }
    }
    assert.deepEqual(missing, []);
    assert.deepEqual(unavailable, []);

    await tab(page, 'interaction', 'typing');
    // Scrolling closes a pop-over: bring the buttons into view first.
    const settle = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.locator('.pet-typing-slot [aria-label="播放方式说明"]').scrollIntoViewIfNeeded();
    await settle();
    // A scroll closes the pop-over, and on a busy machine the scroll of
    // bringing a button into view can land after the hover: hover again
    // until the pop-over of that button is open.
    const showHelp = async (label, text) => {
      for (let i = 0; ; i += 1) {
        await page.hover(`.pet-typing-slot [aria-label="${label}"]`);
        const open = await page
          .waitForFunction(
            (pattern) => {
              const pop = document.querySelector('.pet-help-popover:not([hidden])');
              return pop && new RegExp(pattern).test(pop.textContent);
            },
            text,
            { timeout: 5000 },
          )
          .then(() => true)
          .catch(() => false);
        if (open || i >= 5) return;
        await page.mouse.move(0, 0);
      }
    };
    await showHelp('是否生气说明', '.');
    await page.waitForSelector('.pet-help-popover:not([hidden])');
    await showHelp('生气触发速度（次/秒）说明', '^设置每秒按键多少次时生气');
    assert.match(await page.textContent('.pet-help-popover:not([hidden])'), /^设置每秒按键多少次时生气/);
    assert.equal(await page.locator('.pet-help-popover:not([hidden])').count(), 1);
    assert.equal(await page.locator('[aria-expanded="true"].pet-help').count(), 1);
    await showHelp('播放方式说明', '^互动时循环：生气期间');
    assert.match(await page.textContent('.pet-help-popover:not([hidden])'), /^互动时循环：生气期间/);
    await shot(page, 'help-popover');
    await page.mouse.wheel(0, 200);
    await page.waitForSelector('.pet-help-popover', { state: 'hidden' });
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
