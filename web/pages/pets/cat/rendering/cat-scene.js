// Camera of the cat view: base framing, preview orbit and pan, viewport size.

import { clamp } from '../core/math.js';

export const CAM = Object.freeze({ x: 0, y: 5.46, z: 10.2 });
export const LOOK = Object.freeze({ x: 0, y: 1.81, z: 0.45 });
export const ORBIT_PITCH_MIN = -0.22;
export const ORBIT_PITCH_MAX = 0.4;
export const CAMERA_PITCH_MIN = 0.12;
export const CAMERA_PITCH_MAX = 1.15;

export function orbitAngles(yawDeg = 0, pitchDeg = 0) {
  const yaw = ((Number(yawDeg) || 0) * Math.PI) / 180;
  const pitch = clamp(((Number(pitchDeg) || 0) * Math.PI) / 180, ORBIT_PITCH_MIN, ORBIT_PITCH_MAX);
  return { yaw, pitch };
}

export function fieldOfView(width, height) {
  return height > width ? 40 : 36;
}

// Drawing size of the viewport for a host of the given layout size.
export function viewportSize(width, height) {
  return { width: Math.max(120, Math.round(width)), height: Math.max(90, Math.round(height)) };
}

export function clampPan(x, y) {
  const f = (v) => (Number.isFinite(v) ? clamp(v, -2, 2) : 0);
  return { x: f(x), y: f(y) };
}

// Where the camera sits and what it looks at.
// view: {orbitYaw, orbitPitch, sideView, approach, adventure}
export function cameraPose(view = {}) {
  const dy = CAM.y - LOOK.y;
  const dz = CAM.z - LOOK.z;
  const radius = Math.hypot(dy, dz);
  const basePitch = Math.atan2(dy, dz);
  const a = view.approach ?? 0;
  const d = view.adventure ?? 0;
  const side = view.sideView ?? 0;
  const yaw = (view.orbitYaw ?? 0) * (1 - a);
  const pitch = clamp(
    basePitch + (0.16 - basePitch) * d + ((view.orbitPitch ?? 0) + 0.46 * side) * (1 - a),
    CAMERA_PITCH_MIN,
    CAMERA_PITCH_MAX,
  );
  const target = { x: LOOK.x, y: LOOK.y - (0.71 * side * (1 - a) + 0.5 * d), z: LOOK.z };
  const position = {
    x: target.x + radius * Math.cos(pitch) * Math.sin(yaw),
    y: target.y + radius * Math.sin(pitch),
    z: target.z + radius * Math.cos(pitch) * Math.cos(yaw),
  };
  return { position, target, yaw, pitch, radius };
}
