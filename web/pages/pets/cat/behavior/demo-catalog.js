// States the cat can be shown in on demand: demos, tail demos, reactions.

import { COMPANION_ACTIONS } from './companion-actions.js';
import { DESKTOP_ADVENTURES } from './desktop-adventures.js';
import { SLEEP_POSES, WAKE_STATE } from './sleep-pose.js';

const item = ([id, label]) => Object.freeze({ id, label });

export const TOY_DEMO_STATES = Object.freeze(['tumbler', 'ballToy', 'tissue', 'carrot', 'crinkle', 'duck', 'ropeBall']);

export const catStates = Object.freeze([
  ...[
    ['idle', '待机'],
    ['lookL', '看左'],
    ['lookR', '看右'],
    ['tiltL', '左歪头'],
    ['tiltR', '右歪头'],
    ['earL', '动左耳'],
    ['earR', '动右耳'],
    ['lickL', '舔左手'],
    ['lickR', '舔右手'],
    ['belly', '翻肚皮'],
    ['pet', '抚摸'],
    ['angry', '生气'],
    ['yawn', '打哈欠'],
    ['washFace', '洗脸'],
    ['knead', '踩奶'],
    ['scratchEar', '后脚挠耳朵'],
    ['lookAway', '转头不理你'],
  ].map(item),
  ...COMPANION_ACTIONS.map((a) => item([a.id, a.label])),
  ...[
    ['blink', '眨眼'],
    ['tumbler', '猫咪玩不倒翁'],
    ['ballToy', '猫咪玩小球'],
    ['tissue', '猫咪抽纸巾'],
    ['carrot', '猫咪抱胡萝卜'],
    ['crinkle', '猫咪揉响纸布结'],
    ['duck', '猫咪抱小鸭'],
    ['ropeBall', '猫咪玩牵绳球'],
  ].map(item),
]);

export const tailStates = Object.freeze(
  [
    ['sweep', '甩尾'],
    ['flick', '抖尾'],
    ['tapKey', '尾巴敲键'],
    ['slamKey', '尾巴拍桌'],
    ['poke', '尾巴炸毛'],
    ['tailDown', '尾巴放下'],
    ['floorSweep', '趴地扫尾'],
  ].map(item),
);

export const REACTION_STATE_GROUPS = Object.freeze([
  Object.freeze({
    label: '状态演示',
    states: Object.freeze([...catStates, ...DESKTOP_ADVENTURES.map((a) => item([a.id, a.label]))]),
  }),
  Object.freeze({ label: '尾巴演示', states: tailStates }),
  Object.freeze({
    label: '睡觉演示',
    states: Object.freeze([...SLEEP_POSES.map((p) => item([p.id, p.label])), WAKE_STATE]),
  }),
]);

// Every id a touch reaction may play, plus the old paired "ear".
export const REACTION_STATE_IDS = Object.freeze([
  ...new Set([...REACTION_STATE_GROUPS.flatMap((g) => g.states.map((s) => s.id)), 'ear']),
]);

export function isReactionStateId(id) {
  return REACTION_STATE_IDS.includes(id);
}
