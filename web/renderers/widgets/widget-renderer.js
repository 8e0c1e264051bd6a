// The widget window's page: the chosen widget's poses hanging from the
// pointer on a matter-js rope (PENDANT), floating above it (ASCEND) or
// trailing it on a spring (FOLLOWER). The native side sizes the window to the
// monitor under the pointer and sends the pointer as fractions of it.

import {
  STEP_MS, ROPE_SEGMENTS, clamp, normalizeConfig, normalizeBehavior, normalizeLeftClick,
  connectorOffset, swingProfile, createFixedStep, impactOffset, choosePose, createFollower, followerTarget,
  followerStep, ropeBounds, constrainChain, ropeFlex, ropePoints, ropeCanvasBox, pointerFromFractions,
  clampToWindow, failureText,
} from './widget-model.js';
import { parseApng, dataUrlBytes, timeline, frameAt } from './apng.js';
import { requestAsset } from '../../utils/asset-request.js';

const TRANSITION_MS = 1500;
const POSE_NAMES = ['active', 'idle', 'click'];

export function createWidgetRenderer(env) {
  const win = env.win;
  const doc = win.document;
  const bridge = env.bridge;
  const Matter = env.Matter;
  const now = env.now || (() => win.performance.now());
  const random = env.random || Math.random;
  const requestFrame = env.requestFrame || ((fn) => win.requestAnimationFrame(fn));
  const cancelFrame = env.cancelFrame || ((id) => win.cancelAnimationFrame(id));
  const fetchBytes = env.fetchBytes || (async (src) => new Uint8Array(await requestAsset(src, 'arraybuffer')));

  const ropeCanvas = doc.getElementById('widget-rope');
  const posesHost = doc.getElementById('widget-poses');
  const errorBox = doc.getElementById('widget-error');

  const s = {
    config: normalizeConfig(null, null),
    behavior: normalizeBehavior(null, null),
    leftClick: normalizeLeftClick(null, null),
    poses: {},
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
    lastActivity: now(),
    clickUntil: 0,
    impactAt: null,
    pendingKick: false,
    kicks: 0,
    started: false,
    frameId: null,
    ropeBox: null,
    offs: [],
  };

  const mode = () => s.behavior.mode;
  const activePose = () => s.poses.active || null;
  const scaleOf = (pose) => (pose && pose.height > 0 ? s.config.size / pose.height : 1);

  // --- settings -------------------------------------------------------------
  function applyBehaviorParts(source) {
    if (!source || typeof source !== 'object') return;
    if (source.behavior) s.behavior = normalizeBehavior(s.behavior, source.behavior);
    if (source.leftClick) s.leftClick = normalizeLeftClick(s.leftClick, source.leftClick);
  }

  function applyAssets(assets) {
    const poses = assets && typeof assets === 'object' && assets.poses && typeof assets.poses === 'object' ? assets.poses : {};
    s.poses = {};
    for (const name of POSE_NAMES) {
      const p = poses[name];
      if (!p || typeof p !== 'object' || typeof p.src !== 'string') continue;
      const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
      s.poses[name] = { src: p.src, width: num(p.width), height: num(p.height), pivotX: num(p.pivotX), pivotY: num(p.pivotY) };
    }
    applyBehaviorParts(assets);
  }

  function applySettings(settings, live) {
    if (!settings || typeof settings !== 'object') return;
    const before = { size: s.config.size, mode: mode() };
    s.config = normalizeConfig(s.config, settings);
    applyBehaviorParts(settings);
    if (!live || !s.engine) return;
    const after = mode();
    if (before.mode !== after && (before.mode === 'FOLLOWER' || after === 'FOLLOWER')) {
      s.transition = null;
      if (after === 'FOLLOWER') {
        removeRope();
        resetFollower();
      } else {
        s.follower = null;
        buildRope();
      }
    } else if (before.size !== s.config.size) {
      s.transition = null;
      if (after === 'FOLLOWER') resetFollower();
      else buildRope();
    } else if (before.mode !== after) {
      startTransition(after);
    }
  }

  // --- window and pointer ---------------------------------------------------
  function fit() {
    s.width = win.innerWidth;
    s.height = win.innerHeight;
    if (s.fractions) {
      const p = pointerFromFractions(s.fractions, s.width, s.height);
      if (p) s.pointer = p;
    }
    s.pointer = clampToWindow(s.pointer, s.width, s.height);
  }

  function onFrame(value) {
    const p = pointerFromFractions(value, s.width, s.height);
    if (!p) return;
    s.gotFrame = true;
    s.fractions = { u: value.u, v: value.v };
    if (p.x !== s.pointer.x || p.y !== s.pointer.y) s.lastActivity = now();
    s.pointer = p;
  }

  function onResize() {
    fit();
    if (!s.engine) return;
    s.transition = null;
    if (mode() === 'FOLLOWER') resetFollower();
    else buildRope();
  }

  // --- poses ------------------------------------------------------------------
  async function decodePose(name, pose) {
    let bytes;
    try {
      bytes = pose.src.startsWith('/packages/') ? await fetchBytes(pose.src) : dataUrlBytes(pose.src);
      const picture = parseApng(bytes);
      const width = pose.width > 0 ? pose.width : picture.width;
      const height = pose.height > 0 ? pose.height : picture.height;
      const work = doc.createElement('canvas');
      work.width = width;
      work.height = height;
      const ctx = work.getContext('2d');
      const frames = [];
      let previous = null;
      let snapshot = null;
      for (const frame of picture.frames) {
        if (previous) {
          if (previous.dispose === 2 && snapshot) {
            ctx.clearRect(0, 0, width, height);
            ctx.putImageData(snapshot, 0, 0);
          } else if (previous.dispose === 1) {
            ctx.clearRect(previous.x, previous.y, previous.width, previous.height);
          }
        }
        snapshot = frame.dispose === 2 ? ctx.getImageData(0, 0, width, height) : null;
        const bitmap = await win.createImageBitmap(new win.Blob([frame.png], { type: 'image/png' }));
        if (frame.blend === 0) ctx.clearRect(frame.x, frame.y, frame.width, frame.height);
        ctx.drawImage(bitmap, frame.x, frame.y);
        if (bitmap.close) bitmap.close();
        const kept = doc.createElement('canvas');
        kept.width = width;
        kept.height = height;
        kept.getContext('2d').drawImage(work, 0, 0);
        frames.push(kept);
        previous = frame;
      }
      const canvas = doc.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      canvas.className = 'widget-pose';
      canvas.dataset.pose = name;
      posesHost.appendChild(canvas);
      if (!(pose.width > 0)) pose.width = width;
      if (!(pose.height > 0)) pose.height = height;
      s.players[name] = {
        canvas,
        frames,
        line: timeline(picture.frames.map((f) => f.delay)),
        elapsed: 0,
        shown: -1,
      };
    } catch (error) {
      throw new Error('角色图片加载失败：' + name);
    }
  }

  function drawPlayer(player, interval) {
    if (player.frames.length > 1) player.elapsed += Math.min(100, interval) * s.config.speed;
    const index = frameAt(player.line, player.elapsed);
    if (index === player.shown) return;
    player.shown = index;
    const ctx = player.canvas.getContext('2d');
    ctx.clearRect(0, 0, player.canvas.width, player.canvas.height);
    ctx.drawImage(player.frames[index], 0, 0);
  }

  function showPose(name, interval) {
    const player = s.players[name] || s.players.active;
    if (!player) return null;
    if (s.current !== player) {
      if (s.current) s.current.canvas.classList.remove('is-current');
      player.canvas.classList.add('is-current');
      player.elapsed = 0;
      player.shown = -1;
      s.current = player;
      s.currentName = name;
    }
    drawPlayer(player, interval);
    return player;
  }

  // --- rope -----------------------------------------------------------------
  function anchor() {
    return clampToWindow(s.pointer, s.width, s.height);
  }

  function removeRope() {
    if (s.engine) Matter.Composite.clear(s.engine.world, false, true);
    s.body = null;
    s.nodes = [];
    s.links = [];
  }

  function buildRope() {
    removeRope();
    if (!activePose() || !s.engine) return;
    s.rising = mode() === 'ASCEND';
    const d = s.rising ? -1 : 1;
    s.engine.gravity.y = d;
    s.engine.gravity.x = 0;
    const { size, length } = s.config;
    const a = anchor();
    const group = Matter.Body.nextGroup(true);
    const filter = { group };
    const body = Matter.Bodies.circle(a.x, a.y + d * (length + size / 2), 0.3 * size, {
      frictionAir: 0.035, restitution: 0.1, collisionFilter: filter,
    });
    Matter.Body.setMass(body, 1);
    const nodes = [];
    for (let i = 1; i < ROPE_SEGMENTS; i += 1) {
      const node = Matter.Bodies.circle(a.x, a.y + d * length * (i / ROPE_SEGMENTS), 2, {
        frictionAir: 0.025, inertia: Infinity, collisionFilter: filter,
      });
      Matter.Body.setMass(node, 0.12);
      Matter.Body.setInertia(node, Infinity);
      nodes.push(node);
    }
    const seg = length / ROPE_SEGMENTS;
    const links = [Matter.Constraint.create({ pointA: { x: a.x, y: a.y }, bodyB: nodes[0], length: seg, stiffness: 1, damping: 0.08 })];
    for (let i = 1; i < nodes.length; i += 1) {
      links.push(Matter.Constraint.create({ bodyA: nodes[i - 1], bodyB: nodes[i], length: seg, stiffness: 1, damping: 0.08 }));
    }
    links.push(Matter.Constraint.create({
      bodyA: nodes[nodes.length - 1], bodyB: body, pointB: { x: 0, y: -d * size / 2 }, length: seg, stiffness: 1, damping: 0.08,
    }));
    Matter.Composite.add(s.engine.world, [body, ...nodes, ...links]);
    s.body = body;
    s.nodes = nodes;
    s.links = links;
    s.clock.reset();
  }

  // The body's attachment point; `rise` 1 below the centre (rising), 0 above (hanging).
  function attachment(rise = s.rising ? 1 : 0) {
    const a = rise * 2 - 1;
    const half = s.config.size / 2;
    return { x: s.body.position.x + Math.sin(s.body.angle) * half, y: s.body.position.y + a * Math.cos(s.body.angle) * half };
  }

  function bounds(rising) {
    const c = connectorOffset(s.behavior);
    return ropeBounds({ size: s.config.size, width: s.width, height: s.height, rising, connectorY: c.y, shift: c });
  }

  function stepRope() {
    const a = anchor();
    const profile = swingProfile(s.config);
    const seg = s.config.length / ROPE_SEGMENTS;
    s.links[0].pointA = { x: a.x, y: a.y };
    for (const link of s.links) {
      link.length = seg;
      link.damping = profile.link;
    }
    s.body.frictionAir = profile.air;
    for (const node of s.nodes) node.frictionAir = profile.node;
    Matter.Engine.update(s.engine, STEP_MS);
    const end = attachment();
    const points = [...s.nodes.map((n) => ({ x: n.position.x, y: n.position.y })), end];
    const kept = constrainChain(a, points, s.config.offscreen ? null : bounds(s.rising), 1.12 * seg);
    s.nodes.forEach((node, i) => {
      if (kept[i].x !== node.position.x || kept[i].y !== node.position.y) Matter.Body.setPosition(node, kept[i]);
    });
    const last = kept[kept.length - 1];
    if (last.x !== end.x || last.y !== end.y) {
      Matter.Body.setPosition(s.body, { x: s.body.position.x + last.x - end.x, y: s.body.position.y + last.y - end.y });
    }
  }

  // --- mode transition between hanging and rising -------------------------------
  function startTransition(to) {
    if (!s.body) {
      buildRope();
      return;
    }
    s.transition = {
      start: now(),
      to,
      rising: to === 'ASCEND',
      phase: random() * Math.PI * 2,
      startY: s.body.position.y,
      progress: 0,
      vx: s.body.velocity.x,
      vy: s.body.velocity.y,
    };
  }

  function stepTransition(t, interval) {
    const a = anchor();
    const { size, length } = s.config;
    const side = t.rising ? -1 : 1;
    const elapsed = now() - t.start;
    const sway = t.rising ? 9 * Math.sin(elapsed / 420 + t.phase) : 0;
    const target = { x: a.x + sway, y: a.y + side * (length + size / 2) };
    const dt = clamp(interval / 16.67, 0.2, 2.4);
    let { x, y } = s.body.position;
    t.vx += (target.x - x) * 0.02 * dt;
    t.vx *= Math.pow(0.94, dt);
    t.vy += 0.4 * dt * side;
    x += t.vx * dt;
    y += t.vy * dt;
    if ((side > 0 && y > target.y) || (side < 0 && y < target.y)) {
      y = target.y;
      t.vy *= -0.35;
    }
    if (!s.config.offscreen) {
      const b = bounds(t.rising);
      x = clamp(x, Math.min(b.left, b.right), Math.max(b.left, b.right));
      y = clamp(y, Math.min(b.top, b.bottom), Math.max(b.top, b.bottom));
    }
    const angle = s.body.angle + (clamp(0.06 * t.vx, -0.42, 0.42) - s.body.angle) * Math.min(0.3 * dt, 1);
    const span = target.y - t.startY;
    const covered = span === 0 ? 1 : clamp((y - t.startY) / span, 0, 1);
    t.progress = Math.max(t.progress, covered);
    // The attachment point stays within the rope's length of the anchor.
    const rise = t.rising ? t.progress : 1 - t.progress;
    const half = size / 2;
    const ax = x + Math.sin(angle) * half, ay = y + (rise * 2 - 1) * Math.cos(angle) * half;
    const dx = ax - a.x, dy = ay - a.y;
    const dist = Math.hypot(dx, dy);
    if (dist > length && dist > 0) {
      const k = length / dist;
      x -= dx - dx * k;
      y -= dy - dy * k;
      const radial = (t.vx * dx + t.vy * dy) / dist;
      if (radial > 0) {
        t.vx -= (radial * dx) / dist;
        t.vy -= (radial * dy) / dist;
      }
    }
    Matter.Body.setPosition(s.body, { x, y });
    Matter.Body.setAngle(s.body, angle);
    Matter.Body.setVelocity(s.body, { x: 0, y: 0 });
    t.rise = rise;
    const end = attachment(rise);
    s.nodes.forEach((node, i) => {
      const f = (i + 1) / ROPE_SEGMENTS;
      Matter.Body.setPosition(node, { x: a.x + (end.x - a.x) * f, y: a.y + (end.y - a.y) * f });
      Matter.Body.setVelocity(node, { x: 0, y: 0 });
    });
    const settled = t.progress >= 1 && Math.hypot(target.x - x, target.y - y) < 3 && Math.hypot(t.vx, t.vy) < 0.7;
    if (settled || elapsed >= TRANSITION_MS) {
      s.transition = null;
      buildRope();
    }
  }

  // --- follower -----------------------------------------------------------------
  function resetFollower() {
    const pose = activePose();
    const scale = scaleOf(pose);
    const target = followerTarget(anchor(), s.behavior, pose, scale, s.width, s.height);
    s.follower = createFollower(target.x, target.y);
  }

  // --- impacts ------------------------------------------------------------------
  function impact() {
    const t = now();
    if (s.leftClick.nudge) s.impactAt = t;
    if (s.poses.click && s.players.click) s.clickUntil = t + s.leftClick.durationMs;
    s.lastActivity = t;
  }

  function kick() {
    if (!s.engine || (mode() !== 'FOLLOWER' && !s.body)) {
      s.pendingKick = true;
      return;
    }
    const side = random() < 0.5 ? -1 : 1;
    s.kicks += 1;
    if (mode() === 'FOLLOWER') {
      if (s.follower) {
        s.follower.vx += 8 * side;
        s.follower.vy += -1;
      }
    } else {
      Matter.Body.setVelocity(s.body, { x: s.body.velocity.x + 6 * side, y: s.body.velocity.y - 1.5 });
      Matter.Body.setAngularVelocity(s.body, s.body.angularVelocity + 0.05 * side);
    }
    impact();
  }

  function onImpact(value) {
    if (value && value.kick === true) {
      if (!s.started) {
        s.pendingKick = true;
        return;
      }
      kick();
    } else if (s.started) {
      impact();
    }
  }

  // --- drawing ------------------------------------------------------------------
  function placePose(player, pose, pivot, angle, drawFromY) {
    const scale = scaleOf(pose);
    const el = player.canvas;
    el.style.width = `${pose.width * scale}px`;
    el.style.height = `${s.config.size}px`;
    el.style.transform = `translate(${pivot.x}px, ${pivot.y}px) rotate(${angle}rad) translate(${-pose.pivotX * scale}px, ${-drawFromY}px)`;
  }

  function drawRope(points) {
    const box = ropeCanvasBox(points, win.devicePixelRatio);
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
      const mx = (points[i].x + points[i + 1].x) / 2, my = (points[i].y + points[i + 1].y) / 2;
      ctx.quadraticCurveTo(points[i].x, points[i].y, mx, my);
    }
    const last = points[points.length - 1];
    ctx.lineTo(last.x, last.y);
    ctx.stroke();
  }

  function drawRopeMode(player, jolt) {
    const pose = s.poses[s.currentName] || activePose();
    const rise = s.transition ? s.transition.rise ?? (s.rising ? 1 : 0) : (s.rising ? 1 : 0);
    const end = attachment(rise);
    const origin = anchor();
    const joltedEnd = { x: end.x + jolt, y: end.y };
    const fastest = Math.max(s.body.speed, ...s.nodes.map((n) => n.speed));
    const flex = s.transition ? 0 : ropeFlex(Math.hypot(end.x - origin.x, end.y - origin.y), s.config.length, fastest);
    ropeCanvas.style.display = '';
    drawRope(ropePoints(origin, joltedEnd, s.nodes.map((n) => n.position), jolt, flex));
    const c = connectorOffset(s.behavior);
    const half = s.config.size / 2;
    // Connector: hanging (cx, cy − size/2), rising (cx, −cy); blended while changing sides.
    const lx = c.x, ly = (c.y - half) * (1 - rise) + (-c.y) * rise;
    const cos = Math.cos(s.body.angle), sin = Math.sin(s.body.angle);
    const pivot = {
      x: s.body.position.x + lx * cos - ly * sin + jolt,
      y: s.body.position.y + lx * sin + ly * cos,
    };
    const scale = scaleOf(pose);
    const p = pose.pivotY * scale + half * rise;
    placePose(player, pose, pivot, s.body.angle, p);
  }

  function drawFollower(player, jolt, t) {
    const pose = s.poses[s.currentName] || activePose();
    const target = followerTarget(anchor(), s.behavior, pose, scaleOf(pose), s.width, s.height);
    followerStep(s.follower, target, t, s.behavior.followSpeed);
    ropeCanvas.style.display = 'none';
    placePose(player, pose, { x: s.follower.x + jolt, y: s.follower.y }, 0, pose.pivotY * scaleOf(pose));
  }

  function frame() {
    s.frameId = requestFrame(frame);
    const t = now();
    const interval = s.lastFrame === null ? 0 : t - s.lastFrame;
    s.lastFrame = t;
    const name = choosePose(t, { hasClick: Boolean(s.players.click), clickUntil: s.clickUntil, lastActivity: s.lastActivity });
    const player = showPose(s.players[name] ? name : 'active', interval);
    if (!player) return;
    const jolt = s.impactAt === null ? 0 : impactOffset(t - s.impactAt, s.leftClick);
    if (mode() === 'FOLLOWER') {
      if (!s.follower) resetFollower();
      drawFollower(player, jolt, t);
      return;
    }
    if (!s.body) return;
    if (s.transition) {
      stepTransition(s.transition, interval || 16.67);
    } else {
      const steps = s.clock.advance(t);
      for (let i = 0; i < steps; i += 1) stepRope();
    }
    if (s.body) drawRopeMode(player, jolt);
  }

  // --- start-up -------------------------------------------------------------------
  function fail(error) {
    const text = failureText(error);
    errorBox.textContent = text;
    errorBox.hidden = false;
    try {
      Promise.resolve(bridge && bridge.reportError ? bridge.reportError(text) : null).catch(() => {});
    } catch { /* the report is best effort */ }
    return text;
  }

  async function start() {
    try {
      if (!bridge || typeof bridge.initialize !== 'function') throw new Error('挂件接口未加载');
      if (!Matter || !Matter.Engine) throw new Error('物理引擎加载失败');
      s.offs.push(bridge.listen('frame', onFrame), bridge.listen('settings', (v) => applySettings(v, true)),
        bridge.listen('impact', onImpact));
      const init = await bridge.initialize();
      applyAssets(init && init.assets);
      applySettings(init && init.settings, false);
      fit();
      await Promise.all(Object.entries(s.poses).map(([name, pose]) => decodePose(name, pose)));
      const answer = await bridge.pointer();
      if (!s.gotFrame && answer) {
        const p = pointerFromFractions(answer, s.width, s.height);
        if (p) {
          s.fractions = { u: answer.u, v: answer.v };
          s.pointer = p;
        }
      }
      fit();
      s.engine = Matter.Engine.create({ constraintIterations: 24, gravity: { x: 0, y: 1 } });
      if (mode() === 'FOLLOWER') resetFollower();
      else buildRope();
      s.started = true;
      if (s.pendingKick) {
        s.pendingKick = false;
        kick();
      }
      win.addEventListener('resize', onResize);
      s.frameId = requestFrame(frame);
      await bridge.ready();
      return true;
    } catch (error) {
      fail(error);
      return false;
    }
  }

  function dispose() {
    if (s.frameId !== null) cancelFrame(s.frameId);
    s.frameId = null;
    win.removeEventListener('resize', onResize);
    for (const off of s.offs.splice(0)) if (typeof off === 'function') off();
    if (s.engine) {
      Matter.Composite.clear(s.engine.world, false);
      Matter.Engine.clear(s.engine);
    }
    s.engine = null;
  }

  return {
    start,
    dispose,
    // For tests: a read-only view of the state that matters to the eye.
    inspect() {
      return {
        config: { ...s.config },
        behavior: { ...s.behavior },
        leftClick: { ...s.leftClick },
        pose: s.currentName || null,
        pointer: { ...s.pointer },
        mode: mode(),
        transition: Boolean(s.transition),
        body: s.body ? { x: s.body.position.x, y: s.body.position.y, angle: s.body.angle, vx: s.body.velocity.x } : null,
        follower: s.follower ? { x: s.follower.x, y: s.follower.y } : null,
        size: { width: s.width, height: s.height },
        frames: Object.fromEntries(Object.entries(s.players).map(([k, p]) => [k, p.frames.length])),
        pendingKick: s.pendingKick,
        kicks: s.kicks,
        started: s.started,
      };
    },
  };
}

export function startWidgetPage(win) {
  const base = win.cursorWidget;
  const bridge = base ? {
    ...base,
    listen: base.listen || ((name, fn) => win.__FERNWICK__.listen(name)(fn)),
  } : null;
  const renderer = createWidgetRenderer({ win, bridge, Matter: win.Matter });
  win.addEventListener('pagehide', () => renderer.dispose());
  win.__widgetRenderer = renderer;
  renderer.start();
  return renderer;
}

if (globalThis.document && globalThis.document.getElementById('widget-rope')) startWidgetPage(globalThis);
