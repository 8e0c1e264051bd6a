// The wardrobe's layout on the pet page: the first row follows the category
// tabs at the pane's own gap, in "全部" and in a single category.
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

test('no empty band stands between the wardrobe tabs and the first row', async () => {
  const { handler } = mainHost({
    snapshot: SIGNED_OUT_PRODUCTION,
    commands: {
      settings: petSettings({ pet: {}, sections: {}, saves: [] }),
      display: () => null,
      playback: () => ({ enabled: false, status: null }),
      table: () => ({ scale: 1, displays: [], cursor: { x: 0, y: 0 } }),
    },
  });
  const view = await session.openPage('/', { label: 'main', handler });
  const { page } = view;
  try {
    await page.setViewportSize({ width: 1360, height: 880 });
    await page.waitForFunction(() => typeof window.setPetPlusPageVisible === 'function');
    await closeLoginPrompt(page);
    await page.click('#tab-pet-plus');
    await page.waitForFunction(() => window.petPlusPage?.open && window.petPlusPage.cfg);
    await page.click('[role=tab]:has-text("装扮")');
    await page.waitForFunction(
      () => document.querySelector('#pet-pane-wardrobe .pet-wardrobe-row h4')?.offsetHeight > 0,
    );
    // From the tabs' bottom to the first visible thing of the first visible row.
    const band = () =>
      page.evaluate(() => {
        const pane = document.getElementById('pet-pane-wardrobe');
        const tabs = pane.querySelector('.pet-wardrobe-tabs').getBoundingClientRect();
        const row = [...pane.querySelectorAll('.pet-wardrobe-row')].find((r) => !r.hidden);
        const first = [...row.children].find((c) => c.getClientRects().length);
        return { text: first.textContent.trim().slice(0, 4), gap: first.getBoundingClientRect().top - tabs.bottom };
      });
    const all = await band();
    assert.equal(all.text, '键鼠套装');
    assert.ok(all.gap <= 12.5, `"全部": ${all.gap} px above 键鼠套装`);
    await page.screenshot({ path: path.join(buildDir(), 'wardrobe-layout-all.png') });

    await page.click('#pet-pane-wardrobe .pet-wardrobe-tabs button:has-text("键鼠套装")');
    await page.waitForFunction(() => document.querySelector('#pet-pane-wardrobe .pet-wardrobe-row h4').hidden);
    const keyboard = await band();
    assert.ok(keyboard.gap <= 12.5, `"键鼠套装": ${keyboard.gap} px above its cards`);
    await page.screenshot({ path: path.join(buildDir(), 'wardrobe-layout-keyboard.png') });
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
