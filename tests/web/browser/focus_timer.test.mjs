// The reminder clock in the real main page over a fake native host: a
// reminder due just before start-up fires, the pet window is sent the sign,
// the bridge members answer snapshots and command errors, and every change is
// written into the "pet" section as {focusTimer}.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';
import { mainHost, petSettings, SIGNED_OUT_PRODUCTION } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

function host(storedPet) {
  const saves = [];
  const sent = [];
  const { handler } = mainHost({
    snapshot: SIGNED_OUT_PRODUCTION,
    commands: {
      settings: petSettings({ pet: storedPet, saves }),
      pet_control: (args) => {
        sent.push(args);
        return null;
      },
      table: (args) =>
        args.action === 'layout' ? { scale: 1, displays: [], pet: { x: 0, y: 0, width: 296, height: 260 } } : null,
    },
  });
  return { saves, sent, handler };
}

async function waitFor(check, what, ms = 15000) {
  for (const end = Date.now() + ms; Date.now() < end;) {
    const value = check();
    if (value) return value;
    await new Promise((r) => setTimeout(r, 50));
  }
  return check() || assert.fail(`timed out waiting for ${what}`);
}

test('a due reminder raises the sign on the pet, and the bridge members complete, add and refuse', async () => {
  const h = host({
    enabled: true,
    focusTimer: {
      config: { showOverlay: true, salaryEnabled: false, showPaydayOverlay: false },
      tasks: [
        {
          id: 'water',
          title: '喝水',
          icon: '💧',
          type: 'interval',
          intervalMinutes: 45,
          reminderText: '喝口水吧',
          nextAt: Date.now() - 10000,
        },
        { id: 'missed', title: '开会', type: 'interval', intervalMinutes: 30, nextAt: Date.now() - 3600000 },
      ],
    },
  });
  const view = await session.openPage('/', { label: 'main', handler: h.handler });
  try {
    await view.page.waitForFunction(() => typeof renderTabs === 'function');
    const overlay = await waitFor(
      () => h.sent.find((s) => s.action === 'task-overlay' && s.data && s.data.alert),
      'the sign',
    );
    assert.equal(overlay.data.alert.text, '喝口水吧');
    assert.equal(overlay.data.alert.icon, 'water');
    assert.equal(overlay.data.items[0].id, 'missed'); // rescheduled from start-up, not fired
    const fired = await waitFor(
      () => h.saves.find((s) => s.section === 'pet' && s.patch.focusTimer),
      'the saved firing',
    );
    assert.deepEqual(Object.keys(fired.patch), ['focusTimer']);
    assert.deepEqual(
      fired.patch.focusTimer.history.map((e) => [e.taskId, e.done]),
      [['water', false]],
    );

    const snap = await view.page.evaluate(() => window.quorvaneApi.getBuddyV2Focus());
    assert.equal(snap.activeAlert.taskId, 'water');
    assert.deepEqual(
      snap.tasks.map((t) => t.id),
      ['water', 'missed'],
    );

    const done = await view.page.evaluate(() => window.quorvaneApi.controlBuddyV2Focus('completeAlert'));
    assert.deepEqual([done.activeAlert, done.todayDone, done.tasks[0].completedCount], [null, 1, 1]);
    const added = await view.page.evaluate(() =>
      window.quorvaneApi.controlBuddyV2Focus('addTask', { title: '伸展', type: 'once', intervalMinutes: 5 }),
    );
    assert.equal(added.tasks.length, 3);
    await waitFor(
      () => h.saves.some((s) => s.patch.focusTimer && s.patch.focusTimer.tasks.length === 3),
      'the saved task',
    );
    // The sign leaves the pet once the alert is done.
    await waitFor(() => {
      const last = h.sent.filter((s) => s.action === 'task-overlay').at(-1);
      return last && last.data.alert === null;
    }, 'the sign taken down');

    const errors = await view.page.evaluate(async () => {
      const out = [];
      for (const [action, value] of [
        ['bogus', null],
        ['deleteTask', { id: 'nobody' }],
      ]) {
        try {
          await window.quorvaneApi.controlBuddyV2Focus(action, value);
          out.push('resolved');
        } catch (e) {
          out.push(e.message);
        }
      }
      return out;
    });
    assert.deepEqual(errors, ['未知的提醒任务操作。', '找不到对应的提醒任务。']);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
