// Third pass: the desk moves out of the way for toys and lying poses, the
// mouse follows its anchor and the wiggle of the user's mouse, the keyboard
// jolts when struck hard, and keys sink and light while they are down.

import { clamp, smooth } from '../motion-curves.js';
import { follow, num } from './follow.js';

export function updateDesk(frame) {
  const sm = this.sm;
  const now = frame.now;
  const rm = this.reduceMotion;
  const shown = this.previewDeskVisible !== false;
  // 1. toy clearance
  const clear = frame.toyClearance;
  if (clear && clear.clearing) {
    this.keyboardAway = num(clear.keyboardAway);
    this.mouseAway = num(clear.mouseAway);
  } else {
    const keep = rm ? 0 : 1 - frame.ease(8);
    this.keyboardAway = num(this.keyboardAway) * keep;
    this.mouseAway = num(this.mouseAway) * keep;
  }
  // 2.-4. the mouse
  this.mouseLean = follow(this.mouseLean, frame.mousing ? 1 : 0, frame, 6);
  const alert = Boolean(this.taskOverlay?.alert?.text);
  let wx = 0;
  let wy = 0;
  if (!frame.toyActive && frame.bellyStage <= 0.05 && !alert) {
    wx = num(sm.wigX);
    wy = num(sm.wigY);
    wx = this.DESK_DIR > 0 ? Math.min(wx, 0.05) : Math.max(wx, -0.05);
  }
  const mouse = this.mouseGroup;
  if (mouse) {
    const side = Math.sign(this.MOUSE_AT.x) || -1;
    mouse.visible = shown && frame.deskVis > 0.02 && this.mouseAway < 0.995;
    mouse.scale.setScalar(frame.deskScale);
    mouse.position.set(
      this.MOUSE_AT.x + wx + side * 1.8 * this.mouseAway,
      -(1 - frame.deskVis) * 0.24,
      this.MOUSE_AT.z + wy + 0.22 * this.mouseAway,
    );
    const so = frame.social;
    if (so.id === 'mouseHug' && !alert && so.weight > 0) {
      const p = (this.deskScratch ??= new this.THREE.Vector3());
      p.set(0, 0.55, 0.9);
      this.cat.localToWorld(p);
      const k = num(so.value, 1) * so.weight;
      mouse.position.lerp(p, clamp(k, 0, 1));
    }
    this.mousePos.x = mouse.position.x;
    this.mousePos.z = mouse.position.z;
  }
  // 5.
  this.toyBlend = Math.max(this.keyboardAway, this.mouseAway);
  // 6. jolt and vibration
  const k = rm ? 0 : num(sm.keyboardShock);
  const jolt = 0.03 * Math.exp(-(now - num(sm.joltAt, -Infinity)) / 55) + 0.055 * k;
  const vibration = k > 0.02 ? Math.sin(0.095 * now) * k : 0;
  // 7. keyboard
  const kb = this.keyboardGroup;
  if (kb) {
    const vis = 1 - frame.bellyDeskHide;
    kb.visible = shown && vis > 0.02 && this.keyboardAway < 0.995 && frame.deskVis > 0.02;
    kb.scale.setScalar(Math.max(0.001, Math.min(vis, frame.deskScale)));
    kb.position.set(
      0,
      -(Number.isFinite(jolt) ? jolt : 0) - 0.26 * frame.bellyDeskHide,
      2.6 * this.keyboardAway + 0.014 * vibration,
    );
    kb.rotation.set(0.048 * k, 0, 0.024 * vibration);
  }
  // 8. resting rug
  this.restingRugAmount = this.windowPose
    ? 0
    : Math.max(smooth(0.28, 0.9, frame.bellyStage), smooth(0.25, 0.95, frame.sleepLayout)) *
      (1 - smooth(0, 0.5, this.dragBlend));
  // 9.-10. keys
  const privacy = Boolean(this.config.privacyMode);
  const active = (this.activeKeys ??= new Set());
  active.clear();
  if (frame.social.id === 'sneakKey' && frame.social.value > 0.8 && frame.social.weight > 0.5) {
    const f = this.keyMap.get('KeyF');
    if (f) active.add(f);
  }
  if (!privacy && sm.down instanceof Map)
    for (const code of sm.down.keys()) {
      const key = this.findDeskKey(code);
      if (key) active.add(key);
    }
  if (!privacy)
    for (const code of this.pointerPressedKeys.values()) {
      const key = this.findDeskKey(code);
      if (key) active.add(key);
    }
  for (const [code, until] of this.tailTapFlash) {
    const key = this.keyMap.get(code);
    if (now >= until || !key) {
      this.tailTapFlash.delete(code);
      continue;
    }
    active.add(key);
    key.glow = Math.max(key.glow, Math.min(1, (until - now) / 120));
  }
  // the space bar struck by a foot or the tail lights only when hit
  const spaceKey = this.spaceAction ? this.keyMap.get('Space') : null;
  const spaceHit = Boolean(spaceKey && this.spaceAction.sample(now, rm)?.hit);
  if (spaceHit) {
    active.add(spaceKey);
    spaceKey.glow = 1;
  }
  for (const key of this.uniqueKeys ?? []) {
    const down = active.has(key);
    key.down = down;
    if (!down) key.glow = Math.max(0, key.glow - 5 * frame.dt);
    const y = 0.145 - (down ? 0.045 : 0);
    if (key.mesh.position.y !== y) key.mesh.position.y = y;
    if (key.glow > 0 || key.shownGlow !== 0) {
      key.mesh.material.color.set(key.accessoryColor ?? key.baseColor).lerp(this.keyHitColor, key.glow);
      key.shownGlow = key.glow;
    }
  }
  frame.kbShock = k;
}
