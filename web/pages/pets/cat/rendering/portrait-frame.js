// One frame of the portrait cat: the input model, the space action and the
// eye player are sampled, the pose is stepped, and the numbers are put on the
// model's parts: body and face, key caps, forelegs, then the space bar's foot
// or tail.

import { switches } from '../../keyboard/input.js';
import { stepPose, SHOULDER, MOUSE_AT } from './portrait-pose.js';
import { THREE } from './portrait-three.js';
import { COLORS } from './portrait-colors.js';
import { bendSleeve, bendTail, restPoint, hindPadPoint } from './portrait-limbs.js';

const SPACE_INDEX = switches.findIndex((sw) => sw.code === 'Space');

// The world position 6 units above each key cap's top.
export function keyContacts(model) {
  model.keyboard.updateMatrixWorld(true);
  return model.keys.map(({ cap }) => cap.localToWorld(new THREE.Vector3(0, 0, 3.2 + 6)));
}

function poseFigure(model, p, sample, mouseOffset) {
  model.spine.position.set(p.spine.x, p.spine.y, 0);
  model.spine.rotation.set(p.spine.pitch, 0, p.spine.roll);
  model.head.position.set(0, p.head.y, p.head.z);
  model.head.rotation.set(p.head.rx, p.head.ry, p.head.rz, 'ZXY');
  model.tail.rotation.z = p.tailRoll;
  for (const e of model.eyes) {
    const x = e.side * 14.2 + 1.8 * p.eyes.gazeX + p.eyes.tremble;
    const y = 4 - 2.5 * p.eyes.gazeY;
    e.socket.position.set(x, y, 32 * Math.sqrt(Math.max(0, 1 - (x / 37) ** 2 - (y / 37) ** 2)) + 1.35);
    e.socket.scale.set(p.eyes.scaleX, p.eyes.scaleY, 1);
    e.eye.visible = !p.eyes.angry;
    e.lid.visible = p.eyes.angry;
  }
  model.temper.visible = sample.temper > 0.12;
  model.temper.scale.setScalar(0.6 + 0.4 * sample.temper);
  model.mouse.position.set(
    MOUSE_AT.x + (mouseOffset || 0) * 120 + 6 * p.eyes.gazeX,
    29 - 3.8 * p.eyes.gazeY,
    MOUSE_AT.z,
  );
  model.mouseShell.scale.y = 15.6 * (1 - 0.09 * p.press);
  model.wheel.position.y = 6 - p.press;
}

// A cap is down while a paw strikes it, or the foot or tail hits the space bar.
function poseKeys(model, sample, action) {
  const down = new Set();
  for (const lane of [sample.left, sample.right]) if (lane && lane.hit) down.add(lane.index);
  if (action && action.hit && action.mode !== 'hand') down.add(SPACE_INDEX);
  model.keys.forEach((k, i) => {
    const pressed = down.has(i);
    k.cap.position.z = pressed ? 2.6 : 4;
    k.cap.material = model.materials(pressed ? COLORS.pressed : k.color);
  });
}

function legTip(model, leg, lane, p, contacts, quiet) {
  const base = restPoint(leg.side);
  let tip = base;
  if (leg.side === -1 && p.grip > 0) {
    const m = model.mouse.position;
    const lift = quiet ? 0 : 14 * Math.sin(Math.PI * p.grip);
    tip = base.clone().lerp(new THREE.Vector3(m.x + 3 * p.buttonSide, m.y + 5 - 2 * p.press + lift, m.z + 16), p.grip);
  }
  if (lane) {
    if (lane.index !== leg.id) {
      leg.id = lane.index;
      leg.from = leg.tip.clone();
    }
    const contact = contacts[lane.index] || base;
    tip = (lane.returning ? tip : leg.from).clone().lerp(contact, lane.t);
    tip.y += lane.arc;
  } else {
    leg.id = null;
  }
  return tip;
}

function poseForelegs(model, p, sample, contacts, quiet) {
  model.spine.updateMatrixWorld(true);
  const lanes = { [-1]: sample.left, [1]: sample.right };
  for (const leg of model.legs) {
    const lane = lanes[leg.side];
    const tip = legTip(model, leg, lane, p, contacts, quiet);
    leg.tip = tip;
    const squash = lane && lane.hit ? 1 : leg.side === -1 ? p.press : 0;
    leg.pad.position.copy(tip);
    leg.pad.scale.set(9.4 + 0.7 * squash, 7.2 - squash, 7.3);
    leg.pad.rotation.z = 0.15 * leg.side + (leg.side === -1 ? 0.24 * p.grip : 0);
    const socket = model.spine.localToWorld(new THREE.Vector3(SHOULDER.x * leg.side, SHOULDER.y, SHOULDER.z));
    bendSleeve(leg.sleeve, socket, tip, leg.side, false, 0);
  }
}

function stompSpace(model, action, bar) {
  const side = action.side === 'left' ? -1 : 1;
  const pad = side < 0 ? model.padRight : model.padLeft;
  const width = switches[SPACE_INDEX].width;
  const foot = bar.clone();
  foot.x = side > 0 ? bar.x + width / 3 : Math.max(bar.x - width / 3, bar.x - width / 2 + 8.4);
  const at = hindPadPoint(side).lerp(foot, action.t);
  at.y += 9 * Math.sin(Math.PI * action.t);
  pad.position.copy(at);
  pad.rotation.x = 0.26 * action.t;
  pad.scale.set(8.4 * (1 + 0.04 * action.t), 6.1 * (1 - 0.16 * action.t), 9 * (1 + 0.05 * action.t));
  bendSleeve(model.hindSleeve, new THREE.Vector3(16 + side * 19, 69, -5), at, side, true, side * 8);
}

// The space bar with a hind foot or the tail; whichever is not in use rests.
function poseSpaceAction(model, action, contacts) {
  const bar = contacts[SPACE_INDEX];
  model.hindSleeve.visible = Boolean(action && action.mode === 'foot' && action.t > 0.12);
  if (action && action.mode === 'foot' && bar) stompSpace(model, action, bar);
  else if (action && action.mode === 'tail' && bar) bendTail(model, model.tail.worldToLocal(bar.clone()), action.t);
  if (!action || action.mode !== 'tail') bendTail(model, null, 0);
  if (!action || action.mode !== 'foot') {
    for (const [pad, side] of [
      [model.padRight, -1],
      [model.padLeft, 1],
    ]) {
      pad.position.copy(hindPadPoint(side));
      pad.rotation.x = 0;
      pad.scale.set(8.4, 6.1, 9);
    }
  }
}

// view: { model, input, space, eyes, pose, contacts, state }.
export function posePortrait(view, now, dt, quiet) {
  const { model, contacts } = view;
  const sample = view.input.sample(now, quiet);
  const action = view.space.sample(now, quiet);
  const eyeState = view.eyes.update(now, false);
  const contactX = (index) => (contacts[index] ? contacts[index].x : 0);
  const p = stepPose(view.pose, { input: sample, space: action, now, dt, calm: quiet, contactX, eyeState });
  poseFigure(model, p, sample, view.state.mouseOffset);
  poseKeys(model, sample, action);
  poseForelegs(model, p, sample, contacts, quiet);
  poseSpaceAction(model, action, contacts);
  return { p, sample, action };
}
