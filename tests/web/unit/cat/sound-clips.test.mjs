import test from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';

import { buildClip, CLIP_NAMES } from '../../../../tools/catsounds/generate.mjs';
import { ACTION_SOUNDS, KEYBOARD_SOUNDS } from '../../../../web/pages/pets/cat/audio/catalog.js';

const LENGTHS = {
  'cat-purr-recorded.wav': 4.8,
  'cat-yawn-recorded.wav': 6.5,
  'cat-meow-recorded.wav': 1.5,
  'cat-lick-recorded.wav': 3.0,
  'cat-sneeze-recorded.wav': 0.9,
  'cat-hiss-recorded.wav': 2.3,
  'cat-sleep-recorded.wav': 4.4,
};

test('every catalogued sound is a distinct, audible mono 16-bit clip', () => {
  const needed = new Set([
    ...ACTION_SOUNDS.map((s) => s.file),
    ...KEYBOARD_SOUNDS.flatMap((k) => [k.down, k.up]),
    'eat-recorded.wav',
    'bury-recorded.wav',
    'poop.wav',
  ]);
  for (const name of needed) assert.ok(CLIP_NAMES.includes(name), name);
  const hashes = new Set();
  for (const name of CLIP_NAMES) {
    const wav = buildClip(name);
    assert.equal(wav.toString('ascii', 0, 4), 'RIFF');
    assert.equal(wav.readUInt16LE(20), 1);
    assert.equal(wav.readUInt16LE(22), 1, `${name} is mono`);
    assert.equal(wav.readUInt16LE(34), 16);
    const rate = wav.readUInt32LE(24);
    assert.equal(rate, /^(eat|bury|poop)/.test(name) ? 24000 : 44100, name);
    const samples = wav.readUInt32LE(40) / 2;
    const seconds = samples / rate;
    if (LENGTHS[name]) assert.ok(Math.abs(seconds - LENGTHS[name]) < 0.01, `${name} lasts ${seconds}`);
    if (name.startsWith('keyboard-')) assert.ok(seconds >= 0.08 && seconds <= 0.1, `${name} lasts ${seconds}`);
    let sum = 0;
    for (let i = 0; i < samples; i += 1) sum += (wav.readInt16LE(44 + i * 2) / 32768) ** 2;
    assert.ok(Math.sqrt(sum / samples) > 0.02, `${name} is audible`);
    hashes.add(createHash('sha256').update(wav.subarray(44)).digest('hex'));
  }
  assert.equal(hashes.size, CLIP_NAMES.length);
});

test('the clips are the same on every run', () => {
  assert.ok(buildClip('cat-meow-recorded.wav').equals(buildClip('cat-meow-recorded.wav')));
});
