// The shell end to end: the real FernWick under Xvfb + openbox.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  startApp,
  startDisplay,
  makeProfile,
  launch,
  exitWithin,
  until,
  pagePoll,
  grabScreen,
  skinProfile,
} from './harness.mjs';

// A call made over the page's channel without the bridge script (pages such
// as the pop-up preview carry none): the shell still names the caller.
const rawInvoke = (command, args) => `new Promise((resolve) => {
  new QWebChannel(qt.webChannelTransport, (channel) => {
    const host = channel.objects.fernwickHost;
    host.reply.connect((id, ok, payload) => { if (id === 7) resolve({ ok, payload }); });
    host.invoke(7, ${JSON.stringify(command)}, ${JSON.stringify(JSON.stringify(args ?? {}))});
  });
})`;

// A file dialog is a window of its own that the window manager manages (the
// tray host's panel and the icon docked in it are not the dialog): its id,
// or null when none shows within `timeout` ms.
const managed = (app) =>
  new Promise((resolve) =>
    execFile(
      'xprop',
      ['-root', '_NET_CLIENT_LIST'],
      { env: { ...process.env, DISPLAY: app.display } },
      (error, stdout) => resolve(error ? [] : (stdout.match(/0x[0-9a-f]+/g) || []).map((h) => String(parseInt(h, 16)))),
    ),
  );
