// The cat on its way in the real app: during "桌面闲逛" the pet window's cat
// walks on four legs facing the way it goes, with its keyboard put away.
// The pictures are written under the build folder for a person to look at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDisplay, pagePoll, until, startWithPet, stopAll } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay();
  app = await startWithPet(display.display, {
    enabled: true,
    petType: 'cat',
    behavior: { stateControls: { footprints: true } },
  });
});

after(() => stopAll(app, display));

const status = () => app.evaluate('pet', 'window.__petHost.pet.travelStatus()');

// In the pet page: on every animation frame of the wander, the walking
// state, with two pictures of the cat's canvas a few steps apart.
const RECORD_WALK = `(() => {
  const pet = window.__petHost.pet;
  const rec = window.__walk = { frames: 0, walking: 0, keyboard: 0, first: null, stepped: null, shots: [], ended: false };
  const tick = () => {
    const s = pet.travelStatus();
    if (s && s.walking && s.desktop) {
      rec.walking += 1;
      if (s.keyboardShown) rec.keyboard += 1;
      if (!rec.first && Math.abs(Math.sin(s.heading)) > 0.5) { rec.first = s; rec.shots.push(pet.capturePreview()); }
      else if (rec.first && !rec.stepped && s.paws.some((p, i) => Math.abs(p.y - rec.first.paws[i].y) > 0.02 || Math.abs(p.z - rec.first.paws[i].z) > 0.05)) {
        rec.stepped = s;
        rec.shots.push(pet.capturePreview());
      }
    } else if (rec.walking > 0) {
      rec.ended = true;
      return;
    }
    rec.frames += 1;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return true;
})()`;

test('"桌面闲逛": the cat walks on four legs facing its way, and its keyboard is not drawn', async () => {
  const fs = await import('node:fs');
  const path = await import('node:path');
  const { SCREENSHOTS } = await import('./harness.mjs');
  const seated = await status();
  assert.equal(seated.walking, false);
  assert.equal(seated.keyboardShown, true, 'the seated cat has its keyboard');
  await app.screenshot('pet', 'travel-seated');

  await app.evaluate('pet', RECORD_WALK);
  const answer = await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("desktopWander")');
  assert.ok(answer && typeof answer.message === 'string', JSON.stringify(answer));
  const rec = await app.evaluate(
    'pet',
    pagePoll('window.__walk.ended && window.__walk', 'the end of the wander', 120000),
    { timeout: 150000 },
  );
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  rec.shots.forEach((url, i) =>
    fs.writeFileSync(path.join(SCREENSHOTS, `travel-wander-${i + 1}.png`), Buffer.from(url.split(',')[1], 'base64')),
  );
  const walking = rec.first;
  assert.ok(walking, `walking frames: ${rec.walking}`);
  assert.equal(walking.adventure, 'desktopWander');
  assert.equal(rec.keyboard, 0, 'no keyboard while travelling');
  assert.deepEqual(walking.hindLegs, [true, true], 'walking hind legs');
  // Four legs under a body that lies along its way: longer than it is tall,
  // the head ahead of the body in the direction of the heading.
  assert.ok(Math.hypot(walking.body.x, walking.body.z) > walking.body.y, JSON.stringify(walking.body));
  const ahead = walking.headLead.x * Math.sin(walking.heading) + walking.headLead.z * Math.cos(walking.heading);
  assert.ok(ahead > 0.6, `head lead ${JSON.stringify(walking.headLead)} heading ${walking.heading}`);
  // The paws stand at the floor and step.
  for (const paw of walking.paws) assert.ok(paw.y < 0.6, JSON.stringify(walking.paws));
  assert.ok(rec.stepped, 'the paws stepping');
  // Home again: seated at the desk with the keyboard.
  const home = await app.evaluate(
    'pet',
    pagePoll(
      '(() => { const s = window.__petHost.pet.travelStatus(); return !s.walking && s.keyboardShown && s; })()',
      'the cat back at its desk',
      60000,
    ),
    { timeout: 90000 },
  );
  assert.equal(home.desktop, false);
});

// In the props window: on every animation frame, the prints it draws, how
// old they are by its own clock and how far they have faded.
const RECORD_PRINTS = `(() => {
  const page = window.__propsPage;
  const rec = window.__prints = { frames: 0, most: 0, fading: 0, stale: 0, future: 0, untimed: 0, left: 0, oldest: null, done: false };
  const tick = () => {
    if (rec.done) return;
    const now = Date.now();
    const times = page.printTimes;
    rec.frames += 1;
    rec.most = Math.max(rec.most, times.length);
    // a print is judged stale by the time of the frame it was last drawn
    // for: on a starved page this tick can come long after that frame
    const drawnAt = page.paintedAt;
    for (const at of times) {
      if (!Number.isFinite(at)) rec.untimed += 1;
      else if (at <= drawnAt && drawnAt - at > 3200) rec.stale += 1;
      else if (at > now + 50) rec.future += 1;
    }
    for (const o of page.printOpacities) if (o > 0.02 && o < 0.3) rec.fading += 1;
    // the oldest print moving on: a print left the trail
    if (times.length && rec.oldest !== null && times[0] > rec.oldest) rec.left += 1;
    if (times.length) rec.oldest = times[0];
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return true;
})()`;

