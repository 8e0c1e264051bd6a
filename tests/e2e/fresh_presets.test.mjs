// A new user's pet settings: every behaviour editor opens on its first
// system preset, marked as the current one and unchanged, with what that
// preset holds: seven interaction rules under "日常亲近", two patrol plans
// with their actions under "桌面巡逻". The pictures are written under the
// build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startApp, startDisplay, makeProfile, pagePoll, stopAll } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({ app: {}, pet: { enabled: false, petType: 'cat' }, widget: {}, workshop: {} }),
  );
  app = await startApp({ display: display.display, profile });
  await app.evaluate(
    'main',
    pagePoll('document.getElementById("tab-pet-plus") && !document.getElementById("boot-loading")', 'the page'),
    { timeout: 70000 },
  );
  await app.evaluate(
    'main',
    'if (typeof modal !== "undefined" && modal) closeModal(); document.getElementById("tab-pet-plus").click(), true',
  );
  await app.evaluate(
    'main',
    pagePoll(
      'window.petPlusPage && window.petPlusPage.cfg && !window.petPlusPage.busy && document.querySelector(".pet-settings-tab")',
      'the settings page',
    ),
    { timeout: 70000 },
  );
});

after(() => stopAll(app, display));

const main = (expression) => app.evaluate('main', expression);
const click = (selector) => main(`document.querySelector(${JSON.stringify(selector)}).click(), true`);
const open = async (sub, ready) => {
  await click('#pet-tab-interaction');
  await click(`#pet-pane-interaction .pet-subtabs [data-sub="${sub}"]`);
  await main(pagePoll(`document.querySelector(${JSON.stringify(ready)})`, sub));
};
const states = (slot) =>
  main(
    `Object.fromEntries([...document.querySelectorAll('${slot} .pet-preset-card[data-preset]')].map((c) => [c.dataset.preset, c.querySelector('.pet-preset-state').textContent]))`,
  );

test('the touch, idle, typing and long-idle editors open on their first preset, unchanged and filled in', async () => {
  await open('interaction', '.pet-touch-slot .pet-preset-card[data-preset="daily"]');
  assert.equal((await states('.pet-touch-slot')).daily, '✓ 当前方案');
  assert.equal(await main('document.querySelector(".pet-touch-list .pet-pill").textContent'), '7 条');
  assert.equal(await main('document.querySelectorAll(".pet-touch-list .pet-rule").length'), 7);
  await main('document.querySelector(".pet-touch-slot .pet-preset-card[data-preset=daily]").scrollIntoView(), true');
  assert.ok(fs.statSync(await app.screenshot('main', 'fresh-presets-touch')).size > 5000);

  await open('behavior', '.pet-idle-slot .pet-preset-card[data-preset="daily"]');
  assert.equal((await states('.pet-idle-slot')).daily, '✓ 当前方案');
  await open('typing', '.pet-typing-slot .pet-preset-card[data-preset]');
  assert.equal(Object.values(await states('.pet-typing-slot'))[0], '✓ 当前方案');

  await open('longIdle', '.pet-long-idle-slot .pet-preset-card[data-preset="patrol"]');
  assert.equal((await states('.pet-long-idle-slot')).patrol, '✓ 当前方案');
  const plans = await main(
    `[...document.querySelectorAll('.pet-long-idle-slot .pet-plan-card')].map((c) => c.textContent)`,
  );
  assert.deepEqual(plans, ['领地巡逻3 个动作', '窗边放风2 个动作']);
  await main('document.querySelector(".pet-long-idle-slot .pet-plan-list").scrollIntoView({ block: "center" }), true');
  assert.ok(fs.statSync(await app.screenshot('main', 'fresh-presets-long-idle')).size > 5000);
  for (const slot of ['.pet-touch-slot', '.pet-idle-slot', '.pet-typing-slot', '.pet-long-idle-slot'])
    assert.ok(!Object.values(await states(slot)).some((s) => s.includes('已修改')), slot);
});
