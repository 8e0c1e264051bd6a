// The beagle in the real app: a stored "dog" opens the pet window with the
// beagle at its keyboard, keys typed into another application reach its
// paws, the cat's state controls refuse it, and the settings page previews
// the beagle without any cat-only control.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { startApp, startDisplay, makeProfile, pagePoll, stopAll } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: { enabled: true, petType: 'dog', breed: 'husky', showPreview: true },
      widget: {},
      workshop: {},
    }),
  );
  app = await startApp({ display: display.display, profile });
});

after(() => stopAll(app, display));

test('a stored dog shows the beagle at its keyboard, and typing elsewhere moves its paws', async () => {
  const shown = await app.evaluate(
    'pet',
    pagePoll(
      `(() => {
    const host = window.__petHost;
    return host && host.state.shown && host.pet && host.pet.source
      ? { source: host.pet.source, dog: host.state.isDog, query: location.search } : null;
  })()`,
      'the beagle shown in the pet window',
    ),
    { timeout: 60000 },
  );
  assert.deepEqual(shown, { source: '本地 3D · 小狗 / 比格犬', dog: true, query: '?petType=dog' });
  assert.ok(await app.screenshot('pet', 'beagle-desktop'));

  const other = spawn('xmessage', ['-name', 'typing-target', 'type here'], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  try {
    const id = (await app.xdotool('search', '--sync', '--limit', '1', '--classname', '^typing-target$')).trim();
    await app.xdotool('windowactivate', '--sync', id);
    const before = await app.evaluate('pet', 'window.__petHost.pet.keyboard.lanes.serial');
    await app.evaluate(
      'pet',
      `(() => {
      window.__pawsSeen = new Set();
      const watch = () => {
        const lanes = window.__petHost && window.__petHost.pet && window.__petHost.pet.keyboard.lanes;
        if (lanes) lanes.paws.forEach((lane, paw) => { if (lane) window.__pawsSeen.add(paw); });
        requestAnimationFrame(watch);
      };
      watch();
      return true;
    })()`,
    );
    // Keys typed elsewhere reach the pet as taps, struck by either paw in turn.
    await app.xdotool('type', '--delay', '80', 'asdfjkl');
    const seen = await app.evaluate(
      'pet',
      pagePoll(
        `(() => {
      const lanes = window.__petHost.pet.keyboard.lanes;
      return lanes.serial > ${before} + 1 && window.__pawsSeen.size === 2 ? { serial: lanes.serial, paws: [...window.__pawsSeen].sort() } : null;
    })()`,
        'both paws striking',
      ),
      { timeout: 60000 },
    );
    assert.deepEqual(seen.paws, [0, 1]);
    assert.ok(await app.screenshot('pet', 'beagle-typing'));
  } finally {
    other.kill();
  }
});

test('the cat state controls refuse the beagle', async () => {
  const answer = await app.evaluate(
    'main',
    `window.quorvaneApi.runBuddyV2State('yawn').then(() => 'ran', (e) => e.message)`,
  );
  assert.equal(answer, '请先开启桌面小猫。');
});

test('the settings page previews the beagle and hides every cat-only control', async () => {
  await app.evaluate(
    'main',
    'if (typeof modal !== "undefined" && modal) closeModal(); document.getElementById("tab-pet-plus").click(), true',
  );
  const preview = await app.evaluate(
    'main',
    pagePoll(
      `(() => {
    const canvas = document.querySelector('#pet-preview-host .dog-3d-canvas');
    const panel = document.querySelector('.is-dog');
    return canvas && panel ? { label: canvas.getAttribute('aria-label') } : null;
  })()`,
      'the beagle in the settings preview',
    ),
    { timeout: 60000 },
  );
  assert.equal(preview.label, '可旋转的二次元比格犬 3D 模型');
  const catOnly = await app.evaluate(
    'main',
    `(() => {
    const labels = ['显示键鼠按键提示', '密码隐私保护', '展示小猫胡子', '空格键动作'];
    const visible = (node) => node.getClientRects().length > 0;
    return [...document.querySelectorAll('#pet-plus-panel *')]
      .filter((node) => node.children.length === 0 && labels.includes(node.textContent.trim()) && visible(node))
      .map((node) => node.textContent.trim());
  })()`,
  );
  assert.deepEqual(catOnly, []);
  // The beagle keeps the layout tabs 常规, 行为 and 布置, and of the behaviour
  // sub-tabs only 互动效果 (its system presets are the ones every pet has).
  const tabs = await app.evaluate(
    'main',
    `(() => {
    const shown = (selector) => [...document.querySelectorAll(selector)]
      .filter((b) => !b.hidden && b.getClientRects().length > 0).map((b) => b.textContent.trim());
    return {
      layout: shown('#pet-plus-panel [role=tablist]:not([aria-label="行为分类"]) [role=tab]').filter((t) => ['外观', '装扮', '常规', '行为', '布置', '状态', '数据', '提醒', '生活'].includes(t)),
      behaviour: [...document.querySelectorAll('[role=tablist][aria-label="行为分类"] [role=tab]')].filter((b) => !b.hidden).map((b) => b.textContent.trim()),
    };
  })()`,
  );
  assert.deepEqual(tabs, { layout: ['常规', '行为', '布置'], behaviour: ['互动效果'] });
  // No fold is left open and empty: "键鼠设置" holds only the cat's controls.
  const folds = await app.evaluate(
    'main',
    `[...document.querySelectorAll('#pet-pane-input details')]
      .filter((d) => d.getClientRects().length > 0)
      .map((d) => d.querySelector('summary').textContent.trim())`,
  );
  assert.ok(folds.length > 0 && !folds.some((f) => f.startsWith('键鼠设置')), JSON.stringify(folds));
  // The preview's zoom reads in percent, as in the workshop.
  assert.equal(
    await app.evaluate('main', `document.querySelector('#pet-plus-panel [aria-label="缩放预览（%）"]').value`),
    '100',
  );
  assert.ok(await app.screenshot('main', 'beagle-settings'));
});
