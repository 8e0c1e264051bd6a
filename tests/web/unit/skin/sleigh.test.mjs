import test from 'node:test';
import assert from 'node:assert/strict';

import {
  createSleigh,
  stepSleigh,
  SleighBells,
  BELL_NOTES,
  midiToHz,
} from '../../../../web/pages/desktop-skin/christmas-snow/sleigh.js';
import { createSnow, configureSnow, stepSnow } from '../../../../web/pages/desktop-skin/christmas-snow/snow-model.js';

const fixed = (...values) => {
  let i = 0;
  return () => values[Math.min(i++, values.length - 1)];
};
const config = { showSleigh: true, sleighSize: 1 };

test('the first sleigh comes after 10..22 s, crosses in 9 s, and the next wait counts only while the sky is empty', () => {
  // wait = 10 + 0.5 × 12 = 16 s; then direction (0.1 < 0.7: right), base height, phase, next wait 33 s.
  const random = fixed(0.5, 0.1, 0.5, 0.5, 0.5);
  const sleigh = createSleigh(random);
  assert.equal(sleigh.wait, 16);
  let starts = 0;
  const env = {
    width: 1520,
    height: 760,
    config,
    random,
    onStart: () => {
      starts += 1;
    },
  };
  let t = 0;
  while (!sleigh.active && t < 30) {
    stepSleigh(sleigh, 0.05, env);
    t += 0.05;
  }
  assert.ok(Math.abs(t - 16) < 0.06, `started at ${t}`);
  assert.equal(starts, 1);
  assert.equal(sleigh.active.dir, 1);
  assert.equal(sleigh.active.scale, 1);
  assert.ok(sleigh.active.baseY >= 84);
  const startedAt = t;
  while (sleigh.active && t < 40) {
    stepSleigh(sleigh, 0.05, env);
    t += 0.05;
  }
  const crossing = t - startedAt;
  assert.ok(crossing > 8 && crossing < 9.2, `crossing took ${crossing} s`);
  assert.ok(sleigh.wait > 33 - 0.01 && sleigh.wait <= 33, 'the wait did not run during the crossing');
  assert.ok(sleigh.sparks.length > 0);
  stepSleigh(sleigh, 0.05, { ...env, config: { ...config, showSleigh: false } });
  assert.equal(sleigh.sparks.length, 0);
});

test('a new sleigh nonce starts a crossing at once; switching the sleigh off removes it', () => {
  const snow = createSnow({ random: fixed(0.5), width: 1200, height: 700 });
  let rings = 0;
  snow.onSleigh = () => {
    rings += 1;
  };
  configureSnow(snow, {});
  assert.equal(snow.sleigh.active, null);
  configureSnow(snow, { sleighNonce: 1 });
  assert.ok(snow.sleigh.active);
  assert.equal(rings, 1);
  stepSnow(snow, 1 / 30);
  configureSnow(snow, { showSleigh: false });
  assert.equal(snow.sleigh.active, null);
});

test('the bells ring six notes with two partials each, and a new ring stops the previous one', () => {
  const made = [];
  const context = {
    currentTime: 1,
    state: 'running',
    destination: {},
    createOscillator() {
      const osc = {
        frequency: {},
        stopped: 0,
        connect: (node) => node,
        start() {},
        stop() {
          this.stopped += 1;
        },
      };
      made.push(osc);
      return osc;
    },
    createGain: () => ({
      gain: { setValueAtTime() {}, linearRampToValueAtTime() {}, exponentialRampToValueAtTime() {} },
      connect: (n) => n,
    }),
  };
  let contexts = 0;
  const bells = new SleighBells(() => {
    contexts += 1;
    return context;
  });
  bells.ring();
  assert.equal(made.length, BELL_NOTES.length * 3);
  assert.ok(Math.abs(made[0].frequency.value - midiToHz(74)) < 1e-9);
  assert.ok(Math.abs(made[1].frequency.value - midiToHz(74) * 2.72) < 1e-9);
  const first = made.slice();
  bells.ring();
  assert.equal(contexts, 1, 'one shared audio context');
  assert.ok(
    first.every((osc) => osc.stopped >= 2),
    'the earlier ring is stopped',
  );
});
