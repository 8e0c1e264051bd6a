// The seated cat in the real pet window: states from the state catalogue
// change the picture (lying on the side, licking the left paw, yawning),
// typing into another application lights keys and shows fading key chips
// (digits masked by the digit mask), the eye state and the custom eye cycle
// change the eyes, a tail shape changes the tail, and a hungry cat on strike
// answers a key press with its bubble. Every picture is written under the
// build folder for a person to look at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { startApp, startDisplay, makeProfile, pagePoll, PAGE_PIXELS, stopAll } from './harness.mjs';

let display;
let app;

// In the pet page: helpers that read the cat's own canvas through the pet
// interface's capture (a forced frame), as RGBA pixels.
const PAGE_HELPERS = `(() => {
  if (window.__seated) return true;
  ${PAGE_PIXELS}
  const capture = () => pixels(window.__petHost.pet.capturePreview());
  // Fraction of the pixels that differ clearly (any channel by > 48, or coverage).
  const diff = (a, b) => {
    let n = 0;
    for (let i = 0; i < a.data.length; i += 4) {
      const d = Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]),
        Math.abs(a.data[i + 2] - b.data[i + 2]), Math.abs(a.data[i + 3] - b.data[i + 3]));
      if (d > 48) n += 1;
    }
    return n / (a.data.length / 4);
  };
  const near = (img, rgb, tol) => {
    let n = 0;
    for (let i = 0; i < img.data.length; i += 4) {
      if (img.data[i + 3] > 200 && Math.abs(img.data[i] - rgb[0]) <= tol && Math.abs(img.data[i + 1] - rgb[1]) <= tol
        && Math.abs(img.data[i + 2] - rgb[2]) <= tol) n += 1;
    }
    return n;
  };
  // Bounding box of the covered pixels.
  const box = (img) => {
    let x0 = Infinity; let y0 = Infinity; let x1 = -1; let y1 = -1;
    for (let y = 0; y < img.height; y += 1) for (let x = 0; x < img.width; x += 1) {
      if (img.data[(y * img.width + x) * 4 + 3] > 128) { x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y); }
    }
    return { w: x1 - x0 + 1, h: y1 - y0 + 1 };
  };
  window.__seated = { capture, diff, near, box };
  return true;
})()`;

const pet = (expression, options) => app.evaluate('pet', expression, options);
const main = (expression, options) => app.evaluate('main', expression, options);

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: { enabled: true, petType: 'cat', behavior: { idle: { enabled: false } } },
      widget: {},
      workshop: {},
    }),
  );
  app = await startApp({ display: display.display, profile });
  await pet(
    pagePoll(
      'window.__petHost && window.__petHost.pet && document.querySelector("canvas") && document.visibilityState === "visible"',
      'the cat',
    ),
    { timeout: 70000 },
  );
  await pet(PAGE_HELPERS);
});

after(() => stopAll(app, display));

// Runs a state from the main page and waits in the pet page until the
// picture has left the idle one by `check`; resolves with the measurements.
async function runState(id, check) {
  await main(`window.quorvaneApi.runBuddyV2State("idle")`);
  // The idle picture once the cat has settled (woken and sat up): two captures 400 ms apart agree.
  await pet(
    pagePoll(
      `(async () => {
    const a = await window.__seated.capture();
    await new Promise((r) => setTimeout(r, 400));
    const b = await window.__seated.capture();
    window.__idle = b;
    return !window.__petHost.pet.activityStatus().asleep && window.__seated.diff(a, b) < 0.004;
  })()`,
      'the settled idle cat',
      30000,
      100,
    ),
    { timeout: 40000 },
  );
  const answer = await main(`window.quorvaneApi.runBuddyV2State(${JSON.stringify(id)})`);
  assert.match(answer.message, /已执行/);
  return pet(
    pagePoll(
      `window.__seated.capture().then((img) => {
    const s = window.__seated;
    const m = { diff: s.diff(window.__idle, img), idleBox: s.box(window.__idle), box: s.box(img) };
    ${check}
  })`,
      `the state ${id} on screen`,
      20000,
      60,
    ),
    { timeout: 30000 },
  );
}

