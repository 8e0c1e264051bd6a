// A window-play jump in the real app from one application window's top to
// another's: the cat, already standing side-on, stays side-on through the
// crouch, the leap and the landing, its body pitched nose up and then down
// over the leap. The compositor's screen is taken mid-leap for a person to
// look at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDisplay, pagePoll, until, startWithPet, stopAll, grabScreen } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay({ compositor: true });
  app = await startWithPet(display.display, { enabled: true, petType: 'cat' });
});

after(() => stopAll(app, display));

const status = () => app.evaluate('pet', 'window.__petHost.pet.travelStatus()');

// In the pet page: the drawn body's pitch on every frame of a side-on leap,
// also kept with the progress of the leap that frame was drawn for
// (pitches: [progress, pitch]): a starved page draws few frames of it.
const RECORD_SIDE_LEAP = `(() => {
  const rec = window.__sideLeap = { frames: 0, sideOn: 0, low: Infinity, high: -Infinity, pitches: [], phases: [], done: false };
  const pet = window.__petHost.pet;
  const tick = () => {
    if (rec.done) return;
    const s = pet.travelStatus();
    if (s && s.phase && rec.phases[rec.phases.length - 1] !== s.phase) rec.phases.push(s.phase);
    if (s && s.phase === 'jump') {
      rec.frames += 1;
      if (s.walking && s.sideStand) rec.sideOn += 1;
      rec.low = Math.min(rec.low, s.bodyPitch);
      rec.high = Math.max(rec.high, s.bodyPitch);
    }
    if (s && s.motion.phase === 'jump') rec.pitches.push([s.motion.progress, s.bodyPitch]);
    if (rec.frames > 0 && s && s.phase === 'sit') rec.settled = true;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return true;
})()`;

test('a jump from one window top to another leaps side-on, nose up and then down onto the new edge', async (t) => {
  const { spawn } = await import('node:child_process');
  const xmessage = (name, geometry) =>
    spawn('xmessage', ['-name', name, '-geometry', geometry, `the ${name} window`], {
      env: { ...process.env, DISPLAY: app.display },
      stdio: 'ignore',
    });
  const front = async (name) => {
    const id = await app.xdotool('search', '--sync', '--limit', '1', '--classname', `^${name}$`);
    await app.xdotool('windowactivate', '--sync', id);
    await app.evaluate(
      'main',
      pagePoll(
        `__FERNWICK__.invoke('surfaces', {}).then((rows) => rows[0] && rows[0].id === ${JSON.stringify(id)})`,
        `the ${name} window in front`,
        30000,
      ),
      { timeout: 60000 },
    );
  };
  // Home first: the window of the test before has gone, and the cat with it.
  await app.evaluate('pet', pagePoll('!window.__petHost.pet.travelStatus().phase', 'the cat back at its desk', 60000), {
    timeout: 90000,
  });
  const first = xmessage('first', '640x240+260+520');
  const second = xmessage('second', '640x240+1100+300');
  try {
    await front('first');
    await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("jump")');
    await app.evaluate(
      'pet',
      pagePoll('window.__petHost.pet.travelStatus().phase === "sit"', 'the cat sitting on the first window', 60000),
      { timeout: 90000 },
    );
    await app.evaluate('pet', RECORD_SIDE_LEAP);
    await front('second');
    // Mid-leap (nose up), the compositor's screen is taken; a starved
    // machine's round trips can all come after the leap.
    let shot = null;
    await until(
      'the cat mid-leap, or the leap over',
      async () => {
        if (await app.evaluate('pet', 'Boolean(window.__sideLeap.settled)')) return true;
        const s = await status();
        if (!(s && s.phase === 'jump' && s.sideStand && s.bodyPitch < -0.1)) return false;
        const grab = await grabScreen(app.display);
        const at = await app.evaluate(
          'pet',
          '({ x: window.screenX, y: window.screenY, w: innerWidth, h: innerHeight })',
        );
        shot = {
          status: s,
          at,
          file: grab.save('travel-window-side-leap', { x: at.x - 60, y: at.y - 60, w: at.w + 120, h: at.h + 120 }),
        };
        return true;
      },
      { timeout: 60000, interval: 5 },
    );
    const rec = await app.evaluate(
      'pet',
      pagePoll('window.__sideLeap.settled && window.__sideLeap', 'the cat settled on the second window', 60000),
      { timeout: 90000 },
    );
    await app.evaluate('pet', 'window.__sideLeap.done = true');
    assert.deepEqual(rec.phases.slice(0, 4), ['sit', 'crouch', 'jump', 'land'], rec.phases.join(' '));
    assert.equal(rec.sideOn, rec.frames, `every leap frame side-on (${rec.sideOn} of ${rec.frames})`);
    // The nose is highest a quarter into the leap and lowest at its end:
    // each is held where the page drew that part of the leap.
    const drawn = rec.pitches.map(([p, v]) => `${p.toFixed(2)}:${v.toFixed(3)}`).join(' ');
    t.diagnostic(`leap drawn at (progress:pitch) ${drawn}`);
    if (rec.pitches.some(([p]) => p > 0.17 && p < 0.38))
      assert.ok(Math.abs(rec.low + 0.18) < 0.03, `nose up in the leap: ${rec.low} (${drawn})`);
    else assert.ok(rec.low < -0.05, `nose up in the leap: ${rec.low} (${drawn})`);
    assert.ok(rec.high < 0.125, `nose down to land: ${rec.high} (${drawn})`);
    if (rec.pitches.some(([p]) => p >= 0.9)) assert.ok(rec.high > 0.08, `nose down to land: ${rec.high} (${drawn})`);
    else assert.ok(rec.high > 0, `nose down to land: ${rec.high} (${drawn})`);
    if (shot) assert.ok(shot.status.walking, 'the picture is of the side-on cat');
    else t.diagnostic('the leap was over before a round trip saw it: no picture mid-leap');
    await app.screenshot('pet', 'travel-window-side-settled');
  } finally {
    first.kill();
    second.kill();
  }
});
