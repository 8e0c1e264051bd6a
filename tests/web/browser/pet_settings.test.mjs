// The pet settings page in the real main page over a fake native host: the
// head switches go to their bridge members and reach the settings file and
// the pet window, the preview pet mounts, the playback is polled, and
// answers of an older mount are dropped.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import path from 'node:path';

import { closeLoginPrompt, startSession } from '../support/browser.mjs';
import { buildDir } from '../support/serve.mjs';
import { mainHost, petSettings, SIGNED_OUT_PRODUCTION } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

function host(storedPet = {}, sections = {}) {
  const saves = [];
  const displays = [];
  let playbacks = 0;
  const { handler } = mainHost({
    snapshot: SIGNED_OUT_PRODUCTION,
    commands: {
      settings: petSettings({ pet: storedPet, sections, saves }),
      display: (args) => {
        if (args.kind === 'pet') displays.push({ enabled: args.enabled, warm: args.warm });
        return null;
      },
      playback: () => {
        playbacks += 1;
        return { enabled: false, status: null };
      },
      table: () => ({ scale: 1, displays: [], cursor: { x: 0, y: 0 } }),
    },
  });
  return { saves, displays, playbacks: () => playbacks, handler };
}

// The preview cat mounts with software WebGL: on a busy machine that can take
// well over half a minute.
const PREVIEW_MOUNT_MS = 90000;

async function openMain(h) {
  const view = await session.openPage('/', { label: 'main', handler: h.handler });
  await view.page.waitForFunction(
    () => typeof renderTabs === 'function' && typeof window.setPetPlusPageVisible === 'function',
  );
  await closeLoginPrompt(view.page);
  return view;
}

