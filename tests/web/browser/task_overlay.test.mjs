// The reminder strip and sign drawn by the mounted cat in Chromium: the strip
// with task, live salary and payday, a hidden amount that stays hidden, the
// sign that replaces the strip while a reminder fires and stays inside the
// view, and nothing at all without a payload.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';

let session;
let view;
before(async () => {
  session = await startSession();
  view = await session.openPage('/');
});
after(async () => {
  await view?.close();
  await session?.close();
});

test('the strip, the live salary, the sign and its removal', async () => {
  const { page } = view;
  await page.evaluate(async () => {
    document.body.replaceChildren();
    document.body.style.margin = '0';
    const host = document.createElement('div');
    host.id = 'cat-host';
    host.style.cssText = 'width:296px;height:260px';
    document.body.appendChild(host);
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    const mount = await loadCatSource();
    window.pet = mount(host, () => {}, null);
    window.pet.renderNow();
  });
  const state = () =>
    page.evaluate(() => {
      window.pet.renderNow();
      const root = document.querySelector('.cat-task-overlay');
      if (!root) return null;
      const text = (sel) => {
        const n = root.querySelector(sel);
        return n && !n.hidden ? n.textContent : null;
      };
      const r = root.getBoundingClientRect();
      return {
        hidden: root.hidden,
        alert: text('.cat-task-alert-text'),
        strip: root.querySelector('.cat-task-strip').hidden
          ? null
          : [
              text('.cat-task-strip-label'),
              text('.cat-task-strip-countdown'),
              text('.cat-task-strip-salary'),
              text('.cat-task-strip-payday'),
            ],
        icon: root.querySelector('.cat-task-strip-icon svg, .cat-task-alert-icon svg')?.dataset.icon ?? null,
        box: { left: r.left, top: r.top, right: r.right, bottom: r.bottom },
      };
    });
  assert.equal(await state(), null, 'nothing is created without a payload');

  const all = [0, 1, 2, 3, 4, 5, 6];
  const salary = (hide) => ({
    id: 'salary',
    kind: 'salary',
    icon: 'wallet',
    dailySalary: 999999,
    workStart: '00:00',
    workEnd: '23:59',
    workDays: all,
    salaryEnabled: true,
    hideSalaryAmount: hide,
    status: 'working',
    earned: 0,
    earnedText: '0.000',
    text: hide ? '¥***.***' : '¥0.000',
    compactText: hide ? '¥***.***' : '¥0.000',
  });
  const payday = {
    id: 'payday',
    kind: 'payday',
    icon: 'calendar',
    remainingMs: 0,
    compactText: '今日发薪',
    text: '今天发薪',
  };
  const task = {
    id: 'water',
    kind: 'interval',
    icon: 'water',
    title: '喝水',
    remainingMs: 60000,
    countdown: '01:00',
    text: '喝水 01:00',
  };

  await page.evaluate((p) => window.pet.setTaskOverlay(p), {
    showOverlay: true,
    showSalaryOverlay: true,
    showPaydayOverlay: true,
    items: [task, salary(false), payday],
    alert: null,
  });
  let s = await state();
  assert.equal(s.hidden, false);
  assert.deepEqual([s.strip[0], s.strip[1], s.strip[3], s.icon], ['喝水', '01:00', '今日发薪', 'water']);
  // The ticker recomputes the amount from the item and the clock.
  assert.match(s.strip[2], /^¥\d+\.\d{3}$/);
  assert.notEqual(s.strip[2], '¥0.000');
  for (const [edge, limit] of [
    ['left', 0],
    ['top', 0],
  ])
    assert.ok(s.box[edge] >= limit, JSON.stringify(s.box));
  assert.ok(s.box.right <= 296 && s.box.bottom <= 260, JSON.stringify(s.box));

  await page.evaluate((p) => window.pet.setTaskOverlay(p), {
    showOverlay: true,
    items: [salary(true), payday],
    alert: null,
  });
  s = await state();
  assert.deepEqual(s.strip, [null, null, '¥***.***', '今日发薪']);
  await page.waitForTimeout(100);
  assert.equal((await state()).strip[2], '¥***.***', 'a hidden amount is never ticked');

  const long = '该起来活动一下啦，'.repeat(8);
  await page.evaluate(
    ([p]) => window.pet.setTaskOverlay(p),
    [{ showOverlay: true, items: [task], alert: { text: long, icon: '💧' } }],
  );
  s = await state();
  assert.equal(s.alert, long);
  assert.equal(s.strip, null);
  assert.equal(s.icon, 'water'); // an emoji of older versions names its icon
  assert.ok(s.box.bottom <= 260 - 10 + 0.5 && s.box.top >= -0.5, JSON.stringify(s.box));
  const scale = await page.evaluate(() =>
    Number(/scale\(([\d.]+)\)/.exec(document.querySelector('.cat-task-overlay').style.transform)[1]),
  );
  assert.ok(scale >= 0.55 && scale <= 1.05, String(scale));

  // Switched off without an alert: hidden.
  await page.evaluate(() => window.pet.setTaskOverlay({ showOverlay: false, items: [], alert: null }));
  assert.equal((await state()).hidden, true);
  await page.evaluate(() => window.pet.setTaskOverlay(null));
  assert.equal((await state()).hidden, true);
  assert.deepEqual(view.errors, []);
});
