// Footprints of the travelling cat: each paw that plants on a new stride
// leaves one mark, a print's 2D frame in client pixels stamped with the wall
// clock, which the main window places on the props layer.

import { LEGS, stridePose } from '../../behavior/walk-gait.js';

const SOLE_CENTRE = [0, -0.11, 0];
const SOLE_RIGHT = [0.2, -0.11, 0];
const SOLE_TOE = [0, -0.11, 0.31];

// The stride a paw is in at `progress`, and whether it is planted.
export function legContact(packet, leg, reduced = false) {
  const g = stridePose(packet, leg, reduced);
  const phase = Number.isFinite(g.phase) ? g.phase : 0;
  // progress - phase is the stride count less the leg's fixed offset.
  return { grounded: g.grounded !== false, cycle: Math.floor(packet.progress - phase + 1e-6) };
}

// Stamps that the packet at its progress calls for, given the memory of
// each leg's last stride ({leg: {cycle, grounded}}); the memory is updated.
// The first sighting of a leg only seeds it, so a paw already planted when
// footprints are switched on waits for its next stance.
export function newStances(packet, memory, reduced = false) {
  const out = [];
  const speed = Number.isFinite(packet.speed) ? packet.speed : 0;
  for (const leg of LEGS) {
    const c = legContact(packet, leg, reduced);
    const last = memory[leg];
    memory[leg] = c;
    if (!last) continue;
    if (c.grounded && (!last.grounded || last.cycle !== c.cycle) && speed >= 0.01) out.push(leg);
  }
  return out;
}

// → takeContacts(): {token, x, y, marks} or null, called after each
// painted frame. `now` is the wall clock the props window fades by.
export function createFootprintContacts(cat, now = () => Date.now()) {
  const THREE = cat.THREE;
  const v = new THREE.Vector3();
  const c = new THREE.Vector3();
  let token = null;
  let memory = {};

  const pixel = (foot, point, out, rect) => {
    out.set(point[0], point[1], point[2]);
    foot.localToWorld(out).project(cat.camera);
    const z = out.z;
    out.set(((out.x + 1) / 2) * rect.width, ((1 - out.y) / 2) * rect.height, z);
    return out;
  };

  const footOf = (leg) => {
    if (leg === 'LF') return cat.vPaws?.L?.foot;
    if (leg === 'RF') return cat.vPaws?.R?.foot;
    const hind = cat.hindFeet ?? [];
    return (leg === 'LH' ? hind.find((f) => f.side < 0) : hind.find((f) => f.side > 0))?.group;
  };

  return function takeContacts() {
    const wp = cat.windowPose;
    if (
      !wp ||
      !wp.footprints ||
      !(wp.nativeTravel || cat.desktopDemo) ||
      !Number.isFinite(wp.progress) ||
      cat.sm?.dragging
    )
      return null;
    if (wp.footprintToken !== token) {
      token = wp.footprintToken;
      memory = {};
    }
    const legs = newStances(wp, memory, cat.reduceMotion);
    if (!legs.length) return null;
    const size = cat.canvas?.getBoundingClientRect?.() ?? {
      width: cat.lastSize?.width ?? 0,
      height: cat.lastSize?.height ?? 0,
    };
    const rect = { width: size.width, height: size.height };
    cat.scene.updateMatrixWorld(true);
    const marks = [];
    const at = now();
    for (const leg of legs) {
      const foot = footOf(leg);
      if (!foot) continue;
      pixel(foot, SOLE_CENTRE, c, rect);
      if (c.z < -1 || c.z > 1) continue;
      const cx = c.x;
      const cy = c.y;
      pixel(foot, SOLE_RIGHT, v, rect);
      if (v.z < -1 || v.z > 1) continue;
      const rx = v.x;
      const ry = v.y;
      pixel(foot, SOLE_TOE, v, rect);
      if (v.z < -1 || v.z > 1) continue;
      marks.push({
        x: cx,
        y: cy,
        xx: (rx - cx) / 6.8,
        xy: (ry - cy) / 6.8,
        yx: (cx - v.x) / 7.5,
        yy: (cy - v.y) / 7.5,
        at,
      });
    }
    if (!marks.length) return null;
    const origin = wp.footprintOrigin ?? {};
    return { token, marks, x: Number.isFinite(origin.x) ? origin.x : 0, y: Number.isFinite(origin.y) ? origin.y : 0 };
  };
}
