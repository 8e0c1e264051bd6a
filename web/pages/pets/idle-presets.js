// The idle behaviour's system presets: each a playback mode and a few plans
// of [action id, seconds] steps. createIdlePreset builds the stored form
// (groups filled from the steps, no window actions, toy off) with fresh ids.
import {
  IDLE_HEAD_ACTIONS,
  IDLE_BODY_ACTIONS,
  IDLE_TAIL_ACTIONS,
  IDLE_EYE_ACTIONS,
} from './cat/behavior/idle-catalog.js';
import { idleSequence } from './cat/behavior/cat-behavior.js';
import { idleActionId, idleDuration } from './cat/behavior/idle-duration.js';

const plan = (name, steps) => Object.freeze({ name, steps: Object.freeze(steps.map((s) => Object.freeze(s))) });

export const IDLE_PRESETS = Object.freeze([
  Object.freeze({
    id: 'daily',
    name: '日常陪伴',
    mode: 'auto',
    description: '张望、理毛、伸展，轮流陪伴你的日常。',
    plans: Object.freeze([
      plan('看看周围', [
        ['eyes:follow', 8],
        ['lookL', 2],
        ['lookR', 2],
        ['earL', 1],
        ['sweep', 3],
      ]),
      plan('爱干净', [
        ['lickL', 3.5],
        ['lickR', 3.5],
        ['washFace', 5],
        ['chestLick', 4],
        ['eyes:calm', 6],
      ]),
      plan('活动一下', [
        ['stretch', 4],
        ['pawShake', 2.8],
        ['resettle', 3.4],
        ['loaf', 8],
        ['eyes:blink', 3],
      ]),
    ]),
  }),
  Object.freeze({
    id: 'quiet',
    name: '安静专注',
    mode: 'sequence',
    description: '安静坐着、偶尔眨眼，配合舒缓的小动作。',
    plans: Object.freeze([
      plan('安静陪你', [
        ['eyes:calm', 20],
        ['loaf', 15],
        ['eyes:blink', 3],
      ]),
      plan('轻轻张望', [
        ['eyes:follow', 12],
        ['earR', 1],
        ['tilt', 2],
        ['tailDown', 8],
      ]),
      plan('舒展放松', [
        ['stretch', 4],
        ['resettle', 3.4],
        ['eyes:calm', 20],
      ]),
    ]),
  }),
  Object.freeze({
    id: 'playful',
    name: '活泼好奇',
    mode: 'random',
    description: '看看尾巴、偷偷按键盘，随机带来一点小惊喜。',
    plans: Object.freeze([
      plan('发现小动静', [
        ['lookL', 2],
        ['tilt', 2],
        ['bugHunt', 5],
        ['flick', 2],
        ['eyes:follow', 6],
      ]),
      plan('桌边小淘气', [
        ['sneakKey', 3.6],
        ['mouseHug', 4.6],
        ['pawShake', 2.8],
        ['headShake', 2.4],
      ]),
      plan('和尾巴玩', [
        ['tailWatch', 4],
        ['sweep', 3],
        ['tailHug', 5],
        ['resettle', 3.4],
      ]),
    ]),
  }),
  Object.freeze({
    id: 'cozy',
    name: '慵懒休息',
    mode: 'sequence',
    description: '打个哈欠、揣手打盹，再慢慢伸个懒腰。',
    plans: Object.freeze([
      plan('准备歇一会', [
        ['yawn', 4],
        ['chestLick', 4],
        ['loaf', 12],
        ['tailDown', 8],
      ]),
      plan('迷迷糊糊', [
        ['doze', 15],
        ['eyes:calm', 12],
        ['tailHug', 8],
      ]),
      plan('慢慢醒神', [
        ['yawn', 3],
        ['stretch', 5],
        ['washFace', 5],
        ['eyes:blink', 3],
      ]),
    ]),
  }),
]);

const ids = (list) => new Set(list.map((a) => a.id));
const GROUPS = [
  ['head', ids(IDLE_HEAD_ACTIONS)],
  ['body', ids(IDLE_BODY_ACTIONS)],
  ['tail', ids(IDLE_TAIL_ACTIONS)],
  ['eyeActions', ids(IDLE_EYE_ACTIONS)],
];

const newId = () =>
  globalThis.crypto?.randomUUID ? globalThis.crypto.randomUUID() : `p-${Math.random().toString(16).slice(2)}`;

// A stored plan from [id, seconds] steps.
export function planFromSteps(name, steps, id = newId()) {
  const p = {
    id,
    name,
    head: [],
    body: [],
    tail: [],
    window: [],
    eyeActions: [],
    order: [],
    durations: {},
    toy: { mode: 'off', frequency: 'normal' },
  };
  for (const [action, secs] of steps) {
    for (const [group, set] of GROUPS) if (set.has(action) && !p[group].includes(action)) p[group].push(action);
    p.order.push(action);
    p.durations[action] = secs;
  }
  return p;
}

export function createIdlePreset(id) {
  const preset = IDLE_PRESETS.find((p) => p.id === id);
  if (!preset) return null;
  const profiles = preset.plans.map((p) => planFromSteps(p.name, p.steps));
  return { playbackMode: preset.mode, profiles, selectedProfileId: profiles[0].id };
}

const stepSeconds = (p, key) => idleDuration(key, p.durations?.[key] ?? p.durations?.[idleActionId(key)]);

// Equal for two sets that play the same: the mode, and per plan its name and
// the [action id, seconds] of its steps.
export function idlePresetSignature(snap) {
  const profiles = Array.isArray(snap?.profiles) ? snap.profiles : [];
  return JSON.stringify([
    snap?.playbackMode ?? 'auto',
    profiles.map((p) => [p.name, idleSequence(p).map((key) => [idleActionId(key), stepSeconds(p, key)])]),
  ]);
}

// User presets also tell their toys apart.
export function idleCustomSignature(snap) {
  const profiles = Array.isArray(snap?.profiles) ? snap.profiles : [];
  return JSON.stringify([
    snap?.playbackMode ?? 'auto',
    profiles.map((p) => [
      p.name,
      p.toy?.mode ?? 'off',
      idleSequence(p).map((key) => [idleActionId(key), stepSeconds(p, key)]),
    ]),
  ]);
}
