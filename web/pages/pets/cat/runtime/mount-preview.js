// A mounted cat's pointer and preview members: functions of the mount
// context `m` (see mount-cat.js).

import { projectSnowSurface } from '../rendering/snow-surface.js';
import { clamp } from '../core/math.js';
import { isObject } from '../../../../utils/values.js';
import { now, nearestVisibleHit } from './mount-context.js';
import { hitTestInteractionPart } from '../interaction/cat-hit-test.js';
import { waitForAccessories, accessoryStatus } from '../accessories/accessory-wait.js';
import { captureCatOnly } from './cat-capture.js';
import { pickFurSurface } from '../rendering/coat-surface-picker.js';
import { brushSurfaces } from '../rendering/coat-surface-registry.js';
import { previewAccessoryConfig } from '../../accessory-model.js';

// Pointer, petting and the workshop's preview tools: hit testing, coat
// picking, zoom and pan, snapshots.
export function previewMembers(m) {
  const { r, controller, layout, actions, reactions } = m;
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
    trackPointer(u, v) {
      if (m.disposed || !Number.isFinite(u) || !Number.isFinite(v)) return;
      controller.pointerNorm = { x: u * 2 - 1, y: v * 2 - 1 };
    },
    hoverPet(u, v) {
      if (m.disposed) return false;
      const rect = r.canvas?.getBoundingClientRect?.();
      if (m.petting && rect && rect.width > 0) m.petting.hover(rect.left + u * rect.width, rect.top + v * rect.height);
      return m.api.hitCat(u, v);
    },
    setDragHandler: (handler) => m.petting?.setDragHandler(handler),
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
      return controller.interactionMood === 'happy';
    },
    get pressing() {
      return Boolean(m.petting?.pressing);
    },
    get pettingActive() {
      const asleep = controller.mode === 'sleepy';
      return !controller.dragging && !asleep && (Boolean(controller.pet) || now() < controller.happyUntil);
    },
    endInteraction() {
      m.petting?.end();
    },
    stopPetting({ mouseMoved = false } = {}) {
      if (m.disposed || !m.api.pettingActive) return false;
      const t = now();
      actions.cancelPetting?.(t);
      Object.assign(controller, {
        pet: false,
        petStartAt: 0,
        happyUntil: 0,
        bellyRubUntil: 0,
        companionAfterPet: false,
      });
      controller.pendingParticles = controller.pendingParticles.filter((p) => p.kind !== 'fish');
      if (mouseMoved && controller.mode !== 'sleepy' && !controller.dragging) controller.lastMouse = t;
      r.particles = r.particles.filter((p) => p.kind !== 'fish');
      return true;
    },
    setIdleWindowHandler: (handler) => actions.setWindowHandler?.(handler),
    fitCoatView() {
      if (m.disposed) return null;
      layout.setPreviewZoom(1);
      r.setPreviewPan(0, 0);
      r.renderFrame(now(), true);
      const THREE = r.THREE;
      const box = new THREE.Box3();
      const fur = r.furSettings?.enabled ? r.furSettings : null;
      const grow = fur ? (fur.length ?? 1) * (fur.style === 'short' ? 0.24 : 0.4) : 0.05;
      let left = Infinity;
      let right = -Infinity;
      let top = -Infinity;
      let bottom = Infinity;
      for (const mesh of [r.headMesh, r.bodyMesh, r.tailMesh, ...r.ears.map((e) => e.outer)]) {
        box.setFromObject(mesh).expandByScalar(grow);
        for (let i = 0; i < 8; i += 1) {
          const p = new THREE.Vector3(
            i & 1 ? box.max.x : box.min.x,
            i & 2 ? box.max.y : box.min.y,
            i & 4 ? box.max.z : box.min.z,
          ).project(r.camera);
          left = Math.min(left, p.x);
          right = Math.max(right, p.x);
          top = Math.max(top, p.y);
          bottom = Math.min(bottom, p.y);
        }
      }
      const extent = Math.max(right - left, top - bottom);
      if (!Number.isFinite(extent) || extent <= 0) return null;
      const zoom = clamp(1.65 / extent, 0.5, 4);
      const x = (-(left + right) * zoom) / 4;
      const y = ((bottom + top) * zoom) / 4;
      layout.setPreviewZoom(zoom);
      r.setPreviewPan(x, y);
      return { zoom, x, y };
    },
    pickCoat(u, v, { part = 'auto', furSurface = false } = {}) {
      if (m.disposed || !(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return null;
      let hit = null;
      if (furSurface && r.furSettings?.enabled) {
        hit = pickFurSurface(r, u, v);
      } else {
        const surfaces = brushSurfaces(r);
        const found = nearestVisibleHit(
          r,
          u,
          v,
          surfaces.map((s) => s.mesh),
        );
        const surface = found?.uv ? surfaces.find((s) => s.mesh === found.object) : null;
        if (surface) hit = { part: surface.part, u: ((found.uv.x % 1) + 1) % 1, v: clamp(found.uv.y, 0, 1) };
      }
      if (!hit || (part !== 'auto' && part !== hit.part)) return null;
      return hit;
    },
    coatDragDirection(part, dx, dy) {
      if (m.disposed || !(Math.hypot(dx, dy) >= 0.001)) return null;
      const THREE = r.THREE;
      const right = new THREE.Vector3().setFromMatrixColumn(r.camera.matrixWorld, 0).multiplyScalar(dx);
      const up = new THREE.Vector3().setFromMatrixColumn(r.camera.matrixWorld, 1).multiplyScalar(-dy);
      const d = right.add(up);
      return [d.x, d.y, d.z];
    },
    previewCoatDrawing() {
      if (!m.disposed) r.paintCoatSurfaces();
    },
    moveCoatLayer() {
      if (!m.disposed) r.paintCoatSurfaces();
    },
    setLayerHighlight(index) {
      if (m.disposed || r.workshopLayerHighlight === index) return;
      r.workshopLayerHighlight = index;
      r.paintCoatSurfaces();
    },
    setBrushPreview(brush) {
      if (m.disposed) return;
      r.workshopBrush = isObject(brush) ? brush : null;
      r.paintCoatSurfaces();
    },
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
        controller.pendingParticles = [];
        r.particles = [];
        r.releasePointerKeys();
        r.clearVisualKeysAndChips();
      }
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
