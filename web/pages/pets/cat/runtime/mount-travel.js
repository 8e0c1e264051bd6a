// A mounted cat's travel members: what the pet page reports about a cat on
// its way (functions of the mount context `m`, see mount-cat.js).

import { now } from '../core/clock.js';
import { createFootprintContacts } from '../rendering/animation/footprint-contacts.js';
import { createAnchors } from './mount-anchors.js';

// Screen-space bounds of a world box, projected through the camera, in
// the canvas's client pixels.
function projectedBox(r, box, out, v) {
  const rect = r.canvas.getBoundingClientRect?.() ?? { width: r.lastSize?.width ?? 0, height: r.lastSize?.height ?? 0 };
  let left = Infinity;
  let right = -Infinity;
  let top = Infinity;
  let bottom = -Infinity;
  for (let i = 0; i < 8; i += 1) {
    v.set(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z).project(
      r.camera,
    );
    const x = ((v.x + 1) / 2) * rect.width;
    const y = ((1 - v.y) / 2) * rect.height;
    left = Math.min(left, x);
    right = Math.max(right, x);
    top = Math.min(top, y);
    bottom = Math.max(bottom, y);
  }
  out.left = left;
  out.right = right;
  out.top = top;
  out.bottom = bottom;
  return out;
}

// The world box of the shown meshes under `node`.
function shownBox(node, box) {
  box.makeEmpty();
  node.traverseVisible((n) => {
    if (n.isMesh) box.expandByObject(n);
  });
  return box;
}

export function travelMembers(m) {
  const { r } = m;
  const anchors = createAnchors(r);
  const takeContacts = createFootprintContacts(r);
  const THREE = r.THREE;
  const v = new THREE.Vector3();
  const box = new THREE.Box3();
  return {
    // Null while a desktop demo plays in a preview (it draws its own).
    takeFootprints: () => (m.disposed || r.desktopDemo ? null : takeContacts()),
    footAnchor: () => (m.disposed ? null : anchors.footAnchor()),
    foodAnchor: () => (m.disposed ? null : anchors.foodAnchor()),
    followBody: () => (m.disposed ? null : anchors.followBody()),
    // The walking state of the last painted frame, for hosts and tests.
    travelStatus() {
      if (m.disposed) return null;
      r.scene.updateMatrixWorld(true);
      r.bodyMesh.geometry.computeBoundingBox();
      box.setFromObject(r.bodyMesh);
      const rect = r.canvas.getBoundingClientRect?.() ?? {
        width: r.lastSize?.width ?? 0,
        height: r.lastSize?.height ?? 0,
      };
      const paws = ['L', 'R'].map((side) => {
        const paw = r.vPaws[side];
        paw.foot.getWorldPosition(v);
        const out = { x: v.x, y: v.y, z: v.z, gripping: Boolean(paw.gripping) };
        // The sole's screen point in the canvas's client pixels.
        v.y -= 0.1;
        v.project(r.camera);
        out.u = ((v.x + 1) / 2) * rect.width;
        out.v = ((1 - v.y) / 2) * rect.height;
        return out;
      });
      const wm = r.windowMotionSample ?? {};
      const head = r.head.getWorldPosition(new THREE.Vector3());
      const centre = box.getCenter(new THREE.Vector3());
      return {
        walking: Boolean(r.walking),
        desktop: Boolean(r.windowPose?.desktop),
        adventure: r.windowPose?.adventure ?? null,
        phase: r.windowPose?.phase ?? null,
        crouch: Number(wm.crouch) || 0,
        leapAir: Number(wm.leapAir) || 0,
        // the window phase and its progress the drawn crouch and leap were made for
        motion: { phase: wm.phase ?? null, progress: Number(wm.progress) || 0 },
        // the body's pitch as drawn, and whether the window pose stands side-on
        bodyPitch: r.cat.rotation.x,
        sideStand: Boolean(r.windowPose?.sideStand),
        height: rect.height,
        width: rect.width,
        heading: Number.isFinite(r._adventureHeading) ? r._adventureHeading : null,
        keyboardShown: Boolean(r.keyboardGroup?.visible),
        body: { x: box.max.x - box.min.x, y: box.max.y - box.min.y, z: box.max.z - box.min.z },
        headLead: { x: head.x - centre.x, z: head.z - centre.z },
        paws,
        hindLegs: (r.hindFeet ?? []).map((f) => f.walkLeg.visible),
        screen: projectedBox(r, box, {}, v),
        lifeSound: r.lifeAudio?.status?.() ?? null,
        bubble: r.lifeBubbleState && !r.lifeBubbleState.el.hidden ? r.lifeBubbleState.el.textContent : null,
        eating: Number(r.windowPose?.eating) || 0,
        // the action's props drawn on that frame
        bird: Boolean(r.desktopBird?.bird.visible),
        stars: (r.approachEffects?.stars ?? []).filter((star) => star.visible).length,
        impactRing: Boolean(r.approachEffects?.burst.visible),
        pellets:
          r.poopProps?.group.visible && r.poopProps.opacity.value > 0.01
            ? r.poopProps.pieces.filter((p) => p.mesh.visible).length
            : 0,
        dizzy: Number(r.windowPose?.dizzy) || 0,
        previewPrints: m.previewPrints?.size ?? 0,
        blending: Boolean(r.poseTransition),
        // the head and eyes, the tail and the legs on a window's face
        headYaw: r.head.rotation.y,
        headPitch: r.head.rotation.x,
        gazeX: Number(r.gazeX) || 0,
        gazeY: Number(r.gazeY) || 0,
        eyeClosure: Number(r.lastEyes?.c) || 0,
        followingPointer: Number.isFinite(r.followHeadTurn),
        tailChain: Boolean(r.tailDynamics?.walk),
        climbing: ['L', 'R'].map((side) => Boolean(r.vPaws[side].climbing)),
        climbLegs: (r.hindFeet ?? []).map((f) => Boolean(f.climbLeg?.visible)),
        // meals, grooming and companion acts: the breathing phase (to
        // compare pictures at one moment of it), the head's and the hind
        // feet's screen boxes, the tongue, the bug, the scratching leg
        breathPhase: ((Number(r.phase) % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI),
        headBox: r.headMesh ? projectedBox(r, box.setFromObject(r.headMesh), {}, v) : null,
        // the shown whiskers of the cat's right side (left on the screen of
        // a cat facing it) and of its left side
        whiskerBoxes: r.whiskerGroup?.visible
          ? [-1, 1].map((side) => {
              box.makeEmpty();
              for (const w of r.whiskerPool) if (w.side === side && w.pivot.visible) box.expandByObject(w.pivot);
              return box.isEmpty() ? null : projectedBox(r, box, {}, v);
            })
          : null,
        hindFeetBoxes: (r.hindFeet ?? []).map((f) => projectedBox(r, shownBox(f.group, box), {}, v)),
        tongue: r.tongue?.visible ? { y: r.tongue.scale.y, z: r.tongue.position.z } : null,
        feedingBlend: Number(r.feedingBlend) || 0,
        feedingContact: Boolean(r.feedingContact),
        bug: r.companionBug?.group.visible ? projectedBox(r, box.setFromObject(r.companionBug.group), {}, v) : null,
        scratchLeg: Boolean(r.scratchLeg?.visible),
        bellyDemo: Number.isFinite(r.bellyDemoStart) ? (now() - r.bellyDemoStart) / 1000 : null,
        act: r.sm?.act ?? null,
        actProgress: r.sm?.act ? (now() - r.sm.actStartAt) / Math.max(1, r.sm.actUntil - r.sm.actStartAt) : null,
      };
    },
  };
}
