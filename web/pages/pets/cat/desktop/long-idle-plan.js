// The long-idle plan: its timings, the runnable queues, the next step and
// each step's length.

import { isDesktopAdventureId } from '../behavior/desktop-adventures.js';
import { longIdleActionId, longIdleDuration } from '../behavior/long-idle.js';
import { isObject } from '../../../../utils/values.js';

export const LONG_IDLE_TICK_MS = 100;
// A plan that is off or has nothing to play is looked at once a second.
export const LONG_IDLE_REST_MS = 1000;
export const FINISH_GRACE_MS = 15000;
export const ERROR_RETRY_MS = 3000;
export const FAILURE_RETRY_MS = 1000;
export const ADVENTURE_EXTRA_MS = 5000;
export const WINDOW_EXTRA_MS = 60000;

// The profiles that have something to play.
export function runnableProfiles(config) {
  const list = isObject(config) && Array.isArray(config.profiles) ? config.profiles : [];
  return list.filter((p) => isObject(p) && Array.isArray(p.actions) && p.actions.length > 0);
}

// What restarts the queue when edited; the action properties do not.
export function scheduleSignature(config) {
  const c = isObject(config) ? config : {};
  return JSON.stringify([Boolean(c.enabled), c.afterValue, c.afterUnit, c.playbackMode, c.profiles ?? []]);
}

// The step after `position` ({profileId, index} of the last launched step, or
// null): the current profile's next action, else the next profile in order
// (wrapping), or in "random" mode with several profiles a random other one.
export function nextStep(config, position, random = Math.random) {
  const runnable = runnableProfiles(config);
  if (!runnable.length) return null;
  const current = position ? runnable.find((p) => p.id === position.profileId) : null;
  if (current && position.index + 1 < current.actions.length) return stepOf(current, position.index + 1);
  let profile;
  if (config.playbackMode === 'random' && runnable.length > 1) {
    const others = runnable.filter((p) => p !== current);
    profile = others[Math.min(others.length - 1, Math.floor(random() * others.length))];
  } else {
    const at = current ? runnable.indexOf(current) : -1;
    profile = runnable[(at + 1) % runnable.length];
  }
  return stepOf(profile, 0);
}

function stepOf(profile, index) {
  const key = profile.actions[index];
  return {
    id: longIdleActionId(key),
    key,
    index,
    profileId: profile.id,
    profileName: profile.name,
    total: profile.actions.length,
    durations: profile.durations || {},
  };
}

// Length of a step in seconds: its profile's saved durations first.
export function stepSeconds(step, config) {
  return longIdleDuration(step.key, { durations: step.durations }, config.settings);
}

// Extra time past a step's length before it is ended: a trip that follows the
// cursor has none, other trips 5 s, window play a minute (search and flight).
export function extraMs(id, settings) {
  if (isDesktopAdventureId(id)) {
    const follows = (id === 'desktopRun' || id === 'desktopWander') && settings && settings.runMode === 'follow';
    return follows ? 0 : ADVENTURE_EXTRA_MS;
  }
  return WINDOW_EXTRA_MS;
}
