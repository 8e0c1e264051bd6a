// The desktop cat as a whole animal in the real app (Xvfb, openbox and a
// compositor): on a window's face its forepaws grip the points the window
// play gives and its hind feet push against the window; wandering, its tail
// streams behind it; following the pointer, it turns its head and eyes to
// it; bumping into the screen, its eyes go dizzy. The pictures are written
// under the build folder for a person to look at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { startDisplay, pagePoll, grabScreen, startWithPet, stopAll } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay({ compositor: true });
  app = await startWithPet(display.display, { enabled: true, petType: 'cat' });
});

after(() => stopAll(app, display));

const status = () => app.evaluate('pet', 'window.__petHost.pet.travelStatus()');
const atDesk = () =>
  app.evaluate('pet', pagePoll('!window.__petHost.pet.travelStatus().desktop', 'the cat back at its desk', 90000), {
    timeout: 120000,
  });
// The pet window on the screen, in screen pixels.
const petBounds = () =>
  app.evaluate(
    'pet',
    '({ x: window.screenX, y: window.screenY, w: window.innerWidth, h: window.innerHeight, screenW: screen.width, screenH: screen.height })',
  );

test("on a window's face both forepaws grip at the contacts and the hind feet push against the window", async () => {
  const pet = await petBounds();
  // a window whose face lies behind the lower part of the pet window
  const other = spawn(
    'xmessage',
    [
      '-name',
      'wall',
      '-geometry',
      `${pet.w + 160}x${Math.round(pet.h * 0.75)}+${pet.x - 80}+${pet.y + Math.round(pet.h * 0.3)}`,
      'a window to climb',
    ],
    { env: { ...process.env, DISPLAY: app.display }, stdio: 'ignore' },
  );
  try {
    await app.xdotool('search', '--sync', '--limit', '1', '--classname', '^wall$');
    const contacts = [
      { u: 0.37, v: 0.3 },
      { u: 0.65, v: 0.28 },
    ];
    const hindContacts = [
      { u: 0.45, v: 0.74 },
      { u: 0.56, v: 0.76 },
    ];
    const pose = { phase: 'climb', side: 1, p: 0.42, cycle: 0, contacts, hindContacts, restart: true };
    await app.evaluate('pet', `window.__petHost.pet.setWindowPose(${JSON.stringify(pose)}), true`);
    const s = await app.evaluate(
      'pet',
      pagePoll(
        `(() => { const s = window.__petHost.pet.travelStatus(); return s.climbing.every(Boolean) && s.climbLegs.every(Boolean) && s; })()`,
        'the cat on the window',
        30000,
      ),
      { timeout: 60000 },
    );
    // let the paws settle onto their contacts
    const settled = await app
      .evaluate(
        'pet',
        pagePoll(
          `(() => { const s = window.__petHost.pet.travelStatus(); const c = ${JSON.stringify(contacts)};
          return s.paws.every((p, i) => Math.abs(p.u / s.width - c[i].u) < 0.03 && Math.abs(p.v / s.height - c[i].v) < 0.06) && s; })()`,
          'the paws on their contacts',
          30000,
        ),
        { timeout: 60000 },
      )
      .catch(() => null);
    const last = settled ?? (await status());
    await grabScreen(app.display).then((g) =>
      g.save('motion-window-climb', { x: pet.x - 40, y: pet.y - 20, w: pet.w + 80, h: pet.h + 40 }),
    );
    await app.screenshot('pet', 'motion-window-climb-page');
    assert.deepEqual(s.climbing, [true, true]);
    assert.deepEqual(s.climbLegs, [true, true]);
    // the two forepaws at their contact points (the sole's screen point sits
    // just below the paw's centre)
    for (const [i, paw] of last.paws.entries()) {
      const u = paw.u / last.width;
      const v = paw.v / last.height;
      assert.ok(Math.abs(u - contacts[i].u) < 0.03, `paw ${i} at u ${u}`);
      assert.ok(Math.abs(v - contacts[i].v) < 0.06, `paw ${i} at v ${v}`);
    }
    // apart in depth: one forepaw in front of the other
    assert.ok(Math.abs(last.paws[0].z - last.paws[1].z) > 0.3, JSON.stringify(last.paws));
  } finally {
    other.kill();
    await app.evaluate('pet', 'window.__petHost.pet.setWindowPose({ phase: "off" }), true');
  }
});

