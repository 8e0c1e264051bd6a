// Cloth worn by the desktop cat in the real app, against the server double
// that sells the generated scarf: while the cat types hard the scarf's drape
// leans forward with the body (its ring, seen from the front, tilts and
// grows taller on screen), and a long-coat cat wearing it has its fur pressed
// under the scarf instead of growing through it (nearly as much scarf shows
// as on a short coat). Every picture is written under the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { startApp, startDisplay, makeProfile, pagePoll, grabScreen, SCREENSHOTS, PAGE_PIXELS } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

let api;
let display;
let app;

const OWNED = [
  {
    code: 'cat.neckwear.classic',
    name: '经典围巾',
    category: 'neckwear',
    style: 'classic',
    model: 'cat.neckwear.classic.glb',
  },
];
const SHORT = { version: 1, template: 'calico' };
const LONG = { version: 1, template: 'persian' };

// In the pet page: the cat alone (the pet's own capture), and the scarf's
// green pixels: their count, the box, and the spread of the ring's rows.
// Later, in motion: the cat washing its face in its scarf, and a long-coat
// cat in its scarf leaping after the bird, taken from the compositor's
// screen.
const HELPERS = `(() => {
  if (window.__cloth) return true;
  ${PAGE_PIXELS}
  const green = (r, g, b) => g > 40 && g > r + 15 && g > b + 6;
  // The scarf's green pixels, and the sag of its ring's top edge: how much
  // higher the top edge is at the sides than in the middle (in scarf widths;
  // the hanging ends are below the ring, so each column's topmost green pixel
  // is the ring's).
  const scarf = (img) => {
    let n = 0; let x0 = Infinity; let x1 = -1; let cy0 = Infinity; let cy1 = -1;
    const top = new Array(img.width).fill(Infinity);
    for (let y = 0; y < img.height; y += 1) for (let x = 0; x < img.width; x += 1) {
      const i = (y * img.width + x) * 4;
      const d = img.data;
      if (d[i + 3] > 128) { cy0 = Math.min(cy0, y); cy1 = Math.max(cy1, y); }
      if (d[i + 3] > 200 && green(d[i], d[i + 1], d[i + 2])) {
        n += 1; x0 = Math.min(x0, x); x1 = Math.max(x1, x); top[x] = Math.min(top[x], y);
      }
    }
    if (!n) return { n, sag: 0, width: 0 };
    const cx = (x0 + x1) / 2;
    const half = (x1 - x0) / 2;
    const mean = (lo, hi) => {
      let sum = 0; let k = 0;
      for (let x = x0; x <= x1; x += 1) {
        const f = Math.abs(x - cx) / half;
        if (f >= lo && f <= hi && top[x] < Infinity) { sum += top[x]; k += 1; }
      }
      return k ? sum / k : NaN;
    };
    // the middle of the ring's top edge, down from the top of the cat, in cat heights
    const tall = Math.max(1, cy1 - cy0 + 1);
    return { n, width: x1 - x0 + 1, sag: (mean(0.7, 0.85) - mean(0, 0.12)) / (2 * half), front: (mean(0, 0.12) - cy0) / tall };
  };
  // the cat alone from the front, or the whole view from the camera's orbit
  const still = async (catOnly = true) => {
    const pet = window.__petHost.pet;
    const url = pet.capturePreview({ catOnly });
    return { url, img: await pixels(url) };
  };
  window.__cloth = { pixels, scarf, still, shots: {} };
  return true;
})()`;

const pet = (expression, options) => app.evaluate('pet', expression, options);
const main = (expression, options) => app.evaluate('main', expression, options);
const petPoll = (expression, what, timeout = 45000, interval = 200) =>
  pet(pagePoll(expression, what, timeout, interval), { timeout: timeout + 10000 });
