// What the cat wears, on the renderer's own model (no WebGL) with the
// generated accessory models: festive hats placed on the head, the
// headphone colour on all three models, and a keyboard set's pressed key
// tops and number pad.
import test from 'node:test';
import assert from 'node:assert/strict';

import { makeRig } from '../cat/support/rig.mjs';
import { THREE, serveModels } from '../cat/support/accessory-models.mjs';
import { createKeyboardStyle } from '../../../../web/pages/pets/cat/accessories/keyboard-style.js';
import { headphonePalette } from '../../../../web/pages/pets/cat/accessories/headphone-variants.js';

serveModels();

function rig() {
  const p = makeRig();
  p.r.THREE = THREE;
  p.r.buildHat();
  p.r.buildHeadphones();
  return p;
}

test('"luckyCoinHat" sits 0.2 further back and "witchKnit" is 1.2 times as large; other hats stay as modelled', () => {
  const { r } = rig();
  const place = (style) => {
    r.setSantaHat(true, style);
    const slot = r.hatSlots.get(style);
    return { z: slot.position.z, scale: slot.scale.toArray() };
  };
  assert.deepEqual(place('luckyCoinHat'), { z: -0.2, scale: [1, 1, 1] });
  assert.deepEqual(place('witchKnit'), { z: 0, scale: [1.2, 1.2, 1.2] });
  assert.deepEqual(place('treeStar'), { z: 0, scale: [1, 1, 1] });
  // choosing it again does not move it further
  assert.deepEqual(place('luckyCoinHat'), { z: -0.2, scale: [1, 1, 1] });
});

test('the headphone colour paints all three models from the renderer palette', async () => {
  const { r } = rig();
  const classic = r.headphoneVariants.classic;
  classic.userData.setAccessoryEnabled(true);
  await classic.userData.ready;
  r.setHeadphoneConfig('retro', '#2f6fd0', 'always');
  const palette = headphonePalette('#2f6fd0', THREE);
  const hex = (c) => `#${c.getHexString()}`;
  assert.equal(hex(r.M.hpMain.color), hex(palette.main));
  assert.equal(hex(r.M.hpAccent.color), hex(palette.accent));
  assert.equal(hex(r.M.hpCushion.color), hex(palette.cushion));
  const colours = (group, pick) => {
    const out = new Set();
    group.traverse((n) => {
      const key = pick(n);
      if (key) out.add(`${key}=${hex(n.material.color)}`);
    });
    return [...out].sort();
  };
  const role = (n) => n.material?.userData?.headphoneRole;
  for (const name of ['retro', 'glasses']) {
    const found = colours(r.headphoneVariants[name], (n) =>
      role(n) === 'main' ? 'main' : role(n) === 'rim' ? 'rim' : null,
    );
    assert.deepEqual(found, [`main=${hex(palette.main)}`, `rim=${hex(palette.cushion)}`], name);
  }
  assert.deepEqual(
    colours(classic, (n) => n.isMesh && n.material?.name),
    [`hp_cushion=${hex(palette.cushion)}`, `hp_main=${hex(palette.main)}`],
    'the classic model',
  );
  // a model loaded later takes the colour too
  const again = rig();
  again.r.setHeadphoneConfig('classic', '#c0392b', 'always');
  const late = again.r.headphoneVariants.classic;
  late.userData.setAccessoryEnabled(true);
  await late.userData.ready;
  const red = headphonePalette('#c0392b', THREE);
  assert.deepEqual(
    colours(late, (n) => n.isMesh && n.material?.name),
    [`hp_cushion=${hex(red.cushion)}`, `hp_main=${hex(red.main)}`],
  );
});

test('a keyboard set: pressed key tops shrink to 0.82, its number pad replaces the built-in wide chassis', async () => {
  const { r } = rig();
  const set = createKeyboardStyle(r);
  await set.apply('classic');
  assert.equal(set.style, 'classic');
  const keyA = r.keyMap.get('KeyA');
  keyA.down = true;
  set.update();
  assert.equal(keyA.mesh.scale.y, 0.82);
  assert.equal(r.keyMap.get('KeyS').mesh.scale.y, 1);
  keyA.down = false;
  set.update();
  assert.equal(keyA.mesh.scale.y, 1);

  // the wide chassis draws nothing; the set's main board and pad ride on it
  const wide = r.boardBase98;
  assert.equal(wide.geometry.getAttribute('position'), undefined);
  const parts = wide.children.map((c) => c.name).sort();
  assert.deepEqual(parts, ['keyboard-set:board-main', 'keyboard-set:board-numpad']);
  r.applyConfig({ keyboardLayout: 'full' });
  r.scene.updateMatrixWorld(true);
  assert.equal(wide.visible, true);
  assert.equal(r.boardBase.visible, false);
  // the pad lies under the number pad keys, the main board under the main keys
  const centre = (keys) => {
    const xs = keys.map((k) => k.mesh.getWorldPosition(new THREE.Vector3()).x);
    return (Math.min(...xs) + Math.max(...xs)) / 2;
  };
  const at = (name) => wide.getObjectByName(name).getWorldPosition(new THREE.Vector3()).x;
  const numpad = r.uniqueKeys.filter((k) => k.isNumpad);
  const main = r.uniqueKeys.filter((k) => !k.isNumpad);
  assert.ok(Math.abs(at('keyboard-set:board-numpad') - centre(numpad)) < 0.1, 'the pad under the pad keys');
  assert.ok(Math.abs(at('keyboard-set:board-main') - centre(main)) < 0.1, 'the board under the main keys');

  // back to the built-in desk
  const builtIn = wide.geometry;
  await set.apply('base');
  assert.notEqual(wide.geometry, builtIn);
  assert.ok(wide.geometry.getAttribute('position'), 'the wide chassis is drawn again');
  assert.deepEqual(wide.children, []);
  set.dispose();
});