async function dialog(app, timeout = 60000) {
  const panel = await app.xdotool('search', '--class', '^trayer$').then(
    (o) => o.split('\n'),
    () => [],
  );
  for (const end = Date.now() + timeout; Date.now() < end;) {
    const ids = await managed(app);
    for (const id of ids.filter((w) => !panel.includes(w))) {
      const name = await app.xdotool('getwindowname', id).catch(() => '');
      if (name && !name.startsWith('FernWick')) return id;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return null;
}

let display;
let app;

before(async () => {
  // A desktop with a tray host, where closing the main window only hides it.
  display = await startDisplay({ tray: true });
  app = await startApp({ display: display.display });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

test('the main window shows the page the embedded table serves, sized to the work area', async () => {
  const page = await app.evaluate(
    'main',
    `({
    href: location.href, title: document.title, app: !!document.getElementById('app'),
    firstInBody: document.body.firstElementChild && document.body.firstElementChild.getAttribute('src'),
    secure: isSecureContext, w: innerWidth, h: innerHeight, x: screenX, y: screenY,
  })`,
  );
  assert.equal(page.href, 'fernwick://localhost/index.html');
  assert.equal(page.title, 'FernWick');
  assert.ok(page.app);
  assert.equal(page.firstInBody, '/bridge/bridge.js');
  assert.ok(page.secure);
  // 1920 x 1080 without panels: 1360 x 880 centred.
  assert.deepEqual([page.w, page.h, page.x, page.y], [1360, 880, 280, 100]);
  const shot = await app.screenshot('main', 'main-window');
  assert.ok(fs.statSync(shot).size > 10000, 'a screenshot with content');
});

test('commands answer, unknown names are not found, bad keys never reach the body', async () => {
  const settings = await app.invoke('main', 'settings', { section: 'app' });
  assert.deepEqual(settings, { ok: true, value: {} });
  assert.deepEqual(await app.invoke('main', 'Settings', { section: 'app' }), {
    ok: false,
    error: 'Command Settings not found',
  });

  const missing = await app.invoke('main', 'settings', {});
  assert.equal(missing.ok, false);
  assert.match(missing.error, /`section`.*`settings`/);

  const negative = await app.invoke('main', 'mcp_reply', { id: -1, result: 1 });
  assert.equal(negative.ok, false);
  assert.match(negative.error, /`id`/);

  // A wrong type is refused before the body: no log line is written.
  const log = path.join(app.profile.data, 'logs', 'vossel-preview.log');
  const logText = () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '');
  const before = logText();
  const wrong = await app.invoke('main', 'report', { message: 5 });
  assert.equal(wrong.ok, false);
  assert.match(wrong.error, /`message`.*`report`/);
  assert.equal(logText(), before);
  assert.deepEqual(await app.invoke('main', 'report', { message: 'hello' }), { ok: true, value: null });
  assert.match(logText().slice(before.length), /^main: hello\n$/);
});

test('a pop-up of the main page gets its own label; main-only commands and events refuse it', async () => {
  await app.evaluate(
    'main',
    `(window.__preview = window.open('/pages/pets/detached-preview.html?x=1#f',
    'fernwick-preview-test', 'popup,width=760,height=720'), true)`,
  );
  // Only the detached preview may open: for another page no window opens
  // (the handle the page got is closed at once).
  await app.evaluate('main', `(window.__other = window.open('/index.html', 'other', 'popup'), true)`);
  await app.evaluate('main', pagePoll('!window.__other || window.__other.closed', 'the refused handle closed'));
  // The preview opened first: once it is listed, the refused one had its turn.
  await until('the preview listed', async () => (await app.windows()).some((w) => w.label === 'preview-0'));
  assert.deepEqual((await app.windows()).map((w) => w.label).sort(), ['main', 'preview-0']);

  const quit = await app.evaluate('preview-0', rawInvoke('quit'));
  assert.deepEqual(quit, { ok: false, payload: '仅主窗口可使用该功能' });
  const listen = await app.evaluate('preview-0', rawInvoke('event.listen', { event: 'startup' }));
  assert.deepEqual(listen, { ok: false, payload: 'Command event.listen not allowed by ACL' });
  const minimize = await app.evaluate('preview-0', rawInvoke('window.minimize'));
  assert.deepEqual(minimize, { ok: false, payload: 'Command window.minimize not allowed by ACL' });
  assert.deepEqual((await app.evaluate('preview-0', rawInvoke('report', { message: 'from the pop-up' }))).ok, true);
  assert.match(
    fs.readFileSync(path.join(app.profile.data, 'logs', 'vossel-preview.log'), 'utf8'),
    /preview-0: from the pop-up/,
  );
  await app.evaluate('main', 'window.__preview.close(), true');
});

test('events: a broadcast and an event to the main window reach its page', async () => {
  await app.evaluate(
    'main',
    `(window.__events = [],
    __FERNWICK__.listen('startup')((p) => __events.push(['startup', p])),
    __FERNWICK__.listen('feeding-hotkey')((p) => __events.push(['feeding-hotkey', p])), true)`,
  );
  // The channel keeps a page's calls in order: once a later call has
  // answered, the subscriptions are in place.
  assert.equal((await app.invoke('main', 'window.is_maximized')).ok, true);
  assert.deepEqual(await app.invoke('main', 'startup', { enabled: true }), { ok: true, value: true });
  const entry = fs.readFileSync(path.join(app.profile.home, '.config', 'autostart', 'FernWick.desktop'), 'utf8');
  assert.match(entry, /^Exec=".*FernWick" --from-autostart$/m);
  assert.deepEqual(await app.invoke('main', 'startup', { enabled: false }), { ok: true, value: false });

  // The feeding hotkey is emitted to the window labelled main only.
  const hotkey = await app.invoke('main', 'desktop_input', { count: false, pet: false, key: 'Ctrl+Alt+K' });
  assert.equal(hotkey.ok, true, hotkey.error);
  await app.xdotool('key', 'ctrl+alt+k');
  const events = await app.evaluate('main', pagePoll('window.__events.length >= 3 && window.__events', 'three events'));
  assert.deepEqual(events, [
    ['startup', true],
    ['startup', false],
    ['feeding-hotkey', null],
  ]);
});

test("the main window's title-bar commands work; moving it through the shell is refused", async () => {
  const maximized = async (want) => {
    for (const end = Date.now() + 30000; Date.now() < end;) {
      const r = await app.invoke('main', 'window.is_maximized');
      if (r.ok && r.value === want) return true;
      await new Promise((res) => setTimeout(res, 100));
    }
    return false;
  };
  assert.equal(await maximized(false), true);
  assert.equal((await app.invoke('main', 'window.toggle_maximize')).ok, true);
  assert.equal(await maximized(true), true);
  assert.equal((await app.invoke('main', 'window.toggle_maximize')).ok, true);
  assert.equal(await maximized(false), true);
  assert.deepEqual(await app.invoke('main', 'window.set_position', { x: 0, y: 0 }), {
    ok: false,
    error: 'Command window.set_position not allowed by ACL',
  });
});

test('Ctrl with the wheel does not zoom the main page; a plain wheel still reaches it', async () => {
  await app.evaluate(
    'main',
    `(window.__wheels = { ctrl: 0, plain: 0 }, window.__ratio = window.devicePixelRatio,
    window.addEventListener('wheel', (e) => { window.__wheels[e.ctrlKey ? 'ctrl' : 'plain'] += 1; }, { capture: true, passive: true }), true)`,
  );
  const [id] = (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick$')).split('\n').filter(Boolean);
  assert.ok(id, 'the main window');
  await app.xdotool('windowactivate', '--sync', id).catch(() => {});
  await app.xdotool('mousemove', '--window', id, '700', '450');
  await app.xdotool('keydown', 'ctrl');
  for (let i = 0; i < 3; i += 1) await app.xdotool('click', '4');
  await app.xdotool('keyup', 'ctrl');
  await app.xdotool('click', '5');
  // the plain wheel came after the three with Ctrl: once it is in, they are too
  const seen = await app.evaluate('main', pagePoll('window.__wheels.plain > 0 && window.__wheels', 'the plain wheel'));
  assert.equal(seen.ctrl, 0, 'the shell kept Ctrl with the wheel from the engine');
  assert.equal(
    await app.evaluate('main', 'window.devicePixelRatio === window.__ratio'),
    true,
    'the page is not zoomed',
  );
});

test('a file dialog opened by an asynchronous command answers when the user closes it', async () => {
  const pending = app.invoke('main', 'files', { action: 'importCat' });
  const id = await dialog(app);
  assert.ok(id, 'a dialog window shows');
  // The page keeps answering while the dialog is open.
  assert.deepEqual(await app.invoke('main', 'settings', { section: 'app' }), { ok: true, value: {} });
  // Escape closes it. The window found first can be a short-lived one of the
  // dialog's own that is gone before the key arrives: look again until the
  // command has answered.
  let answered = false;
  pending.then(
    () => {
      answered = true;
    },
    () => {
      answered = true;
    },
  );
  for (let target = id, end = Date.now() + 60000; !answered && Date.now() < end; target = await dialog(app, 2000)) {
    if (!target) continue;
    await app.xdotool('windowactivate', '--sync', target).catch(() => {});
    await app.xdotool('key', '--window', target, 'Escape').catch(() => {});
    for (let i = 0; i < 20 && !answered; i++) await new Promise((r) => setTimeout(r, 100));
  }
  assert.deepEqual(await pending, { ok: true, value: null });
});

test('with a tray, closing hides the main window; a second launch brings it back and ends with 0', async () => {
  await app.evaluate('main', `__FERNWICK__.invoke('window.close').then(() => true)`);
  const visible = () =>
    app.xdotool('search', '--onlyvisible', '--name', '^FernWick$').then(
      (out) => out !== '',
      () => false,
    );
  for (const end = Date.now() + 30000; Date.now() < end && (await visible());)
    await new Promise((r) => setTimeout(r, 100));
  assert.equal(await visible(), false);

  const second = launch({ display: display.display, profile: app.profile });
  const { code } = await exitWithin(second, 60000);
  assert.equal(code, 0);
  for (const end = Date.now() + 30000; Date.now() < end && !(await visible());)
    await new Promise((r) => setTimeout(r, 100));
  assert.equal(await visible(), true);
});

test('quit from the main page ends the process with 0', async () => {
  const result = app.invoke('main', 'quit').catch(() => null);
  const { code } = await exitWithin(app.proc, 60000);
  await result;
  assert.equal(code, 0);
  await app.stop();
  app = null;
});

// Every kind of window the app opens, each with its page loaded: quitting
// then tears down the pages, the overlays and the pop-up while the tracking
// loop runs at its active pace and keeps calling the shell.
test('quit with every kind of window open ends the process with 0 and no signal', async () => {
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: { enabled: true, petType: 'cat', life: { config: { enabled: true, foodBowlEnabled: true } } },
      widget: { enabled: true, petId: 'pond-frog', installed: ['pond-frog'] },
      workshop: {},
    }),
  );
  skinProfile(
    { config: { activeSkin: 'christmas-snow', background: 'transparent' }, images: {}, enabled: true },
    profile,
  );
  // A compositor, so that the picture shows the overlays over the desktop.
  const desk = await startDisplay({ compositor: true });
  const own = await startApp({ display: desk.display, profile });
  try {
    const open = async (labels) => {
      const shown = (await own.windows()).map((w) => w.label);
      return labels.every((l) => shown.includes(l));
    };
    await until('the pet, widget, skin and snow windows', () => open(['pet', 'widget', 'skin', 'snow']), {
      timeout: 120000,
      interval: 500,
    });
    await own.evaluate('pet', pagePoll('window.__petHost && window.__petHost.pet && true', 'the cat'), {
      timeout: 90000,
    });

    const bowls = await own.invoke('main', 'table', {
      action: 'bowls',
      data: {
        running: true,
        food: { visible: true, amount: 2, capacity: 4 },
        water: { visible: true, amount: 4, capacity: 4 },
      },
    });
    assert.equal(bowls.ok, true, bowls.error);
    const props = await own.invoke('main', 'table', { action: 'props', data: { trail: true, marks: [] } });
    assert.equal(props.ok, true, props.error);
    await own.evaluate(
      'main',
      `(window.open('/pages/pets/detached-preview.html?x=1#f', 'fernwick-preview-quit', 'popup,width=760,height=720'),
      true)`,
    );
    const all = ['main', 'pet', 'widget', 'skin', 'snow', 'food', 'water', 'props', 'preview-0'];
    await until('every window', () => open(all), { timeout: 90000, interval: 500 });
    for (const label of all)
      await own.evaluate(label, pagePoll('document.readyState === "complete"', `${label} loaded`), { timeout: 90000 });

    (await grabScreen(desk.display)).save('quit-with-every-window');

    own.invoke('main', 'quit').catch(() => null);
    const { code, signal } = await exitWithin(own.proc, 60000);
    assert.deepEqual({ code, signal }, { code: 0, signal: null }, own.stderr.slice(-2000));
  } finally {
    await own.stop();
    await desk.stop();
    profile.remove();
  }
});

test('without a tray host, closing the main window from its title bar ends the process with 0', async () => {
  const own = await startApp();
  try {
    // The process may end before the evaluation answers.
    own.evaluate('main', `document.getElementById('window-close').click(), true`).catch(() => {});
    const { code, signal } = await exitWithin(own.proc, 60000);
    assert.deepEqual({ code, signal }, { code: 0, signal: null });
  } finally {
    await own.stop();
  }
});

test('a damaged settings file ends start-up with 101 and names the file', async () => {
  const profile = makeProfile();
  try {
    const file = profile.write('config/vossel-preview.json', '{"app": ');
    const proc = launch({ display: display.display, profile });
    const { code } = await exitWithin(proc, 60000);
    assert.equal(code, 101);
    assert.match(proc.stderr, /FernWick 启动失败/);
    assert.ok(proc.stderr.includes(file), proc.stderr);
  } finally {
    profile.remove();
  }
});
