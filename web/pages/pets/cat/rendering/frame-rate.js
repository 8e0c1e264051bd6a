// The paint rate rule: 60 frames per second while anything moves or the user
// is active, 30 after a quiet spell.

import { FERNWICK_TIMING } from '../core/interaction-config.js';

const BLENDS = [
  'dragBlend',
  'dragSwing',
  'dragBounce',
  'bellyBlend',
  'stretchBlend',
  'angryBlend',
  'happyBlend',
  'interactionHappyBlend',
  'mouseFocusBlend',
  'tailFluffBlend',
];

export function needsFullFrameRate(cat, flags = {}, now = 0) {
  const sm = cat.sm ?? {};
  if (cat.windowPose || cat.poseTransition || sm.dragging || sm.act || sm.tailAct || cat.activeToy || sm.pet)
    return true;
  if (now < (sm.happyUntil ?? 0)) return true;
  if (cat.tailTapFlash?.size > 0 || cat.chips?.length > 0) return true;
  if (!flags.asleep && cat.particles?.length > 0) return true;
  if (flags.postBurstSigh || flags.tailPoked || flags.enterNod) return true;
  if ((sm.keyboardShock ?? 0) > 0.004) return true;
  if (Math.abs(cat.petSpringPos ?? 0) + 0.4 * Math.abs(cat.petSpringVel ?? 0) > 0.004) return true;
  return BLENDS.some((k) => Math.abs(cat[k] ?? 0) > 0.004);
}

export function frameInterval(cat, flags, now) {
  const sm = cat.sm ?? {};
  const lastInput = Math.max(sm.lastKey ?? -Infinity, sm.lastMouse ?? -Infinity, sm.wokeAt ?? 0);
  const inactive = now - lastInput;
  return inactive > FERNWICK_TIMING.HALF_RATE_IDLE_MS && !needsFullFrameRate(cat, flags, now) ? 1000 / 30 : 1000 / 60;
}
