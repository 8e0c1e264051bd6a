// The pet settings page's editors in the real app, driven through the page
// as a user clicks it, with the desktop pet on: an idle preset and its
// "modified" mark, a touch rule answered by the live cat, typing anger from
// fast typing into another application, long idle moving the pet window and
// stopping on input, and the life tab's switches, bowl window and feeding
// shortcut.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { spawn, execFile } from 'node:child_process';
import { startDisplay, startWithPet, stopAll, pagePoll } from './harness.mjs';

let display;
let app;
let settingsFile;

before(async () => {
  display = await startDisplay();
  app = await startWithPet(
    display.display,
    // a behaviour stored empty: the editors start from no rules and no plans
    { enabled: true, petType: 'cat', showPreview: false, behavior: {} },
    { timeout: 60000 },
  );
  settingsFile = app.profile.settingsFile;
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

const stored = () => JSON.parse(fs.readFileSync(settingsFile, 'utf8')).pet;
const q = (selector) => JSON.stringify(selector);
const click = (selector) =>
  app.evaluate(
    'main',
    `(() => { const n = document.querySelector(${q(selector)}); if (!n) throw new Error('missing ' + ${q(selector)}); n.click(); return true; })()`,
  );
const saved = (expression, what, timeout = 45000) =>
  app.evaluate('main', pagePoll(`!window.petPlusPage.busy && (${expression})`, what, timeout), {
    timeout: timeout + 10000,
  });
const text = (selector) => app.evaluate('main', `document.querySelector(${q(selector)})?.textContent ?? null`);
async function openTab(id, sub) {
  await click(`#pet-tab-${id}`);
  if (sub) await click(`#pet-pane-${id} .pet-subtabs [data-sub="${sub}"]`);
}
// Sets a field as typing into it would and fires its change.
const setField = (selector, value) =>
  app.evaluate(
    'main',
    `(() => {
  const n = document.querySelector(${q(selector)});
  n.focus(); n.value = ${q(String(value))}; n.dispatchEvent(new Event('change', { bubbles: true })); n.blur(); return true;
})()`,
  );

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The pet window's frame (what the pointer meets on the screen) is under the pointer.
async function untilPointerOnPet(timeout = 20000) {
  const ids = (await app.xdotool('search', '--onlyvisible', '--class', 'FernWick')).split('\n').filter(Boolean);
  let pet = null;
  for (const id of ids) if (/Geometry: 420x360/.test(await app.xdotool('getwindowgeometry', id))) pet = id;
  assert.ok(pet, 'the pet window');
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

async function otherApplication(title) {
  const other = spawn('xmessage', ['-geometry', '320x120+1400+60', title], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  let id = '';
  for (let i = 0; i < 100 && !id; i += 1) {
    try {
      id = await app.xdotool('search', '--sync', '--limit', '1', '--class', 'Xmessage');
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  assert.ok(id, 'the other window appeared');
  await app.xdotool('windowactivate', '--sync', id);
  return other;
}

test('the idle preset "安静专注" stores its plans and mode; a changed duration marks the card modified', async () => {
  await openTab('interaction', 'behavior');
  await app.evaluate(
    'main',
    pagePoll(
      'document.querySelector(".pet-idle-slot .pet-preset-card[data-preset=quiet] .pet-preset-pick")',
      'the idle presets',
    ),
  );
  await click('.pet-idle-slot .pet-preset-card[data-preset="quiet"] .pet-preset-pick');
  await saved('window.petPlusPage.cfg.behavior.idle.selectedSystemPresetId === "quiet"', 'the preset saved');
  const idle = stored().behavior.idle;
  assert.equal(idle.playbackMode, 'sequence');
  assert.deepEqual(
    idle.profiles.map((p) => p.name),
    ['安静陪你', '轻轻张望', '舒展放松'],
  );
  assert.deepEqual(
    idle.profiles.map((p) => p.order),
    [
      ['eyes:calm', 'loaf', 'eyes:blink'],
      ['eyes:follow', 'earR', 'tilt', 'tailDown'],
      ['stretch', 'resettle', 'eyes:calm'],
    ],
  );
  assert.deepEqual([idle.profiles[1].durations['eyes:follow'], idle.profiles[1].durations.tailDown], [12, 8]);
  const state = '.pet-idle-slot .pet-preset-card[data-preset="quiet"] .pet-preset-state';
  assert.equal(await text(state), '✓ 当前方案');

  await setField('.pet-idle-slot .pet-playlist-row:nth-child(1) .pet-step-seconds', 25);
  await saved('window.petPlusPage.cfg.behavior.idle.durations["eyes:calm"] === 25', 'the changed duration');
  assert.equal(await text(state), '✓ 已修改');
  assert.equal(stored().behavior.idle.systemPresetOverrides.quiet.playbackMode, 'sequence');
  await app.evaluate(
    'main',
    'document.querySelector(".pet-idle-slot .pet-preset-card[data-preset=quiet]").scrollIntoView({ block: "center" }), true',
  );
  assert.ok(fs.statSync(await app.screenshot('main', 'pet-editors-idle')).size > 5000);
});

test("a touch rule saved for the head makes a click on the live cat's head play its reaction", async () => {
  await openTab('interaction', 'interaction');
  await app.evaluate(
    'main',
    pagePoll('document.querySelector(".pet-touch-form [aria-label=触发方式] [data-value=click]")', 'the touch form'),
  );
  await click('.pet-touch-form [aria-label="触发方式"] [data-value="click"]');
  await click('.pet-touch-form [aria-label="互动部位"] [data-value="head"]');
  await app.evaluate(
    'main',
    '[...document.querySelectorAll(".pet-touch-form details")].forEach((d) => { d.open = true; }), true',
  );
  const card = (name) =>
    `(() => { const c = [...document.querySelectorAll('.pet-touch-form .pet-action-card')].find((n) => n.querySelector('.pet-action-label').textContent === ${q(name)}); c.querySelector('.pet-action-add').click(); return true; })()`;
  await app.evaluate('main', card('打哈欠'));
  await saved('window.petPlusPage.cfg.behavior.touchRules.head.click === "happy"', 'the head click rule');
  await app.evaluate('main', card('抚摸'));
  await saved(
    'JSON.stringify(window.petPlusPage.cfg.behavior.touchDetails.head.click.actions) === \'["yawn"]\'',
    'only the yawn',
  );
  assert.deepEqual(stored().behavior.touchDetails.head.click.actions, ['yawn']);
  assert.match(await text('.pet-touch-list .pet-rule[data-part="head"][data-mode="click"]'), /打哈欠 3 秒/);
  await app.evaluate('main', 'document.querySelector(".pet-touch-list").scrollIntoView({ block: "start" }), true');
  assert.ok(fs.statSync(await app.screenshot('main', 'pet-editors-touch')).size > 5000);

  // The pet window has the new rule; find its head on the screen.
  await app.evaluate('pet', pagePoll('window.__petHost.pet && true', 'the pet'));
  const spot = await app.evaluate(
    'pet',
    pagePoll(
      `(() => {
    const pet = window.__petHost.pet;
    const rect = pet.canvas.getBoundingClientRect();
    for (let v = 0.1; v < 0.9; v += 0.02) for (let u = 0.2; u < 0.8; u += 0.02) {
      if (pet.partAt(u, v) === 'head') return { x: rect.left + u * rect.width, y: rect.top + v * rect.height };
    }
    return null;
  })()`,
      'the head on the canvas',
      30000,
    ),
  );
  const win = (await app.layout()).pet;
  await app.xdotool('mousemove', '--sync', String(Math.round(win.x + spot.x)), String(Math.round(win.y + spot.y)));
  // Hovering the cat turns the window's input on: wait until the pointer meets it.
  await untilPointerOnPet();
  await app.xdotool('click', '1');
  const reaction = await app.evaluate('pet', pagePoll('window.__petHost.pet.reactionStatus()', 'the reaction', 20000), {
    timeout: 30000,
  });
  assert.deepEqual(reaction, { id: 'yawn', mood: 'happy' });
  assert.ok(fs.statSync(await app.screenshot('pet', 'pet-editors-touch-reaction')).size > 2000);
});

test('the typing preset "急性子" and fast typing into another application start the typing playback', async () => {
  await openTab('interaction', 'typing');
  await app.evaluate(
    'main',
    pagePoll(
      'document.querySelector(".pet-typing-slot .pet-preset-card[data-preset=impatient] .pet-preset-pick")',
      'the typing presets',
    ),
  );
  await click('.pet-typing-slot .pet-preset-card[data-preset="impatient"] .pet-preset-pick');
  await saved('window.petPlusPage.cfg.behavior.typingAnger.keyRate === 4', 'the preset');
  const t = stored().behavior.typingAnger;
  assert.deepEqual([t.keyRate, t.order, t.repeat, t.gapMs], [4, ['slam_key', 'sweep', 'tap_key'], 'whileActive', 300]);
  assert.deepEqual([t.durations.slam_key, t.durations.sweep, t.durations.tap_key], [1.5, 2, 2]);
  assert.match(await text('.pet-typing-slot .pet-progress-now'), /^桌面小猫 · 等待触发（每秒 4 次）$/);

  const other = await otherApplication('typing elsewhere');
  try {
    const typing = app.xdotool(
      'type',
      '--delay',
      '35',
      'the quick brown fox jumps over the lazy dog and keeps on typing fast',
    );
    const playback = await app.evaluate(
      'main',
      pagePoll(
        'window.petPlusPage.playback?.status?.typingPlayback?.active && window.petPlusPage.playback.status.typingPlayback',
        'the typing playback',
        30000,
      ),
      { timeout: 40000 },
    );
    assert.equal(playback.total, 3);
    const line = await app.evaluate(
      'main',
      pagePoll(
        '(() => { const t = document.querySelector(".pet-typing-slot .pet-progress-now").textContent; return /正在执行|生气中/.test(t) && t; })()',
        'the status line',
        20000,
      ),
    );
    assert.match(line, /^桌面小猫 · (正在执行 \d\/3：|生气中)/);
    await typing;
    assert.ok(fs.statSync(await app.screenshot('main', 'pet-editors-typing')).size > 5000);
  } finally {
    other.kill();
  }
});

test('long idle with a short delay and "桌面闲逛" moves the pet window after that delay; moving the mouse stops it', async () => {
  await openTab('interaction', 'longIdle');
  await app.evaluate(
    'main',
    pagePoll(
      'document.querySelector(".pet-long-idle-slot .pet-preset-custom .pet-preset-pick")',
      'the long idle editor',
    ),
  );
  await click('.pet-long-idle-slot .pet-preset-custom .pet-preset-pick');
  await saved('window.petPlusPage.cfg.behavior.longIdle.presetKind === "custom"', 'the custom plan');
  await app.evaluate(
    'main',
    `(() => { const c = [...document.querySelectorAll('.pet-long-idle-slot .pet-action-card')].find((n) => n.querySelector('.pet-action-label').textContent === '桌面闲逛'); c.querySelector('.pet-action-add').click(); return true; })()`,
  );
  await saved(
    'JSON.stringify(window.petPlusPage.cfg.behavior.longIdle.actions) === \'["desktopWander"]\'',
    'the wander step',
  );
  await app.evaluate(
    'main',
    `(() => { const s = document.querySelector('.pet-long-idle-slot select.pet-select'); s.value = 'seconds'; s.dispatchEvent(new Event('change', { bubbles: true })); return true; })()`,
  );
  await saved('window.petPlusPage.cfg.behavior.longIdle.afterUnit === "seconds"', 'the unit');
  await setField('.pet-long-idle-slot label.pet-field input[type="number"]', 4);
  await saved('window.petPlusPage.cfg.behavior.longIdle.afterValue === 4', 'the delay');
  const before = (await app.layout()).pet;
  await click('.pet-long-idle-slot .pet-section-head input.switch');
  await saved('window.petPlusPage.cfg.behavior.longIdle.enabled === true', 'long idle on');
  const started = Date.now();
  const l = stored().behavior.longIdle;
  assert.deepEqual([l.enabled, l.afterValue, l.afterUnit, l.actions], [true, 4, 'seconds', ['desktopWander']]);

  // Without input the pet starts wandering: its window moves.
  const moved = await app.evaluate(
    'main',
    pagePoll(
      `window.__FERNWICK__.invoke('table', { action: 'layout', data: null })
    .then((l) => (l.pet.x !== ${before.x} || l.pet.y !== ${before.y}) && l.pet)`,
      'the pet window moving',
      60000,
      250,
    ),
    { timeout: 70000 },
  );
  assert.ok(Date.now() - started >= 3500, 'it waited for the idle delay');
  assert.ok(moved);
  await app.evaluate(
    'main',
    pagePoll('window.petPlusPage.cfg.longIdlePlayback?.phase === "playing"', 'the playing status', 20000),
  );
  assert.match(await text('.pet-long-idle-slot .pet-progress-now'), /^桌面小猫 · 方案 1 · 正在执行 1\/1：桌面闲逛/);
  await app.evaluate(
    'main',
    'document.querySelector(".pet-long-idle-slot .pet-progress").scrollIntoView({ block: "center" }), true',
  );
  assert.ok(fs.statSync(await app.screenshot('main', 'pet-editors-long-idle')).size > 5000);

  // Input ends it: the status leaves "playing" and the window comes to rest.
  for (let i = 0; i < 5; i += 1) await app.xdotool('mousemove_relative', '--', String(30 - i * 12), '20');
  await app.evaluate(
    'main',
    pagePoll('window.petPlusPage.cfg.longIdlePlayback?.phase !== "playing"', 'the stop', 20000),
  );
  await click('.pet-long-idle-slot .pet-section-head input.switch');
  await saved('window.petPlusPage.cfg.behavior.longIdle.enabled === false', 'long idle off');
});

test('in 生活 the mode and bowl switches open the bowl window, and a shortcut typed into the field drops food', async () => {
  await openTab('life');
  await app.evaluate(
    'main',
    pagePoll('document.querySelector(".pet-life-view [data-bowl=food] input.switch")', 'the life view'),
  );
  await click('.pet-life-view .pet-view-head input.switch');
  await app.evaluate(
    'main',
    pagePoll('window.quorvaneApi.getBuddyV2Life().then((l) => l.config.enabled)', 'the life mode'),
  );
  // The view repaints once the mode is on; a click on the switch it replaces
  // is lost, so the switch is clicked again until the choice is stored.
  await app.evaluate(
    'main',
    pagePoll(
      `window.quorvaneApi.getBuddyV2Life().then((l) => {
        if (l.config.foodBowlEnabled) return true;
        if (Date.now() - (window.__foodClick || 0) > 2000) {
          const on = document.querySelector('.pet-life-view [data-bowl="food"] input.switch');
          if (on && !on.checked && !on.disabled) {
            window.__foodClick = Date.now();
            on.click();
          }
        }
        return false;
      })`,
      'the food bowl',
    ),
  );
  const bowl = await app.evaluate(
    'main',
    pagePoll(
      `window.__FERNWICK__.invoke('table', { action: 'layout', data: null }).then((l) => l.food && l.food.width > 0 && l.food)`,
      'the bowl window',
      30000,
    ),
  );
  assert.ok(bowl.width > 0);
  assert.equal(stored().life.config.enabled, true);
  assert.equal(stored().life.config.foodBowlEnabled, true);

  // The shortcut field: Ctrl+Alt+K pressed in it.
  await app.evaluate('main', 'document.querySelector(".pet-life-view .pet-shortcut").focus(), true');
  const client = await app.client('main');
  for (const type of ['keyDown', 'keyUp']) {
    await client.Input.dispatchKeyEvent({
      type,
      modifiers: 3,
      key: 'k',
      code: 'KeyK',
      windowsVirtualKeyCode: 75,
      nativeVirtualKeyCode: 75,
    });
  }
  await app.evaluate(
    'main',
    pagePoll('window.quorvaneApi.getBuddyV2Life().then((l) => l.config.shortcut === "Ctrl+Alt+K")', 'the new shortcut'),
  );
  const field = await app
    .evaluate(
      'main',
      pagePoll(
        '(() => { const v = document.querySelector(".pet-life-view .pet-shortcut").value; return v === "Ctrl + Alt + K" && v; })()',
        'the field showing the shortcut',
        10000,
      ),
    )
    .catch(async (error) => {
      throw new Error(
        `${error.message}: ${await app.evaluate('main', 'JSON.stringify([document.querySelector(".pet-life-view .pet-shortcut").value, document.querySelector(".pet-life-view .pet-feedback-line").textContent, document.querySelector(".pet-life-view .pet-shortcut-feedback").textContent, document.activeElement.className])')}`,
      );
    });
  assert.equal(field, 'Ctrl + Alt + K');
  assert.equal(stored().life.config.shortcut, 'Ctrl+Alt+K');
  assert.ok(fs.statSync(await app.screenshot('main', 'pet-editors-life')).size > 5000);

  // Pressed anywhere, it drops a portion where the pointer is.
  await app.xdotool('mousemove', '--sync', '700', '700');
  const other = await otherApplication('feeding elsewhere');
  try {
    await app.xdotool('key', 'ctrl+alt+k');
    const fed = await app.evaluate(
      'main',
      pagePoll(
        'window.quorvaneApi.getBuddyV2Life().then((l) => (l.remaining > 0 || l.eatingKind || l.meals > 0) && l)',
        'the dropped food',
        30000,
      ),
      { timeout: 40000 },
    );
    assert.ok(
      fed.remaining > 0 || fed.eatingKind === 'food' || fed.meals > 0,
      JSON.stringify({ remaining: fed.remaining, meals: fed.meals }),
    );
  } finally {
    other.kill();
  }
});

test('no tab or sub-tab of the page says the feature is not available', async () => {
  const missing = [];
  for (const [id, subs] of [
    ['coat'],
    ['input'],
    ['interaction', ['interaction', 'behavior', 'longIdle', 'typing']],
    ['desk'],
    ['state'],
    ['data'],
    ['focus'],
    ['life'],
  ]) {
    for (const sub of subs ?? [null]) {
      await openTab(id, sub);
      const shown = await app.evaluate(
        'main',
        pagePoll(
          `(() => { const p = document.querySelector('#pet-pane-${id}'); return p.children.length > 0 && p.textContent.length > 0 && { unavailable: p.textContent.includes('此功能暂不可用。') }; })()`,
          `the tab ${id}`,
        ),
      );
      if (shown.unavailable) missing.push(`${id}/${sub ?? ''}`);
    }
  }
  assert.deepEqual(missing, []);
  await openTab('state');
  assert.ok(fs.statSync(await app.screenshot('main', 'pet-editors-state')).size > 5000);
});
