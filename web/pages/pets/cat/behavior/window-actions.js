// Window play: actions on top of application windows and the taskbar.

import { isDesktopAdventureId } from './desktop-adventures.js';

export const WINDOW_ACTIONS = Object.freeze(
  [
    ['jump', '跳上窗口'],
    ['taskbar', '沿任务栏行走'],
    ['wash', '窗口洗脸'],
    ['doze', '窗口打盹'],
    ['return', '跳回桌面'],
  ].map(([id, label]) => Object.freeze({ id, label })),
);

// Default stay of each window action, in seconds.
export const WINDOW_DURATION_DEFAULTS = Object.freeze({ jump: 10, taskbar: 20, wash: 8, doze: 20 });

export const WINDOW_ACTION_PREFIX = 'window:';

export function windowAction(id) {
  return WINDOW_ACTIONS.find((a) => a.id === id) ?? null;
}

// The window action of an idle id ("window:jump" -> "jump"), or null.
export function idleWindowAction(id) {
  if (typeof id !== 'string' || !id.startsWith(WINDOW_ACTION_PREFIX)) return null;
  const action = id.slice(WINDOW_ACTION_PREFIX.length);
  return action !== 'return' && windowAction(action) ? action : null;
}

// Whether a pose packet describes play on a window (not a desktop trip, not the end of one).
export function isWindowInteraction(pose) {
  if (!pose || typeof pose !== 'object') return false;
  if (pose.phase === 'off') return false;
  for (const key of ['action', 'id', 'kind', 'state']) {
    if (typeof pose[key] === 'string' && isDesktopAdventureId(pose[key])) return false;
  }
  return true;
}
