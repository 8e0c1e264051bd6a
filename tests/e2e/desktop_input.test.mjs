// Desktop-wide input and the main page in the real app: the page shell as
// the user sees it, keys typed into another application counted through the
// input thread, the feeding hotkey, and the statistics file written through
// the real settings command.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { startApp, startDisplay, pagePoll } from './harness.mjs';

let display;
let app;
let other;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

before(async () => {
  display = await startDisplay();
  app = await startApp({ display: display.display });
  // The main page records what the input thread sends it.
  await app.evaluate(
    'main',
    `(() => {
    window.__counts = [];
    window.__hotkeys = 0;
    __FERNWICK__.listen('background-count')((p) => window.__counts.push(p));
    __FERNWICK__.listen('feeding-hotkey')(() => { window.__hotkeys += 1; });
    return true;
  })()`,
  );
});

after(async () => {
  if (other) other.kill();
  if (app) await app.stop();
  if (display) await display.stop();
});

test('the main window shows its page shell: sidebar, title bar, no boot overlay left', async () => {
  await app.evaluate(
    'main',
    `new Promise((resolve) => {
    const check = () => (document.getElementById('boot-loading') ? setTimeout(check, 100) : resolve(true));
    check();
  })`,
  );
  const shown = await app.evaluate(
    'main',
    `({
    nav: [...document.querySelectorAll('#sidebar .nav-item')].map((b) => b.textContent),
    titlebar: getComputedStyle(document.getElementById('titlebar')).display,
    active: document.querySelector('.nav-item.active')?.id,
  })`,
  );
  assert.deepEqual(shown.nav, ['产品商店', '我的产品', '键鼠统计', '任务中心', '键盘蕨友', '桌面皮肤', '回收站']);
  assert.equal(shown.titlebar, 'flex');
  assert.equal(shown.active, 'tab-store');
  const file = await app.screenshot('main', 'main-page-shell');
  assert.ok(fs.statSync(file).size > 5000);
});

test('keys typed into another window reach the main page as counts only', async () => {
  const configured = await app.invoke('main', 'desktop_input', { count: true, pet: false, key: 'Ctrl+Alt+K' });
  assert.deepEqual(configured, { ok: true, value: null });

  other = spawn('xmessage', ['-name', 'other-app', 'another application'], {
    env: { ...process.env, DISPLAY: display.display },
    stdio: 'ignore',
  });
  const id = await (async () => {
    for (let i = 0; i < 50; i += 1) {
      try {
        return await app.xdotool('search', '--sync', '--limit', '1', '--class', 'Xmessage');
      } catch {
        await sleep(100);
      }
    }
    throw new Error('the other window did not appear');
  })();
  await app.xdotool('windowactivate', '--sync', id);
  // Counts go to the main page only while the main window is in the
  // background, which its page learns once the focus has left it.
  await app.evaluate('main', pagePoll('!document.hasFocus()', 'the main window in the background'));
  await app.evaluate('main', 'window.__counts.length = 0, true');
  await app.xdotool('key', '--window', id, 'a');
  await app.xdotool('keydown', 'b');
  await sleep(700); // auto-repeat while held
  await app.xdotool('keyup', 'b');
  await app.xdotool('mousemove', '--window', id, '5', '5');
  await app.xdotool('click', '1'); // over the other window, which keeps the focus
  // The click is the last input: once it is counted, so is everything before it.
  const counts = await app.evaluate(
    'main',
    pagePoll('window.__counts.some((c) => c.left) && window.__counts', 'the click counted'),
  );
  assert.deepEqual(counts, [{ keyboard: 1 }, { keyboard: 1 }, { left: 1 }]);

  await app.xdotool('key', 'ctrl+alt+k');
  assert.equal(await app.evaluate('main', pagePoll('window.__hotkeys > 0 && window.__hotkeys', 'the hotkey')), 1);

  // A bad combination is refused before the input thread sees it.
  const bad = await app.invoke('main', 'desktop_input', { count: true, pet: false, key: 'Shift+K' });
  assert.deepEqual(bad, { ok: false, error: '请使用 Ctrl、Alt 或 Win 组合键' });
});

test('a burst of keys travels in joined messages and still reaches the page as one count a press, in order', async () => {
  // What the channel carries to the main page: joined messages are signals
  // with one argument, [[name, payload], ...].
  await app.evaluate(
    'main',
    `(() => {
    window.__messages = [];
    const transport = qt.webChannelTransport;
    const deliver = transport.onmessage;
    transport.onmessage = (message) => {
      const data = typeof message.data === 'string' ? JSON.parse(message.data) : message.data;
      if (data && Array.isArray(data.args)) {
        if (data.args.length === 1 && String(data.args[0]).startsWith('[[')) window.__messages.push('joined');
        else if (data.args[0] === 'background-count') window.__messages.push('alone');
      }
      deliver(message);
    };
    window.__counts.length = 0;
    return true;
  })()`,
  );
  const presses = 300;
  // K first: the hotkey above held it under a grab, which keeps its raw
  // release from the input thread; it still counts as a new press.
  const keys = Array.from({ length: presses }, (_, i) => 'kasdfghjl'[i % 9]);
  await app.xdotool('key', '--delay', '0', ...keys);
  await app.xdotool('click', '1');
  const counts = await app.evaluate(
    'main',
    pagePoll('window.__counts.some((c) => c.left) && window.__counts', 'the click after the burst counted'),
  );
  assert.equal(counts.length, presses + 1);
  assert.deepEqual(counts, [...Array.from({ length: presses }, () => ({ keyboard: 1 })), { left: 1 }]);
  const messages = await app.evaluate('main', 'window.__messages');
  assert.ok(messages.includes('joined'), `joined messages among ${messages.length}`);
  assert.ok(messages.length < presses, `${messages.length} messages for ${presses + 1} counts`);

  // A press on its own goes as an event of its own.
  await app.evaluate('main', 'window.__messages.length = 0, window.__counts.length = 0, true');
  await app.xdotool('key', 'z');
  assert.deepEqual(
    await app.evaluate('main', pagePoll('window.__counts.length && window.__counts', 'the lone press')),
    [{ keyboard: 1 }],
  );
  assert.deepEqual(await app.evaluate('main', 'window.__messages'), ['alone']);
});

test('the statistics service writes config/vossel-stats.json through the settings command', async () => {
  const view = await app.evaluate(
    'main',
    `(async () => {
    const { createStatsService } = await import('/utils/stats.js');
    const svc = await createStatsService({ invoke: __FERNWICK__.invoke, isWindows: true });
    svc.tracker.handleEvent('keydown', { keycode: 29, ctrlKey: true });
    svc.tracker.handleEvent('keydown', { keycode: 31, ctrlKey: true });
    svc.tracker.handleEvent('mousedown', { button: 1 });
    return svc.setStatsRecording(true, true);
  })()`,
  );
  assert.equal(view.background, true);
  assert.equal(view.today.shortcuts, 1);
  const file = JSON.parse(fs.readFileSync(path.join(app.profile.data, 'config', 'vossel-stats.json'), 'utf8'));
  assert.equal(file.version, 1);
  assert.equal(file.background, true);
  assert.deepEqual(Object.keys(file), ['background', 'days', 'recording', 'updatedAt', 'version']);
  const day = Object.values(file.days)[0];
  assert.deepEqual(day.keyMap, { CtrlLeft: 1, S: 1 });
  assert.deepEqual(day.shortcutMap, { 'Ctrl+S': 1 });
  assert.equal(day.mouse.left, 1);
});
