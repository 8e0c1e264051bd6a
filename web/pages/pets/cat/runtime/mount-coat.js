// A mounted cat's coat tools for the workshop: fitting the view to the
// coat, picking a coat point, drag directions, brush and layer previews.
// Functions of the mount context `m` (see mount-cat.js).

import { clamp } from '../core/math.js';
import { isObject } from '../../../../utils/values.js';
import { now, nearestVisibleHit } from './mount-context.js';
import { pickFurSurface } from '../rendering/coat-surface-picker.js';
import { brushSurfaces } from '../rendering/coat-surface-registry.js';
import { normalizeFur, normalizePaint } from '../core/coat-grooming-data.js';

// Zooms and pans the preview so the head, body, tail and ears (with their
// fur) fill the view; the zoom and pan, or null.
function fitCoatView(m) {
  const { r, layout } = m;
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
}

// Whether another opaque shown mesh lies in front of a coat hit (by more
// than a hair: a whisker root or an outline touching the coat does not
// hide it). The ray is the one the hit was found with.
const IN_FRONT = 0.015;
function hiddenBehind(r, found) {
  const blockers = [];
  r.scene.traverseVisible((o) => {
    if (o.isMesh && o !== found.object && !o.material?.transparent && o.material?.side !== r.THREE.BackSide)
      blockers.push(o);
  });
  const first = r.raycaster.intersectObjects(blockers, false)[0];
  return Boolean(first && first.distance < found.distance - IN_FRONT);
}

export function coatMembers(m) {
  const { r } = m;
  return {
    fitCoatView: () => fitCoatView(m),
    pickCoat(u, v, { visibleOnly = false, part = 'auto', furSurface = false } = {}) {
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
        if (surface && visibleOnly && hiddenBehind(r, found)) return null;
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
    // A workshop stroke in progress: the draft's paint and fur worn by the
    // active coat at once. With groomOnly only the long-fur drawing is
    // refreshed (a grooming stroke leaves the painted coat as it is).
    previewCoatDrawing(draft, { groomOnly = false } = {}) {
      const coat = r.activeSkin;
      if (m.disposed || !coat || !isObject(draft)) return null;
      const fur = normalizeFur(draft.fur, coat.furSettings);
      // the coat now differs from the last appearance given: the next one
      // given is applied whatever it is
      m.lastAppearanceText = null;
      if (!groomOnly) {
        coat.coatPaint = normalizePaint(draft.paint);
        r.paintCoatSurfaces(coat);
      }
      r.setLongFurDrawing(fur);
      return { paint: coat.coatPaint, fur };
    },
    // A coat layer dragged to (u, v) of its part, repainted at once.
    moveCoatLayer(index, u, v) {
      const layer = r.activeSkin?.coatLayers?.[index];
      if (m.disposed || !layer || !Number.isFinite(u) || !Number.isFinite(v)) return;
      m.lastAppearanceText = null;
      layer.u = ((u % 1) + 1) % 1;
      layer.v = clamp(v, 0, 1);
      r.paintCoatSurfaces();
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
  };
}
