// The state panel's groups and the movement settings shared by the desktop
// trips, window play and the long-idle queue.

import { catStates, tailStates, TOY_DEMO_STATES } from './demo-catalog.js';
import { HEAD_COMPANION_ACTIONS, BODY_COMPANION_ACTIONS } from './companion-actions.js';
import { DESKTOP_ADVENTURES } from './desktop-adventures.js';
import { WINDOW_ACTIONS } from './window-actions.js';
import { SLEEP_POSES, WAKE_STATE } from './sleep-pose.js';
import { clamp, roundTo } from '../core/math.js';
import { isPlainObject, isFiniteNumber } from '../core/values.js';

const item = (a) => Object.freeze({ id: a.id, label: a.label });
const byIds = (ids) => Object.freeze(ids.map((id) => item(catStates.find((s) => s.id === id))));

const BASIC_STATES = Object.freeze(catStates.filter((s) => !TOY_DEMO_STATES.includes(s.id)).map(item));

export const STATE_GROUPS = Object.freeze([
  Object.freeze({
    id: 'basic',
    label: '基础动作',
    hint: '看向、清洁、伸展与情绪动作，点击执行后播放一次。',
    actions: BASIC_STATES,
  }),
  Object.freeze({
    id: 'desktop',
    label: '桌面互动',
    hint: '在桌面活动、跳上窗口或沿任务栏行走。窗口上方需要留出站立空间，拖动小猫可中断互动。',
    actions: Object.freeze([...DESKTOP_ADVENTURES.map(item), ...WINDOW_ACTIONS.map(item)]),
  }),
  Object.freeze({
    id: 'sleep',
    label: '睡觉',
    hint: '选择睡姿让小猫休息，点击“醒来”结束睡眠。',
    actions: Object.freeze([...SLEEP_POSES.map(item), item(WAKE_STATE)]),
  }),
  Object.freeze({
    id: 'tail',
    label: '尾巴动作',
    hint: '单独控制尾巴动作，执行后播放一次。',
    actions: Object.freeze(tailStates.map(item)),
  }),
]);

const HEAD_IDS = [
  'lookL',
  'lookR',
  'tiltL',
  'tiltR',
  'earL',
  'earR',
  'lickL',
  'lickR',
  'yawn',
  'washFace',
  'lookAway',
  ...HEAD_COMPANION_ACTIONS.map((a) => a.id),
];
const BODY_IDS = ['belly', 'knead', 'scratchEar', ...BODY_COMPANION_ACTIONS.map((a) => a.id)];
const EYE_IDS = ['blink'];
const MOOD_IDS = BASIC_STATES.map((s) => s.id).filter(
  (id) => id !== 'idle' && ![...HEAD_IDS, ...BODY_IDS, ...EYE_IDS].includes(id),
);

export const BASIC_STATE_GROUPS = Object.freeze([
  Object.freeze({ id: 'head', label: '头部动作', actions: byIds(HEAD_IDS) }),
  Object.freeze({ id: 'body', label: '身体动作', actions: byIds(BODY_IDS) }),
  Object.freeze({ id: 'eyes', label: '眼睛动作', actions: byIds(EYE_IDS) }),
  Object.freeze({ id: 'mood', label: '情绪动作', actions: byIds(MOOD_IDS) }),
]);

export const DESKTOP_STATE_GROUPS = Object.freeze([
  Object.freeze({ id: 'desktop', label: '桌面活动', actions: Object.freeze(DESKTOP_ADVENTURES.map(item)) }),
  Object.freeze({ id: 'window', label: '窗口互动', actions: Object.freeze(WINDOW_ACTIONS.map(item)) }),
]);

export const RUN_MODES = Object.freeze(['normal', 'random', 'follow']);
export const WINDOW_TARGETS = Object.freeze(['front', 'fixed']);

export const STATE_CONTROL_NUMBERS = Object.freeze({
  runSpeed: [0.5, 2, 1],
  wanderSpeed: [0.5, 2, 1],
  birdSpeed: [0.5, 2, 1],
  windowSpeed: [0.5, 2, 1],
  actionSeconds: [1, 600, 30],
  windowStay: [0, 600, 0],
});
const BOOLS = Object.freeze({ viewerInteraction: true, footprints: false, windowRun: false });
const CHOICES = Object.freeze({ runMode: [RUN_MODES, 'normal'], windowTarget: [WINDOW_TARGETS, 'front'] });

export const DEFAULT_STATE_CONTROLS = Object.freeze({
  runMode: 'normal',
  runSpeed: 1,
  wanderSpeed: 1,
  birdSpeed: 1,
  windowSpeed: 1,
  viewerInteraction: true,
  actionSeconds: 30,
  footprints: false,
  windowTarget: 'front',
  windowRun: false,
  windowStay: 0,
});

export function normalizeStateControls(input, base) {
  const v = isPlainObject(input) ? input : {};
  const b = isPlainObject(base) ? base : {};
  const out = {};
  for (const key of Object.keys(DEFAULT_STATE_CONTROLS)) {
    if (key in STATE_CONTROL_NUMBERS) {
      const [lo, hi, def] = STATE_CONTROL_NUMBERS[key];
      const raw = isFiniteNumber(v[key]) ? v[key] : isFiniteNumber(b[key]) ? b[key] : def;
      out[key] = roundTo(clamp(raw, lo, hi), 2);
    } else if (key in BOOLS) {
      out[key] = typeof v[key] === 'boolean' ? v[key] : typeof b[key] === 'boolean' ? b[key] : BOOLS[key];
    } else {
      const [allowed, def] = CHOICES[key];
      out[key] = allowed.includes(v[key]) ? v[key] : allowed.includes(b[key]) ? b[key] : def;
    }
  }
  return out;
}

const SPEED_KEY = {
  desktopWander: 'wanderSpeed',
  desktopBird: 'birdSpeed',
  desktopRun: 'runSpeed',
  desktopFollow: 'runSpeed',
  desktopFeed: 'runSpeed',
};

export function desktopActionOptions(id, settings) {
  const s = normalizeStateControls(settings);
  return {
    runMode: s.runMode,
    viewerInteraction: s.viewerInteraction,
    footprints: s.footprints,
    speed: Object.hasOwn(SPEED_KEY, id) ? s[SPEED_KEY[id]] : 1,
  };
}
