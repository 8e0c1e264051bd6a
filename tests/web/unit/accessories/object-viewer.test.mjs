// The object viewer's camera: a model of any size fits the narrower field of
// view with its margin, at every aspect; zoom brings the camera nearer; the
// clipping planes always hold the whole model.
import test from 'node:test';
import assert from 'node:assert/strict';

import { objectCamera, FOV_DEG } from '../../../../web/pages/pets/store-object-viewer.js';

const HALF = (FOV_DEG / 2) * (Math.PI / 180);
const length = (v) => Math.hypot(...v);

test('the model fits the narrower half of the view with a 15 % margin, whatever the aspect', () => {
  for (const [radius, aspect] of [
    [0.5, 1],
    [0.5, 2.4],
    [0.5, 0.4],
    [12, 0.75],
    [0.002, 1.3],
  ]) {
    const c = objectCamera({ radius, aspect });
    const r = Math.max(0.01, radius);
    // the angle the bounding sphere fills, against the narrower half-angle
    const filled = Math.asin(r / c.distance);
    const vertical = HALF;
    const horizontal = Math.atan(Math.tan(HALF) * aspect);
    const narrower = Math.min(vertical, horizontal);
    assert.ok(filled < narrower, `radius ${radius} at aspect ${aspect} overflows`);
    assert.ok(Math.abs(Math.sin(narrower) / Math.sin(filled) - 1.15) < 1e-9, `margin at ${radius}, ${aspect}`);
    assert.ok(c.near < c.distance - r && c.far > c.distance + r, 'the clipping planes hold the model');
    assert.ok(c.near >= 0.001);
    assert.ok(Math.abs(length(c.position) - c.distance) < 1e-9);
  }
});

test('zoom divides the distance; yaw turns about the vertical, the start pitch looks down a little', () => {
  const base = objectCamera({ radius: 1, aspect: 1 });
  assert.ok(Math.abs(objectCamera({ radius: 1, aspect: 1, zoom: 2 }).distance - base.distance / 2) < 1e-9);
  assert.ok(base.position[1] > 0 && Math.abs(base.position[0]) < 1e-12, 'in front, above');
  const side = objectCamera({ radius: 1, aspect: 1, yawDeg: 90 });
  assert.ok(side.position[0] > 0 && Math.abs(side.position[2]) < 1e-9, 'turned to the right side');
  assert.ok(Math.abs(side.position[1] - base.position[1]) < 1e-9, 'the pitch stays');
  for (const bad of [0, -1, NaN])
    assert.equal(objectCamera({ radius: 1, aspect: 1, zoom: bad }).distance, base.distance, `zoom ${bad}`);
});
