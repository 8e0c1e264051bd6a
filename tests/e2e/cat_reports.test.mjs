// What the desktop cat reports, checked where the user reads it in the real
// app: typing in the main window and petting grow the activity totals in the
// stored pet section and on the pet settings page's cards; a custom eye
// sequence shows its progress in the eye editor; the cursor over the cat is a
// grabbing hand; and an idle plan's window step takes the cat from its desk
// onto another application's window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { spawn, execFile } from 'node:child_process';
import { startDisplay, startWithPet, stopAll, pagePoll, until, grabScreen } from './harness.mjs';

let display;
let app;
let settingsFile;

before(async () => {
  // A compositor, so the screen grab shows the translucent pet window as the
  // user sees it.
  display = await startDisplay({ compositor: true });
  app = await startWithPet(display.display, { enabled: true, petType: 'cat', showPreview: false }, { timeout: 60000 });
  settingsFile = app.profile.settingsFile;
  // Without a session the login prompt opens once at start; it holds the focus.
  await app.evaluate(
    'main',
    pagePoll(
      'window.autoLoginShown === true && modal && document.querySelector(".auth-code-box")',
      'the start-up login prompt',
    ),
    { timeout: 60000 },
  );
  await app.evaluate('main', 'closeModal(); true');
});

after(() => stopAll(app, display));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const stored = () => JSON.parse(fs.readFileSync(settingsFile, 'utf8')).pet;
const totals = () => ({ happy: 0, angry: 0, angryTyping: 0, normalTyping: 0, ...(stored().activityStats || {}) });
const q = (value) => JSON.stringify(value);
const text = (selector) => app.evaluate('main', `document.querySelector(${q(selector)})?.textContent ?? null`);
const click = (selector) =>
  app.evaluate(
    'main',
    `(() => { const n = document.querySelector(${q(selector)}); if (!n) throw new Error('missing ' + ${q(selector)}); n.click(); return true; })()`,
  );
const petWindows = async () => {
  const ids = (await app.xdotool('search', '--onlyvisible', '--class', 'FernWick')).split('\n').filter(Boolean);
  const out = [];
  for (const id of ids) if (/Geometry: 420x360/.test(await app.xdotool('getwindowgeometry', id))) out.push(id);
  return out;
};

async function openSettings() {
  await app.evaluate('main', 'document.getElementById("tab-pet-plus").click(), true');
  await app.evaluate(
    'main',
    pagePoll(
      'window.petPlusPage && window.petPlusPage.cfg && !window.petPlusPage.busy && document.querySelector(".pet-settings-tab")',
      'the settings page',
    ),
    { timeout: 70000 },
  );
}

