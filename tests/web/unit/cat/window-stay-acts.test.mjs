// Washing and dozing on a window top last as long as the cat stays in that
// pose: the doze keeps its eyes closed and head lowered after it has nodded
// off, the wash keeps its paw raised and wiping, over a whole 20 s stay.
import test from 'node:test';
import assert from 'node:assert/strict';

import { makeRig } from './support/rig.mjs';

function stay(phase, seconds, every = 250) {
  const rig = makeRig();
  rig.step();
  const at = rig.now();
  rig.r.windowPose = {
    phase,
    sideStand: true,
    facing: 1,
    speed: 0,
    progress: 0,
    side: 1,
    startedAt: at,
    receivedAt: at,
  };
  const samples = [];
  for (let t = every; t <= seconds * 1000; t += every) {
    for (let n = 0; n < every / 50; n += 1) rig.step(50);
    const frame = rig.step(0);
    samples.push({ t: rig.now() - at, social: frame.social });
  }
  return samples;
}

test('a window doze closes the eyes and lowers the head for the whole stay', () => {
  const samples = stay('doze', 20);
  const settled = samples.filter((s) => s.t >= 3000);
  assert.ok(settled.length > 60);
  for (const { t, social } of settled) {
    assert.equal(social.id, 'doze');
    assert.ok(social.lids >= 0.9, `lids ${social.lids} at ${t} ms`);
    assert.ok(
      social.weight > 0.99 && social.headPitch > 0.15,
      `head ${social.headPitch} x ${social.weight} at ${t} ms`,
    );
  }
});

test('a window wash keeps washing for the whole stay: the paw stays up and wipes again and again', () => {
  const samples = stay('wash', 20);
  const settled = samples.filter((s) => s.t >= 1500);
  for (const { t, social } of settled) {
    assert.equal(social.id, 'washFace');
    assert.ok(social.weight > 0.99, `weight ${social.weight} at ${t} ms`);
  }
  // Wipes after the first act's 5 s, several of them: the wipe value rises
  // and falls again.
  const late = samples.filter((s) => s.t >= 6000).map((s) => s.social.wash);
  const strokes = late.filter((v, i) => i > 0 && v > 0.6 && late[i - 1] <= 0.6).length;
  assert.ok(strokes >= 4, `wipes after 6 s: ${strokes} (${late.map((v) => v.toFixed(2)).join(' ')})`);
});
