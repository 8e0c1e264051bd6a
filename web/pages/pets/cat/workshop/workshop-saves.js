// The workshop draft's saving: reading the stored section, debounced saves
// that run one after another, and changes made elsewhere. Functions of the
// draft context `d` (see workshop-draft.js).

import { createHistory } from './history.js';
import { copy, messageOf } from '../../../../utils/values.js';

export const SAVE_DELAY_MS = 350;
export const AI_CONFLICT_MESSAGE = 'AI 已更新草稿，请基于最新小猫重试。';
export const AI_UPDATED_MESSAGE = 'AI 已更新小猫，可继续编辑或撤销。';

function conflictError(message = AI_CONFLICT_MESSAGE) {
  const error = new Error(message);
  error.conflict = true;
  return error;
}

export function accept(d, stored) {
  const { _revision, ...rest } = stored || {};
  d.revision = _revision === undefined ? null : _revision;
  d.section = d.normalize(rest);
}

export function cancelTimer(d) {
  if (d.timer !== null) {
    d.clearTimer(d.timer);
    d.timer = null;
  }
}

export function schedule(d) {
  cancelTimer(d);
  d.timer = d.setTimer(() => {
    d.timer = null;
    save(d).catch(() => {});
  }, SAVE_DELAY_MS);
}

// A change of the stored section made elsewhere (the "workshop" event,
// or what a failed save found on re-reading).
export function external(d, stored) {
  cancelTimer(d);
  d.externalCount += 1;
  accept(d, stored);
  if (d.history) d.history.push(d.section.draft);
  else d.history = createHistory(d.section.draft);
  d.onExternal(copy(d.section));
  d.onWorksChanged(copy(d.section.works));
  d.onMessage(AI_UPDATED_MESSAGE);
}

export async function reread(d) {
  const stored = await d.api.getCatWorkshop();
  if (stored && stored._revision !== d.revision) {
    external(d, stored);
    return true;
  }
  return false;
}

export function save(d) {
  cancelTimer(d);
  if (!d.section) return Promise.reject(new Error('工坊尚未加载'));
  const value = copy(d.section);
  const seen = d.externalCount;
  const run = async () => {
    if (d.externalCount !== seen) throw conflictError();
    let stored;
    try {
      stored = await d.api.saveCatWorkshop(value, d.revision);
    } catch (error) {
      let changed = false;
      try {
        changed = await reread(d);
      } catch {
        // keep the original failure
      }
      const failure = changed ? conflictError(messageOf(error)) : new Error(messageOf(error));
      throw failure;
    }
    d.revision = stored && stored._revision !== undefined ? stored._revision : d.revision;
    d.onWorksChanged(copy(value.works));
    if (d.externalCount !== seen) throw conflictError();
    return copy(stored);
  };
  const link = d.chain.then(run, run);
  d.chain = link.catch(() => {});
  return link.catch((error) => {
    d.onMessage(messageOf(error));
    throw error;
  });
}
