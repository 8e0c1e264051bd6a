// Window play and desktop trips in the real main page over a fake native
// host: the brain polls `surfaces`, moves the pet window onto the front
// window's top edge through `table` "move", sends the poses with
// `pet_control` "window-pose", stops polling when a grab ends the play, and
// answers the pet page's window-action request once its stay is over; a
// random run moves the window inside the work area until "idle" stops it.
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

function host(storedPet = { enabled: true }) {
  const state = { pet: { ...HOME }, surfaces: 0, inFlight: 0, maxInFlight: 0 };
  const moves = [];
  const controls = [];
  const { handler } = mainHost({
    snapshot: SIGNED_OUT_PRODUCTION,
    commands: {
      settings: (args) => {
        if (args.patch) return args.patch;
        return args.section === 'pet' ? structuredClone(storedPet) : {};
      },
      surfaces: async () => {
        state.surfaces += 1;
        state.inFlight += 1;
        state.maxInFlight = Math.max(state.maxInFlight, state.inFlight);
        await new Promise((r) => setTimeout(r, 30));
        state.inFlight -= 1;
        return [{ ...FRONT }, { id: '77', x: 0, y: 0, width: 1920, height: 1040 }];
      },
      pet_control: (args) => {
        // The window's place when the call arrived, read with it: the run
        // moves on while a test looks.
        controls.push({ action: args.action, data: args.data, pet: { ...state.pet } });
        return null;
      },
      table: (args) => {
        if (args.action === 'move') {
          moves.push(args.data);
          state.pet = { ...state.pet, x: args.data.x, y: args.data.y };
          return null;
        }
        if (args.action === 'bowls' || args.action === 'props' || args.action === 'progress') return {};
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
    handler,
    poses: () => controls.filter((c) => c.action === 'window-pose').map((c) => c.data),
    posesWithPlace: () => controls.filter((c) => c.action === 'window-pose'),
  };
}

async function waitFor(check, what, ms = 8000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 40));
  }
  assert.fail(`timed out waiting for ${what}`);
}

const pawsOnTop = (h) => h.moves.length > 0 && Math.abs(h.state.pet.y + 0.76 * HOME.height - FRONT.y) <= 1;

test('jump from the state panel: the pet window lands on the front window top, a grab ends it and the polling stops', async () => {
  const h = host();
  const view = await session.openPage('/', {
    label: 'main',
    handler: h.handler,
    platform: { os: 'linux', features: ['surfaces'] },
  });
  try {
    await view.page.waitForFunction(() => typeof renderTabs === 'function');
    await waitFor(() => view.listening().has('pet-grab'), 'the desktop life driver');
    const answer = await view.page.evaluate(() => window.quorvaneApi.runBuddyV2State('jump'));
    assert.deepEqual(answer, { message: '正在寻找可落脚的窗口上沿…' });
    await waitFor(() => pawsOnTop(h) && h.poses().at(-1).phase === 'sit', 'the cat sitting on the window');
    const x = h.state.pet.x + 0.5 * HOME.width;
    assert.ok(x > FRONT.x && x < FRONT.x + FRONT.width, `paws over the window at ${x}`);
    // In order (a slow tick may skip the short crouch or landing, never reorder them).
    const order = ['crouch', 'jump', 'land', 'sit'];
    const phases = [...new Set(h.poses().map((p) => p.phase))];
    assert.ok(phases.includes('jump') && phases.at(-1) === 'sit', phases.join());
    assert.deepEqual(
      phases,
      order.filter((p) => phases.includes(p)),
    );
    assert.equal(h.state.maxInFlight, 1, 'one surfaces call at a time');

    await view.emit('pet-grab', {});
    await waitFor(() => h.poses().at(-1).phase === 'off', 'the end of the play');
    const polled = h.state.surfaces;
    await new Promise((r) => setTimeout(r, 500));
    assert.ok(h.state.surfaces <= polled + 1, 'the polling stopped');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('a window action asked by the pet page carries its token and is answered when the stay is over', async () => {
  const h = host();
  const view = await session.openPage('/', {
    label: 'main',
    handler: h.handler,
    platform: { os: 'linux', features: ['surfaces'] },
  });
  try {
    await view.page.waitForFunction(() => typeof renderTabs === 'function');
    await waitFor(() => view.listening().has('pet-idle'), 'the desktop life driver');
    await view.emit('pet-foot', { u: 0.5, v: 0.8, stridePixels: 40 });
    await view.emit('pet-idle', { token: 'nap-1', id: 'window:doze', seconds: 1 });
    await waitFor(() => h.poses().some((p) => p.phase === 'doze'), 'the doze on the window');
    assert.ok(Math.abs(h.state.pet.y + 0.8 * HOME.height - FRONT.y) <= 1, 'the reported foot anchor');
    assert.ok(h.poses().every((p) => p.idleRequest === 'nap-1'));
    await waitFor(() => h.controls.some((c) => c.action === 'idle-done'), 'the answer');
    assert.deepEqual(
      h.controls.filter((c) => c.action === 'idle-done').map((c) => c.data),
      [{ token: 'nap-1' }],
    );
    assert.deepEqual({ x: h.state.pet.x, y: h.state.pet.y }, { x: HOME.x, y: HOME.y }, 'back home');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('a random run from the state panel moves the pet window inside the work area; "idle" stops it where it is', async () => {
  const h = host({ enabled: true, behavior: { stateControls: { runMode: 'random', footprints: true } } });
  const view = await session.openPage('/', {
    label: 'main',
    handler: h.handler,
    platform: { os: 'linux', features: ['surfaces'] },
  });
  try {
    await view.page.waitForFunction(() => typeof renderTabs === 'function');
    await waitFor(() => view.listening().has('pet-grab'), 'the desktop life driver');
    const answer = await view.page.evaluate(() => window.quorvaneApi.runBuddyV2State('desktopRun'));
    assert.deepEqual(answer, { message: '小猫正在当前屏幕内随机奔跑，拖动小猫或点击“恢复待机”可原地停止。' });
    await waitFor(() => h.moves.length > 20, 'the run');
    assert.ok(h.moves.every((m) => m.x >= 0 && m.y >= 0 && m.x + HOME.width <= 1920 && m.y + HOME.height <= 1040));
    const { data: pose, pet } = h.posesWithPlace().at(-1);
    assert.equal(pose.adventure, 'desktopRun');
    assert.equal(pose.footprints, true);
    assert.deepEqual(pose.footprintOrigin, { x: pet.x, y: pet.y }, 'the window origin for the trail');
    assert.deepEqual(await view.page.evaluate(() => window.quorvaneApi.runBuddyV2State('idle')), {
      message: '已恢复待机。',
    });
    await waitFor(() => h.poses().at(-1).phase === 'off', 'the end of the run');
    const where = { ...h.state.pet };
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(h.state.pet, where, 'it stays where it stopped');
    assert.notDeepEqual({ x: where.x, y: where.y }, { x: HOME.x, y: HOME.y });
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