test('lying on the side, licking the left paw and yawning each change the picture', async () => {
  const side = await runState(
    'sleepSide',
    'return m.diff > 0.05 && m.box.w > m.box.h && m.box.h < 0.8 * m.idleBox.h && m;',
  );
  await app.screenshot('pet', 'seated-cat-sleep-side');
  assert.ok(side.idleBox.h > side.idleBox.w * 0.9, JSON.stringify(side));

  // The tongue (#f08a98) shows only while the paw is at the mouth.
  const lick = await runState(
    'lickL',
    `m.tongue = s.near(img, [240, 138, 152], 16); m.idleTongue = s.near(window.__idle, [240, 138, 152], 16);
    return m.diff > 0.01 && m.tongue > m.idleTongue + 15 && m;`,
  );
  await app.screenshot('pet', 'seated-cat-lick-left');
  assert.ok(lick.tongue > 15, JSON.stringify(lick));

  // The open mouth (#351e29) shows only while yawning.
  const yawn = await runState(
    'yawn',
    `m.mouth = s.near(img, [53, 30, 41], 12); m.idleMouth = s.near(window.__idle, [53, 30, 41], 12);
    return m.mouth > m.idleMouth + 40 && m;`,
  );
  await app.screenshot('pet', 'seated-cat-yawn');
  assert.ok(yawn.mouth > 40, JSON.stringify(yawn));
  await main('window.quorvaneApi.runBuddyV2State("idle")');
});

