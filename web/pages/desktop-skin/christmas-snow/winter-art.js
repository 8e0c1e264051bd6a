// The winter scene's art files, made at build time: the decorated fir and
// the sleigh in three.js's object format, and the picture of the six
// crystal shapes (3 × 2 cells). The scene shows the fir and the sleigh once
// they have loaded; until then (or when a file cannot be read) they are
// simply not drawn.

import { requestAsset } from '../../../utils/asset-request.js';

export const ART_FILES = Object.freeze({
  fir: new URL('./art/fir.json', import.meta.url).href,
  sleigh: new URL('./art/sleigh.json', import.meta.url).href,
  crystals: new URL('./art/crystals.png', import.meta.url).href,
});
export const DEER_LEGS = Object.freeze(['LegHindNear', 'LegFrontNear', 'LegHindFar', 'LegFrontFar']);
const DEER_HEIGHTS = [1, 11, 7, 18];

export async function loadModel(THREE, url) {
  const json = await requestAsset(url, 'json');
  return new THREE.ObjectLoader().parseAsync(json);
}

// The fir with its crown filled: its branches once more, turned and raised.
export function dressFir(fir) {
  const branches = fir.getObjectByName('Branches');
  if (!branches) throw new Error('art/fir.json: no Branches');
  const crown = branches.clone();
  crown.rotation.y += 1.3;
  crown.position.y += 9;
  crown.scale.multiply({ x: 0.91, y: 0.92, z: 0.91 });
  branches.parent.add(crown);
  return fir;
}

// The sleigh with a team of four reindeer made from its one "Deer", each
// with a golden rein; answers the legs that swing as they gallop.
export function harnessTeam(THREE, sleigh) {
  const deer = sleigh.getObjectByName('Deer');
  if (!deer) throw new Error('art/sleigh.json: no Deer');
  deer.parent.remove(deer);
  const legs = [];
  const reins = [];
  for (let i = 0; i < 4; i += 1) {
    const one = i === 0 ? deer : deer.clone();
    one.position.set(83 + 58 * i, DEER_HEIGHTS[i] + 22, 0);
    one.scale.setScalar(i === 3 ? 1.07 : 0.96);
    sleigh.add(one);
    for (const name of DEER_LEGS) {
      const leg = one.getObjectByName(name);
      if (leg) legs.push(leg);
    }
    reins.push(new THREE.Vector3(40, 26, 1), new THREE.Vector3(83 + 58 * i + 16, DEER_HEIGHTS[i] + 26, 1));
  }
  const line = new THREE.LineSegments(
    new THREE.BufferGeometry().setFromPoints(reins),
    new THREE.LineBasicMaterial({ color: 0xf5c04a }),
  );
  line.name = 'Reins';
  sleigh.add(line);
  return legs;
}

export function loadCrystals(THREE, onLoad, onError) {
  const texture = new THREE.TextureLoader().load(ART_FILES.crystals, onLoad, undefined, onError);
  texture.colorSpace = THREE.SRGBColorSpace;
  return texture;
}
