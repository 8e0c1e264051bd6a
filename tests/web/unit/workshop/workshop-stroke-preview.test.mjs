// The workshop's gestures show their working copy without rebuilding the
// coat: a brush stroke goes down the coat drawing path (groom-only unless it
// paints colour), a spot drag moves only its layer, and anything else (a
// tattoo, a cancel) shows the whole draft.
import test from 'node:test';
import assert from 'node:assert/strict';

import { previewGesture } from '../../../../web/pages/pets/cat/workshop/editor-preview.js';

function editor() {
  const calls = [];
  const pet = {
    setOptions: (o) => calls.push(['setOptions', o.appearance]),
    setLayerHighlight() {},
    holdEyes() {},
    previewCoatDrawing: (draft, opts) => calls.push(['previewCoatDrawing', draft, opts]),
    moveCoatLayer: (...args) => calls.push(['moveCoatLayer', ...args]),
  };
  const ed = { pet, calls, getOptions: () => ({}), state: { tab: 'fur' }, shown: null, draft: { draft: {} } };
  return ed;
}

test('a stroke takes the coat drawing path, a spot drag the layer move, the rest the whole draft', () => {
  const work = {
    paint: [{ part: 'body', color: '#ff0000', radius: 0.1, points: [[0.2, 0.3]] }],
    fur: { enabled: true, groom: [] },
    layers: [{ part: 'body', u: 0.4, v: 0.6 }],
  };
  const cases = [
    [
      { kind: 'brush', tool: 'grow' },
      ['previewCoatDrawing', { paint: work.paint, fur: work.fur }, { groomOnly: true }],
    ],
    [
      { kind: 'brush', tool: 'gradient' },
      ['previewCoatDrawing', { paint: work.paint, fur: work.fur }, { groomOnly: true }],
    ],
    [
      { kind: 'brush', tool: 'color' },
      ['previewCoatDrawing', { paint: work.paint, fur: work.fur }, { groomOnly: false }],
    ],
    [{ kind: 'layer', index: 0 }, ['moveCoatLayer', 0, 0.4, 0.6]],
    [null, ['setOptions', work]],
  ];
  for (const [change, call] of cases) {
    const ed = editor();
    previewGesture(ed, work, change);
    assert.deepEqual(ed.calls, [call], JSON.stringify(change));
    assert.equal(ed.shown, work, 'the working copy is what the view controls show');
  }
});
