// The touch interaction's system presets and the signature that tells two
// sets of rules apart by what they play.
import {
  INTERACTION_PARTS,
  TOUCH_MODES,
  touchDuration,
  touchActionSelection,
  normalizeTouchPlayback,
} from './cat/behavior/touch-config.js';

const rule = (part, mode, mood, actions, repeat = 'once') =>
  Object.freeze({ part, mode, mood, actions: Object.freeze(actions), repeat });

export const TOUCH_PRESETS = Object.freeze([
  Object.freeze({
    id: 'daily',
    name: '日常亲近',
    description: '摸摸头、碰一碰小手，给你温柔的回应。',
    tags: Object.freeze(['摸头回应', '动动耳朵', '轻轻甩尾']),
    rules: Object.freeze([
      rule('head', 'hover', 'happy', ['pet'], 'whileActive'),
      rule('head', 'click', 'happy', ['tiltL', 'blink']),
      rule('leftEar', 'click', 'happy', ['earL']),
      rule('rightEar', 'click', 'happy', ['earR']),
      rule('leftHand', 'click', 'happy', ['lickL']),
      rule('rightHand', 'click', 'happy', ['lickR']),
      rule('tail', 'click', 'happy', ['sweep']),
    ]),
  }),
  Object.freeze({
    id: 'quiet',
    name: '安静陪伴',
    description: '只在点击时轻轻回应，适合专注工作。',
    tags: Object.freeze(['点击触发', '轻轻眨眼', '短暂回应']),
    rules: Object.freeze([
      rule('head', 'click', 'happy', ['blink']),
      rule('leftEar', 'click', 'happy', ['earL']),
      rule('rightEar', 'click', 'happy', ['earR']),
      rule('tail', 'click', 'happy', ['flick']),
    ]),
  }),
  Object.freeze({
    id: 'playful',
    name: '活泼撒娇',
    description: '歪头、踩奶、翻肚皮，互动时多陪你玩一会。',
    tags: Object.freeze(['歪头撒娇', '开心踩奶', '翻翻肚皮']),
    rules: Object.freeze([
      rule('head', 'hover', 'happy', ['tiltL', 'tiltR'], 'whileActive'),
      rule('head', 'click', 'happy', ['pet', 'knead']),
      rule('belly', 'click', 'happy', ['belly']),
      rule('leftHand', 'click', 'happy', ['lickL', 'knead']),
      rule('rightHand', 'click', 'happy', ['lickR', 'knead']),
      rule('tail', 'click', 'happy', ['sweep', 'flick']),
    ]),
  }),
  Object.freeze({
    id: 'sensitive',
    name: '傲娇小猫',
    description: '喜欢摸头，碰到尾巴或肚子会表达小脾气。',
    tags: Object.freeze(['摸头开心', '碰尾生气', '转头不理']),
    rules: Object.freeze([
      rule('head', 'hover', 'happy', ['pet'], 'whileActive'),
      rule('head', 'click', 'happy', ['tiltR', 'blink']),
      rule('belly', 'click', 'angry', ['lookAway']),
      rule('tail', 'click', 'angry', ['angry', 'flick']),
      rule('leftEar', 'click', 'angry', ['earL', 'lookAway']),
      rule('rightEar', 'click', 'angry', ['earR', 'lookAway']),
    ]),
  }),
]);

export function createTouchPreset(id) {
  const preset = TOUCH_PRESETS.find((p) => p.id === id);
  if (!preset) return null;
  const touchRules = {};
  const touchDetails = {};
  for (const part of INTERACTION_PARTS) touchRules[part.id] = { hover: 'none', click: 'none' };
  for (const r of preset.rules) {
    touchRules[r.part][r.mode] = r.mood;
    touchDetails[r.part] ??= {};
    touchDetails[r.part][r.mode] = {
      action: r.actions[0],
      actions: [...r.actions],
      durations: Object.fromEntries(r.actions.map((a) => [a, touchDuration(a)])),
      repeat: r.repeat,
      gapMs: 300,
      tail: [],
    };
  }
  return { interactionEnabled: true, touchRules, touchDetails, effects: { pet: 'fish', angry: 'steam' } };
}

// The rule a part and mode plays: its details, else the global state and playback.
export function effectiveRule(behavior, part, mode) {
  const mood = behavior?.touchRules?.[part]?.[mode] ?? 'none';
  if (mood === 'none') return null;
  const detail = behavior?.touchDetails?.[part]?.[mode];
  const playback = normalizeTouchPlayback(behavior?.touchPlayback);
  if (!detail) {
    const state = mood === 'happy' ? (behavior?.happyState ?? 'pet') : (behavior?.angryState ?? 'angry');
    return {
      mood,
      actions: [[state, touchDuration(state)]],
      repeat: playback.repeat,
      gapMs: playback.gapMs,
      details: false,
    };
  }
  return {
    mood,
    actions: touchActionSelection(detail).map((a) => [a.id, a.seconds]),
    repeat: detail.repeat ?? playback.repeat,
    gapMs: detail.gapMs ?? playback.gapMs,
    details: true,
  };
}

export function touchPresetSignature(behavior) {
  const rules = [];
  for (const part of INTERACTION_PARTS) {
    for (const mode of TOUCH_MODES) {
      const r = effectiveRule(behavior, part.id, mode);
      rules.push(r ? [part.id, mode, r.mood, r.actions, r.repeat, r.gapMs] : 'none');
    }
  }
  return JSON.stringify([behavior?.effects?.pet ?? 'fish', behavior?.effects?.angry ?? 'steam', rules]);
}

export const countRules = (behavior) =>
  INTERACTION_PARTS.reduce(
    (n, part) => n + TOUCH_MODES.filter((m) => (behavior?.touchRules?.[part.id]?.[m] ?? 'none') !== 'none').length,
    0,
  );
