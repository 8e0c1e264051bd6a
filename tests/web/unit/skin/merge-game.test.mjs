import test from 'node:test';
import assert from 'node:assert/strict';

import {
  LEVEL_RADII,
  TEXT,
  createGame,
  gameArea,
  applyInput,
  drop,
  stepGame,
  radiusOf,
  resetGame,
} from '../../../../web/pages/desktop-skin/stickers/merge-game.js';

const settings = { fullscreen: false, areaWidth: 50, areaHeight: 100, levels: ['a', 'b', 'c', 'd', 'e', 'f'] };
const HEIGHT = 675;
const area = gameArea(settings, HEIGHT);
const always = (value) => () => value;

function run(game, seconds, dt = 1 / 120) {
  for (let t = 0; t < seconds; t += dt) stepGame(game, area, dt);
  return game;
}

const piece = (level, px, py, extra = {}) => ({
  id: Math.random(),
  level,
  r: radiusOf(level),
  px,
  py,
  vx: 0,
  vy: 0,
  age: 0,
  overflow: 0,
  pop: 0,
  ...extra,
});

test('the play area follows the settings and the scene height', () => {
  const cases = [
    [{ fullscreen: true, areaWidth: 57, areaHeight: 100 }, 675, { left: 0, right: 1200, top: 145, bottom: 675 }],
    [{ fullscreen: false, areaWidth: 50, areaHeight: 100 }, 675, { left: 300, right: 900, top: 145, bottom: 651 }],
    // The area keeps at least 220 units of height and a bottom of 360.
    [{ fullscreen: false, areaWidth: 100, areaHeight: 50 }, 300, { left: 0, right: 1200, top: 140, bottom: 360 }],
  ];
  for (const [given, height, expected] of cases) {
    const got = gameArea(given, height);
    for (const [key, value] of Object.entries(expected))
      assert.ok(Math.abs(got[key] - value) < 1e-9, `${key}: ${got[key]} for ${JSON.stringify(given)}`);
  }
});

test('held arrows move the dropper within the area by the next piece radius; drop puts the next level in and cools down', () => {
  const game = createGame();
  applyInput(game, { left: true }, area, always(0.5));
  run(game, 2);
  assert.equal(game.dropper, area.left + LEVEL_RADII[0]);
  applyInput(game, { left: false, right: true }, area, always(0.5));
  run(game, 0.5);
  assert.ok(Math.abs(game.dropper - (area.left + LEVEL_RADII[0] + 230)) < 5, `dropper ${game.dropper}`);
  applyInput(game, { right: false, drop: true }, area, always(0.9));
  assert.equal(game.bodies.length, 1);
  assert.equal(game.bodies[0].level, 1);
  assert.equal(game.nextLevel, 2, 'a draw of 0.9 gives a level 2 next');
  // A drop during the cooldown does nothing; after it, the next one lands.
  assert.equal(drop(game, area, always(0.1)), false);
  run(game, 0.6);
  assert.equal(drop(game, area, always(0.1)), true);
  assert.equal(game.bodies[1].level, 2);
  assert.equal(game.nextLevel, 1);
});

test('two equal pieces that touch merge into the next level and score 2^level', () => {
  const game = createGame();
  game.bodies.push(piece(1, 580, area.bottom - 25), piece(1, 620, area.bottom - 25));
  run(game, 0.05);
  assert.equal(game.bodies.length, 1);
  assert.equal(game.bodies[0].level, 2);
  assert.equal(game.score, 4);
  assert.equal(game.highest, 2);
  assert.equal(TEXT.score(game.score), '合成贴纸 · 4 分');
  assert.equal(game.effects.length, 1);
  // The effect fades; the merged piece keeps its pop timer meanwhile.
  run(game, 1);
  assert.equal(game.effects.length, 0);
});

test('two level-6 pieces never merge, and unequal pieces are parted without merging', () => {
  const game = createGame();
  game.bodies.push(
    piece(6, 400, area.bottom - 110),
    piece(6, 560, area.bottom - 110),
    piece(2, 760, area.bottom - 34),
    piece(3, 800, area.bottom - 46),
  );
  run(game, 1);
  assert.deepEqual(game.bodies.map((b) => b.level).sort(), [2, 3, 6, 6]);
  assert.equal(game.score, 0);
  for (let i = 0; i < game.bodies.length; i += 1) {
    for (let j = i + 1; j < game.bodies.length; j += 1) {
      const a = game.bodies[i];
      const b = game.bodies[j];
      assert.ok(Math.hypot(a.px - b.px, a.py - b.py) > a.r + b.r - 2, 'pieces do not sink into each other');
    }
  }
});

test('a pile above the top bound for more than 2 s ends the game; R restarts at any time', () => {
  const game = createGame();
  // A column of big pieces reaching above the top, already settled.
  for (let k = 0; k < 6; k += 1) game.bodies.push(piece(6, 600, area.bottom - 110 - k * 220, { age: 5 }));
  run(game, 3);
  assert.equal(game.over, true);
  assert.equal(drop(game, area, always(0.1)), false, 'no drop after the game is over');
  applyInput(game, { restart: true }, area, always(0.1));
  assert.equal(game.over, false);
  assert.equal(game.bodies.length, 0);
  assert.equal(game.score, 0);
  assert.equal(game.nextLevel, 1);
});

test('the piece dropped last does not count towards the overflow during its first 1.5 s', () => {
  const game = createGame();
  game.bodies.push(piece(6, 600, area.top - 60, { vy: 0, age: 0 }));
  // Held in place above the top: only its age decides.
  for (let t = 0; t < 1.4; t += 1 / 60) {
    stepGame(game, area, 1 / 60);
    game.bodies[0].py = area.top - 60;
    game.bodies[0].vy = 0;
  }
  assert.equal(game.bodies[0].overflow, 0);
  assert.equal(game.over, false);
});

test('150 pieces end the game', () => {
  const game = createGame();
  for (let k = 0; k < 149; k += 1) game.bodies.push(piece(1, 600, 400, { pop: 1 }));
  assert.equal(drop(game, area, always(0.1)), true);
  assert.equal(game.over, true);
  resetGame(game);
  assert.equal(game.bodies.length, 0);
});
