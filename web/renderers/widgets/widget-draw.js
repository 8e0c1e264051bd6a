// Drawing the widget: the pose canvas placed at the body's connector, and
// the rope from the pointer to it. Functions of the renderer's context `w`
// (see widget-renderer.js): {s, win, ropeCanvas}.

import { connectorOffset, followerTarget, followerStep, ropeFlex, ropePoints, ropeCanvasBox } from './widget-model.js';
import { activePose, anchor, attachment, scaleOf } from './widget-rope.js';

function placePose(w, player, pose, pivot, angle, drawFromY) {
  const scale = scaleOf(w, pose);
  const el = player.canvas;
  el.style.width = `${pose.width * scale}px`;
  el.style.height = `${w.s.config.size}px`;
  el.style.transform = `translate(${pivot.x}px, ${pivot.y}px) rotate(${angle}rad) translate(${-pose.pivotX * scale}px, ${-drawFromY}px)`;
}

function drawRope(w, points) {
  const { s, ropeCanvas } = w;
  const box = ropeCanvasBox(points, w.win.devicePixelRatio);
  const old = s.ropeBox;
  if (!old || old.backingWidth !== box.backingWidth || old.backingHeight !== box.backingHeight) {
    ropeCanvas.width = box.backingWidth;
    ropeCanvas.height = box.backingHeight;
    ropeCanvas.style.width = `${box.width}px`;
    ropeCanvas.style.height = `${box.height}px`;
  }
  ropeCanvas.style.transform = `translate(${box.x}px, ${box.y}px)`;
  s.ropeBox = box;
  const ctx = ropeCanvas.getContext('2d');
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, ropeCanvas.width, ropeCanvas.height);
  ctx.setTransform(box.ratio, 0, 0, box.ratio, -box.x * box.ratio, -box.y * box.ratio);
  ctx.strokeStyle = s.config.ropeColor;
  ctx.lineWidth = 2;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.beginPath();
  ctx.moveTo(points[0].x, points[0].y);
  for (let i = 1; i < points.length - 1; i += 1) {
    const mx = (points[i].x + points[i + 1].x) / 2,
      my = (points[i].y + points[i + 1].y) / 2;
    ctx.quadraticCurveTo(points[i].x, points[i].y, mx, my);
  }
  const last = points[points.length - 1];
  ctx.lineTo(last.x, last.y);
  ctx.stroke();
}

// The pose hanging from (or rising on) the rope, shifted sideways by `jolt`.
export function drawRopeMode(w, player, jolt) {
  const { s } = w;
  const pose = s.poses[s.currentName] || activePose(w);
  const rise = s.transition ? (s.transition.rise ?? (s.rising ? 1 : 0)) : s.rising ? 1 : 0;
  const end = attachment(w, rise);
  const origin = anchor(w);
  const joltedEnd = { x: end.x + jolt, y: end.y };
  const fastest = Math.max(s.body.speed, ...s.nodes.map((n) => n.speed));
  const flex = s.transition ? 0 : ropeFlex(Math.hypot(end.x - origin.x, end.y - origin.y), s.config.length, fastest);
  w.ropeCanvas.style.display = '';
  drawRope(
    w,
    ropePoints(
      origin,
      joltedEnd,
      s.nodes.map((n) => n.position),
      jolt,
      flex,
    ),
  );
  const c = connectorOffset(s.behavior, s.config.size, s.baseSize);
  const half = s.config.size / 2;
  // Connector: hanging (cx, cy − size/2), rising (cx, −cy); blended while changing sides.
  const lx = c.x,
    ly = (c.y - half) * (1 - rise) + -c.y * rise;
  const cos = Math.cos(s.body.angle),
    sin = Math.sin(s.body.angle);
  const pivot = {
    x: s.body.position.x + lx * cos - ly * sin + jolt,
    y: s.body.position.y + lx * sin + ly * cos,
  };
  const scale = scaleOf(w, pose);
  const p = pose.pivotY * scale + half * rise;
  placePose(w, player, pose, pivot, s.body.angle, p);
}

// The pose trailing the pointer on its spring, at time t.
export function drawFollower(w, player, jolt, t) {
  const { s } = w;
  const pose = s.poses[s.currentName] || activePose(w);
  const target = followerTarget(anchor(w), s.behavior, pose, scaleOf(w, pose), s.width, s.height);
  followerStep(s.follower, target, t, s.behavior.followSpeed);
  w.ropeCanvas.style.display = 'none';
  placePose(w, player, pose, { x: s.follower.x + jolt, y: s.follower.y }, 0, pose.pivotY * scaleOf(w, pose));
}