test('"桌面闲逛": the tail streams behind the walking cat as a chain', async () => {
  await atDesk();
  await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("desktopWander")');
  const s = await app.evaluate(
    'pet',
    pagePoll(
      `(() => { const s = window.__petHost.pet.travelStatus(); return s.walking && s.desktop && Math.abs(Math.sin(s.heading)) > 0.7 && s; })()`,
      'the cat walking sideways',
      60000,
    ),
    { timeout: 90000 },
  );
  await app.screenshot('pet', 'motion-wander-tail');
  assert.equal(s.tailChain, true, 'the walking tail chain');
  await atDesk();
});

test('following the pointer, the head and eyes turn to the side the pointer is on', async () => {
  const shots = {};
  const firsts = [];
  const setRunMode = (mode) =>
    app.evaluate(
      'main',
      `(async () => { const b = (await window.quorvaneApi.getBuddyV2()).behavior;
        await window.quorvaneApi.setBuddyV2Behavior({ ...b, stateControls: { ...b.stateControls, runMode: '${mode}' } }); })()`,
    );
  // a run in the "follow" mode follows the pointer
  await setRunMode('follow');
  try {
    // Each side from the desk, where the cat faces the viewer: the pointer
    // is put beside it, low on the screen, before the run starts, and the
    // head turns to it while the body is still turning that way. Every
    // painted frame is looked at in the page, since that turn is brief when
    // frames are slow; a miss is tried again from the desk.
    for (const [name, dx] of [
      ['left', -0.9],
      ['right', 0.9],
    ]) {
      const turned = dx < 0 ? 's.headYaw < -0.15 && s.gazeX < -0.1' : 's.headYaw > 0.15 && s.gazeX > 0.1';
      for (let attempt = 0; attempt < 3 && !shots[name]; attempt++) {
        await atDesk();
        const b = await petBounds();
        const x = Math.min(b.screenW - 1, Math.max(0, Math.round(b.x + b.w / 2 + dx * b.w)));
        const y = Math.min(b.screenH - 1, Math.max(0, Math.round(b.y + b.h * 0.8)));
        await app.xdotool('mousemove', String(x), String(y));
        await app.evaluate(
          'pet',
          `(() => {
            const watch = (window.__followWatch = { seen: null, first: null });
            const look = () => {
              if (window.__followWatch !== watch) return;
              const s = window.__petHost?.pet?.travelStatus?.();
              if (s && s.followingPointer) {
                watch.first ??= { headYaw: s.headYaw, heading: s.heading };
                if (${turned}) watch.seen = { headYaw: s.headYaw, gazeX: s.gazeX };
              }
              if (!watch.seen) requestAnimationFrame(look);
            };
            requestAnimationFrame(look);
          })()`,
        );
        await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("desktopRun")');
        shots[name] = await app
          .evaluate('pet', pagePoll('window.__followWatch.seen', `the head turned ${name}`, 20000, 50), {
            timeout: 60000,
          })
          .catch(() => null);
        if (shots[name]) await app.screenshot('pet', `motion-follow-${name}`);
        firsts.push(await app.evaluate('pet', 'window.__followWatch.first'));
        await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("idle")');
      }
    }
    const seen = JSON.stringify({ shots, firsts });
    assert.ok(shots.left && shots.right, seen);
    assert.ok(shots.left.headYaw < -0.15 && shots.right.headYaw > 0.15, seen);
    assert.ok(shots.left.gazeX < 0 && shots.right.gazeX > 0, seen);
  } finally {
    await app.evaluate('pet', 'window.__followWatch = null').catch(() => null);
    await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("idle")').catch(() => null);
    await setRunMode('normal');
  }
  await atDesk();
});

test('"撞屏幕": after bumping into the screen the eyes go dizzy', async () => {
  await atDesk();
  await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("desktopApproach")');
  const s = await app.evaluate(
    'pet',
    pagePoll(
      // the eyes close over the frames after the bump, fewer of them on a
      // busy machine: wait for them while the cat is still dizzy
      `(() => { const s = window.__petHost.pet.travelStatus(); return s.adventure === 'desktopApproach' && s.dizzy > 0.8 && s.eyeClosure >= 0.3 && s; })()`,
      'the dizzy cat with its eyes half closed',
      60000,
    ),
    { timeout: 90000 },
  );
  await app.screenshot('pet', 'motion-screen-bump');
  assert.ok(s.eyeClosure >= 0.3, `eye closure ${s.eyeClosure}`);
  assert.ok(s.stars > 0, 'stars circle the head');
  await atDesk();
});