async function until(fn, what, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await fn()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Records every call of the named bridge members, then passes it on.
const recordMembers = (page, names) =>
  page.evaluate((list) => {
    window.__members = [];
    for (const name of list) {
      const original = window.quorvaneApi[name];
      window.quorvaneApi[name] = (...args) => {
        window.__members.push([name, ...args]);
        return original(...args);
      };
    }
  }, names);

const headSwitch = (field) => `#pet-plus-panel .pet-plus-head input[data-field="${field}"]`;

test('the head switches call their bridge members; the preview pet mounts and the playback is polled', async () => {
  const h = host({ autoStart: false });
  const view = await openMain(h);
  const { page } = view;
  try {
    await recordMembers(page, ['prepareBuddyV2', 'showBuddyV2', 'setBuddyV2ShowPreview', 'setBuddyV2AutoStart']);
    await page.click('#tab-pet-plus');
    await page.waitForFunction(() => window.petPlusPage?.open && window.petPlusPage.cfg);
    // "在桌面显示" waits for the preview pet.
    await page.waitForFunction((sel) => !document.querySelector(sel).disabled, headSwitch('enabled'), {
      timeout: PREVIEW_MOUNT_MS,
    });
    assert.ok(
      await page.evaluate(() => Boolean(window.petPlusPage.pet && document.querySelector('#pet-preview-host canvas'))),
    );
    assert.equal(await page.isVisible('.pet-preview-column'), false, 'the preview column follows 显示预览 (off)');

    await page.click(headSwitch('showPreview'));
    await page.waitForFunction(() => !window.petPlusPage.busy && window.petPlusPage.cfg.showPreview === true);
    assert.equal(await page.isVisible('.pet-preview-column'), true);
    await page.click(headSwitch('autoStart'));
    await page.waitForFunction(() => !window.petPlusPage.busy && window.petPlusPage.cfg.autoStart === true);
    await page.click(headSwitch('enabled'));
    await page.waitForFunction(() => !window.petPlusPage.busy && window.petPlusPage.cfg.enabled === true);
    assert.equal(await page.isChecked(headSwitch('enabled')), true);

    assert.deepEqual(await page.evaluate(() => window.__members), [
      ['prepareBuddyV2', true],
      ['setBuddyV2ShowPreview', true],
      ['setBuddyV2AutoStart', true],
      ['showBuddyV2', true],
    ]);
    assert.deepEqual(
      h.saves.filter((s) => s.section === 'pet').map((s) => s.patch),
      [{ showPreview: true }, { autoStart: true }, { enabled: true }],
    );
    assert.deepEqual(h.displays.at(-1), { enabled: true, warm: false });
    assert.ok(
      h.displays.some((d) => d.enabled === false && d.warm === true),
      'the page kept a warm cat while the pet was off',
    );
    await until(() => h.playbacks() >= 3, 'playback polls');

    // Leaving the page unmounts: the preview goes, the polling stops.
    await page.click('#tab-stats');
    await page.waitForFunction(() => window.petPlusPage && !window.petPlusPage.open);
    assert.deepEqual(await page.evaluate(() => window.__members.at(-1)), ['prepareBuddyV2', false]);
    assert.equal(await page.evaluate(() => window.petPlusPage.pet), null);
    assert.equal(await page.isDisabled(headSwitch('enabled')), true);
    const polls = h.playbacks();
    await page.waitForTimeout(600);
    assert.ok(h.playbacks() <= polls + 1, 'no polling while closed');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('answers of an older mount are dropped: a late configuration and a late save answer', async () => {
  const h = host({ showPreview: false });
  const view = await openMain(h);
  const { page } = view;
  try {
    // The first mount's configuration is held until the page was re-opened.
    await page.evaluate(() => {
      const original = window.quorvaneApi.getBuddyV2;
      let held = true;
      window.__releaseFirst = null;
      window.quorvaneApi.getBuddyV2 = async () => {
        if (held) {
          held = false;
          await new Promise((resolve) => {
            window.__releaseFirst = resolve;
          });
          return { ...(await original()), showPreview: true, autoStart: true };
        }
        return original();
      };
    });
    await page.click('#tab-pet-plus');
    await page.waitForFunction(() => typeof window.__releaseFirst === 'function');
    await page.click('#tab-stats');
    await page.click('#tab-pet-plus');
    await page.waitForFunction(() => window.petPlusPage?.open && window.petPlusPage.cfg);
    const epoch = await page.evaluate(() => window.petPlusPage.epoch);
    await page.evaluate(() => window.__releaseFirst());
    await page.waitForTimeout(200);
    assert.equal(
      await page.evaluate(() => window.petPlusPage.cfg.showPreview),
      false,
      "the old mount's answer is ignored",
    );
    assert.equal(await page.isChecked(headSwitch('autoStart')), false);
    assert.equal(await page.evaluate(() => window.petPlusPage.epoch), epoch);

    // A save still running when the page closes: its answer is dropped too.
    await page.waitForFunction((sel) => !document.querySelector(sel).disabled, headSwitch('autoStart'));
    await page.evaluate(() => {
      const original = window.quorvaneApi.setBuddyV2AutoStart;
      window.quorvaneApi.setBuddyV2AutoStart = async (value) => {
        await new Promise((resolve) => {
          window.__releaseSave = resolve;
        });
        return { ...(await original(value)), showPreview: true };
      };
    });
    await page.click(headSwitch('autoStart'));
    await page.waitForFunction(() => window.petPlusPage.busy && typeof window.__releaseSave === 'function');
    assert.equal(
      await page.evaluate(() => document.getElementById('pet-plus-panel').inert),
      true,
      'locked while saving',
    );
    await page.click('#tab-stats');
    await page.click('#tab-pet-plus');
    await page.waitForFunction(() => window.petPlusPage?.open && window.petPlusPage.cfg && !window.petPlusPage.busy);
    assert.equal(await page.evaluate(() => document.getElementById('pet-plus-panel').inert), false, 're-opened fresh');
    await page.evaluate(() => window.__releaseSave());
    await until(() => h.saves.some((s) => s.patch.autoStart === true), 'the save itself');
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(() => window.petPlusPage.cfg.showPreview), false);
    assert.equal(await page.evaluate(() => document.getElementById('pet-plus-panel').inert), false);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('a configuration that cannot be read leaves the failure text in the preview status', async () => {
  const h = host();
  const view = await openMain(h);
  const { page } = view;
  try {
    await page.evaluate(() => {
      window.quorvaneApi.getBuddyV2 = async () => {
        throw new Error('设置读取失败');
      };
    });
    await page.click('#tab-pet-plus');
    await page.waitForFunction(() =>
      document.querySelector('.pet-preview-status')?.textContent.startsWith('宠物预览加载失败'),
    );
    assert.equal(await page.textContent('.pet-preview-status'), '宠物预览加载失败：设置读取失败');
    assert.equal(await page.isDisabled(headSwitch('enabled')), true);
  } finally {
    await view.close();
  }
});

const editorField = (field) => `#pet-plus-panel .pet-settings-editor [data-field="${field}"]`;
const visibleTabs = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.pet-settings-tab')].filter((b) => !b.hidden).map((b) => b.textContent),
  );
const idle = (page) => page.waitForFunction(() => window.petPlusPage?.cfg && !window.petPlusPage.busy);

test('the settings editor saves through the setters: space action, a slider on release, the rug', async () => {
  const h = host({ spaceAction: 'hand', spaceSide: 'left' });
  const view = await openMain(h);
  const { page } = view;
  try {
    await recordMembers(page, ['setBuddyV2Space', 'setBuddyV2MaskDigits', 'setBuddyV2KeyboardOffset', 'setBuddyV2Rug']);
    await page.click('#tab-pet-plus');
    await page.waitForFunction(() => window.petPlusPage?.pet, null, { timeout: PREVIEW_MOUNT_MS });
    await idle(page);
    assert.deepEqual(await visibleTabs(page), ['外观', '装扮', '常规', '行为', '布置', '状态', '数据', '提醒', '生活']);
    assert.equal(await page.getAttribute('#pet-tab-input', 'aria-selected'), 'true');

    // Controls show the stored value until the save answers, so click and wait.
    await page.click(`${editorField('spaceAction')} input[value="tail"]`);
    await page.waitForFunction(() => window.petPlusPage.cfg.spaceAction === 'tail' && !window.petPlusPage.busy);
    assert.equal(await page.isChecked(`${editorField('spaceAction')} input[value="tail"]`), true);
    assert.equal(await page.isVisible(editorField('spaceSide')), false, 'the tail needs no side');
    await page.click(`${editorField('maskDigits')}`);
    await page.waitForFunction(() => window.petPlusPage.cfg.maskDigits === true && !window.petPlusPage.busy);
    assert.equal(await page.isChecked(editorField('maskDigits')), true);

    await page.click('#pet-tab-desk');
    // Dragging moves the preview at once and shows the side; the release saves once.
    await page.evaluate((sel) => {
      const slider = document.querySelector(sel);
      window.__offsets = [];
      const original = window.petPlusPage.pet.setOptions;
      window.petPlusPage.pet.setOptions = (o) => {
        if ('keyboardOffset' in o) window.__offsets.push(o.keyboardOffset);
        return original(o);
      };
      for (const v of ['-0.05', '-0.13']) {
        slider.value = v;
        slider.dispatchEvent(new Event('input', { bubbles: true }));
      }
    }, editorField('keyboardOffset'));
    assert.equal(await page.textContent('#pet-pane-desk .pet-range-label'), '左 13%');
    assert.deepEqual(await page.evaluate(() => window.__offsets), [-0.05, -0.13]);
    assert.equal(
      await page.evaluate(() => window.__members.filter((m) => m[0] === 'setBuddyV2KeyboardOffset').length),
      0,
    );
    await page.evaluate(
      (sel) => document.querySelector(sel).dispatchEvent(new Event('change', { bubbles: true })),
      editorField('keyboardOffset'),
    );
    await idle(page);

    // A hidden rug disables its style and sliders; showing it saves the rug.
    for (const f of ['rugStyle', 'rugScale', 'rugX', 'rugZ', 'rugReset', 'rugProperties']) {
      assert.equal(await page.isDisabled(editorField(f)), true, f);
    }
    assert.equal(
      await page.isDisabled('#pet-pane-desk [aria-label="地毯款式"] .choice-card'),
      true,
      'its cards follow the select',
    );
    await page.click(editorField('showRug'));
    await page.waitForFunction(() => window.petPlusPage.cfg.showRug === true && !window.petPlusPage.busy);
    assert.equal(await page.isDisabled(editorField('rugX')), false);
    await page.evaluate((sel) => {
      const slider = document.querySelector(sel);
      slider.value = '0.35';
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      slider.dispatchEvent(new Event('change', { bubbles: true }));
    }, editorField('rugX'));
    await idle(page);
    assert.equal(
      await page.evaluate(
        (sel) => document.querySelector(sel).closest('.pet-field').querySelector('.pet-range-label').textContent,
        editorField('rugX'),
      ),
      '+0.35',
    );

    assert.deepEqual(await page.evaluate(() => window.__members), [
      ['setBuddyV2Space', 'tail', 'left'],
      ['setBuddyV2MaskDigits', true],
      ['setBuddyV2KeyboardOffset', -0.13],
      ['setBuddyV2Rug', true, 'base', { scale: 1, x: 0, z: 0 }],
      ['setBuddyV2Rug', true, 'base', { scale: 1, x: 0.35, z: 0 }],
    ]);
    assert.deepEqual(
      h.saves
        .filter((s) => s.section === 'pet')
        .map((s) => s.patch)
        .slice(0, 3),
      [{ spaceAction: 'tail', spaceSide: 'left' }, { maskDigits: true }, { keyboardOffset: -0.13 }],
    );

    // Selects show as picture cards; a card saves through the select's setter.
    assert.equal(
      await page.isDisabled('#pet-pane-desk [aria-label="地毯款式"] .choice-card'),
      false,
      'the rug is shown now',
    );
    // The effect of a mood sits beside that mood in the touch form.
    await page.click('#pet-tab-interaction');
    await page.click('#pet-pane-interaction .pet-touch-form summary:has-text("情绪与特效")');
    await page.click('#pet-pane-interaction .pet-touch-form .pet-option-card:has-text("不开心")');
    await page.waitForFunction(
      () => window.petPlusPage.cfg.behavior.touchRules.head.hover === 'angry' && !window.petPlusPage.busy,
    );
    await page.click('#pet-pane-interaction [aria-label="生气特效形状"] .choice-card[data-value="lightning"]');
    await page.waitForFunction(
      () => window.petPlusPage.cfg.behavior.effects.angry === 'lightning' && !window.petPlusPage.busy,
    );
    assert.equal(
      await page.getAttribute(
        '#pet-pane-interaction [aria-label="生气特效形状"] .choice-card[data-value="lightning"]',
        'aria-pressed',
      ),
      'true',
    );
    assert.equal(await page.isVisible(editorField('angryEffect')), false, 'the select itself is hidden');

    // The state tab loads its panel; the reminder view mounts its module.
    await page.click('#pet-tab-state');
    await page.waitForSelector('#pet-pane-state .pet-state-slot [data-group="basic"]');
    assert.equal(await page.locator('#pet-pane-state .pet-module-missing').count(), 0);
    await page.click('#pet-tab-focus');
    await page.waitForFunction(() => document.querySelector('#pet-pane-focus').children.length > 0);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('a stored beagle leaves only the general, behaviour and desk tabs', async () => {
  const h = host({ petType: 'dog' });
  const view = await openMain(h);
  const { page } = view;
  try {
    await page.click('#tab-pet-plus');
    await page.waitForFunction(() => window.petPlusPage?.cfg);
    await page.waitForFunction(() => document.querySelectorAll('.pet-settings-tab').length > 0);
    await page.waitForFunction(
      () => [...document.querySelectorAll('.pet-settings-tab')].filter((b) => !b.hidden).length === 3,
    );
    assert.deepEqual(await visibleTabs(page), ['常规', '行为', '布置']);
    assert.equal(await page.textContent('.pet-preview-title'), '比格犬预览');
    assert.equal(await page.isVisible(editorField('maskDigits')), false);
  } finally {
    await view.close();
  }
});

test('the preview moves into its pop-up and back; keys there reach the preview; turning the preview off docks it', async () => {
  const h = host({ showPreview: true });
  const view = await openMain(h);
  const { page } = view;
  try {
    await page.click('#tab-pet-plus');
    await page.waitForFunction(
      () => window.petPlusPage?.pet && !document.querySelector('.pet-preview-detach')?.disabled,
      null,
      { timeout: PREVIEW_MOUNT_MS },
    );
    const opened = page.context().waitForEvent('page');
    await page.click('.pet-preview-detach');
    const popup = await opened;
    await page.waitForFunction(() => document.querySelector('.pet-preview-detach').textContent === '收回预览');
    assert.equal(await popup.title(), '键盘蕨友 · 悬浮预览');
    assert.equal(await popup.textContent('#detached-preview-title'), '键盘蕨友');
    assert.equal(await popup.evaluate(() => Boolean(document.querySelector('#detached-preview-root canvas'))), true);
    assert.equal(
      await page.evaluate(() => document.querySelector('.pet-preview-column').classList.contains('is-detached')),
      true,
    );

    // Ctrl + = over the preview in the pop-up zooms the preview of the main page.
    await popup.hover('#detached-preview-root canvas');
    await popup.keyboard.press('Control+Equal');
    await page.waitForFunction(
      // the zoom reads in percent
      () => document.querySelector('.pet-preview-range input[type="range"][aria-label="缩放预览"]').value === '110',
    );

    await page.click(headSwitch('showPreview'));
    await page.waitForFunction(() => window.petPlusPage.cfg.showPreview === false && !window.petPlusPage.busy);
    await until(() => popup.isClosed(), 'the pop-up closes');
    assert.equal(
      await page.evaluate(() => Boolean(document.querySelector('.pet-preview-column .pet-preview-host canvas'))),
      true,
    );
    assert.equal(
      await page.evaluate(() => document.querySelector('.pet-preview-column').classList.contains('is-detached')),
      false,
    );
    assert.equal(await page.textContent('.pet-preview-detach'), '脱离预览');

    // The page left and opened again mounts its pet anew: the preview keeps
    // one set of view controls, with one "脱离预览".
    await page.click(headSwitch('showPreview'));
    await page.waitForFunction(() => window.petPlusPage.cfg.showPreview === true && !window.petPlusPage.busy);
    await page.evaluate(() => {
      window.setPetPlusPageVisible(false);
      window.setPetPlusPageVisible(true);
    });
    await page.waitForFunction(
      () =>
        window.petPlusPage.open &&
        window.petPlusPage.pet &&
        document.querySelector('.pet-preview-status').textContent === '',
      null,
      { timeout: PREVIEW_MOUNT_MS },
    );
    const controls = await page.evaluate(() =>
      ['.pet-preview-detach', '.pet-preview-reset', '.pet-preview-background'].map(
        (s) => document.querySelectorAll(`.pet-preview-column ${s}`).length,
      ),
    );
    assert.deepEqual(controls, [1, 1, 1]);
    await page.locator('.pet-preview-column').screenshot({
      path: path.join(buildDir(), 'e2e-screenshots', 'pet-settings-preview-reopened.png'),
    });
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('a failing pet window turns the desktop switch off on the open page', async () => {
  const h = host({ enabled: true });
  const view = await openMain(h);
  const { page } = view;
  try {
    await page.click('#tab-pet-plus');
    await page.waitForFunction(
      (sel) => window.petPlusPage?.pet && document.querySelector(sel).checked,
      headSwitch('enabled'),
      { timeout: PREVIEW_MOUNT_MS },
    );
    assert.equal(await view.emit('overlay-error', { source: 'pet', message: '渲染失败' }), true);
    await page.waitForFunction((sel) => !document.querySelector(sel).checked, headSwitch('enabled'));
    assert.equal(await page.evaluate(() => window.petPlusPage.cfg.enabled), false);
    assert.equal(
      h.saves.some((s) => s.patch.enabled === false),
      false,
      'the stored switch stays on',
    );
  } finally {
    await view.close();
  }
});

// A behaviour editor of its own module, as the page loads it when it exists.
const TOUCH_EDITOR_STUB = `
export function createTouchEditor(root, { getBehavior, save }) {
  const button = document.createElement('button');
  button.type = 'button';
  button.id = 'stub-touch-save';
  button.textContent = '保存互动';
  button.addEventListener('click', () => save({ ...getBehavior(), interactionEnabled: false }));
  root.replaceChildren(button);
  window.__touchPaints = [];
  return { paint: (busy) => window.__touchPaints.push(busy) };
}`;

test('an editor whose module exists is loaded into its tab and saves the behaviour through the page', async () => {
  const h = host();
  const view = await session.openPage('/', {
    label: 'main',
    handler: h.handler,
    replace: {
      '/pages/pets/touch-editor.js': TOUCH_EDITOR_STUB,
      '/pages/pets/typing-anger-editor.js': 'throw new Error("broken module");',
    },
  });
  const { page } = view;
  try {
    await page.waitForFunction(() => typeof window.setPetPlusPageVisible === 'function');
    await closeLoginPrompt(page);
    await recordMembers(page, ['setBuddyV2Behavior']);
    await page.click('#tab-pet-plus');
    await page.waitForFunction(() => window.petPlusPage?.cfg && !window.petPlusPage.busy);
    await page.click('#pet-tab-interaction');
    await page.waitForSelector('#stub-touch-save');
    assert.equal(await page.evaluate(() => document.querySelector('.pet-touch-slot .pet-module-missing')), null);
    await page.evaluate(() => {
      window.__touchPaints.length = 0;
    });
    await page.click('#stub-touch-save');
    await page.waitForFunction(
      () => window.petPlusPage.cfg.behavior.interactionEnabled === false && !window.petPlusPage.busy,
    );
    const [[name, behavior]] = await page.evaluate(() => window.__members);
    assert.equal(name, 'setBuddyV2Behavior');
    assert.equal(behavior.interactionEnabled, false);
    const paints = await page.evaluate(() => window.__touchPaints);
    // The page may repaint for the preview's own start-up meanwhile: the save
    // is seen as a busy paint, then a free one last.
    assert.ok(paints.includes(true), 'painted busy while saving');
    assert.ok(paints.indexOf(true) < paints.lastIndexOf(false), 'free again after the busy paint');
    assert.equal(paints.at(-1), false, 'and free again after');
    // An editor whose module fails to load keeps a note in its place.
    await page.click('#pet-pane-interaction [data-sub="typing"]');
    await page.waitForFunction(
      () => document.querySelector('.pet-typing-slot .pet-module-missing')?.textContent === '此功能暂不可用。',
    );
  } finally {
    await view.close();
  }
});

test('help buttons explain the labels; a click on one does not toggle its switch; Escape closes it', async () => {
  const h = host();
  const view = await openMain(h);
  const { page } = view;
  try {
    await page.click('#tab-pet-plus');
    await page.waitForFunction(
      () => window.petPlusPage?.cfg && document.querySelector('[aria-label="在桌面显示说明"]'),
    );
    await page.hover('[aria-label="开机自启显示宠物说明"]');
    await page.waitForSelector('.pet-help-popover[role="tooltip"]:not([hidden])');
    assert.match(await page.textContent('.pet-help-popover'), /^需先开启应用的“开机自启”/);
    await page.click('[aria-label="开机自启显示宠物说明"]');
    await page.waitForTimeout(300);
    // The click itself is counted in the input statistics, which are saved
    // on their own; only a save of the pet's settings would be the toggle.
    const toggles = h.saves.filter((s) => s.section !== 'stats');
    assert.equal(toggles.length, 0, `the switch was not toggled: ${JSON.stringify(toggles)}`);
    assert.equal(await page.isChecked(headSwitch('autoStart')), false);
    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('.pet-help-popover'), true);
    // Repaints and editor rebuilds do not add a second button.
    await page.click('#pet-tab-desk');
    await page.click('#pet-tab-input');
    assert.equal(await page.locator('[aria-label="在桌面显示说明"]').count(), 1);
    assert.ok((await page.locator('#pet-pane-desk [aria-label="键盘左右偏移说明"]').count()) === 1);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test("the coat tab lists the workshop's works; a click wears one and marks it", async () => {
  const { createAppearance } = await import('../../../web/pages/pets/cat/core/appearance-config.js');
  const base = createAppearance('midnight_cat');
  const ginger = { ...base, colors: { ...base.colors, fur: '#cc7733' } };
  const h = host({}, { workshop: { works: [{ id: 'w1', name: '橘猫', appearance: ginger }] } });
  const view = await openMain(h);
  const { page } = view;
  try {
    await recordMembers(page, ['setBuddyV2Appearance']);
    await page.click('#tab-pet-plus');
    await page.waitForFunction(() => window.petPlusPage?.cfg && !window.petPlusPage.busy);
    await page.click('#pet-tab-coat');
    await page.waitForSelector('.pet-coat-works-head');
    assert.equal(await page.textContent('.pet-coat-works-head span'), '1 个作品');
    assert.equal(await page.getAttribute('.pet-coat-card[data-card="midnight_cat"]', 'class'), 'pet-coat-card active');
    await page.click('.pet-coat-card[data-card="w1"]');
    await page.waitForFunction(
      () => window.petPlusPage.cfg.appearance.colors.fur === '#cc7733' && !window.petPlusPage.busy,
    );
    assert.equal(await page.getAttribute('.pet-coat-card[data-card="w1"]', 'aria-pressed'), 'true');
    assert.equal(await page.getAttribute('.pet-coat-card[data-card="custom"]', 'class'), 'pet-coat-card active');
    const [[name, appearance]] = await page.evaluate(() => window.__members);
    assert.equal(name, 'setBuddyV2Appearance');
    assert.equal(appearance.colors.fur, '#cc7733');
    assert.equal(h.saves.find((s) => s.section === 'pet').patch.appearance.colors.fur, '#cc7733');
  } finally {
    await view.close();
  }
});

test('a newly mounted preview follows the "预览互动" switch: off, a click on the cat plays nothing; on, it reacts', async () => {
  const h = host({ showPreview: true, behavior: { touchRules: { head: { hover: 'none', click: 'happy' } } } });
  const view = await openMain(h);
  const { page } = view;
  try {
    await page.click('#tab-pet-plus');
    const toggle = '.pet-preview-column label.pet-preview-toggle:has-text("预览互动") input';
    await page.waitForFunction(() => window.petPlusPage?.pet?.partAt, null, { timeout: PREVIEW_MOUNT_MS });
    await page.waitForSelector(toggle, { state: 'attached' });
    assert.equal(await page.isChecked(toggle), false, 'the switch is off by default');
    // The client point of the cat's head on the preview canvas.
    const headAt = () =>
      page.evaluate(() => {
        const pet = window.petPlusPage.pet;
        const rect = pet.canvas.getBoundingClientRect();
        for (let v = 0.1; v < 0.9; v += 0.02)
          for (let u = 0.3; u < 0.7; u += 0.02)
            if (pet.partAt(u, v) === 'head') return { x: rect.left + u * rect.width, y: rect.top + v * rect.height };
        return null;
      });
    // Two painted frames: what a press started has reached the reactions.
    const frames = () =>
      page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    let at = await headAt();
    assert.ok(at, 'the head shows on the preview');
    await page.mouse.click(at.x, at.y);
    await frames();
    await frames();
    assert.equal(await page.evaluate(() => window.petPlusPage.pet.reactionStatus()), null, 'off: the click is ignored');

    await page.click(toggle);
    assert.equal(await page.isChecked(toggle), true);
    at = await headAt();
    await page.mouse.click(at.x, at.y);
    await page.waitForFunction(() => window.petPlusPage.pet.reactionStatus()?.mood === 'happy', null, {
      timeout: 10000,
    });
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
