import test from 'node:test';
import assert from 'node:assert/strict';

import { makeBody, stepStickers } from '../../../../web/pages/desktop-skin/stickers/physics.js';
import { createGame } from '../../../../web/pages/desktop-skin/stickers/merge-game.js';
import {
  REST_FRAMES,
  REST_TOLERANCE,
  mayRest,
  samePicture,
  scenePicture,
} from '../../../../web/pages/desktop-skin/stickers/rest.js';

const config = { gravity: 900, bounce: 0.55, interactive: true };

// Twenty stickers dropped over the scene, stepped the way the frame loop
// does (two half steps a frame) until the rest rule holds: → frames taken.
function framesToRest(frameSeconds) {
  let seed = 7;
  const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  const bodies = Array.from({ length: 20 }, (_, i) =>
    makeBody({ id: `s${i}`, x: 0.1 + 0.04 * i, y: 0.1 + 0.03 * (i % 5) }, 130, 110, 675, null, random),
  );
  const scene = { gameOn: false, config, bodies, cursor: null };
  let still = null;
  let stillFrames = 0;
  for (let frame = 1; frame <= 60 * 120; frame += 1) {
    stepStickers(bodies, config, null, 675, frameSeconds / 2);
    stepStickers(bodies, config, null, 675, frameSeconds / 2);
    const picture = scenePicture(scene);
    if (samePicture(picture, still, { angles: false, tolerance: REST_TOLERANCE })) stillFrames += 1;
    else [still, stillFrames] = [picture, 0];
    if (stillFrames >= REST_FRAMES && mayRest(scene)) return { frame, bodies };
  }
  return { frame: Infinity, bodies };
}

test('a dropped pile of stickers comes to rest on the floor, at 60 frames a second and at the capped step', () => {
  for (const frameSeconds of [1 / 60, 0.032]) {
    const { frame, bodies } = framesToRest(frameSeconds);
    assert.ok(Number.isFinite(frame), `no rest within two minutes of frames of ${frameSeconds} s`);
    // Resting means lying: each sticker on the floor or on one below it.
    for (const b of bodies) {
      const onFloor = b.py + b.r >= 675 - 1;
      const onOther = bodies.some(
        (o) => o !== b && o.py > b.py && Math.hypot(o.px - b.px, o.py - b.py) <= o.r + b.r + 1,
      );
      assert.ok(onFloor || onOther, `${b.id} rests in mid-air at ${b.px}, ${b.py}`);
    }
  }
});

test('a sticker within reach of the pointer, or a game still under way, keeps the scene running', () => {
  const bodies = [makeBody({ id: 'a', x: 0.5, y: 0.9 }, 100, 100, 675, null, () => 0.5)];
  const stickers = (cursor, interactive = true) => ({ gameOn: false, config: { interactive }, bodies, cursor });
  assert.equal(mayRest(stickers(null)), true);
  assert.equal(mayRest(stickers({ x: 600, y: 560 })), false, 'the pointer pushes the sticker under it');
  assert.equal(mayRest(stickers({ x: 600, y: 560 }, false)), true, 'a sticker that ignores the pointer');
  assert.equal(mayRest(stickers({ x: 100, y: 100 })), true, 'the pointer far away');

  const area = { top: 145, left: 200, right: 1000, bottom: 651 };
  const piece = (extra = {}) => ({ px: 600, py: 600, r: 25, vx: 0, vy: 0, age: 5, overflow: 0, pop: 0, ...extra });
  const game = (change) => {
    const g = createGame();
    g.bodies = [piece()];
    change(g);
    return { gameOn: true, gameReady: true, gameArea: area, game: g, bodies: [], cursor: null, config: {} };
  };
  const cases = [
    ['a settled pile', () => {}, true],
    ['a held arrow key moves the dropper', (g) => (g.keys.left = true), false],
    ['the drop cooldown runs', (g) => (g.cooldown = 0.2), false],
    ['a merge ring plays', (g) => g.effects.push({ life: 0.3 }), false],
    ['a merged piece swells', (g) => (g.bodies[0].pop = 0.1), false],
    ['a piece above the top counts towards the end', (g) => (g.bodies[0].py = 150), false],
    ['the game is over', (g) => ((g.bodies[0].py = 150), (g.over = true)), true],
  ];
  for (const [what, change, rest] of cases) assert.equal(mayRest(game(change)), rest, what);
  assert.equal(mayRest({ ...game(() => {}), gameReady: false }), true, 'a game missing a level picture never moves');
});
