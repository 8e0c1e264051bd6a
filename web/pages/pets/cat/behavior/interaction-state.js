// Touch reactions: the mood and state a touched part plays, renewed by input
// and paced by the frame clock, so a reaction never stutters when requests
// arrive at irregular intervals.

import { isWindowInteraction } from './window-actions.js';
import { desktopAdventure, isDesktopAdventureId } from './desktop-adventures.js';
import { touchDuration } from './touch-config.js';
import { createInteractionTail } from './interaction-tail.js';

const RENEW_MS = 700;
const EFFECT_MS = 350;
const HOLD_AT = 0.55;

export function createInteractionState(renderer, controller, actions) {
  const r = renderer ?? {};
  const c = controller;
  const tail = createInteractionTail(c);
  let request = null; // {id, mood, rule, signature, at}
  let current = null;

  const behavior = () => c.config.behavior;
  const windowBusy = () => isWindowInteraction(r.windowPose);
  const playbackOf = (rule) => rule ?? behavior().touchPlayback ?? { repeat: 'whileActive', gapMs: 300 };
  const gapOf = (p) => (Number.isFinite(p.gapMs) ? p.gapMs : 0);
  const requestActive = (now) => Boolean(request && current && now - request.at < RENEW_MS && request.signature === current.signature);

  function clearDesktopDemo() {
    if (typeof r.clearDesktopDemo === 'function') r.clearDesktopDemo();
    else r.desktopDemo = null;
  }

  function clearAnger() {
    c.anger = 0;
    c.isAngry = false;
    c.angerSource = null;
    c.angryUntil = 0;
    c.angryTailIndex = 0;
    c.nextAngryTailAt = 0;
  }

  const dropParticles = (kind) => { c.pendingParticles = c.pendingParticles.filter((p) => p.kind !== kind); };

  function releaseTail() {
    c.interactionTailChoices = null;
    c.interactionTailManaged = false;
  }

  function start(id, now, keepTail, timedSeconds = null) {
    const rule = request.rule;
    const saved = keepTail ? tail.snapshot() : null;
    current = {
      id, mood: request.mood, rule, signature: request.signature, until: now, holdStart: now,
      lastFrame: now, holding: false, holdDone: false, stepIndex: current?.timed && keepTail ? current.stepIndex : 0,
      sequenceDone: false, nextEffectAt: now + EFFECT_MS, timed: timedSeconds !== null,
    };
    c.interactionTailChoices = rule && Array.isArray(rule.tail) && rule.tail.length ? [...rule.tail] : null;
    c.interactionTailManaged = Boolean(rule);

    clearDesktopDemo();
    if (typeof r.clearWindowPose === 'function') r.clearWindowPose();
    else r.windowPose = null;
    c.windowPerched = false;

    const adventure = isDesktopAdventureId(id) ? desktopAdventure(id) : null;
    if (isDesktopAdventureId(id)) {
      actions.demo('idle', { now, reaction: true });
      r.desktopDemo = { id, start: now };
      c.windowPerched = true;
    } else {
      actions.demo(id, { now, reaction: true, durationMs: timedSeconds !== null ? timedSeconds * 1000 : undefined });
    }

    if (saved) tail.restore(saved);
    else tail.start(rule, now);

    let until;
    if (timedSeconds !== null) {
      until = now + timedSeconds * 1000;
    } else {
      until = now + (adventure ? adventure.seconds * 1000 : actions.reactionDuration(id));
      if (c.act) until = Math.max(until, c.actUntil);
      if (!rule && c.tailAct) until = Math.max(until, c.tailActUntil);
      if (id === 'angry') until = Math.max(until, c.angryUntil);
    }
    current.until = until;

    if (current.mood === 'happy') {
      clearAnger();
      c.happyUntil = Math.max(c.happyUntil, until);
      dropParticles('anger');
      if (id !== 'pet') c.pendingParticles.push({ kind: 'fish' });
    } else if (current.mood === 'angry') {
      c.pet = false;
      c.petStartAt = 0;
      c.happyUntil = 0;
      c.anger = 1;
      c.isAngry = true;
      c.angerSource = 'interaction';
      c.angryUntil = Math.max(c.angryUntil, until);
      dropParticles('fish');
      if (id !== 'angry') c.queueFrustrationParticle(now, true);
    }
    c.interactionActionUntil = until;
    c.interactionEffectUntil = until;
    current.holdStart = now + HOLD_AT * (until - now);
  }

  function startSequenceStep(index, now, keepTail) {
    const rule = request.rule;
    const list = rule.actions;
    const id = list.length ? list[index] : 'idle';
    const seconds = touchDuration(id, rule.durations?.[id]);
    start(id, now, keepTail, seconds);
    current.stepIndex = index;
  }

  const api = {
    reset() {
      request = null;
      current = null;
      tail.reset();
      releaseTail();
      c.interactionMood = null;
      c.interactionEffectUntil = 0;
      c.interactionActionUntil = 0;
    },

    play(now, mood, rule) {
      if (windowBusy()) return false;
      if (c.lifeStrike) {
        r.lifeStrikeTouchAt = now;
        return false;
      }
      const bh = behavior();
      const id = rule?.action ?? (mood === 'happy' ? bh.happyState : bh.angryState) ?? (mood === 'happy' ? 'pet' : 'angry');
      const fresh = !request || now - request.at > RENEW_MS;
      const signature = JSON.stringify([id, mood, rule ?? null]);
      request = { id, mood, rule: rule ?? null, signature, at: now };
      const playing = current && now < current.until;

      if (rule && Array.isArray(rule.actions)) {
        if (!current || current.signature !== signature || (current.sequenceDone && fresh)) startSequenceStep(0, now, false);
        return true;
      }
      const playback = playbackOf(rule);
      if (current && current.signature !== signature && playing) {
        start(id, now, false);
      } else if (playing && current.id === 'angry' && mood === 'angry' && c.isAngry && playback.repeat === 'whileActive') {
        c.triggerAngryDemo(now);
        current.until = Math.max(current.until, c.angryUntil, c.tailAct ? c.tailActUntil : 0);
        c.interactionActionUntil = current.until;
      } else if (!current || (!playing && now >= current.until + gapOf(playback) && (fresh || playback.repeat === 'whileActive'))) {
        const keepTail = Boolean(current) && !fresh && current.signature === signature;
        start(id, now, keepTail);
      }
      return true;
    },

    update(now) {
      if (!current) {
        tail.update(now, false);
        return;
      }
      if (windowBusy() || c.lifeStrike || c.dragging || behavior().interactionEnabled === false) {
        api.reset();
        return;
      }
      const playback = playbackOf(current.rule);
      const gap = gapOf(playback);
      const active = requestActive(now);

      if (current.timed) {
        if (now >= current.until + gap && !current.sequenceDone) {
          const list = current.rule.actions;
          if (current.stepIndex + 1 < list.length) startSequenceStep(current.stepIndex + 1, now, true);
          else if (active && playback.repeat === 'whileActive') startSequenceStep(0, now, true);
          else {
            current.sequenceDone = true;
            clearDesktopDemo();
            if (c.mode === 'sleepy') c.wake(now);
          }
        }
      } else if (playback.repeat === 'hold' && !current.holdDone) {
        if (active && now > current.holdStart) {
          const delta = now - current.lastFrame;
          if (delta > 0) shiftClocks(delta, !current.rule);
          current.holding = true;
        } else if (current.holding && !active) {
          current.holding = false;
          current.holdDone = true;
        }
      }

      tail.update(now, active);

      const playing = now < current.until || tail.active || (active && playback.repeat === 'whileActive');
      if (playing) {
        c.interactionEffectUntil = Math.max(c.interactionEffectUntil, now + EFFECT_MS);
        c.interactionMood = current.mood;
        if (now >= current.nextEffectAt) {
          current.nextEffectAt = now + EFFECT_MS;
          if (!c.reduceMotion) {
            if (current.mood === 'happy') c.pendingParticles.push({ kind: 'fish' });
            else if (current.mood === 'angry') c.queueFrustrationParticle(now, true);
          }
        }
      } else {
        c.interactionEffectUntil = 0;
        c.interactionMood = null;
      }
      if (now >= current.until && !active && !tail.active) releaseTail();

      if (!current.timed && playback.repeat === 'whileActive' && now >= current.until + gap && request && now - request.at < RENEW_MS) {
        start(current.id, now, true);
      }
      current.lastFrame = now;
    },

    get active() {
      return Boolean(current) && current.until > (current.lastFrame ?? 0);
    },

    // The reaction playing: its state id and mood (null when none).
    get state() {
      return current ? { id: current.id, mood: current.mood } : null;
    },
  };

  // The hold: time stands still for the reaction while the touch continues.
  function shiftClocks(delta, withTail) {
    for (const k of ['actStartAt', 'actUntil', 'angryUntil', 'happyUntil', 'wokeAt', 'blinkUntil', 'nextAct']) c[k] += delta;
    if (withTail) for (const k of ['tailActStartAt', 'tailActUntil', 'tailPokeUntil', 'nextTailAct']) c[k] += delta;
    if (r.desktopDemo && Number.isFinite(r.desktopDemo.start)) r.desktopDemo.start += delta;
    actions.shiftReactionClock?.(delta);
    if (r.activeToy && Number.isFinite(r.activeToy.clock)) r.activeToy.clock += delta;
    current.until += delta;
    c.interactionActionUntil = current.until;
  }

  return api;
}
