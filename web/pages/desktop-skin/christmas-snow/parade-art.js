// How the parade looks: each companion its kind's toy mesh (one clone per
// id) squashed and wobbling, stepping with alternating feet, turned on a
// wall, tumbling while it spins, with a canopy in the air, a ladder while it
// climbs one and a launcher while it plays; parcels, flying snowballs, stars
// and hearts are instanced props. Screen pixels in, y down; the scene's y
// points up.

import { KINDS, MAX_EFFECTS, MAX_PARCELS, figureScale } from './parade.js';
import { WRAPPINGS } from './toy-shop.js';

const Z = 60;
const MAX_IDS = KINDS * 3;
const MAX_PROPS = 36;
const MAX_RUNGS = 30;
const RUNG_GAP = 9;

export class ParadeView {
  constructor(THREE, scene, shop) {
    this.THREE = THREE;
    this.scene = scene;
    this.shop = shop;
    this.figures = new Map();
    this.matrix = new THREE.Matrix4();
    this.position = new THREE.Vector3();
    this.rotation = new THREE.Quaternion();
    this.euler = new THREE.Euler();
    this.size = new THREE.Vector3();
    this.color = new THREE.Color();
    const instanced = (geometry, material, count, colors = false) => {
      const mesh = new THREE.InstancedMesh(geometry, material, count);
      mesh.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
      if (colors) mesh.setColorAt(0, new THREE.Color(1, 1, 1));
      mesh.count = 0;
      mesh.visible = false;
      mesh.frustumCulled = false;
      mesh.renderOrder = 4;
      scene.add(mesh);
      return mesh;
    };
    this.parcels = instanced(shop.props.parcel, shop.plain, MAX_PARCELS, true);
    this.ribbons = instanced(shop.props.ribbon, shop.glaze, MAX_PARCELS);
    this.shots = instanced(shop.props.snowball, shop.glaze, MAX_PROPS);
    this.starMaterial = new THREE.MeshBasicMaterial({ color: 0xffd54a, transparent: true, depthWrite: false });
    this.heartMaterial = new THREE.MeshBasicMaterial({ color: 0xff5d8f, transparent: true, depthWrite: false });
    this.stars = instanced(shop.props.star, this.starMaterial, MAX_EFFECTS);
    this.hearts = instanced(shop.props.heart, this.heartMaterial, MAX_EFFECTS);
    this.rungs = instanced(shop.props.rung, shop.glaze, MAX_IDS * (MAX_RUNGS + 2));
  }

  figure(c) {
    let view = this.figures.get(c.id);
    if (view && view.kind === c.kind) return view;
    const THREE = this.THREE;
    const shop = this.shop;
    const group = new THREE.Group();
    // The toy turns about its middle while it spins.
    const spin = new THREE.Group();
    spin.position.y = 17;
    const toy = new THREE.Group();
    const body = new THREE.Mesh(shop.toys[c.kind], shop.glaze);
    toy.add(body);
    const feet = [-1, 1].map((side) => {
      const foot = new THREE.Mesh(shop.foot, shop.footMaterials[c.kind]);
      foot.scale.set(3.4, 2.2, 4.2);
      foot.position.set(side * 4.2, 1.6, 1);
      toy.add(foot);
      return foot;
    });
    const canopy = new THREE.Mesh(shop.props.canopy, shop.glaze);
    canopy.position.y = 52;
    canopy.visible = false;
    const launcher = new THREE.Mesh(shop.props.launcher, shop.glaze);
    launcher.position.set(8, 14, 6);
    launcher.visible = false;
    toy.add(launcher);
    spin.add(toy);
    group.add(spin, canopy);
    group.renderOrder = 4;
    this.scene.add(group);
    view = { kind: c.kind, group, spin, toy, feet, canopy, launcher };
    this.figures.set(c.id, view);
    return view;
  }

  put(mesh, i, x, y, z, scale, turn = 0, sx = scale, sy = scale) {
    this.euler.set(0, 0, turn);
    this.rotation.setFromEuler(this.euler);
    this.position.set(x, -y, z);
    this.size.set(sx, sy, scale);
    mesh.setMatrixAt(i, this.matrix.compose(this.position, this.rotation, this.size));
  }