const mainPoll = (expression, what, timeout = 45000) =>
  main(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
const status = () => pet('window.__petHost.pet.accessoryStatus()');

async function keep(key, name) {
  const url = await pet(`window.__cloth.shots[${JSON.stringify(key)}]`);
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  fs.writeFileSync(path.join(SCREENSHOTS, `${name}.png`), Buffer.from(url.split(',')[1], 'base64'));
}

// The scarf measured on the still cat (two captures 300 ms apart agree).
async function stillScarf(key, check = 'true', catOnly = true) {
  return petPoll(
    `(async () => {
      const c = window.__cloth;
      const a = await c.still(${catOnly});
      await new Promise((r) => setTimeout(r, 300));
      const b = await c.still(${catOnly});
      const sa = c.scarf(a.img);
      const sb = c.scarf(b.img);
      if (sa.n !== sb.n || sa.ring !== sb.ring) return null;
      const m = sb;
      if (!(${check})) return null;
      c.shots[${JSON.stringify(key)}] = b.url;
      return m;
    })()`,
    `the still scarf (${key})`,
    40000,
    100,
  );
}

async function wear(appearance) {
  await main(`window.quorvaneApi.setBuddyV2Appearance(${JSON.stringify(appearance)}).then(() => true)`);
}

before(async () => {
  api = await startServerDouble();
  await api.accessories(OWNED);
  display = await startDisplay();
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: {
        enabled: true,
        petType: 'cat',
        appearance: SHORT,
        keyboardStyle: 'base',
        behavior: { idle: { enabled: false } },
      },
      widget: {},
      workshop: {},
    }),
  );
  app = await startApp({ display: display.display, profile, args: ['--api-env', 'local'] });
  await petPoll(
    'window.__petHost && window.__petHost.pet && document.querySelector("canvas") && document.visibilityState === "visible"',
    'the cat',
    70000,
  );
  await pet(HELPERS);
  await mainPoll('!document.getElementById("boot-loading") && window.quorvaneApi && true', 'the boot');
  await main('if (modal) closeModal(); quorvaneApi.login("1234").then(() => true)');
  await mainPoll('state && state.session && state.session.subAccountId === 42', 'the session');
  await main('window.quorvaneApi.setBuddyV2NeckwearStyle("classic").then(() => true)');
  await petPoll('window.__petHost.pet.accessoryStatus().neckwear === "classic"', 'the scarf on the desktop cat');
  // Still pictures: no breathing or fluttering (the system preference), the eyes held open.
  const client = await app.client('pet');
  await client.Emulation.setEmulatedMedia({ features: [{ name: 'prefers-reduced-motion', value: 'reduce' }] });
  await pet('window.__petHost.pet.holdEyes(true), true');
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  if (api) await api.stop();
  if (app) app.profile.remove();
});

