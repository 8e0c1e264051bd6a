import test from 'node:test';
import assert from 'node:assert/strict';

import { createDeskLayout } from '../../../../web/pages/pets/cat/runtime/desk-layout.js';

function fakeRenderer() {
  const mesh = (x) => ({ position: { x } });
  const keys = [-0.5, 0, 0.5].map((x) => ({ x, mesh: mesh(x) }));
  return {
    KB: { unit: 0.18 },
    DESK_DIR: 1,
    config: { keyboardLayout: 'compact' },
    MOUSE_AT: { x: -1.8 },
    mouseBase: { x: -1.8 },
    mouseGroup: mesh(-1.8),
    boardBase: mesh(0.2825),
    boardBase98: mesh(0.2825),
    uniqueKeys: keys,
    camera: {
      zoom: 1,
      updated: 0,
      updateProjectionMatrix() {
        this.updated += 1;
      },
    },
  };
}

test('zoom is the clamped overall scale times the clamped preview zoom', () => {
  const r = fakeRenderer();
  const layout = createDeskLayout(r);
  assert.equal(layout.setPreviewZoom(10), 6);
  assert.equal(layout.setOverallScale(0.2), 0.7);
  assert.ok(Math.abs(r.camera.zoom - 4.2) < 1e-12);
  assert.equal(layout.setPreviewZoom(NaN), 6);
  assert.equal(layout.setOverallScale(Infinity), 0.7);
  assert.equal(layout.setPreviewZoom(0.1), 0.5);
  assert.equal(layout.setOverallScale(9), 3);
});

test('the keyboard shifts in place by its offset and the mouse follows', () => {
  const r = fakeRenderer();
  const layout = createDeskLayout(r);
  const width = 15 * 0.18;
  layout.setKeyboardOffset(0.5);
  layout.setKeyboardOffset(0.5);
  assert.ok(Math.abs(r.uniqueKeys[0].mesh.position.x - (-0.5 + width / 2)) < 1e-12);
  assert.ok(Math.abs(r.boardBase.position.x - (0.2825 + width / 2)) < 1e-12);
  layout.setKeyboardOffset(0);
  assert.ok(Math.abs(r.uniqueKeys[0].mesh.position.x + 0.5) < 1e-12);
  layout.syncMouseAnchor();
  const before = r.mouseGroup.position.x;
  layout.setMouseOffset(1);
  assert.ok(Math.abs(r.mouseGroup.position.x - before - 1.8) < 1e-12);
});