  update(parade, t) {
    const s = figureScale(parade.height);
    const alive = new Set();
    let rungs = 0;
    for (const c of parade.companions) {
      if (c.y === null) continue;
      alive.add(c.id);
      const view = this.figure(c);
      const { group, spin, toy, feet, canopy, launcher } = view;
      group.visible = true;
      group.position.set(c.x, -c.y, Z + (c.id % 6));
      group.scale.setScalar(s);
      group.rotation.set(0, 0, 0);
      spin.rotation.set(0, 0, c.spinning ? c.spin : 0);
      toy.rotation.set(0, 0, 0);
      const walking = c.mode === 'walk' && c.wait <= 0;
      const step = walking ? Math.sin(c.stride * 0.42) : 0;
      // A three-quarter turn towards where it goes.
      toy.rotation.y = c.dir * 0.55;
      const squash = 0.06 * c.wobble * Math.sin(t * 22) + (walking ? 0.03 * Math.abs(step) : 0);
      toy.scale.set(1 + squash, 1 - squash, 1 + squash);
      toy.rotation.z = walking ? 0.07 * step : 0.04 * Math.sin(t * 2 + c.id);
      toy.position.y = -17 + (walking ? 1.4 * Math.abs(Math.sin(c.stride * 0.42)) : 0);
      feet[0].position.z = 1 + 2.6 * step;
      feet[1].position.z = 1 - 2.6 * step;
      feet[0].position.y = 1.6 + Math.max(0, step) * 1.5;
      feet[1].position.y = 1.6 + Math.max(0, -step) * 1.5;
      if (c.mode === 'wall') {
        // Soles on the window's side (or the screen's edge), head up.
        group.rotation.z = (-c.wallSide * Math.PI) / 2;
        toy.rotation.y = 0;
        const climb = Math.sin(t * 9);
        feet[0].position.y = 1.6 + 2 * Math.max(0, climb);
        feet[1].position.y = 1.6 + 2 * Math.max(0, -climb);
      } else if (c.mode === 'held') {
        toy.rotation.z = 0.25 * Math.sin(t * 6);
        toy.position.y = -21;
      } else if (c.mode === 'ladder') {
        toy.rotation.y = Math.PI;
        const climb = Math.sin(t * 10);
        feet[0].position.y = 1.6 + 2 * Math.max(0, climb);
        feet[1].position.y = 1.6 + 2 * Math.max(0, -climb);
      }
      canopy.visible = c.mode === 'air' && c.canopy;
      if (canopy.visible) canopy.rotation.z = 0.12 * Math.sin(t * 3 + c.id);
      launcher.visible = c.mode === 'play';
      if (launcher.visible) launcher.scale.set(c.dir, 1, 1);
      if (c.mode === 'ladder') {
        // Rails and rungs from where it started up to the window's top.
        const ledge = parade.ledgeOf(c.ledge);
        const top = ledge ? ledge.roofAt(c.x) : c.y;
        const height = Math.max(0, c.climbFrom - top);
        const count = Math.min(MAX_RUNGS, Math.floor(height / (RUNG_GAP * s)));
        const mid = (c.climbFrom + top) / 2;
        for (const side of [-1, 1]) {
          this.put(this.rungs, rungs, c.x + side * 9 * s, mid, Z - 8, 1, 0, 1.8 * s, height);
          rungs += 1;
        }
        for (let k = 0; k < count; k += 1) {
          this.put(this.rungs, rungs, c.x, c.climbFrom - (k + 0.5) * RUNG_GAP * s, Z - 8, 1, 0, 18 * s, 1.6 * s);
          rungs += 1;
        }
      }
    }
    for (const [id, view] of this.figures) {
      if (alive.has(id)) continue;
      this.scene.remove(view.group);
      this.figures.delete(id);
    }
    this.rungs.count = rungs;
    this.rungs.visible = rungs > 0;
    this.rungs.instanceMatrix.needsUpdate = true;

    let n = 0;
    for (const p of parade.parcels) {
      if (n >= MAX_PARCELS) break;
      const turn = p.landed ? 0 : 0.3 * Math.sin(p.spin);
      this.put(this.parcels, n, p.x, p.y, Z - 2, s, turn);
      this.put(this.ribbons, n, p.x, p.y, Z - 2, s, turn);
      this.parcels.setColorAt(n, this.color.setHex(WRAPPINGS[p.wrap % WRAPPINGS.length]));
      n += 1;
    }
    this.parcels.count = n;
    this.ribbons.count = n;
    this.parcels.visible = n > 0;
    this.ribbons.visible = n > 0;
    this.parcels.instanceMatrix.needsUpdate = true;
    this.ribbons.instanceMatrix.needsUpdate = true;
    if (this.parcels.instanceColor) this.parcels.instanceColor.needsUpdate = true;

    n = 0;
    for (const shot of parade.shots) {
      if (n >= MAX_PROPS) break;
      this.put(this.shots, n, shot.x, shot.y, Z + 8, 4.2 * s);
      n += 1;
    }
    this.shots.count = n;
    this.shots.visible = n > 0;
    this.shots.instanceMatrix.needsUpdate = true;

    let stars = 0;
    let hearts = 0;
    for (const e of parade.effects) {
      const share = Math.max(0, e.life / e.maxLife);
      const size = (3 + 4 * share) * s;
      if (e.heart) this.put(this.hearts, hearts++, e.x, e.y, Z + 10, size, 0.3 * Math.sin(e.spin + t * 4));
      else this.put(this.stars, stars++, e.x, e.y, Z + 10, size, e.spin + t * 3);
    }
    this.stars.count = stars;
    this.hearts.count = hearts;
    this.stars.visible = stars > 0;
    this.hearts.visible = hearts > 0;
    this.stars.instanceMatrix.needsUpdate = true;
    this.hearts.instanceMatrix.needsUpdate = true;
  }

  dispose() {
    for (const view of this.figures.values()) this.scene.remove(view.group);
    this.figures.clear();
    for (const mesh of [this.parcels, this.ribbons, this.shots, this.stars, this.hearts, this.rungs]) {
      this.scene.remove(mesh);
      mesh.dispose();
    }
    this.starMaterial.dispose();
    this.heartMaterial.dispose();
  }
}