// Types hard into another application (a long burst, quickly) while `during` runs.
async function typingHard(during) {
  const other = spawn('xmessage', ['-geometry', '260x100+1500+40', 'another application'], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  try {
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
    const typed = app.xdotool('type', '--delay', '35', 'asdfjklghqwertyuiopzxcvbnm'.repeat(4));
    try {
      return await during();
    } finally {
      await typed.catch(() => {});
    }
  } finally {
    other.kill();
  }
}

test('while the cat types hard its scarf leans forward with the body', async () => {
  // Seen from behind: leaning forward, the ring's back arc sinks, so more of
  // it shows below the neck and the middle of its top edge comes down.
  await pet('window.__petHost.pet.setOrbit(180, 0), true');
  try {
    const rest = await stillScarf('rest', 'm.n > 300', false);
    await keep('rest', 'worn-cloth-scarf-rest-from-behind');
    const seen = await typingHard(() =>
      petPoll(
        `(async () => {
          const s = window.__petHost.pet.accessoryStatus();
          if (!window.__petHost.pet.activityStatus().typing || !s.neckFit || s.neckFit.drape.lean < 0.15) return null;
          const c = window.__cloth;
          const b = await c.still(false);
          const m = c.scarf(b.img);
          if (!(m.n > ${rest.n} * 1.15 && m.sag < ${rest.sag} - 0.02)) return null;
          c.shots.typing = b.url;
          return { m, drape: s.neckFit.drape };
        })()`,
        'the scarf leaning while the cat types',
        25000,
        50,
      ),
    );
    await keep('typing', 'worn-cloth-scarf-typing-hard-from-behind');
    assert.ok(seen.m.n > rest.n * 1.15 && seen.m.sag < rest.sag - 0.02, JSON.stringify({ rest, seen }));
    assert.ok(seen.drape.lean > 0.15, JSON.stringify(seen.drape));
  } finally {
    await pet('window.__petHost.pet.setOrbit(0, 0), true');
  }
});

test('a long-coat cat wearing the scarf has its fur pressed under it, not through it', async () => {
  await petPoll('!window.__petHost.pet.activityStatus().typing', 'the cat done typing', 20000);
  // the same long-coat cat drawn without its fur, then with it
  await wear({ ...LONG, fur: { enabled: false } });
  const bare = await stillScarf('bare', 'm.n > 300');
  await keep('bare', 'worn-cloth-long-coat-without-fur');
  await wear(LONG);
  await petPoll(
    'window.__petHost.pet.accessoryStatus().neckFit?.furContact === 1',
    'the fur contact of the scarf on the long coat',
  );
  const long = await stillScarf('long', `m.n > 0 && m.n !== ${bare.n}`);
  await keep('long', 'worn-cloth-long-coat-scarf');
  await app.screenshot('pet', 'worn-cloth-long-coat-scarf-window');
  assert.ok(long.n > bare.n * 0.4, `scarf shown over the long fur: ${JSON.stringify({ bare, long })}`);
  await wear(SHORT);
});

// The pet window's part of the compositor's screen, written under the build
// folder; with `focus` (a box in the window, from the pet's travel status)
// also that part enlarged three times.
async function screenOfPet(name, focus = null) {
  const pet = await app.evaluate(
    'pet',
    '({ x: window.screenX, y: window.screenY, w: window.innerWidth, h: window.innerHeight })',
  );
  const grab = await grabScreen(app.display);
  grab.save(name, { x: pet.x, y: pet.y, w: pet.w, h: pet.h });
  if (focus) {
    const pad = 0.25 * (focus.right - focus.left);
    const area = {
      x: Math.round(pet.x + focus.left - pad),
      y: Math.round(pet.y + focus.top - pad),
      w: Math.round(focus.right - focus.left + 2 * pad),
      h: Math.round(focus.bottom - focus.top + 2 * pad),
    };
    grab.save(`${name}-close`, area, 3);
  }
}

const motion = async (value) => {
  const client = await app.client('pet');
  await client.Emulation.setEmulatedMedia({ features: [{ name: 'prefers-reduced-motion', value }] });
};

test('washing its face in the scarf, the cat holds its paw in front of its chin', async () => {
  await petPoll('!window.__petHost.pet.travelStatus().desktop', 'the cat at its desk', 30000);
  await motion('no-preference');
  try {
    // the left paw raised into the face: its sole in the head's upper three
    // quarters (on a starved machine a wash's few frames can all miss that
    // moment: up to three washes are watched)
    let seen = null;
    for (let wash = 0; wash < 3 && !seen; wash += 1) {
      const answer = await main('window.quorvaneApi.runBuddyV2State("washFace")');
      assert.ok(answer && typeof answer.message === 'string', JSON.stringify(answer));
      seen = await petPoll(
        `(() => { const s = window.__petHost.pet.travelStatus();
          const h = s.headBox;
          return h && s.paws[0].v < h.top + 0.75 * (h.bottom - h.top) && s; })()`,
        'the paw up at the face',
        20000,
        30,
      ).catch(() => null);
    }
    assert.ok(seen, 'the paw up at the face in one of three washes');
    await screenOfPet('worn-cloth-washing-face', seen.headBox);
    // and from the side, where a leg through the chin would show
    await pet('window.__petHost.pet.setOrbit(70, 0), true');
    const side = await petPoll(
      `(() => { const s = window.__petHost.pet.travelStatus();
        const h = s.headBox;
        return h && s.paws[0].v < h.top + 0.75 * (h.bottom - h.top) && s; })()`,
      'the paw up at the face, seen from the side',
      20000,
      30,
    );
    await screenOfPet('worn-cloth-washing-face-side', side.headBox);
    assert.ok(seen.paws[0].v < seen.headBox.bottom, JSON.stringify(seen.paws));
  } finally {
    await pet('window.__petHost.pet.setOrbit(0, 0), true');
    await motion('reduce');
  }
});

// In the pet page: each drawn frame of a bird chase is looked at, keeping
// where the body stood on the screen when the walk began (ground), its
// highest point and the status of the first frame well above the ground (up).
const LEAP_RECORD = `(() => {
  const rec = (window.__leapRecord = { ground: null, highest: null, up: null, frames: 0, done: false });
  const tick = () => {
    if (rec.done) return;
    const s = window.__petHost.pet.travelStatus();
    if (s && s.adventure === 'desktopBird') {
      if (rec.ground === null && s.walking) rec.ground = s.screen.bottom;
      if (rec.ground !== null) {
        rec.frames += 1;
        rec.highest = rec.highest === null ? s.screen.bottom : Math.min(rec.highest, s.screen.bottom);
        if (!rec.up && s.screen.bottom < rec.ground - 0.06 * s.height) rec.up = s;
      }
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return true;
})()`;

test('a long-coat cat in its scarf leaping after the bird: the scarf stays on the fur', async () => {
  await wear(LONG);
  await petPoll('window.__petHost.pet.accessoryStatus().neckFit?.furContact === 1', 'the fur contact on the long coat');
  await motion('no-preference');
  try {
    // in the air: the body's lowest screen point well above where it walked.
    // The page watches each drawn frame of the chase itself, from before it
    // starts (a starved machine's round trips could otherwise come after the
    // leap); a chase whose few frames all miss the leap is watched again, up
    // to three chases.
    let ground = null;
    let up = null;
    const seen = [];
    for (let chase = 0; chase < 3 && !up; chase += 1) {
      if (chase) await petPoll('!window.__petHost.pet.travelStatus().desktop', 'the cat back at its desk', 60000);
      await pet(LEAP_RECORD);
      const answer = await main('window.quorvaneApi.runBuddyV2State("desktopBird")');
      assert.ok(answer && typeof answer.message === 'string', JSON.stringify(answer));
      const rec = await petPoll(
        `((r) => (r.up || (r.ground !== null && !window.__petHost.pet.travelStatus().desktop)) && r)(window.__leapRecord)`,
        'the leap or the end of the bird chase',
        90000,
      );
      await pet('window.__leapRecord.done = true');
      ground = rec.ground;
      up = rec.up;
      seen.push({ ground: rec.ground, highest: rec.highest, frames: rec.frames });
    }
    assert.ok(up, `the leap in one of three bird chases: ${JSON.stringify(seen)}`);
    await screenOfPet('worn-cloth-long-coat-scarf-leap', up.headBox);
    // two more moments of the leap (the window moves under the compositor, so several pictures)
    for (const k of [2, 3]) {
      await new Promise((r) => setTimeout(r, 120));
      const s = await pet('window.__petHost.pet.travelStatus()');
      await screenOfPet(`worn-cloth-long-coat-scarf-leap-${k}`, s.headBox);
    }
    const fit = await status();
    assert.ok(up.screen.bottom < ground, JSON.stringify({ ground, up: up.screen }));
    assert.equal(fit.neckFit?.furContact, 1, 'the fur meets the scarf');
  } finally {
    await motion('reduce');
    await petPoll('!window.__petHost.pet.travelStatus().desktop', 'the cat back at its desk', 60000);
    await wear(SHORT);
  }
});
