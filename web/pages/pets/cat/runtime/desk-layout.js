// Desk layout: the user's keyboard and mouse offsets, and the camera zoom
// from the overall scale and the preview zoom.

import { clamp } from '../core/math.js';
import { KEYBOARD_UNITS } from '../../keyboard/keyboard-config.js';

export const OVERALL_SCALE_RANGE = [0.7, 3];
export const PREVIEW_ZOOM_RANGE = [0.5, 6];

export function createDeskLayout(renderer) {
  const r = renderer;
  const state = {
    keyboardBaseX: 0,
    mouseBaseX: 0,
    mouseOffset: 0,
    keyboardOffset: 0,
    shift: 0,
    overallScale: 1,
    previewZoom: 1,
  };

  const unit = () => (Number.isFinite(r.KB?.unit) ? r.KB.unit : 0.18);
  const applyZoom = () => {
    if (!r.camera) return;
    r.camera.zoom = state.overallScale * state.previewZoom;
    r.camera.updateProjectionMatrix?.();
  };
  function readBases() {
    state.keyboardBaseX = r.boardBase?.position?.x ?? 0;
    const extra = r.config?.keyboardLayout === 'full' ? 0.18 : 0.06;
    state.mouseBaseX = (r.MOUSE_AT?.x ?? 0) - state.keyboardBaseX + (r.DESK_DIR ?? 1) * extra;
    state.shift = 0;
  }
  const api = {
    state,
    setMouseOffset(value) {
      if (!Number.isFinite(value)) return;
      state.mouseOffset = value;
      api.syncMouseAnchor();
    },
    setKeyboardOffset(value) {
      if (!Number.isFinite(value)) return;
      state.keyboardOffset = value;
      const target = value * KEYBOARD_UNITS * unit();
      const delta = target - state.shift;
      if (Math.abs(delta) < 0.000001) return;
      for (const key of r.uniqueKeys ?? []) {
        key.x += delta;
        key.mesh.position.x += delta;
      }
      for (const base of [r.boardBase, r.boardBase98]) if (base) base.position.x += delta;
      state.shift = target;
    },
    resetAnchors() {
      readBases();
      const k = state.keyboardOffset;
      state.keyboardOffset = 0;
      api.setKeyboardOffset(k);
      api.syncMouseAnchor();
    },
    syncMouseAnchor() {
      const x = state.keyboardBaseX + state.mouseBaseX + state.mouseOffset * 1.8 + state.shift;
      if (r.MOUSE_AT) r.MOUSE_AT.x = x;
      if (r.mouseBase) r.mouseBase.x = x;
      if (r.mouseGroup) r.mouseGroup.position.x = x;
    },
    setOverallScale(value) {
      if (!Number.isFinite(value)) return state.overallScale;
      state.overallScale = clamp(value, ...OVERALL_SCALE_RANGE);
      applyZoom();
      return state.overallScale;
    },
    setPreviewZoom(value) {
      if (!Number.isFinite(value)) return state.previewZoom;
      state.previewZoom = clamp(value, ...PREVIEW_ZOOM_RANGE);
      applyZoom();
      return state.previewZoom;
    },
    zoom: () => state.overallScale * state.previewZoom,
  };
  readBases();
  return api;
}
