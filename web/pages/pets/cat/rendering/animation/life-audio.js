// Sounds of the desktop meal and the litter action, played on the action's
// own clock so that a late frame joins a sound in progress and a pellet's
// landing tap never plays twice.

import { clamp } from '../motion-curves.js';
import { soundUrl } from '../../audio/catalog.js';
import { requestAsset } from '../../../../../utils/asset-request.js';

export const LIFE_CLIPS = Object.freeze({
  eat: 'eat-recorded.wav',
  drink: 'cat-lick-recorded.wav',
  bury: 'bury-recorded.wav',
  poop: 'poop.wav',
});
const DROP_LEAD_S = 0.58;
const DROP_LENGTH_S = 0.98;

// The clip of this moment: {kind, start (s on the action clock), drop (pellet index or null)} or null.
export function lifeClip(s) {
  if (s.feeding) {
    if (s.clock >= 1.3 && s.clock < 4.8 && s.eating > 0.1)
      return { kind: s.water ? 'drink' : 'eat', start: 1.3, drop: null };
    return null;
  }
  if (!s.litter) return null;
  for (let i = 0; i < 4; i += 1) {
    const landing = 2.2 + i + (s.reduced ? 0 : 0.48);
    const start = landing - DROP_LEAD_S;
    if (s.clock >= start && s.clock < start + DROP_LENGTH_S) return { kind: 'poop', start, drop: i };
  }
  if (s.clock >= 11 && s.clock < 14.36) return { kind: 'bury', start: 11, drop: null };
  return null;
}

function defaultContext() {
  const Ctor = globalThis.AudioContext ?? globalThis.webkitAudioContext;
  return Ctor ? new Ctor() : null;
}

export function createLifeAudio({
  contextFactory = defaultContext,
  fetchClip = (file) => requestAsset(soundUrl(file), 'arraybuffer'),
} = {}) {
  let context = null;
  let action = null; // {id, clock, played: Set of drop cues}
  let playing = null; // {kind, start, source, gain}
  let wanted = null; // the clip the action asks for this frame
  let resuming = false;
  const buffers = new Map(); // kind -> Promise | AudioBuffer | Error

  const stop = () => {
    if (!playing) return;
    const p = playing;
    playing = null;
    try {
      p.gain.gain.setTargetAtTime(0, context.currentTime, 0.008);
      p.source.stop(context.currentTime + 0.04);
    } catch {
      /* already ended */
    }
  };

  function buffer(kind) {
    const have = buffers.get(kind);
    if (have instanceof Error) return null;
    if (have && !(have instanceof Promise)) return have;
    if (!have) {
      const pending = Promise.resolve(fetchClip(LIFE_CLIPS[kind]))
        .then((bytes) => context.decodeAudioData(bytes))
        .then(
          (decoded) => {
            buffers.set(kind, decoded);
          },
          (error) => {
            buffers.set(kind, error instanceof Error ? error : new Error(String(error)));
            console.warn(`life audio ${kind}: ${error?.message ?? error}`);
          },
        );
      buffers.set(kind, pending);
    }
    return null;
  }

  return {
    // s: {enabled, volume, id (the action), clock (s), feeding, water, eating, litter, reduced}
    update(s) {
      if (!s.id) {
        action = null;
        stop();
        return;
      }
      if (!context && !s.enabled) return;
      if (!action || action.id !== s.id || s.clock < action.clock - 0.5) {
        stop();
        action = { id: s.id, clock: s.clock, played: new Set() };
      }
      const back = s.clock < action.clock;
      action.clock = s.clock;
      const clip = lifeClip(s);
      wanted = clip?.kind ?? null;
      const volume = clamp(Number.isFinite(s.volume) ? s.volume : 0.5, 0, 1);
      if (
        !s.enabled ||
        volume === 0 ||
        !clip ||
        (back && !(playing?.drop !== null && clip?.drop !== null)) ||
        (playing && (playing.kind !== clip.kind || playing.start !== clip.start))
      )
        stop();
      if (!s.enabled || volume === 0 || !clip) return;
      context ??= contextFactory();
      if (!context) return;
      if (context.state === 'suspended') {
        if (!resuming) {
          resuming = true;
          context.resume?.().finally?.(() => {
            resuming = false;
          });
        }
        return;
      }
      const level = volume * (clip.drop === null ? 0.65 : clip.start < 4 ? 0.9 : 0.75);
      if (playing) {
        playing.gain.gain.setTargetAtTime(level, context.currentTime, 0.03);
        return;
      }
      if (clip.drop !== null && action.played.has(clip.drop)) return;
      const data = buffer(clip.kind);
      if (!data) return;
      const source = context.createBufferSource();
      source.buffer = data;
      const gain = context.createGain();
      const t = context.currentTime;
      if (clip.drop !== null) gain.gain.setValueAtTime(level, t);
      else {
        gain.gain.setValueAtTime(0, t);
        gain.gain.linearRampToValueAtTime(level, t + 0.025);
      }
      source.connect(gain);
      gain.connect(context.destination);
      source.onended = () => {
        try {
          source.disconnect();
          gain.disconnect();
        } catch {
          /* gone */
        }
        if (playing?.source === source) playing = null;
      };
      source.start(t, clip.drop !== null ? 0 : Math.max(0, s.clock - clip.start));
      if (clip.drop !== null) action.played.add(clip.drop);
      playing = { kind: clip.kind, start: clip.start, drop: clip.drop, source, gain };
    },
    // The clip playing now and the clip the action asks for.
    status: () => ({ kind: playing?.kind ?? null, wanted }),
    dispose() {
      stop();
      try {
        context?.close?.();
      } catch {
        /* closed */
      }
      context = null;
      action = null;
    },
  };
}

// Called by the overlay step with the renderer as `this`.
export function updateLifeAudio() {
  const wp = this.windowPose;
  const feeding = wp?.adventure === 'desktopFeed';
  const litter = wp?.adventure === 'desktopPoop';
  const options = this.config.lifeAudio ?? {};
  const visible = globalThis.document?.visibilityState !== 'hidden';
  const enabled = options.enabled !== false && this.config.soundEnabled !== false && visible;
  if (!(feeding || litter) && !this.lifeAudio) return;
  this.lifeAudio ??= createLifeAudio();
  const elapsed = Number(wp?.elapsed) || 0;
  this.lifeAudio.update({
    id: feeding || litter ? `${wp.adventure}:${wp.startedAt ?? ''}:${wp.foodToken ?? ''}` : null,
    clock: feeding ? Number(wp.eatTime) || 0 : elapsed / 1000,
    feeding,
    litter,
    water: wp?.mealKind === 'water',
    eating: Number(wp?.eating) || 0,
    reduced: this.reduceMotion,
    enabled,
    volume: options.volume,
  });
}

// Stops the playing clip and closes the audio context (on pause and on
// dispose of the renderer, which is `this`).
export function disposeLifeAudio() {
  this.lifeAudio?.dispose?.();
}
