// The idle status the pet page shows: why no step plays (or that one
// does), the step and profile playing, the next entry, and the typing
// anger's tail playback.

import { idleActionId, idleDuration } from './idle-duration.js';
import { QUIET_BEFORE_STEP_MS } from './action-timing.js';
import { idleConfig, perched, strike, toyPlaying } from './action-state.js';
import { availableEntries, profileById, somethingToPlay, nextEntry } from './idle-playlist.js';

function strikeText(a) {
  const reason = a.r.lifeState?.strikeReason ?? a.c.lifeStrikeReason ?? null;
  return reason === 'hungry' ? 'strikeHungry' : reason === 'thirsty' ? 'strikeThirsty' : 'strikeTired';
}

function reasonOf(a, now, flags, enabled, has) {
  const { c, step } = a;
  if (!enabled) return 'disabled';
  if (c.reduceMotion) return 'reduced';
  if (!has && !step) return 'empty';
  if (strike(a)) return strikeText(a);
  if (step) return 'playing';
  if (flags.asleep) return 'sleep';
  if (c.dragging) return 'drag';
  if (c.pet || flags.happy) return 'pet';
  if (flags.angry) return 'angry';
  if (perched(a)) return 'desktop';
  if (flags.typing || flags.mousing || c.mouseDown) return 'input';
  if (now < a.manualUntil || a.loopState) return 'demo';
  if (now - c.lastInput < QUIET_BEFORE_STEP_MS) return 'waiting';
  return 'transition';
}

// The playing step or profile and the time left.
function describePlaying(a, out, now) {
  const { step, c } = a;
  if (step) {
    const profile = profileById(a, step.profileId);
    out.current = step.key;
    out.profileId = step.profileId;
    out.profileName = profile?.name ?? null;
    out.step = step.index + 1;
    out.total = profile ? availableEntries(a, profile).length : 0;
    out.preparing =
      (step.id === 'toy' && !toyPlaying(step.toy)) || (step.windowTask !== null && step.playStart === null);
    if (out.preparing) out.remainingMs = step.duration;
    else out.remainingMs = Math.max(0, (step.playStart !== null ? step.playStart + step.duration : step.end) - now);
  } else if (a.playingProfileId) {
    const profile = profileById(a, a.playingProfileId);
    out.profileId = a.playingProfileId;
    out.profileName = profile?.name ?? null;
    out.total = profile ? availableEntries(a, profile).length : 0;
    if (out.reason === 'waiting') out.remainingMs = Math.max(0, QUIET_BEFORE_STEP_MS - (now - c.lastInput));
  } else if (out.reason === 'waiting') {
    out.remainingMs = Math.max(0, QUIET_BEFORE_STEP_MS - (now - c.lastInput));
  }
}

function describeNext(out, upcoming) {
  out.next = upcoming.entry;
  out.nextProfileId = upcoming.profile.id;
  out.nextProfileName = upcoming.profile.name;
  const id = idleActionId(upcoming.entry);
  out.nextDuration = idleDuration(
    upcoming.entry,
    upcoming.profile.durations?.[upcoming.entry] ?? upcoming.profile.durations?.[id],
  );
}

function typingPlayback(c, now) {
  const choices = c.getAngryTailChoices();
  const playing = c.tailAct && c.angryTailKey && now < c.tailActUntil ? c.angryTailKey : null;
  const index = playing ? choices.indexOf(playing) : -1;
  return {
    active: true,
    key: playing,
    step: index >= 0 ? index + 1 : 0,
    total: choices.length,
    remainingMs: playing ? Math.max(0, c.tailActUntil - now) : 0,
  };
}

export function idleStatus(a, now) {
  const { c } = a;
  const flags = c.computeFlags(now);
  const enabled = idleConfig(a).enabled !== false;
  const has = somethingToPlay(a);
  const out = {
    reason: reasonOf(a, now, flags, enabled, has),
    current: null,
    next: null,
    profileId: null,
    profileName: null,
    nextProfileId: null,
    nextProfileName: null,
    nextDuration: null,
    preparing: false,
    windowError: a.windowError,
    remainingMs: 0,
    step: 0,
    total: 0,
  };
  const upcoming = enabled && has ? nextEntry(a) : null;
  describePlaying(a, out, now);
  if (upcoming) describeNext(out, upcoming);
  if (c.isAngry && c.angerSource === 'typing') out.typingPlayback = typingPlayback(c, now);
  return out;
}
