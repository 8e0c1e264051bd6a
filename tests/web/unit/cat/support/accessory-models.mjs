// The generated accessory models as the pet page receives them: three.js with
// its GLTF loader (the page's global THREE) and the desktop bridge's
// accessoryResource serving the generator's files.
import fs from 'node:fs';
import path from 'node:path';
import * as THREE_MODULE from 'three';

import { buildModels, MODELS } from '../../../../../tools/accessorygen/generate.mjs';
import { createAccessoryDrape } from '../../../../../web/pages/pets/cat/accessories/accessory-drape.js';

export const THREE = { ...THREE_MODULE };
new Function('THREE', fs.readFileSync(path.resolve('node_modules/three/examples/js/loaders/GLTFLoader.js'), 'utf8'))(
  THREE,
);

// Serves the generated models through globalThis.buddyDesktop, each under a
// stored model file named by `letter` (an accessory not made is one not
// bought), and puts THREE where the page has it. Returns the model files.
export function serveModels(letter = 'b') {
  const models = buildModels();
  globalThis.THREE = THREE;
  globalThis.buddyDesktop = {
    async accessoryResource(id) {
      const file = models[`${id}.glb`];
      if (!file) throw new Error('未购买该配件');
      return { config: { id, model: letter.repeat(32) + '.glb' }, bytes: new Uint8Array(file) };
    },
  };
  return models;
}

// The generator's scene description of a model as three.js objects.
function sceneObject(node) {
  const o = node.mesh
    ? new THREE.Mesh(node.mesh.geometry.clone(), new THREE.MeshStandardMaterial({ name: node.mesh.material.name }))
    : new THREE.Group();
  o.name = node.name;
  if (node.position) o.position.fromArray(node.position);
  if (node.rotation) o.rotation.set(...node.rotation);
  if (node.extras) o.userData = { ...node.extras };
  for (const child of node.children ?? []) o.add(sceneObject(child));
  return o;
}

// Puts the generated neckwear on the rig's cat `r`, as the wardrobe does once the model has arrived.
export function wearNeckwear(r, style) {
  r.buildHat();
  const slot = new THREE.Group();
  slot.userData.wearable = { category: 'neckwear', style };
  if (style === 'santaBib') slot.position.y = 0.12;
  r.neckGroup.add(slot);
  r.neckSlots.set(style, slot);
  const root = new THREE.Group();
  for (const node of MODELS[`cat.neckwear.${style}`]()) root.add(sceneObject(node));
  slot.add(root);
  r.scene.updateMatrixWorld(true);
  const drape = createAccessoryDrape(THREE, root, {
    neck: true,
    santaBib: style === 'santaBib',
    houndstooth: style === 'houndstooth',
    style,
  });
  Object.assign(slot.userData, { drape, updateNeckDrape: drape });
  slot.visible = true;
  r.config.neckwearStyle = style;
  return root;
}