async function typeIntoOtherApp(text) {
  const other = spawn('xmessage', ['-geometry', '260x100+1500+40', 'another application'], {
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
  return { other, type: () => app.xdotool('type', '--delay', '120', text) };
}

// Records the key chips that appear and the most pixels in the key hit colour
// of the default coat (#9cc2f0) seen.
const WATCH = `(() => {
  const layer = document.querySelector('.key-chip-layer');
  window.__chips = [];
  window.__hit = 0;
  window.__observer?.disconnect();
  window.__observer = new MutationObserver((list) => {
    for (const m of list) for (const n of m.addedNodes) if (n.classList && n.classList.contains('floating-key-chip')) window.__chips.push(n.textContent);
  });
  window.__observer.observe(layer, { childList: true });
  window.__sampling = true;
  (async () => {
    while (window.__sampling) {
      const img = await window.__seated.capture();
      window.__hit = Math.max(window.__hit, window.__seated.near(img, [156, 194, 240], 10));
      await new Promise((r) => setTimeout(r, 40));
    }
  })();
  return true;
})()`;

test('named keys typed in the main window light the struck keys and show key chips that fade; masked digits show no digit', async () => {
  const baseline = await pet(`window.__seated.capture().then((img) => window.__seated.near(img, [156, 194, 240], 10))`);
  const ids = (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick$')).split('\n').filter(Boolean);
  await app.xdotool('windowactivate', '--sync', ids[0]);
  // Without a session the login prompt opens with the focus in its code boxes, whose keys are private.
  await main('if (modal) closeModal(); true');
  await pet(WATCH);
  try {
    await app.xdotool('type', '--delay', '120', 'asdf');
    const chips = await pet(pagePoll('window.__chips.length >= 4 && window.__chips', 'four key chips', 45000));
    assert.deepEqual(chips.slice(0, 4), ['A', 'S', 'D', 'F']);
    await app.screenshot('pet', 'seated-cat-typing');
    // A letter key lights under the paw that covers it; the long space bar
    // shows its light beside the paw while it is held.
    await pet('(window.__hit = 0, true)');
    await app.xdotool('keydown', 'space');
    await pet(pagePoll('window.__hit > 60', 'the lit space bar', 10000, 50)).catch(() => null);
    await app.screenshot('pet', 'seated-cat-space-held');
    await app.xdotool('keyup', 'space');
    const hit = await pet('window.__hit');
    assert.ok(hit > baseline + 60, `hit-coloured key pixels ${hit} over ${baseline}`);
    // Every chip fades and goes.
    await pet(pagePoll('document.querySelectorAll(".floating-key-chip").length === 0', 'the chips to fade', 20000));

    await main('window.quorvaneApi.setBuddyV2MaskDigits(true).then(() => true)');
    await pet('(window.__chips = [], true)');
    await app.xdotool('type', '--delay', '120', '12a');
    const after = await pet(pagePoll('window.__chips.length >= 3 && window.__chips', 'three key chips', 45000));
    assert.ok(
      after.every((t) => !/[0-9]/.test(t)),
      JSON.stringify(after),
    );
    assert.ok(after.includes('A'));
  } finally {
    await pet('(window.__sampling = false, window.__observer && window.__observer.disconnect(), true)');
    await main('window.quorvaneApi.setBuddyV2MaskDigits(false).then(() => true)');
  }
});

test('keys typed into another application are struck without a name: no chip and no lit key tells which', async () => {
  await pet(WATCH);
  const { other, type } = await typeIntoOtherApp('asdf');
  try {
    await type();
    await pet(pagePoll('window.__petHost.pet.activityStatus().typing', 'the cat typing along', 20000));
    // Typing ends 2.8 s after the last tap: by then every tap has landed.
    await pet(pagePoll('!window.__petHost.pet.activityStatus().typing', 'the cat to stop typing', 20000));
    assert.deepEqual(await pet('window.__chips'), []);
  } finally {
    await pet('(window.__sampling = false, window.__observer && window.__observer.disconnect(), true)');
    other.kill();
  }
});

test('the eye state 困倦, a custom eye cycle and the tail shape 竖尾问号 change the picture', async () => {
  await main('window.quorvaneApi.runBuddyV2State("idle")');
  const still = `(async () => { window.__base = await window.__seated.capture(); return true; })()`;
  await pet(still);
  await main('window.quorvaneApi.setBuddyV2Eye("sleepy")');
  const sleepy = await pet(
    pagePoll(
      `window.__seated.capture().then((img) => { const d = window.__seated.diff(window.__base, img); return d > 0.002 && d; })`,
      'sleepy eyes',
      20000,
      60,
    ),
  );
  await app.screenshot('pet', 'seated-cat-eyes-sleepy');
  assert.ok(sleepy > 0.002);

  // A cycle of happy (closed arcs) and excited (wide eyes): both pictures show in turn.
  await main(
    'window.quorvaneApi.setBuddyV2Eye("custom", { order: ["happy", "excited"], durations: { happy: 1, excited: 1 } })',
  );
  await pet(`(async () => { window.__cycle = await window.__seated.capture(); return true; })()`);
  const cycle = await pet(
    pagePoll(
      `window.__seated.capture().then((img) => { const d = window.__seated.diff(window.__cycle, img); return d > 0.002 && d; })`,
      'the next eye state of the cycle',
      20000,
      60,
    ),
  );
  await app.screenshot('pet', 'seated-cat-eyes-cycle');
  assert.ok(cycle > 0.002);
  await main('window.quorvaneApi.setBuddyV2Eye("auto")');

  await pet(still);
  await main('window.quorvaneApi.setBuddyV2TailShape({ preset: "upright" })');
  const tail = await pet(
    pagePoll(
      `window.__seated.capture().then((img) => { const d = window.__seated.diff(window.__base, img); return d > 0.01 && d; })`,
      'the upright tail',
      20000,
      60,
    ),
  );
  await app.screenshot('pet', 'seated-cat-tail-upright');
  assert.ok(tail > 0.01);
});

test('a hungry cat on strike answers a key press with 饿了，罢工中…', async () => {
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      widget: {},
      workshop: {},
      pet: {
        enabled: true,
        petType: 'cat',
        behavior: { idle: { enabled: false } },
        life: { config: { enabled: true }, satiety: 15, hydration: 90, energy: 90 },
      },
    }),
  );
  const hungry = await startApp({ display: display.display, profile });
  const other = spawn('xmessage', ['-geometry', '260x100+1500+40', 'another application'], {
    env: { ...process.env, DISPLAY: display.display },
    stdio: 'ignore',
  });
  try {
    const onPet = (expression, options) => hungry.evaluate('pet', expression, options);
    await onPet(
      pagePoll(
        'window.__petHost && window.__petHost.pet && document.querySelector("canvas") && window.__petHost.pet.activityStatus().strike',
        'the strike',
        70000,
      ),
      { timeout: 80000 },
    );
    // On its own the bubble shows for 3.2 s of every 14 s: wait for a quiet moment, then press a key.
    await onPet(
      pagePoll(
        `(() => { const b = document.querySelector('.cat-life-bubble'); return !b || b.hidden; })()`,
        'a quiet bubble',
        30000,
        50,
      ),
      { timeout: 40000 },
    );
    let id = '';
    for (let i = 0; i < 100 && !id; i += 1) {
      try {
        id = await hungry.xdotool('search', '--sync', '--limit', '1', '--class', 'Xmessage');
      } catch {
        await new Promise((r) => setTimeout(r, 100));
      }
    }
    await hungry.xdotool('windowactivate', '--sync', id);
    await hungry.xdotool('type', '--delay', '120', 'k');
    const text = await onPet(
      pagePoll(
        `(() => { const b = document.querySelector('.cat-life-bubble'); return b && !b.hidden && Number(b.style.opacity) > 0.5 && b.textContent; })()`,
        'the strike bubble',
        20000,
        40,
      ),
      { timeout: 30000 },
    );
    assert.equal(text, '饿了，罢工中…');
    await hungry.screenshot('pet', 'seated-cat-strike-bubble');
  } finally {
    other.kill();
    await hungry.stop();
    profile.remove();
  }
});

