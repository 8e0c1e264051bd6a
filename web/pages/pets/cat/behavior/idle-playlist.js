// The idle plan's playlist: which profiles and entries can play now, which
// profile comes next (random, in sequence or shuffled), and the next entry.

import { TOY_KINDS } from './idle-catalog.js';
import { idleSequence, idleProfiles } from './cat-behavior.js';
import { idleActionId } from './idle-duration.js';
import { idleWindowAction } from './window-actions.js';
import { idleConfig } from './action-state.js';

export function toyKinds(a) {
  const mode = idleConfig(a).toy?.mode ?? 'off';
  if (mode === 'off' || typeof a.r.startToy !== 'function') return [];
  return mode === 'random' ? [...TOY_KINDS] : TOY_KINDS.includes(mode) ? [mode] : [];
}

export function availableEntries(a, profile) {
  const toys = toyKinds(a).length > 0;
  return idleSequence(profile).filter((e) => {
    const id = idleActionId(e);
    if (id === 'toy') return toys;
    if (id.startsWith('window:')) return Boolean(a.windowHandler) && idleWindowAction(id) !== null;
    return true;
  });
}

function profiles(a) {
  return idleProfiles(idleConfig(a));
}

function availableProfiles(a) {
  return profiles(a).filter((p) => availableEntries(a, p).length > 0);
}

export function profileById(a, id) {
  return profiles(a).find((p) => p.id === id) ?? null;
}

export function somethingToPlay(a) {
  return availableProfiles(a).length > 0;
}

// The shuffled bag's next profile; a new bag never starts with the profile
// that just played.
function fromBag(a, ids) {
  a.bag = a.bag.filter((id) => ids.includes(id));
  if (!a.bag.length) {
    const bag = [...ids];
    for (let i = bag.length - 1; i > 0; i -= 1) {
      const j = Math.floor(a.random() * (i + 1)) % (i + 1);
      [bag[i], bag[j]] = [bag[j], bag[i]];
    }
    if (bag.length > 1 && bag[0] === a.playingProfileId) [bag[0], bag[1]] = [bag[1], bag[0]];
    a.bag = bag;
  }
  return a.bag.shift();
}

function chooseProfile(a) {
  const available = availableProfiles(a);
  if (!available.length) return null;
  if (a.pendingProfileId && available.some((p) => p.id === a.pendingProfileId)) return a.pendingProfileId;
  const ids = available.map((p) => p.id);
  const mode = idleConfig(a).playbackMode;
  let choice;
  if (mode === 'random') {
    choice = ids[Math.floor(a.random() * ids.length) % ids.length];
  } else if (mode === 'sequence') {
    const at = ids.indexOf(a.playingProfileId);
    choice = ids[(at + 1) % ids.length];
  } else {
    choice = fromBag(a, ids);
  }
  a.pendingProfileId = choice;
  return choice;
}

// The next entry: {profile, entries, index, entry, switching}.
export function nextEntry(a) {
  const { cursor } = a;
  if (a.playingProfileId && cursor && cursor.profileId === a.playingProfileId) {
    const profile = profileById(a, a.playingProfileId);
    if (profile) {
      const entries = availableEntries(a, profile);
      if (cursor.index + 1 < entries.length) {
        return { profile, entries, index: cursor.index + 1, entry: entries[cursor.index + 1], switching: false };
      }
    }
  }
  const id = chooseProfile(a);
  if (!id) return null;
  const profile = profileById(a, id);
  const entries = availableEntries(a, profile);
  return entries.length ? { profile, entries, index: 0, entry: entries[0], switching: true } : null;
}
