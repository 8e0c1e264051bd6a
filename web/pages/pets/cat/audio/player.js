// A small sample player: one audio context, a decode cache, channels whose
// pending plays a stop invalidates, and at most 16 voices at once.

import { soundUrl } from './catalog.js';
import { requestAsset } from '../../../../utils/asset-request.js';
import { now } from '../core/clock.js';

export const MAX_VOICES = 16;

// Through XMLHttpRequest: the desktop shell's web engine refuses fetch() on
// the page scheme.
async function defaultFetch(file) {
  try {
    return await requestAsset(soundUrl(file), 'arraybuffer');
  } catch {
    throw new Error(`无法加载音频文件：${file}`);
  }
}

function defaultContext() {
  const Ctor = globalThis.AudioContext ?? globalThis.webkitAudioContext;
  return Ctor ? new Ctor() : null;
}

export function createAudioPlayer({ contextFactory = defaultContext, fetchAudio = defaultFetch, clock = now } = {}) {
  let context = null;
  let disposed = false;
  const cache = new Map();
  const versions = new Map();
  const voices = [];

  function ctx() {
    if (!context) context = contextFactory();
    if (!context) throw new Error('当前环境不支持音频播放。');
    return context;
  }

  function load(file) {
    let pending = cache.get(file);
    if (!pending) {
      pending = (async () => {
        const bytes = await fetchAudio(file);
        return ctx().decodeAudioData(bytes);
      })();
      cache.set(file, pending);
      pending.catch(() => {
        if (cache.get(file) === pending) cache.delete(file);
      });
    }
    return pending;
  }

  function stopVoice(voice) {
    const i = voices.indexOf(voice);
    if (i >= 0) voices.splice(i, 1);
    try {
      voice.source.stop();
    } catch {
      /* already ended */
    }
    try {
      voice.source.disconnect();
      voice.gain.disconnect();
    } catch {
      /* detached */
    }
  }

  return {
    voices,
    async play(file, { channel = 'action', volume = 0.45, loop = false, rate = 1, maxDelay = Infinity } = {}) {
      if (disposed || !(volume > 0)) return false;
      const requested = clock();
      const version = versions.get(channel) ?? 0;
      const c = ctx();
      if (c.state === 'suspended') c.resume?.().catch?.(() => {});
      const buffer = await load(file);
      if (disposed || (versions.get(channel) ?? 0) !== version) return false;
      if (clock() - requested > maxDelay) return false;
      if (c.state !== 'running') return false;
      while (voices.length >= MAX_VOICES) stopVoice(voices[0]);
      const source = c.createBufferSource();
      source.buffer = buffer;
      source.loop = Boolean(loop);
      source.playbackRate.value = rate;
      const gain = c.createGain();
      gain.gain.value = Math.min(1, Math.max(0, volume));
      source.connect(gain);
      gain.connect(c.destination);
      const voice = { source, gain, channel, file };
      source.onended = () => {
        const i = voices.indexOf(voice);
        if (i >= 0) voices.splice(i, 1);
      };
      voices.push(voice);
      source.start();
      return true;
    },
    stop(channel) {
      versions.set(channel, (versions.get(channel) ?? 0) + 1);
      for (const voice of voices.filter((v) => v.channel === channel)) stopVoice(voice);
    },
    preload(files) {
      for (const file of files ?? []) load(file).catch(() => {});
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      for (const voice of [...voices]) stopVoice(voice);
      cache.clear();
      try {
        context?.close?.();
      } catch {
        /* already closed */
      }
    },
  };
}
