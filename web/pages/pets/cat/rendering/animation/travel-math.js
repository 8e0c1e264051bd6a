// Pure maths of a travelling cat: packets extrapolated between arrivals,
// the body's heading, the view blends and the travel transform's numbers.

import { sampleDesktopAdventure } from '../../behavior/adventure-motion.js';

// A packet is extrapolated at most this far past its arrival, so a late
// packet never runs the gait ahead of the window.
export const LEAD_MS = 100;

// Fields of a native-travel packet taken from the action sampled at the
// extrapolated time.
export const RESAMPLED = Object.freeze([
  'elapsed',
  'progress',
  'speed',
  'size',
  'depth',
  'roll',
  'rollPose',
  'rollCurl',
  'rollCrouch',
  'rollRub',
  'leap',
  'pounce',
  'pounceCrouch',
  'pouncePitch',
  'impact',
  'dizzy',
  'dizzyPhase',
  'birdFlap',
  'poopSit',
  'poopEffort',
  'poopBreath',
  'poopSway',
  'poopBury',
  'poopTurn',
  'poopApproach',
  'poopInspect',
  'poopSniff',
  'poopAmount',
  'poopOpacity',
]);

// Actions whose heading is the packet's yaw as it stands: the route already
// supplies the path tangent, and filtering it again makes the body trail
// its feet.
const DIRECT_HEADING = new Set(['desktopRun', 'desktopFollow', 'desktopWander', 'desktopBird']);
const PROGRESS_LEAD = new Set(['desktopFollow', 'desktopFeed']);

const wrap = (a) => Math.atan2(Math.sin(a), Math.cos(a));

// How far past its arrival a packet is taken at `now` (ms, 0..LEAD_MS).
export function packetLead(receivedAt, now) {
  if (!Number.isFinite(receivedAt) || !Number.isFinite(now)) return 0;
  return Math.min(LEAD_MS, Math.max(0, now - receivedAt));
}

// Writes the extrapolated fields of `packet` for `now` in place. The values
// as they arrived are kept in `packet.arrival`, so extrapolation never adds
// up across frames. `sample(id, elapsed, reduced, routeSeed)` samples the action
// (the desktop adventures' own motion by default).
export function extrapolatePacket(packet, now, sample = sampleDesktopAdventure) {
  if (!packet || typeof packet !== 'object') return packet;
  const arrival = (packet.arrival ??= { progress: packet.progress, elapsed: packet.elapsed });
  const lead = packetLead(packet.receivedAt, now);
  if ((PROGRESS_LEAD.has(packet.adventure) || packet.routeSeed != null) && Number.isFinite(arrival.progress)) {
    packet.progress =
      arrival.progress + (lead / 1000) * (Number.isFinite(packet.progressRate) ? packet.progressRate : 0);
    return packet;
  }
  if (packet.nativeTravel && !packet.done && Number.isFinite(arrival.elapsed) && typeof packet.adventure === 'string') {
    const speed = Number.isFinite(packet.playbackSpeed) ? packet.playbackSpeed : 1;
    const elapsed = arrival.elapsed + lead * speed;
    const s = sample(packet.adventure, elapsed, false, packet.routeSeed ?? null);
    if (s && typeof s === 'object') {
      for (const key of RESAMPLED) if (key in s) packet[key] = s[key];
      packet.elapsed = elapsed;
    }
  }
  return packet;
}

// The body's heading for the frame: approach faces the viewer, routed
// travel takes the packet's yaw, anything else turns the shorter way.
export function nextHeading(current, packet, dt) {
  const yaw = Number.isFinite(packet?.yaw) ? packet.yaw : 0;
  if (packet?.adventure === 'desktopApproach') return 0;
  if (DIRECT_HEADING.has(packet?.adventure) || !Number.isFinite(current)) return yaw;
  const k = 1 - Math.exp(-12 * Math.min(0.1, Math.max(0, dt)));
  return wrap(current + wrap(yaw - current) * k);
}

// A view blend moved towards its goal at `rate` per second.
export function stepBlend(value, goal, dt, rate) {
  const k = 1 - Math.exp(-rate * Math.min(0.1, Math.max(0, dt)));
  return value + (goal - value) * k;
}

// The translation, roll and scale of the travel transform (see
// desktop-adventures.js): {x, y, z, roll, size, yaw}.
export function travelPlacement(packet, reduced = false) {
  const p = packet ?? {};
  const roll = reduced || !Number.isFinite(p.roll) ? 0 : p.roll;
  const size = Number.isFinite(p.size) && p.size > 0 ? p.size : 1;
  const yaw = Number.isFinite(p.renderYaw) ? p.renderYaw : Number.isFinite(p.yaw) ? p.yaw : 0;
  const sideways = p.adventure === 'desktopRoll' ? 0.2 * Math.sin(roll) : 0;
  const native = Boolean(p.nativeTravel);
  return {
    x: (native ? 0 : 0.8 * (Number.isFinite(p.travelX) ? p.travelX : 0)) + Math.cos(yaw) * sideways,
    y: 0.9 + (Number.isFinite(p.leap) ? p.leap : 0),
    z:
      (Number.isFinite(p.depth) ? p.depth : 0) +
      (native ? 0 : 0.6 * (Number.isFinite(p.travelY) ? p.travelY : 0)) -
      Math.sin(yaw) * sideways,
    roll,
    size,
    yaw,
  };
}
