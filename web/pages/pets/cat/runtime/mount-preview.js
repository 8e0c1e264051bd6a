// A mounted cat's pointer and preview members: functions of the mount
// context `m` (see mount-cat.js).

import { projectSnowSurface } from '../rendering/snow-surface.js';
import { addMembers, now, nearestVisibleHit, dropParticles } from './mount-context.js';
import { hitTestInteractionPart } from '../interaction/cat-hit-test.js';
import { waitForAccessories, accessoryStatus } from '../accessories/accessory-wait.js';
import { captureCatOnly } from './cat-capture.js';
import { previewAccessoryConfig } from '../../accessory-model.js';
import { coatMembers } from './mount-coat.js';

const FISH_FADE_S = 0.22;

// The fish shown over the cat fade out (under reduced motion they go at once).
function fadeFish(r) {
  const kept = [];
  for (const p of r.particles ?? []) {
    if (p.kind !== 'fish') kept.push(p);
    else if (r.reduceMotion) p.el?.remove?.();
    else {
      if (!(p.fadeOut > 0 && p.fadeOut <= FISH_FADE_S)) {
        p.fadeOut = FISH_FADE_S;
        p.fadeElapsed = 0;
      }
      kept.push(p);
    }
  }
  r.particles = kept;
  r.requestFrame?.();
}

