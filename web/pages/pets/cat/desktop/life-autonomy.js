// What the cat does by itself on each tick of the life mode: strikes and
// naps, waking up, yawning and walking to a filled bowl.

import { LIFE_AUTO_BOWL_THRESHOLD, LIFE_AUTO_SLEEP_THRESHOLD, LIFE_DROWSY_THRESHOLD } from '../behavior/life.js';
import {
  AUTO_SLEEP_COOLDOWN_MS,
  BOWL_COOLDOWN_MS,
  LIFE_EXHAUSTED_ENERGY,
  LIFE_WAKE_ENERGY,
  SLEEP_POSE,
  YAWN_EVERY_MS,
  bowlEnabled,
  feedingStatus,
  interacting,
  recent,
  strikeReason,
} from './life-state.js';
import { emitMood } from './life-view.js';

export const STRIKE_WORDS = {
  hungry: '小猫饿坏了，躺平罢工不敲键盘啦！快给它喂点猫粮吧。',
  thirsty: '小猫渴坏了，躺平罢工不敲键盘啦！快给它加点水吧。',
  tired: '小猫累坏了，躺平罢工休息中，等恢复精力再上班。',
};

// The cat walks to a filled bowl by itself when it wants it.
export function autoBowl(s, t) {
  if (t < s.bowlAutoCooldownUntil) return;
  const wants = (kind, level) =>
    bowlEnabled(s, kind) && s.life.bowls[kind].amount > 0 && level <= LIFE_AUTO_BOWL_THRESHOLD;
  if (wants('food', s.life.satiety)) {
    s.bowlAutoCooldownUntil = t + BOWL_COOLDOWN_MS;
    s.host.feedBowl(1);
  } else if (wants('water', s.life.hydration)) {
    s.bowlAutoCooldownUntil = t + BOWL_COOLDOWN_MS;
    s.host.drinkBowl(1);
  }
}

export function autonomy(s, t) {
  const { host } = s;
  emitMood(s, t, false);
  const r = recent(s, t);
  if (
    host.isPooping() ||
    interacting(s, t) ||
    (r && r.dragging) ||
    t < s.dragGraceUntil ||
    feedingStatus(s).remaining > 0
  )
    return;
  const reason = strikeReason(s);
  if (s.life.energy <= LIFE_EXHAUSTED_ENERGY && host.isMoving()) {
    s.strikeSlept = true;
    host.sleep(SLEEP_POSE);
    host.publish('小猫太累了（精力 ≤ 10），已停止活动回到角落趴着罢工休息。');
    emitMood(s, t, true);
    return;
  }
  if (r && r.asleep) {
    if (s.strikeSlept && !reason) {
      s.strikeSlept = false;
      s.autoSlept = false;
      host.wake();
      host.publish('小猫吃饱喝足精神满满，回来接着上班啦！');
      emitMood(s, t, true);
    } else if (s.autoSlept && !reason && s.life.energy >= LIFE_WAKE_ENERGY) {
      s.autoSlept = false;
      host.wake();
      host.publish('小猫睡饱醒来啦，精力满满！');
    } else if (s.strikeSlept) {
      autoBowl(s, t);
    }
    return;
  }
  if (reason) {
    if (!s.strikeSlept) {
      s.strikeSlept = true;
      host.publish(STRIKE_WORDS[reason]);
    }
    host.sleep(SLEEP_POSE);
    emitMood(s, t, true);
    return;
  }
  s.strikeSlept = false;
  if (s.life.energy <= LIFE_AUTO_SLEEP_THRESHOLD && t >= s.autoSleepCooldownUntil) {
    s.autoSleepCooldownUntil = t + AUTO_SLEEP_COOLDOWN_MS;
    s.autoSlept = true;
    host.sleep(SLEEP_POSE);
    host.publish('小猫精力很低，犯困打盹去啦。');
    emitMood(s, t, true);
    return;
  }
  if (s.life.energy <= LIFE_DROWSY_THRESHOLD + 5 && t - s.lastYawnAt >= YAWN_EVERY_MS) {
    s.lastYawnAt = t;
    host.yawn();
  }
  autoBowl(s, t);
}
