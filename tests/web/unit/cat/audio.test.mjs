import test from 'node:test';
import assert from 'node:assert/strict';

import { normalizeAudio, actionSound } from '../../../../web/pages/pets/cat/audio/catalog.js';
import { createAudioPlayer, MAX_VOICES } from '../../../../web/pages/pets/cat/audio/player.js';
import { createPetAudio } from '../../../../web/pages/pets/cat/audio/runtime.js';

function fakeContext() {
  const started = [];
  const ctx = {
    state: 'running',
    destination: {},
    closed: false,
    started,
    async decodeAudioData(bytes) {
      return { bytes };
    },
    createBufferSource() {
      const source = {
        playbackRate: { value: 1 },
        loop: false,
        stopped: false,
        connect() {},
        disconnect() {},
        start() {
          started.push(source);
        },
        stop() {
          source.stopped = true;
        },
      };
      return source;
    },
    createGain() {
      return { gain: { value: 1 }, connect() {}, disconnect() {} };
    },
    async resume() {
      ctx.state = 'running';
    },
    close() {
      ctx.closed = true;
    },
  };
  return ctx;
}

test('audio settings: retired sounds read as auto, unsafe ids are dropped, volume is clamped', () => {
  const a = normalizeAudio(
    {
      actions: {
        yawn: { sound: 'yawn' },
        pet: { enabled: true, sound: 'purr' },
        constructor: { enabled: true },
        '9bad': {},
        sleepCurl: { enabled: 'yes', sound: 'nope' },
      },
      keyboard: { enabled: true, sound: 'violet', volume: 3 },
    },
    { actions: { sleepCurl: { enabled: true, sound: 'sleep' } }, keyboard: { sound: 'red' } },
  );
  assert.deepEqual(Object.keys(a.actions).sort(), ['pet', 'sleepCurl', 'yawn']);
  assert.deepEqual(a.actions.yawn, { enabled: false, sound: 'auto' });
  assert.deepEqual(a.actions.sleepCurl, { enabled: true, sound: 'sleep' });
  assert.deepEqual(a.keyboard, { enabled: true, sound: 'red', volume: 1 });
  assert.deepEqual(normalizeAudio(null).keyboard, { enabled: false, sound: 'brown', volume: 0.45 });
  assert.equal(
    actionSound('yawn', normalizeAudio({ actions: { yawn: { enabled: true, sound: 'yawn' } } })).id,
    'yawnRecorded',
  );
  assert.equal(actionSound('idle', a), null);
});

test('a 17th voice stops the oldest one', async () => {
  const ctx = fakeContext();
  const player = createAudioPlayer({ contextFactory: () => ctx, fetchAudio: async (f) => f });
  for (let i = 0; i < MAX_VOICES + 1; i += 1)
    assert.equal(await player.play(`f${i}.wav`, { channel: 'keyboard' }), true);
  assert.equal(player.voices.length, MAX_VOICES);
  assert.equal(ctx.started[0].stopped, true);
  assert.ok(ctx.started.slice(1).every((s) => !s.stopped));
  player.dispose();
  assert.equal(ctx.closed, true);
  assert.equal(await player.play('late.wav'), false);
});

test('late, stopped and silent plays are dropped; failed loads retry', async () => {
  let t = 0;
  const ctx = fakeContext();
  let fail = true;
  let fetches = 0;
  const player = createAudioPlayer({
    contextFactory: () => ctx,
    clock: () => t,
    fetchAudio: async (f) => {
      fetches += 1;
      t += 200;
      if (f === 'bad.wav' && fail) throw new Error('无法加载音频文件：bad.wav');
      return f;
    },
  });
  assert.equal(await player.play('slow.wav', { maxDelay: 180 }), false);
  assert.equal(await player.play('slow.wav', { maxDelay: 180 }), true); // decoded now: no delay
  const pending = player.play('other.wav', { channel: 'action' });
  player.stop('action');
  assert.equal(await pending, false);
  assert.equal(await player.play('x.wav', { volume: 0 }), false);
  await assert.rejects(player.play('bad.wav'), /无法加载音频文件：bad.wav/);
  fail = false;
  assert.equal(await player.play('bad.wav'), true);
  assert.equal(fetches, 4);
  const none = createAudioPlayer({ contextFactory: () => null, fetchAudio: async () => 1 });
  await assert.rejects(none.play('a.wav'), /当前环境不支持音频播放。/);
});

function recordingPlayer() {
  const plays = [];
  const stops = [];
  return {
    plays,
    stops,
    play: async (file, options) => {
      plays.push({ file, ...options });
      return true;
    },
    stop: (channel) => stops.push(channel),
    preload() {},
    dispose() {},
  };
}

test('a held key plays one press; its release plays at 65 % volume', () => {
  const player = recordingPlayer();
  const config = {
    soundEnabled: true,
    behavior: { audio: { keyboard: { enabled: true, sound: 'blue', volume: 0.5 } } },
  };
  const audio = createPetAudio(() => config, { player });
  for (let i = 0; i < 4; i += 1) audio.input({ type: 'key', code: 'Space', down: true });
  audio.input({ type: 'key', code: 'Space', down: false });
  audio.input({ type: 'key', code: 'KeyQ', down: false }); // never pressed
  assert.deepEqual(
    player.plays.map((p) => [p.file, p.volume, p.rate, p.maxDelay, p.channel]),
    [
      ['keyboard-blue-down.wav', 0.5, 0.86, 180, 'keyboard'],
      ['keyboard-blue-up.wav', 0.325, 0.86, 180, 'keyboard'],
    ],
  );
});

test('with sounds off nothing plays, but clear still stops running sounds', () => {
  const player = recordingPlayer();
  const config = {
    soundEnabled: false,
    behavior: { audio: { actions: { pet: { enabled: true } }, keyboard: { enabled: true } } },
  };
  const audio = createPetAudio(() => config, { player });
  audio.playAction('pet');
  audio.input({ type: 'key', code: 'KeyA', down: true });
  assert.equal(player.plays.length, 0);
  player.stops.length = 0;
  audio.input({ type: 'clear' });
  assert.deepEqual(player.stops.sort(), ['action', 'keyboard']);
});

test('a sleep pose loops the snore until the cat wakes', () => {
  const player = recordingPlayer();
  const config = { behavior: { audio: { actions: { sleepCurl: { enabled: true }, pet: { enabled: true } } } } };
  const audio = createPetAudio(() => config, { player });
  audio.playAction('sleepCurl');
  assert.deepEqual(
    [player.plays[0].file, player.plays[0].loop, player.plays[0].volume],
    ['cat-sleep-recorded.wav', true, 0.4],
  );
  player.stops.length = 0;
  audio.update({ sleeping: true, interrupted: false });
  assert.deepEqual(player.stops, []);
  audio.update({ sleeping: false, interrupted: false });
  assert.deepEqual(player.stops, ['action']);
  audio.playAction('pet');
  assert.equal(player.plays[1].loop, false);
});
