// When the sticker layer may stop asking for frames: a full-screen 2D canvas
// repainted sixty times a second costs a core on a software renderer, while
// stickers lying on the floor, or a merge game whose pile has settled, look
// the same frame after frame. The scene compares what it would draw with what
// it drew last, and rests once nothing has visibly moved for a while and
// nothing is about to move by itself; the pointer, the keys, a new
// configuration or a new size wake it.

import { REACH } from './physics.js';

// Changes below these (scene units, radians) are below a tenth of a pixel:
// the scene paints again only for more.
const POSITION_TOLERANCE = 0.05;
const ANGLE_TOLERANCE = 0.0005;
// A pile at rest trembles by a few tenths of a unit (gravity against the
// pair contacts, more at low frame rates): the scene rests once every
// sticker has stayed within this of one place (about a pixel on a full-HD
// desktop).
export const REST_TOLERANCE = 0.75;
// Animation frames in a row without a visible change before the scene rests.
export const REST_FRAMES = 30;

// What the scene draws, as plain numbers: each sticker's place and turn, or
// the game's pieces, its dropper and the figures it shows.
export function scenePicture(scene) {
  if (scene.gameOn) {
    const g = scene.game;
    const out = [1, g.dropper, g.nextLevel, g.cooldown > 0 ? 1 : 0, g.over ? 1 : 0, g.score, g.highest];
    out.push(g.effects.length);
    for (const piece of g.bodies) out.push(piece.px, piece.py, piece.r, piece.pop);
    return out;
  }
  const out = [0];
  for (const body of scene.bodies) out.push(body.px, body.py, body.angle);
  return out;
}

// The two pictures look the same (angles sit at every third place of the
// sticker list; the game's figures are compared within the position
// tolerance). Without `angles` only the stickers' places count: a sticker
// wedged in a pile keeps a little sideways speed that only turns it, a few
// tenths of a degree a second, and such a pile is at rest.
export function samePicture(a, b, { angles = true, tolerance = POSITION_TOLERANCE } = {}) {
  if (!a || !b || a.length !== b.length || a[0] !== b[0]) return false;
  const stickers = a[0] === 0;
  for (let i = 1; i < a.length; i += 1) {
    const angle = stickers && i % 3 === 0;
    if (angle && !angles) continue;
    if (Math.abs(a[i] - b[i]) > (angle ? ANGLE_TOLERANCE : tolerance)) return false;
  }
  return true;
}

// The pointer is within reach of a sticker it would push.
export function pointerNear(bodies, pointer) {
  if (!pointer) return false;
  return bodies.some((body) => Math.hypot(body.px - pointer.x, body.py - pointer.y) < body.r + REACH);
}

// Nothing will move by itself: no sticker under the pointer; in the game no
// key held, no cooldown, merge ring or swelling piece running, and no piece
// above the top bound counting towards the end of the game.
export function mayRest(scene) {
  if (!scene.gameOn) return !(scene.config && scene.config.interactive && pointerNear(scene.bodies, scene.cursor));
  if (!scene.gameReady) return true;
  const g = scene.game;
  if (g.keys.left || g.keys.right || g.cooldown > 0 || g.effects.length) return false;
  if (g.over) return true;
  const top = scene.gameArea.top;
  return g.bodies.every((piece) => piece.pop === 0 && piece.py - piece.r >= top);
}
