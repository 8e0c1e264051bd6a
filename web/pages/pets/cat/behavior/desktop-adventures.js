// Desktop adventures: trips of the pet window across the desktop.

export const DESKTOP_ADVENTURES = Object.freeze(
  [
    ['desktopWander', '桌面闲逛', 18],
    ['desktopRun', '桌面奔跑', 12],
    ['desktopRoll', '桌面打滚', 9],
    ['desktopBird', '追逐小鸟', 15],
    ['desktopApproach', '从远处走来', 8],
    ['desktopPoop', '拉屎', 16],
  ].map(([id, label, seconds]) => Object.freeze({ id, label, seconds })),
);

// Adventures that the desktop life planner drives itself (following the
// pointer, walking to the food); they are not in the catalogue's list.
export const PLANNED_ADVENTURES = Object.freeze(['desktopFollow', 'desktopFeed']);

export const FOOTPRINT_ACTIONS = Object.freeze(['desktopWander', 'desktopRun', 'desktopFollow', 'desktopFeed']);

export function desktopAdventure(id) {
  return DESKTOP_ADVENTURES.find((a) => a.id === id) ?? null;
}

export function isDesktopAdventureId(id) {
  return desktopAdventure(id) !== null || PLANNED_ADVENTURES.includes(id);
}

export function supportsFootprints(id) {
  return FOOTPRINT_ACTIONS.includes(id);
}

// The time curves of the adventures and the random running route, shared by
// the pet page and the main page's desktop planner.
export { createRandomRun, desktopTravelYaw, routeRandom } from './random-run.js';
export { sampleDesktopAdventure, sampleBuryPaw, sampleTrack } from './adventure-motion.js';
