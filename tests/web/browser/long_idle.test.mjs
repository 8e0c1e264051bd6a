// The long-idle plan in the real main page over a fake native host: after the
// plan's delay the brain asks `table` for the layout and sends the cat onto the
// front window, reports the playback to the settings page ("buddy" events and
// the configuration's `longIdlePlayback`), leaves the cat where it is when the
// user is back ("desktop-active"), follows a plan switched off, and hands a
// desktop trip over to window play.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';
import { mainHost, SIGNED_OUT_PRODUCTION } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

const HOME = { x: 1500, y: 700, width: 296, height: 260 };
const FRONT = { id: '4194311', x: 300, y: 420, width: 900, height: 500 };
const LONG_IDLE = {
  enabled: true,
  afterValue: 1,
  afterUnit: 'seconds',
  profiles: [{ id: 'nap', name: '午后', actions: ['jump'], durations: { jump: 30 } }],
};

function host(longIdle = LONG_IDLE) {
  const state = { pet: { ...HOME }, layouts: 0 };
  const moves = [];
  const controls = [];
  const saves = [];
  const { handler } = mainHost({
    snapshot: SIGNED_OUT_PRODUCTION,
    commands: {
      settings: (args) => {
        if (args.patch) {
          saves.push(args.patch);
          return args.patch;
        }
        return args.section === 'pet' ? { enabled: true, behavior: { longIdle } } : {};
      },
      surfaces: () => [{ ...FRONT }, { id: '77', x: 0, y: 0, width: 1920, height: 1040 }],
      pet_control: (args) => {
        controls.push({ action: args.action, data: args.data });
        return null;
      },
      table: (args) => {
        if (args.action === 'move') {
          moves.push(args.data);
          state.pet = { ...state.pet, x: args.data.x, y: args.data.y };
          return null;
        }
        if (args.action === 'bowls' || args.action === 'props' || args.action === 'progress') return {};
        state.layouts += 1;
        return {
          scale: 1,
          displays: [
            {
              id: 0,
              bounds: { x: 0, y: 0, width: 1920, height: 1080 },
              workArea: { x: 0, y: 0, width: 1920, height: 1040 },
            },
          ],
          pet: { ...state.pet },
          cursor: { x: 10, y: 10 },
        };
      },
    },
  });
  return {
    state,
    moves,
    controls,
    saves,
    handler,
    poses: () => controls.filter((c) => c.action === 'window-pose').map((c) => c.data),
  };
}

async function waitFor(check, what, ms = 8000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 40));
  }
  assert.fail(`timed out waiting for ${what}`);
}

test('the plan starts after its delay, is reported to the settings page and leaves the cat in place when the user is back', async () => {
  const h = host();
  const view = await session.openPage('/', {
    label: 'main',
    handler: h.handler,
    platform: { os: 'linux', features: ['surfaces'] },
  });
  try {
    await view.page.waitForFunction(() => typeof renderTabs === 'function');
    await view.page.evaluate(() => {
      window.__playback = [];
      window.addEventListener('buddy', (event) => {
        if (event.detail && event.detail.runtimeOnly) window.__playback.push(event.detail.longIdlePlayback);
      });
    });
    const playback = () => view.page.evaluate(async () => (await window.quorvaneApi.getBuddyV2()).longIdlePlayback);
    await waitFor(() => view.listening().has('desktop-active'), 'the desktop life driver');

    await waitFor(() => h.poses().some((p) => p.phase === 'sit'), 'the cat sitting on the front window');
    assert.ok(Math.abs(h.state.pet.y + 0.76 * HOME.height - FRONT.y) <= 1, 'the paws on the window top');
    const playing = await playback();
    assert.equal(playing.phase, 'playing');
    assert.deepEqual(
      [playing.action, playing.profileId, playing.profileName, playing.step, playing.total],
      ['jump', 'nap', '午后', 1, 1],
    );
    assert.ok(playing.remainingMs > 0 && playing.remainingMs <= 30000, `${playing.remainingMs}`);
    const reported = await view.page.evaluate(() => window.__playback.map((p) => p.phase));
    assert.ok(reported.includes('playing'), reported.join());

    const layoutsBefore = h.state.layouts;
    const where = { ...h.state.pet };
    const moved = h.moves.length;
    await view.emit('desktop-active', null);
    await waitFor(async () => (await playback()).phase === 'waiting', 'the plan waiting again');
    assert.equal(h.poses().at(-1).phase, 'off', 'the play ended');
    assert.equal(h.moves.length, moved, 'the cat was not sent home');
    assert.deepEqual(h.state.pet, where);
    // One second of quiet later the plan starts again from the cat's new place.
    await waitFor(() => h.state.layouts > layoutsBefore, 'the next start asking for the layout', 4000);

    const behavior = await view.page.evaluate(async () => (await window.quorvaneApi.getBuddyV2()).behavior);
    await view.page.evaluate((b) => window.quorvaneApi.setBuddyV2Behavior(b), {
      ...behavior,
      longIdle: { ...behavior.longIdle, enabled: false },
    });
    await waitFor(async () => (await playback()).phase === 'disabled', 'the plan switched off');
    assert.ok(h.saves.some((s) => s.behavior && s.behavior.longIdle && s.behavior.longIdle.enabled === false));
    assert.ok(
      h.saves.every((s) => !('longIdlePlayback' in s)),
      'the playback status is never stored',
    );
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('a desktop trip hands over to the next step, a jump onto the front window', async () => {
  const h = host({
    enabled: true,
    afterValue: 1,
    afterUnit: 'seconds',
    profiles: [{ id: 'trip', name: '出门', actions: ['desktopRoll', 'jump'], durations: { desktopRoll: 1, jump: 30 } }],
  });
  const view = await session.openPage('/', {
    label: 'main',
    handler: h.handler,
    platform: { os: 'linux', features: ['surfaces'] },
  });
  try {
    await view.page.waitForFunction(() => typeof renderTabs === 'function');
    const playback = () => view.page.evaluate(async () => (await window.quorvaneApi.getBuddyV2()).longIdlePlayback);
    await waitFor(
      () => h.poses().some((p) => typeof p.queueToken === 'string' && p.queueToken.startsWith('desktop:')),
      'the roll as a plan step',
    );
    const during = await playback();
    assert.equal(during.action, 'desktopRoll');
    assert.equal(during.nextAction, 'jump');
    await waitFor(() => h.poses().some((p) => p.phase === 'sit'), 'the cat sitting on the front window', 12000);
    const first = h.poses().findIndex((p) => p.phase === 'sit');
    const lastTrip = h
      .poses()
      .findLastIndex((p) => typeof p.queueToken === 'string' && p.queueToken.startsWith('desktop:'));
    assert.ok(lastTrip < first, 'the trip ended before the jump');
    const jumping = await playback();
    assert.deepEqual([jumping.phase, jumping.action, jumping.step, jumping.total], ['playing', 'jump', 2, 2]);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