test('with the space bar given to a hind foot, Space held in the main window is stomped by the foot, not typed by a paw', async () => {
  await main('window.quorvaneApi.runBuddyV2State("idle")');
  await main('window.quorvaneApi.setBuddyV2Space("foot", "right").then(() => true)');
  const ids = (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick$')).split('\n').filter(Boolean);
  await app.xdotool('windowactivate', '--sync', ids[0]);
  await main('if (modal) closeModal(); true');
  await pet(`(async () => { window.__base = await window.__seated.capture(); return true; })()`);
  await pet(WATCH);
  try {
    await app.xdotool('keydown', 'space');
    const moved = await pet(
      pagePoll(
        `window.__seated.capture().then((img) => { const d = window.__seated.diff(window.__base, img); return d > 0.004 && d; })`,
        'the stomping foot',
        10000,
        40,
      ),
    );
    await app.screenshot('pet', 'seated-cat-space-foot');
    await app.xdotool('keyup', 'space');
    assert.ok(moved > 0.004);
    // A stomp counts as a key for the cat's typing, which ends 2.8 s later: the foot is long back.
    await pet(pagePoll('!window.__petHost.pet.activityStatus().typing', 'the stomp to end', 20000));
    assert.deepEqual(await pet('window.__chips'), [], 'the foot owns Space: no paw strike, no chip');
  } finally {
    await pet('(window.__sampling = false, window.__observer && window.__observer.disconnect(), true)');
    await main('window.quorvaneApi.setBuddyV2Space("hand", "right").then(() => true)');
  }
});

test('a drag never leaves its cursor on the canvas: the host owns the pet window cursor', async () => {
  const cursor = await pet(`(() => {
    const pet = window.__petHost.pet;
    const before = pet.canvas.style.cursor;
    pet.setDrag(true);
    const during = pet.canvas.style.cursor;
    pet.setDrag(false);
    return { before, during, after: pet.canvas.style.cursor };
  })()`);
  assert.notEqual(cursor.during, 'grabbing');
  assert.equal(cursor.after, cursor.before);
});

test('a reminder sign is held up by both front paws, which show in front of its top edge', async () => {
  await main('window.quorvaneApi.runBuddyV2State("idle")');
  const sent = await app.invoke('main', 'pet_control', {
    action: 'task-overlay',
    data: { showOverlay: false, items: [], alert: { text: '该喝水啦', icon: 'water' } },
  });
  assert.equal(sent.ok, true, sent.error);
  try {
    const sign = await pet(
      pagePoll(
        `(() => {
      const el = document.querySelector('.cat-task-overlay.is-alert');
      const mask = el && !el.hidden && (el.style.webkitMaskImage || el.style.maskImage);
      return mask && /radial-gradient.*radial-gradient/.test(mask) && { text: el.textContent, mask };
    })()`,
        'the held sign',
        20000,
      ),
    );
    assert.match(sign.text, /该喝水啦/);
    // The paws have reached the sign once its cut-outs stop moving.
    await pet(
      pagePoll(
        `new Promise((resolve) => {
      const el = document.querySelector('.cat-task-overlay.is-alert');
      const before = el.style.webkitMaskImage;
      requestAnimationFrame(() => requestAnimationFrame(() => resolve(el.style.webkitMaskImage === before)));
    })`,
        'the paws on the sign',
        10000,
      ),
    );
    await app.screenshot('pet', 'seated-cat-holding-sign');
  } finally {
    await app.invoke('main', 'pet_control', { action: 'task-overlay', data: null });
  }
});
