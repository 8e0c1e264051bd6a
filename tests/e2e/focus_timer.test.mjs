// The reminder clock in the real app: a reminder missed while the program was
// closed is rescheduled, not replayed; a test reminder from the main page
// makes the cat in the pet window hold up the sign, the firing and the
// check-in reach the settings file, and the sign comes down once it is done.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startApp, startDisplay, makeProfile, pagePoll, stopAll } from './harness.mjs';

let display;
let app;
let settingsFile;
let launchedAt;

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  settingsFile = profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: {
        enabled: true,
        petType: 'cat',
        focusTimer: {
          config: { showOverlay: true, salaryEnabled: false, showPaydayOverlay: false },
          tasks: [
            {
              id: 'water',
              title: '喝水',
              icon: 'water',
              type: 'interval',
              intervalMinutes: 45,
              reminderText: '喝口水吧',
              nextAt: Date.now() - 3600000,
            },
          ],
        },
      },
      widget: {},
      workshop: {},
    }),
  );
  launchedAt = Date.now();
  app = await startApp({ display: display.display, profile });
});

after(() => stopAll(app, display));

const poll = (expression, what, timeout = 45000) => pagePoll(expression, what, timeout);

// The stored timer once `check` holds for it (the save is a command of its own).
async function stored(check, what) {
  for (const end = Date.now() + 30000; Date.now() < end;) {
    const value = JSON.parse(fs.readFileSync(settingsFile, 'utf8')).pet.focusTimer;
    if (value && check(value)) return value;
    await new Promise((r) => setTimeout(r, 100));
  }
  return assert.fail(`timed out waiting for ${what}`);
}

test('a test reminder raises the sign in the pet window and the check-in is stored', async () => {
  await app.evaluate(
    'pet',
    poll('window.__petHost && window.__petHost.pet && document.querySelector("canvas")', 'the cat'),
    { timeout: 60000 },
  );
  const first = await app.evaluate('main', 'window.quorvaneApi.getBuddyV2Focus()');
  assert.equal(first.activeAlert, null, 'the missed reminder is not replayed');
  assert.ok(first.tasks[0].nextAt >= launchedAt + 45 * 60000, String(first.tasks[0].nextAt));

  const fired = await app.evaluate('main', 'window.quorvaneApi.controlBuddyV2Focus("triggerTest", { id: "water" })');
  assert.equal(fired.activeAlert.text, '喝口水吧');
  assert.equal(await app.evaluate('pet', poll('window.__petHost.pet.holdingSign', 'the sign')), true);
  // While the sign is up it is the only thing shown: the countdown strip is gone.
  const shown = await app.evaluate(
    'pet',
    poll(
      `(() => {
    const seen = (selector) => { const n = document.querySelector(selector); return Boolean(n && n.getClientRects().length); };
    return seen('.cat-task-alert') && { alert: seen('.cat-task-alert'), strip: seen('.cat-task-strip'),
      text: document.querySelector('.cat-task-alert').textContent };
  })()`,
      'the sign on screen',
    ),
  );
  assert.deepEqual(shown, { alert: true, strip: false, text: '喝口水吧' });
  assert.ok(fs.statSync(await app.screenshot('pet', 'focus-timer-sign')).size > 2000);
  const afterFiring = await stored((v) => Array.isArray(v.history) && v.history.length > 0, 'the stored firing');
  assert.deepEqual(
    afterFiring.history.map((e) => [e.taskId, e.done]),
    [['water', false]],
  );

  const done = await app.evaluate('main', 'window.quorvaneApi.controlBuddyV2Focus("completeAlert")');
  assert.equal(done.todayDone, 1);
  assert.equal(await app.evaluate('pet', poll('!window.__petHost.pet.holdingSign', 'the sign taken down')), true);
  const afterCheckIn = await stored((v) => v.tasks[0].completedCount > 0, 'the stored check-in');
  assert.deepEqual([afterCheckIn.history[0].done, afterCheckIn.tasks[0].completedCount], [true, 1]);
});

// The pet settings' reminder tab with the login prompt of the start out of the way.
async function openReminders() {
  await app.evaluate(
    'main',
    poll(
      'window.autoLoginShown === true && typeof modal !== "undefined" && modal',
      'the login prompt of the start',
      60000,
    ),
  );
  await app.evaluate('main', 'closeModal(), document.getElementById("tab-pet-plus").click(), true');
  await app.evaluate(
    'main',
    poll(
      `(() => { const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent.trim() === '提醒'); tab?.click(); return Boolean(tab); })()`,
      'the 提醒 tab',
    ),
  );
}

// What the list shows of a reminder once it is on screen.
const card = (id) =>
  app.evaluate(
    'main',
    poll(
      `(() => { const c = document.querySelector('.focus-task[data-task="${id}"]'); if (!c || !c.getClientRects().length) return null;
      c.scrollIntoView({ block: 'center' });
      return { countdown: c.querySelector('[data-countdown]').textContent, fired: c.classList.contains('is-fired'),
        toggle: c.querySelector('[data-action="toggleTask"]').textContent }; })()`,
      `the card of ${id}`,
    ),
  );

test('a one-shot reminder that has run out is listed as reminded, also after a restart', async () => {
  const added = await app.evaluate(
    'main',
    `window.quorvaneApi.controlBuddyV2Focus("addTask", { title: "泡茶", icon: "coffee", type: "once", intervalMinutes: 0.1, reminderText: "茶泡好了", showOnCat: false })`,
  );
  const { id } = added.tasks.find((t) => t.title === '泡茶');
  await openReminders();
  await app.evaluate(
    'main',
    poll(`document.querySelector('[data-countdown="${id}"]')?.textContent === '已提醒'`, 'the one-shot to run out'),
  );
  assert.deepEqual(await card(id), { countdown: '已提醒', fired: true, toggle: '开启' });
  assert.match(
    (await card('water')).countdown,
    /^\d+:\d\d:\d\d$|^\d\d:\d\d$/,
    'the interval reminder still counts down',
  );
  assert.ok(fs.statSync(await app.screenshot('main', 'focus-timer-fired-once')).size > 5000);
  await stored(
    (v) => v.tasks.some((t) => t.id === id && t.enabled === false && t.lastTriggeredAt > 0),
    'the stored firing',
  );

  const { profile } = app;
  await app.stop();
  app = await startApp({ display: display.display, profile });
  await openReminders();
  assert.deepEqual(await card(id), { countdown: '已提醒', fired: true, toggle: '开启' });
  assert.ok(fs.statSync(await app.screenshot('main', 'focus-timer-fired-once-restarted')).size > 5000);
});