test('with footprints on, a wander leaves prints in the props window that fade on time', async () => {
  await app.evaluate(
    'pet',
    pagePoll('!window.__petHost.pet.travelStatus().desktop', 'the cat back at its desk', 60000),
    { timeout: 90000 },
  );
  const answer = await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("desktopWander")');
  assert.ok(answer && typeof answer.message === 'string', JSON.stringify(answer));
  // The props window opens with the first print.
  await app.evaluate('props', pagePoll('window.__propsPage && true', 'the props page', 60000), { timeout: 90000 });
  await app.evaluate('props', RECORD_PRINTS);
  await app.evaluate('props', pagePoll('window.__propsPage.prints >= 4', 'four prints drawn', 60000), {
    timeout: 90000,
  });
  await app.screenshot('props', 'travel-props-footprints');
  const rec = await app.evaluate(
    'props',
    pagePoll('window.__prints.left > 2 && window.__prints.fading > 0 && window.__prints', 'prints fading out', 60000),
    { timeout: 90000 },
  );
  await app.evaluate('props', 'window.__prints.done = true').catch(() => {});
  assert.ok(rec.most >= 4, `prints drawn: ${rec.most}`);
  assert.equal(rec.untimed, 0, 'every print keeps the time it was stamped');
  assert.equal(rec.future, 0, 'no print stamped later than the props window sees it');
  assert.equal(rec.stale, 0, 'no print drawn more than 3 s after it was stamped');
  // Home again, the trail is gone.
  await app.evaluate(
    'pet',
    pagePoll('!window.__petHost.pet.travelStatus().desktop', 'the cat back at its desk', 60000),
    { timeout: 90000 },
  );
  await until('the trail cleared', async () => {
    const props = (await app.windows()).find((w) => w.label === 'props');
    return !props || (await app.evaluate('props', 'window.__propsPage.prints === 0').catch(() => true));
  });
});

// In the pet page: a recorder of the window-play phases on every animation
// frame, with a picture of the cat's canvas at the middle of each phase.
// The crouch and the leap are kept with the progress of the phase their
// drawn frame was made for (\`coil\`, \`air\`: [progress, value]): a starved
// page draws few frames of the 220 ms crouch, and what it drew is judged
// by where in the phase it drew it.
const RECORD = `(() => {
  const rec = window.__travelRecord = { phases: [], crouch: 0, leap: 0, leapPaws: 0, coil: [], air: [], shots: {}, done: false };
  const pet = window.__petHost.pet;
  const tick = () => {
    if (rec.done) return;
    const s = pet.travelStatus();
    if (s && s.phase && rec.phases[rec.phases.length - 1] !== s.phase) { rec.phases.push(s.phase); (rec.times ??= []).push(Math.round(performance.now())); }
    if (s && s.motion.phase === 'crouch') rec.coil.push([s.motion.progress, s.crouch]);
    if (s && s.motion.phase === 'jump') rec.air.push([s.motion.progress, s.leapAir]);
    if (s && s.phase === 'crouch') {
      rec.crouch = Math.max(rec.crouch, s.crouch);
      if (s.crouch > 0.6 && !rec.shots.crouch) rec.shots.crouch = pet.capturePreview();
    }
    if (s && s.phase === 'jump') {
      // The picture is taken past the top of the arc: taking it stalls the
      // page, and on a slow machine a stall before the top hides it.
      const falling = s.leapAir < rec.lastAir;
      rec.lastAir = s.leapAir;
      rec.leap = Math.max(rec.leap, s.leapAir);
      if (s.leapAir > 0.6) {
        rec.leapPaws = Math.max(rec.leapPaws, Math.min(...s.paws.map((p) => p.y)));
        if (falling && !rec.shots.jump) rec.shots.jump = pet.capturePreview();
      }
    }
    // Landed: the paws follow their targets over a few drawn frames (more
    // of them on a starved page), so each frame on the top is judged with
    // the edge line of that same frame, and the last one seen is kept after
    // 40 frames without a grip.
    if (s && (s.phase === 'sit' || s.phase === 'walk') && !rec.settled) {
      const foot = pet.footAnchor();
      const edge = foot ? foot.v * s.height : NaN;
      rec.onTop = (rec.onTop ?? 0) + 1;
      if (s.paws.every((p) => Math.abs(p.v - edge) < 0.05 * s.height) || rec.onTop >= 40) {
        rec.settled = s;
        rec.edge = edge;
        rec.shots.sit = pet.capturePreview();
      }
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return true;
})()`;

