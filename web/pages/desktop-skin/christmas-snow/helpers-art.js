// How the winter helpers look: the gift falling and standing on the bank
// with its lid opening, the helper popping out, rolling a growing snowball
// to its site, lifting a head onto it and cheering; and the snowplow on
// its ledge. Screen pixels in, y down; the scene's y points up.

import { WinterHelpers } from './winter-helpers.js';
import { TOY_KINDS } from './toy-shop.js';

const Z = 56;
const ELF = TOY_KINDS.indexOf('elf');

export function createHelpersView(THREE, scene, shop) {
  const gift = new THREE.Group();
  const box = new THREE.Mesh(shop.props.giftBox, shop.glaze);
  const hinge = new THREE.Group();
  hinge.position.set(0, 16, -9);
  const lid = new THREE.Mesh(shop.props.giftLid, shop.glaze);
  lid.position.z = 9;
  hinge.add(lid);
  gift.add(box, hinge);
  const helper = new THREE.Group();
  const elf = new THREE.Mesh(shop.toys[ELF], shop.glaze);
  helper.add(elf);
  const snowMaterial = new THREE.MeshLambertMaterial({ color: 0xf6faff });
  const sphere = new THREE.SphereGeometry(1, 16, 12);
  const rolling = new THREE.Mesh(sphere, snowMaterial);
  const head = new THREE.Mesh(sphere, snowMaterial);
  const plow = new THREE.Mesh(shop.props.plow, shop.glaze);
  for (const thing of [gift, helper, rolling, head, plow]) {
    thing.visible = false;
    thing.renderOrder = 4;
    scene.add(thing);
  }

  function update(helpers, t) {
    const d = helpers.delivery;
    gift.visible = Boolean(d);
    helper.visible = false;
    rolling.visible = false;
    head.visible = false;
    if (d) {
      const s = d.scale;
      gift.position.set(d.x, -d.y, Z);
      gift.scale.setScalar(s);
      gift.rotation.z = d.landed ? 0 : 0.25 * Math.sin(t * 5);
      const pose = d.landed ? WinterHelpers.helperPose(d) : null;
      hinge.rotation.x = pose ? -1.9 * pose.lid : 0;
      if (pose && pose.visible) {
        helper.visible = true;
        helper.scale.setScalar(0.8 * s);
        const rise =
          pose.roll > 0
            ? 0
            : -18 + 30 * Math.sin(Math.min(1, pose.out) * Math.PI * 0.5) - 12 * Math.max(0, pose.out - 0.6);
        let y = d.y - (pose.roll > 0 ? 0 : 16 * s + rise * s);
        if (pose.cheer) y -= Math.abs(Math.sin(t * 9)) * 10 * s;
        const behind =
          pose.roll > 0 && pose.lift === 0 ? -d.side * (pose.ball + 12) * s : -d.side * 30 * s * (1 - pose.lift);
        helper.position.set(pose.x + (pose.roll > 0 ? behind : 0), -y, Z + 6);
        helper.rotation.y = pose.roll > 0 ? d.side * 0.7 : 0;
        if (pose.ball > 0) {
          rolling.visible = true;
          const r = pose.ball * s;
          rolling.scale.setScalar(r);
          rolling.position.set(pose.x, -(d.y - r), Z + 4);
          rolling.rotation.z = -d.side * pose.roll * 12;
        }
        if (pose.lift > 0 && pose.lift < 1) {
          head.visible = true;
          const r = 15 * s;
          head.scale.setScalar(r);
          const top = d.y - (40 + 34 * pose.lift) * s;
          head.position.set(pose.x - d.side * 30 * s * (1 - pose.lift), -top, Z + 5);
        }
      }
    }
    const p = helpers.plow;
    plow.visible = Boolean(p) && p.size > 0.05;
    if (plow.visible) {
      plow.position.set(p.x, -p.y, Z);
      plow.scale.setScalar(p.size);
      plow.rotation.z = 0.03 * Math.sin(t * 14);
    }
  }

  function dispose() {
    for (const thing of [gift, helper, rolling, head, plow]) scene.remove(thing);
    sphere.dispose();
    snowMaterial.dispose();
  }

  return { update, dispose };
}
