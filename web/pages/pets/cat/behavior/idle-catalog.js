// The catalogue of the cat's idle actions, angry tail acts, toys and effects.
// Ids here mean the same in every editor, planner and renderer. Re-exported
// by cat-behavior together with the behaviour settings built on them.

import { HEAD_COMPANION_ACTIONS, BODY_COMPANION_ACTIONS } from './companion-actions.js';
import { WINDOW_ACTIONS, WINDOW_ACTION_PREFIX } from './window-actions.js';
import { NEW_YEAR_STYLES } from '../../new-year-styles.js';

const item = ([id, label]) => Object.freeze({ id, label });
const plain = (a) => Object.freeze({ id: a.id, label: a.label });

export const IDLE_HEAD_ACTIONS = Object.freeze([
  ...[
    ['lookL', '看左'],
    ['lookR', '看右'],
    ['tilt', '歪头'],
    ['earL', '动左耳'],
    ['earR', '动右耳'],
    ['lickL', '舔左手'],
    ['lickR', '舔右手'],
    ['yawn', '打哈欠'],
    ['washFace', '洗脸'],
    ['lookAway', '转头不理你'],
  ].map(item),
  ...HEAD_COMPANION_ACTIONS.map(plain),
]);

export const IDLE_BODY_ACTIONS = Object.freeze([
  ...[
    ['belly_up', '翻肚皮'],
    ['knead', '踩奶'],
    ['scratchEar', '后脚挠耳朵'],
  ].map(item),
  ...BODY_COMPANION_ACTIONS.map(plain),
]);

export const IDLE_TAIL_ACTIONS = Object.freeze(
  [
    ['floorSweep', '趴地扫尾'],
    ['tailDown', '尾巴放下'],
    ['sweep', '甩尾'],
    ['flick', '抖尾'],
  ].map(item),
);

export const IDLE_EYE_ACTIONS = Object.freeze(
  [
    ['eyes:follow', '跟随鼠标'],
    ['eyes:calm', '安静待机'],
    ['eyes:blink', '眨眼'],
  ].map(item),
);

export const IDLE_WINDOW_ACTIONS = Object.freeze(
  WINDOW_ACTIONS.filter((a) => a.id !== 'return').map((a) =>
    Object.freeze({ id: WINDOW_ACTION_PREFIX + a.id, label: a.label }),
  ),
);

export const IDLE_TOY_ACTION = Object.freeze({ id: 'toy', label: '小猫玩具' });

export const IDLE_ACTIONS = Object.freeze([
  ...IDLE_HEAD_ACTIONS,
  ...IDLE_BODY_ACTIONS,
  ...IDLE_TAIL_ACTIONS,
  ...IDLE_WINDOW_ACTIONS,
  ...IDLE_EYE_ACTIONS,
  IDLE_TOY_ACTION,
]);

export const IDLE_ACTION_IDS = Object.freeze(IDLE_ACTIONS.map((a) => a.id));

export function isIdleActionId(id) {
  return IDLE_ACTION_IDS.includes(id);
}

export const ANGRY_TAIL_ACTIONS = Object.freeze(
  [
    ['slam_key', '尾巴拍地'],
    ['sweep', '甩尾'],
    ['flick', '抖尾'],
    ['tap_key', '敲键'],
  ].map(item),
);

export const TOY_KINDS = Object.freeze([
  'ball',
  'tumbler',
  'tissue',
  'carrot',
  'crinkle',
  'duck',
  'ropeBall',
  ...NEW_YEAR_STYLES,
]);
export const TOY_MODES = Object.freeze(['off', 'random', ...TOY_KINDS]);
export const TOY_FREQUENCIES = Object.freeze(['rare', 'normal', 'often']);

export const PET_EFFECTS = Object.freeze(['fish', 'heart', 'star', 'none']);
export const ANGRY_EFFECTS = Object.freeze(['steam', 'anger', 'lightning', 'none']);