test('a window jump crouches, leaps and grips the top edge of an xmessage window', async (t) => {
  const { spawn } = await import('node:child_process');
  const fs = await import('node:fs');
  const path = await import('node:path');
  const { SCREENSHOTS } = await import('./harness.mjs');
  // Home first: the wander of the test before may still be ending.
  await app.evaluate(
    'pet',
    pagePoll('!window.__petHost.pet.travelStatus().desktop', 'the cat back at its desk', 60000),
    { timeout: 90000 },
  );
  const other = spawn('xmessage', ['-name', 'ledge', '-geometry', '640x240+300+460', 'a window to jump on'], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  try {
    const id = await app.xdotool('search', '--sync', '--limit', '1', '--classname', '^ledge$');
    await app.xdotool('windowactivate', '--sync', id);
    await app.evaluate(
      'main',
      pagePoll(
        `__FERNWICK__.invoke('surfaces', {}).then((rows) => rows[0] && rows[0].id === ${JSON.stringify(id)})`,
        'the window in front',
        30000,
      ),
      { timeout: 60000 },
    );
    await app.evaluate('pet', RECORD);
    const answer = await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("jump")');
    assert.deepEqual(answer, { message: '正在寻找可落脚的窗口上沿…' });
    const rec = await app.evaluate(
      'pet',
      pagePoll('window.__travelRecord.settled && window.__travelRecord', 'the cat settled on the window', 60000),
      { timeout: 90000 },
    );
    await app.evaluate('pet', 'window.__travelRecord.done = true');
    for (const [name, url] of Object.entries(rec.shots)) {
      fs.mkdirSync(SCREENSHOTS, { recursive: true });
      fs.writeFileSync(path.join(SCREENSHOTS, `travel-window-${name}.png`), Buffer.from(url.split(',')[1], 'base64'));
    }
    assert.deepEqual(rec.phases.slice(0, 2), ['crouch', 'jump'], `${rec.phases.join(' ')} at ${rec.times}`);
    // The coil deepens through the crouch; its depth is held where the page
    // drew the crouch's last quarter, as it does on a machine with time to.
    assert.ok(rec.coil.length > 0, 'the crouch was drawn');
    const coil = rec.coil.map(([p, c]) => `${p.toFixed(2)}:${c.toFixed(2)}`).join(' ');
    for (let i = 1; i < rec.coil.length; i += 1)
      if (rec.coil[i][0] > rec.coil[i - 1][0] + 0.05)
        assert.ok(rec.coil[i][1] > rec.coil[i - 1][1], `the coil deepens with the crouch: ${coil}`);
    const deepest = Math.max(...rec.coil.map(([p]) => p));
    t.diagnostic(`crouch drawn at (progress:coil) ${coil}`);
    if (deepest >= 0.75) assert.ok(rec.crouch > 0.6, `crouched ${rec.crouch}: ${coil}`);
    else {
      assert.ok(rec.crouch > 0, `crouched ${rec.crouch}: ${coil}`);
      t.diagnostic(`the page drew the crouch only up to ${deepest.toFixed(2)} of it: ${coil}`);
    }
    // The leap is highest at the middle of the flight.
    const air = rec.air.map(([p, a]) => `${p.toFixed(2)}:${a.toFixed(2)}`).join(' ');
    if (rec.air.some(([p]) => p > 0.35 && p < 0.65)) {
      assert.ok(rec.leap > 0.8, `leapt ${rec.leap}: ${air}`);
      assert.ok(rec.leapPaws > 0.45, `paws up in the leap: ${rec.leapPaws}`);
    } else {
      assert.ok(rec.leap > 0, `leapt ${rec.leap}: ${air}`);
      t.diagnostic(`the page drew no frame of the leap's middle: ${air}`);
    }
    // Settled: both paws grip the edge line, where the window's top edge
    // meets the pet window (three quarters of the way down).
    const edge = rec.edge;
    t.diagnostic(`paws at the edge on the ${rec.onTop}. frame on the top`);
    for (const paw of rec.settled.paws)
      assert.ok(
        Math.abs(paw.v - edge) < 0.05 * rec.settled.height,
        `paw at ${paw.v}, edge ${edge} (${rec.onTop} frames)`,
      );
    await app.screenshot('pet', 'travel-window-settled');
  } finally {
    other.kill();
  }
});
