// The plain state of the widget window's page.

import { normalizeConfig, normalizeBehavior, normalizeLeftClick, createFixedStep } from './widget-model.js';

export function createWidgetState(win, t) {
  return {
    config: normalizeConfig(null, null),
    behavior: normalizeBehavior(null, null),
    leftClick: normalizeLeftClick(null, null),
    poses: {},
    baseSize: null,
    players: {},
    current: null,
    width: win.innerWidth,
    height: win.innerHeight,
    fractions: null,
    pointer: { x: win.innerWidth / 2, y: win.innerHeight / 2 },
    gotFrame: false,
    engine: null,
    body: null,
    nodes: [],
    links: [],
    rising: false,
    follower: null,
    transition: null,
    clock: createFixedStep(),
    lastFrame: null,
    lastActivity: t,
    clickUntil: 0,
    impactAt: null,
    pendingKick: false,
    kicks: 0,
    started: false,
    frameId: null,
    ropeBox: null,
    offs: [],
  };
}
