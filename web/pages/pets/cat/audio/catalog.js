// The cat's recorded sounds and the audio settings of the behaviour object.

import { isPlainObject, isFiniteNumber } from '../core/values.js';
import { clamp } from '../core/math.js';

const sound = ([id, label, file, loop]) => Object.freeze({ id, label, file, loop: Boolean(loop) });

export const ACTION_SOUNDS = Object.freeze(
  [
    ['purr', '真实猫咪呼噜', 'cat-purr-recorded.wav', true],
    ['yawnRecorded', '猫咪哈欠实录（含喵叫）', 'cat-yawn-recorded.wav'],
    ['meow', '真实猫叫', 'cat-meow-recorded.wav'],
    ['rustle', '真实舔毛', 'cat-lick-recorded.wav'],
    ['sneeze', '真实猫咪喷嚏', 'cat-sneeze-recorded.wav'],
    ['hiss', '真实猫咪哈气', 'cat-hiss-recorded.wav'],
    ['sleep', '睡猫呼噜（实录）', 'cat-sleep-recorded.wav', true],
    ['tap', '按键实录（尾巴敲键）', 'keyboard-brown-down.wav'],
  ].map(sound),
);

export const KEYBOARD_SOUNDS = Object.freeze(
  [
    ['blue', '青轴 · 清脆段落'],
    ['brown', '茶轴 · 柔和段落'],
    ['red', '红轴 · 低沉线性'],
  ].map(([id, label]) => Object.freeze({ id, label, down: `keyboard-${id}-down.wav`, up: `keyboard-${id}-up.wav` })),
);

export const DEFAULT_AUDIO = Object.freeze({
  actions: Object.freeze({}),
  keyboard: Object.freeze({ enabled: false, sound: 'brown', volume: 0.45 }),
});

// Synthetic choices of earlier versions; they now follow the state's own sound.
const RETIRED_SOUNDS = new Set(['soft', 'yawn', 'wake', 'swish', 'thump']);
const ACTION_ID = /^[A-Za-z][A-Za-z0-9]{0,40}$/;
const UNSAFE = new Set(['__proto__', 'constructor', 'prototype']);

export function isActionSoundId(id) {
  return ACTION_SOUNDS.some((s) => s.id === id);
}

function validActionId(id) {
  return ACTION_ID.test(id) && !UNSAFE.has(id);
}

function soundChoice(value) {
  if (RETIRED_SOUNDS.has(value)) return 'auto';
  return value === 'auto' || isActionSoundId(value) ? value : null;
}

export function normalizeAudio(input, base) {
  const v = isPlainObject(input) ? input : {};
  const b = isPlainObject(base) ? base : DEFAULT_AUDIO;
  const va = isPlainObject(v.actions) ? v.actions : {};
  const ba = isPlainObject(b.actions) ? b.actions : {};
  const actions = {};
  for (const id of new Set([...Object.keys(ba), ...Object.keys(va)])) {
    if (!validActionId(id)) continue;
    const ve = isPlainObject(va[id]) ? va[id] : {};
    const be = isPlainObject(ba[id]) ? ba[id] : {};
    actions[id] = {
      enabled: typeof ve.enabled === 'boolean' ? ve.enabled : be.enabled === true,
      sound: soundChoice(ve.sound) ?? soundChoice(be.sound) ?? 'auto',
    };
  }
  const vk = isPlainObject(v.keyboard) ? v.keyboard : {};
  const bk = isPlainObject(b.keyboard) ? b.keyboard : {};
  const switchId = (x) => KEYBOARD_SOUNDS.some((s) => s.id === x);
  return {
    actions,
    keyboard: {
      enabled: typeof vk.enabled === 'boolean' ? vk.enabled : bk.enabled === true,
      sound: switchId(vk.sound) ? vk.sound : switchId(bk.sound) ? bk.sound : 'brown',
      volume: clamp(isFiniteNumber(vk.volume) ? vk.volume : isFiniteNumber(bk.volume) ? bk.volume : 0.45, 0, 1),
    },
  };
}

const DEFAULT_SOUND_BY_ID = {
  tapKey: 'tap',
  sneakKey: 'tap',
  angry: 'hiss',
  sneeze: 'sneeze',
  yawn: 'yawnRecorded',
  pet: 'purr',
  knead: 'purr',
  headBump: 'purr',
  cheekRub: 'purr',
  welcome: 'meow',
  reachBack: 'meow',
  lickL: 'rustle',
  lickR: 'rustle',
  lick: 'rustle',
  washFace: 'rustle',
  noseLick: 'rustle',
  chestLick: 'rustle',
};

// The sound a state plays when its setting says "auto" (null: silent).
export function defaultActionSound(id) {
  if (typeof id !== 'string') return null;
  if (id.startsWith('sleep') || id.startsWith('doze')) return 'sleep';
  return Object.hasOwn(DEFAULT_SOUND_BY_ID, id) ? DEFAULT_SOUND_BY_ID[id] : null;
}

// The sound entry a state plays under the given audio settings, or null.
export function actionSound(id, settings) {
  if (id === 'idle' || typeof id !== 'string') return null;
  const actions = isPlainObject(settings?.actions) ? settings.actions : {};
  const entry = Object.hasOwn(actions, id) ? actions[id] : null;
  if (!isPlainObject(entry) || entry.enabled !== true) return null;
  const chosen = !entry.sound || entry.sound === 'auto' ? defaultActionSound(id) : entry.sound;
  return ACTION_SOUNDS.find((s) => s.id === chosen) ?? null;
}

// Address of a sound file, relative to the pages of the engine.
export function soundUrl(file) {
  return new URL(`./${file}`, import.meta.url).href;
}