// Hit testing, the pointer and petting.
function pointerMembers(m) {
  const { r, controller, actions, reactions } = m;
  return {
    hitCat(u, v) {
      if (m.disposed || !(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return false;
      const hit = nearestVisibleHit(r, u, v);
      if (!hit) return false;
      let top = hit.object;
      while (top.parent && top.parent !== r.scene) top = top.parent;
      if (top === r.cat) return true;
      if (top === r.keyboardGroup || top === r.mouseGroup || top === r.catFloorShadow) return false;
      return Boolean(top.isMesh);
    },
    // The pointer the gaze follows, at a point over the canvas (client
    // pixels and the position in the canvas).
    trackPointer(u, v) {
      if (m.disposed || !Number.isFinite(u) || !Number.isFinite(v)) return;
      const rect = r.canvas?.getBoundingClientRect?.();
      const width = rect?.width > 0 ? rect.width : 0;
      const height = rect?.height > 0 ? rect.height : 0;
      controller.lastPointerClient = controller.pointerClient;
      controller.pointerClient = { x: (rect?.left ?? 0) + u * width, y: (rect?.top ?? 0) + v * height };
      controller.pointerNorm = { x: Math.min(1, Math.max(0, u)), y: Math.min(1, Math.max(0, v)) };
    },
    hoverPet(u, v) {
      if (m.disposed) return false;
      const rect = r.canvas?.getBoundingClientRect?.();
      if (m.petting && rect && rect.width > 0) m.petting.hover(rect.left + u * rect.width, rect.top + v * rect.height);
      return m.api.hitCat(u, v);
    },
    setInteractionDragHandler: (handler) => m.petting?.setDragHandler(handler),
    // The part of the cat at canvas point (u, v), for hosts and tests.
    partAt(u, v) {
      const rect = r.canvas?.getBoundingClientRect?.();
      if (m.disposed || !rect || !(rect.width > 0)) return null;
      return hitTestInteractionPart(r, rect.left + u * rect.width, rect.top + v * rect.height);
    },
    reactionStatus: () => (reactions.active ? reactions.state : null),
    get interacting() {
      return Boolean(m.petting?.active);
    },
    get interactionEnabled() {
      return r.config.behavior?.interactionEnabled !== false;
    },
    get hoveringHappy() {
      return Boolean(m.petting?.hoveringHappy);
    },
    get pressing() {
      return Boolean(m.petting?.pressing);
    },
    // Petting in force: the controller's petting, its happy afterglow, or a
    // happy touch reaction whose effect still runs.
    get pettingActive() {
      const t = now();
      if (controller.dragging || controller.mode === 'sleepy') return false;
      if (controller.pet || t < controller.happyUntil) return true;
      return (
        r.config.behavior?.interactionEnabled !== false &&
        controller.interactionMood === 'happy' &&
        t < controller.interactionEffectUntil
      );
    },
    endInteraction() {
      m.petting?.end();
    },
    stopPetting({ mouseMoved = false } = {}) {
      if (m.disposed || !m.api.pettingActive) return false;
      const t = now();
      // A mood that a touch rule gave ends with the rule's action.
      const fromRule = Boolean(controller.interactionMood) || reactions.active;
      actions.cancelPetting(t, { cancelAction: fromRule });
      if (fromRule) {
        reactions.reset();
        if (r.desktopDemo) {
          r.desktopDemo = null;
          controller.windowPerched = Boolean(r.windowPose);
        }
      }
      Object.assign(controller, {
        pet: false,
        petStartAt: 0,
        happyUntil: 0,
        bellyRubUntil: 0,
        companionAfterPet: false,
      });
      controller.pendingParticles = controller.pendingParticles.filter((p) => p.kind !== 'fish');
      if (mouseMoved && controller.mode !== 'sleepy' && !controller.dragging) {
        controller.lastMouse = t;
        controller.lastInput = t;
      }
      fadeFish(r);
      return true;
    },
    setIdleWindowHandler: (handler) => actions.setWindowHandler?.(handler),
  };
}

// The preview's desk, interaction switch, zoom and pan, accessories and
// snapshots.
function viewMembers(m) {
  const { r, controller, layout, actions, reactions } = m;
  return {
    snowSurface() {
      if (m.disposed) return null;
      const f = r.lastFlags ?? {};
      return projectSnowSurface(r, true, controller.dragging || f.typing || f.enterNod || controller.pet);
    },
    renderNow() {
      if (m.disposed) return;
      r.renderFrame(now(), true);
      r.renderer.getContext().flush?.();
    },
    setPreviewDeskVisible(visible) {
      if (m.disposed) return;
      r.previewDeskVisible = Boolean(visible);
      if (!visible) r.clearVisualKeysAndChips();
    },
    setPreviewInteractionEnabled(enabled) {
      if (m.disposed) return;
      m.previewInteraction = Boolean(enabled);
      if (!m.previewInteraction) {
        actions.cancelPetting?.(now());
        reactions.reset();
        actions.demo('idle');
        controller.wake(now());
        controller.wokeAt = 0;
        controller.blinkUntil = 0;
        dropParticles(r, controller);
        r.releasePointerKeys();
        r.clearVisualKeysAndChips();
      }
    },
    // Eyes held open and still while a host paints on the preview: no blink,
    // no pointer following; `eyeLid` is the drawn closure (0 open .. 1 shut).
    holdEyes(held) {
      if (!m.disposed) controller.holdEyes(held, now());
    },
    get eyesHeld() {
      return Boolean(controller.eyesHeld);
    },
    get eyeLid() {
      return r.lid ?? 0;
    },
    setPreviewZoom: (z) => layout.setPreviewZoom(z),
    setOverallScale: (s) => layout.setOverallScale(s),
    setPreviewPan: (x, y) => r.setPreviewPan(x, y),
    setOrbit: (yaw, pitch) => r.setOrbit(yaw, pitch),
    zoom: () => r.camera.zoom,
    waitForAccessories: (id, options) => waitForAccessories(r, id, options),
    accessoryStatus: () => (m.disposed ? null : accessoryStatus(r)),
    // A fitting draft (the fitting editor's live preview or a saved fitting):
    // every loaded copy of that accessory takes it, then the cat is redrawn.
    applyAccessoryPreview(config) {
      previewAccessoryConfig(config);
      if (!m.disposed) r.requestFrame?.();
    },
    waitForNeckwear: (style) => r.waitForNeckwear(style),
    capturePreview({ catOnly = false } = {}) {
      if (m.disposed) return null;
      if (r.workshopBrush) {
        r.workshopBrush = null;
        r.paintCoatSurfaces();
      }
      if (catOnly) return captureCatOnly(r, now());
      // The picture is the cat's drawing without its halo, as with a halo
      // the canvas element carries; the next frame draws the halo again.
      if (r.haloPass) r.haloPass.suspended = true;
      try {
        r.renderFrame(now(), true);
      } finally {
        if (r.haloPass) r.haloPass.suspended = false;
      }
      return r.canvas.toDataURL('image/png');
    },
  };
}

// Pointer, petting and the workshop's preview tools: hit testing, coat
// picking, zoom and pan, snapshots.
export function previewMembers(m) {
  return addMembers({}, pointerMembers(m), coatMembers(m), viewMembers(m));
}