test('typing in the main window and petting the cat grow the stored activity totals and the cards', async () => {
  const start = totals();
  const main = (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick$')).split('\n')[0];
  await app.xdotool('windowactivate', '--sync', main);
  // About 15 s of calm typing, four keys a second: the cat types along without
  // getting angry. (xdotool types a key every half of its delay.)
  const typingFrom = Date.now();
  await app.xdotool('type', '--delay', '500', 'the cat types along with me while i write a few quiet lines');
  const typingFor = Date.now() - typingFrom;
  const typed = await until(
    'the typing time saved',
    async () => {
      const now = totals();
      if (now.normalTyping - start.normalTyping >= 3000) return now;
      // What a failure has to tell: where the keys went and what the cat was.
      const seen = await app.evaluate(
        'main',
        `({ focus: document.activeElement && (document.activeElement.className || document.activeElement.tagName),
            modal: typeof modal !== "undefined" && Boolean(modal), hasFocus: document.hasFocus() })`,
      );
      const cat = await app.evaluate('pet', 'window.__petHost.pet.activityStatus()');
      throw new Error(JSON.stringify({ start, now, seen, cat }));
    },
    { timeout: 40000, interval: 500 },
  );
  // Counted once: no more than the typing itself and the 2.8 s the cat keeps
  // typing after the last key (with a little for the report period).
  const counted = typed.normalTyping - start.normalTyping;
  assert.ok(counted <= typingFor + 2800 + 1000, `${counted} ms counted for ${typingFor} ms of typing`);

  for (let i = 0; i < 2; i += 1) {
    assert.match(
      await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("pet")').then((a) => a.message),
      /^已执行：/,
    );
    await sleep(3000);
  }
  const petted = await until(
    'the happy time saved',
    async () => {
      const now = totals();
      return now.happy - start.happy >= 1500 ? now : null;
    },
    { timeout: 40000, interval: 500 },
  );

  await openSettings();
  await click('#pet-tab-data');
  const cards = await app.evaluate(
    'main',
    pagePoll(
      `(() => {
    const cards = [...document.querySelectorAll('.pet-stat-cards .pet-stat-card')].map((c) => c.textContent);
    const typing = cards.find((t) => t.includes('正常工作敲键盘'));
    const happy = cards.find((t) => t.includes('开心陪伴'));
    return typing && happy && !/正常工作敲键盘\\s*0 秒/.test(typing) && !/开心陪伴\\s*0 秒/.test(happy) && { typing, happy };
  })()`,
      'the grown activity cards',
      30000,
    ),
    { timeout: 40000 },
  );
  assert.match(cards.typing, /正常工作敲键盘\s*(\d+ 秒|\d+分 \d+秒)/);
  assert.match(cards.happy, /开心陪伴\s*\d+ 秒/);
  const seconds = Number(/正常工作敲键盘\s*(\d+) 秒/.exec(cards.typing)?.[1] ?? 60);
  assert.ok(seconds >= Math.floor(typed.normalTyping / 1000), `${cards.typing} for ${typed.normalTyping} ms stored`);
  assert.ok(petted.happy > start.happy);
  await app.evaluate('main', 'document.querySelector(".pet-stat-cards").scrollIntoView({ block: "center" }), true');
  assert.ok(fs.statSync(await app.screenshot('main', 'cat-reports-activity-cards')).size > 5000);
});

test('a custom eye sequence played by the desktop cat shows its progress in the eye editor', async () => {
  await openSettings();
  await click('#pet-tab-input');
  await app.evaluate(
    'main',
    pagePoll('document.querySelector(".pet-eye-presets .pet-preset-card[data-preset=daily]")', 'the eye presets'),
  );
  await click('.pet-eye-presets .pet-preset-card[data-preset="daily"]');
  await app.evaluate(
    'main',
    pagePoll('!window.petPlusPage.busy && window.petPlusPage.cfg.eyeState === "custom"', 'the custom eyes saved'),
  );
  assert.equal(stored().eyeState, 'custom');
  // The desktop cat plays the sequence and says so.
  const status = await app.evaluate(
    'pet',
    pagePoll(
      '(() => { const s = window.__petHost.pet.eyeActionStatus(); return s.current && s; })()',
      'the eye status',
    ),
  );
  assert.deepEqual(Object.keys(status).sort(), [
    'current',
    'durationMs',
    'elapsedMs',
    'next',
    'paused',
    'progress',
    'remainingMs',
    'signature',
  ]);
  const lines = await app.evaluate(
    'main',
    pagePoll(
      `(() => {
    const now = document.querySelector('.pet-eye-slot .pet-progress-now')?.textContent ?? '';
    const next = document.querySelector('.pet-eye-slot .pet-progress-next')?.textContent ?? '';
    return /^桌面正在播放 · / .test(now) && { now, next };
  })()`,
      'the eye progress in the editor',
      30000,
    ),
    { timeout: 40000 },
  );
  assert.match(lines.now, /^桌面正在播放 · (正常|放松|开心) · 剩余 \d+\.\d 秒$/);
  assert.match(lines.next, /^下一个动作 (正常|放松|开心) · [23] 秒$/);
  assert.notEqual(lines.now, '等待播放状态同步');
  // One step on, the progress moves with the cat.
  const later = await app.evaluate(
    'main',
    pagePoll(
      `(() => { const t = document.querySelector('.pet-eye-slot .pet-progress-now').textContent; return t !== ${q(lines.now)} && /^桌面正在播放/.test(t) && t; })()`,
      'the progress to move on',
      20000,
    ),
  );
  assert.ok(later);
  await app.evaluate(
    'main',
    'document.querySelector(".pet-eye-slot .pet-progress").scrollIntoView({ block: "center" }), true',
  );
  assert.ok(fs.statSync(await app.screenshot('main', 'cat-reports-eye-progress')).size > 5000);
});

// The pointer over the pet window's frame, once its input shape lets it in.
async function untilPointerOnPet(pet, timeout = 20000) {
  const tree = await new Promise((resolve, reject) =>
    execFile('xwininfo', ['-id', pet, '-tree'], { env: { ...process.env, DISPLAY: app.display } }, (e, out) =>
      e ? reject(e) : resolve(out),
    ),
  );
  const frame = String(Number.parseInt(/Parent window id: (0x[0-9a-f]+)/.exec(tree)[1], 16));
  const end = Date.now() + timeout;
  for (;;) {
    const over = /window:(\d+)/.exec(await app.xdotool('getmouselocation'))[1];
    if (over === frame || over === pet) return;
    if (Date.now() > end) throw new Error('the pointer never met the pet window');
    await sleep(100);
  }
}

test('over the desktop cat the cursor is a grab hand, and grabbing while the cat is dragged', async () => {
  const spot = await app.evaluate(
    'pet',
    pagePoll(
      `(() => {
    const pet = window.__petHost.pet;
    const rect = pet.canvas.getBoundingClientRect();
    for (let v = 0.3; v < 0.9; v += 0.02) for (let u = 0.3; u < 0.7; u += 0.02) {
      if (pet.partAt(u, v) === 'belly') return { x: rect.left + u * rect.width, y: rect.top + v * rect.height };
    }
    return null;
  })()`,
      'the cat on the canvas',
      30000,
    ),
  );
  const cursorAt = `(() => { const at = document.elementFromPoint(${spot.x}, ${spot.y}); return { canvas: at === window.__petHost.pet.canvas, cursor: getComputedStyle(at).cursor }; })()`;
  const [pet] = await petWindows();
  assert.ok(pet, 'the pet window');
  const win = (await app.layout()).pet;
  const x = Math.round(win.x + spot.x);
  const y = Math.round(win.y + spot.y);
  await app.xdotool('mousemove', '--sync', String(x), String(y));
  await untilPointerOnPet(pet);
  assert.deepEqual(await app.evaluate('pet', cursorAt), { canvas: true, cursor: 'grab' });
  await app.xdotool('mousedown', '1');
  try {
    await app.evaluate(
      'pet',
      pagePoll('window.__petHost.pet.canvas.style.cursor === "grabbing"', 'the grabbing hand', 10000),
    );
    // The press becomes a drag once it has moved 14 pixels; the window
    // follows the moves after that.
    for (let i = 1; i <= 8; i += 1) {
      await app.xdotool('mousemove', '--sync', String(x - 8 * i), String(y - 4 * i));
      await sleep(60);
    }
    await until('the pet window dragged', async () => ((await app.layout()).pet.x < win.x - 20 ? true : null));
    assert.equal((await app.evaluate('pet', cursorAt)).cursor, 'grabbing');
  } finally {
    await app.xdotool('mouseup', '1');
  }
  await app.evaluate('pet', pagePoll('window.__petHost.pet.canvas.style.cursor === "grab"', 'the open hand', 10000));
  // Away from the cat again.
  await app.xdotool('mousemove', '--sync', '40', '1000');
});

test('an idle plan with a window step takes the cat from its desk onto the window in front', async () => {
  assert.equal(await app.evaluate('pet', 'window.buddyDesktop.idleWindowSupported'), true);
  const home = await until('the pet window', async () => (await app.layout()).pet);
  const other = spawn('xmessage', ['-name', 'perch', '-geometry', '640x240+300+460', 'a window to sit on'], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  try {
    const id = await app.xdotool('search', '--sync', '--limit', '1', '--classname', '^perch$');
    await app.xdotool('windowactivate', '--sync', id);
    const framed = () =>
      new Promise((resolve) =>
        execFile(
          'xprop',
          ['-id', id, '_NET_FRAME_EXTENTS'],
          { env: { ...process.env, DISPLAY: app.display } },
          (e, out) => resolve(!e && /= \d/.test(out)),
        ),
      );
    await until('the window manager to frame the window', framed);
    const rowNow = async () => {
      const listed = await app.surfaces();
      return { row: listed.find((s) => s.id === id), front: listed[0] && listed[0].id === id };
    };
    await until('the window listed in front', async () => {
      const { row, front } = await rowNow();
      return row && front ? row : null;
    });
    const foot = await app.evaluate('pet', 'window.__petHost.pet.footAnchor()');
    assert.ok(foot && foot.v > 0.2 && foot.v < 1, JSON.stringify(foot));

    // The plan: one window step, a jump onto the window in front.
    await app.evaluate(
      'main',
      `window.quorvaneApi.getBuddyV2().then((pet) => window.quorvaneApi.setBuddyV2Behavior({
        ...pet.behavior,
        idle: {
          ...pet.behavior.idle,
          enabled: true,
          playbackMode: 'sequence',
          presetKind: null,
          profiles: [{ id: 'perch', name: '窗口', head: [], body: [], tail: [], window: ['window:jump'],
            eyeActions: [], order: ['window:jump'], durations: { 'window:jump': 30 } }],
          selectedProfileId: 'perch',
          head: [], body: [], tail: [], window: ['window:jump'], eyeActions: [],
          order: ['window:jump'], durations: { 'window:jump': 30 },
        },
      })).then(() => true)`,
    );
    // The cat's own plan starts the step (4 s after the last input).
    const step = await app.evaluate(
      'pet',
      pagePoll(
        '(() => { const s = window.__petHost.pet.idleActionStatus(); return s.current === "window:jump" && s; })()',
        'the window step',
        40000,
      ),
      { timeout: 50000 },
    );
    assert.equal(step.current, 'window:jump');
    let row = null;
    // On the top: the feet at the top edge's height and over the window, in
    // two readings in a row. The leap up from the desk passes that height on
    // its way, beside the window; a loaded machine can show just that frame.
    let before = null;
    const seated = await until(
      'the cat on the window top',
      async () => {
        const pet = (await app.layout()).pet;
        ({ row } = await rowNow());
        const paw = pet && pet.x + 0.5 * pet.width;
        const landed = Boolean(
          pet && row && Math.abs(pet.y + foot.v * pet.height - row.y) <= 2 && paw >= row.x && paw <= row.x + row.width,
        );
        const twice = landed && before;
        before = landed;
        if (twice) return pet;
        throw new Error(`last seen ${JSON.stringify({ pet, row })}`);
      },
      { timeout: 60000, interval: 200 },
    );
    assert.ok(Math.hypot(seated.x - home.x, seated.y - home.y) > 40, 'the cat left its desk');
    // A moment to settle into the pose, then the screen as the user sees it.
    await app.evaluate(
      'pet',
      pagePoll(
        'window.__petHost.pet.windowInteracting && window.__petHost.pet.idleActionStatus().windowError == null',
        'the pose',
      ),
    );
    await sleep(1500);
    const screen = await grabScreen(app.display);
    const file = screen.save('cat-reports-window-step', {
      x: Math.min(row.x, seated.x) - 20,
      y: seated.y - 20,
      w: Math.max(row.x + row.width, seated.x + seated.width) - Math.min(row.x, seated.x) + 40,
      h: row.y + row.height - seated.y + 40,
    });
    assert.ok(fs.statSync(file).size > 5000);
  } finally {
    other.kill();
  }
});
