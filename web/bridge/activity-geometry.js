// Pure readers of the desktop life driver: window actions named by idle
// requests, a bowl's shape from its window rectangle and the feeding
// shortcut against a key event.

import { idleWindowAction, windowAction } from '../pages/pets/cat/behavior/window-actions.js';

// The window action an idle request names ("jump" or "window:jump"), or null.
export function requestedWindowAction(id) {
  const prefixed = idleWindowAction(id);
  if (prefixed) return prefixed;
  return typeof id === 'string' && id !== 'return' && windowAction(id) ? id : null;
}

// The shape of a bowl from the window rectangle the layout holds for it.
export function bowlGeometry(layout, kind) {
  const r = layout && layout[kind];
  if (!r || !(r.width > 0)) return null;
  return {
    ...r,
    kind,
    center: { x: r.x + 0.5 * r.width, y: r.y + 0.58 * r.height },
    mouth: { x: r.x + 0.5 * r.width, y: r.y + 0.5 * r.height },
    rx: 0.43 * r.width,
    ry: 0.3 * r.height,
    innerRx: 0.28 * r.width,
    innerRy: 0.16 * r.height,
  };
}

// A feeding shortcut such as "Ctrl+Alt+F" against a key event (off Windows,
// where no hotkey is registered).
export function shortcutMatchesKey(shortcut, event) {
  if (typeof shortcut !== 'string' || !event || typeof event.code !== 'string') return false;
  const parts = shortcut
    .split('+')
    .map((p) => p.trim())
    .filter(Boolean);
  const key = parts.pop();
  if (!key || key.startsWith('Mouse')) return false;
  const mods = [];
  if (event.ctrlKey) mods.push('Ctrl');
  if (event.altKey) mods.push('Alt');
  if (event.metaKey) mods.push('Win');
  if (event.shiftKey) mods.push('Shift');
  const pressed = event.code.replace(/^Key|^Digit/, '');
  return pressed === key && [...mods].sort().join('+') === [...parts].sort().join('+');
}
