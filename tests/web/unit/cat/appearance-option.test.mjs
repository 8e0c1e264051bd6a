// The mount's appearance option: with the coat come the mouth colour (the
// coat's, else white), the mouth style and position, the drawn mouth, the
// eye state and the tail shape; keys given beside it win; the appearance the
// renderer was built with is not rebuilt, but its face still applies.
import test from 'node:test';
import assert from 'node:assert/strict';

import { optionsMembers } from '../../../../web/pages/pets/cat/runtime/mount-options.js';
import { resolveAppearance } from '../../../../web/pages/pets/cat/core/appearance-config.js';

function mounted(builtWith = null) {
  const calls = [];
  const r = {
    config: { behavior: {} },
    activeSkin: builtWith ? resolveAppearance(builtWith) : null,
    setSkin(template, appearance) {
      calls.push(['setSkin', template]);
      this.activeSkin = resolveAppearance(appearance);
    },
    mouth: {
      setColor: (c) => calls.push(['color', c]),
      set: (s) => calls.push(['style', s]),
      setPosition: (p) => calls.push(['position', p]),
      setDrawing: (points, active) => calls.push(['drawing', points.length, active]),
    },
    setTailShape: (shape) => calls.push(['tail', shape?.preset]),
    applyConfig(patch) {
      calls.push(['config', patch]);
    },
    setSantaHat() {},
    setNeckwearStyle() {},
    setKeyboardStyle() {},
    whiskerGroup: {},
  };
  const m = {
    r,
    config: {},
    disposed: false,
    controller: { updateConfig() {} },
    audio: { sync() {} },
    layout: { resetAnchors() {} },
    actions: {},
    reactions: {},
    space: { setOptions() {} },
    lastAppearanceText: null,
    builtAppearanceText: builtWith ? JSON.stringify(builtWith) : null,
  };
  m.api = {};
  return { api: optionsMembers(m), calls };
}

const find = (calls, name) => calls.filter((c) => c[0] === name);

test('an appearance sets the coat and its face: mouth colour, style, position, drawn mouth, eyes, tail', () => {
  const { api, calls } = mounted();
  const appearance = {
    version: 1,
    template: 'calico',
    colors: { mouthColor: '#ff0000' },
    mouthStyle: 'happy',
    mouthPosition: { x: 0.05, y: -0.05 },
    customParts: { mouth: true },
    customDrawings: {
      mouth: [
        [-1, 0],
        [0, -1],
        [1, 0],
      ],
    },
    eyeState: 'curious',
    tailShape: { preset: 'curled' },
  };
  api.setOptions({ appearance });
  assert.deepEqual(find(calls, 'setSkin'), [['setSkin', 'calico']]);
  assert.deepEqual(find(calls, 'color'), [['color', '#ff0000']]);
  assert.deepEqual(find(calls, 'style'), [['style', 'happy']]);
  assert.deepEqual(find(calls, 'position'), [['position', { x: 0.05, y: -0.05 }]]);
  assert.deepEqual(find(calls, 'drawing'), [['drawing', 3, true]]);
  assert.deepEqual(find(calls, 'tail'), [['tail', 'curled']]);
  assert.equal(find(calls, 'config')[0][1].eyeState, 'curious');

  // the same appearance again changes nothing
  calls.length = 0;
  api.setOptions({ appearance: JSON.parse(JSON.stringify(appearance)) });
  assert.deepEqual(calls, []);
});

test('keys beside the appearance win; a null mouth colour falls back to the coat', () => {
  const { api, calls } = mounted();
  api.setOptions({
    appearance: { version: 1, template: 'calico', eyeState: 'curious' },
    mouthStyle: 'neutral',
    eyeState: 'sleepy',
    mouthColor: null,
  });
  // the calico's own mouth colour, then again for the null key
  assert.deepEqual(find(calls, 'color'), [
    ['color', '#373238'],
    ['color', '#373238'],
  ]);
  assert.deepEqual(
    find(calls, 'style').map((c) => c[1]),
    ['smile', 'neutral'],
  );
  assert.equal(find(calls, 'config')[0][1].eyeState, 'sleepy');
  assert.deepEqual(find(calls, 'drawing'), [['drawing', 0, false]]);
});

test('the appearance the renderer was built with is not rebuilt, but its face is applied', () => {
  const appearance = { version: 1, template: 'calico', colors: { mouthColor: '#00ff00' } };
  const { api, calls } = mounted(appearance);
  api.setOptions({ appearance });
  assert.deepEqual(find(calls, 'setSkin'), []);
  assert.deepEqual(find(calls, 'color'), [['color', '#00ff00']]);
  // a later change of appearance rebuilds the coat
  api.setOptions({ appearance: { ...appearance, template: 'cow' } });
  assert.deepEqual(find(calls, 'setSkin'), [['setSkin', 'cow']]);
  // and going back to the first one rebuilds it too (it is no longer the one on screen)
  api.setOptions({ appearance });
  assert.deepEqual(find(calls, 'setSkin'), [
    ['setSkin', 'cow'],
    ['setSkin', 'calico'],
  ]);
});
