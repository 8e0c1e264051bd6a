// One WebGL view of the cat at its desk: scene, camera, unlit palette, coat
// canvases, the procedural model and the per-frame loop that ticks the state
// machine and runs the pose passes in their fixed order before painting.

import { createFrameClock } from './frame-clock.js';
import { frameInterval, needsFullFrameRate } from './frame-rate.js';
import { cameraPose, clampPan, fieldOfView, orbitAngles, viewportSize } from './cat-scene.js';
import { createTubeDeformer, createFlexibleTube, sampleRadiusProfile } from './cat-geometry.js';
import { buildBody, deformTorsoSurface } from './cat-body.js';
import { buildHead, buildFace, rasterizeCoatPatch, layoutFace } from './cat-face.js';
import { buildTail, updateTailSurface, setTailShape } from './cat-tail.js';
import {
  buildFrontPawRig,
  poseFrontPawRig,
  resolvePawDestination,
  buildHindFeet,
  buildContactShadow,
} from './cat-limbs.js';
import { buildWhiskers, applyWhiskers, fitWhiskerWidth } from './cat-whiskers.js';
import { disposeEarDrawings } from './ear-shape.js';
import { setSkin, paintCoatSurfaces } from './cat-skin.js';
import { applyLongFur, updateLongFur, disposeLongFur } from './coat-shell-renderer.js';
import { disposeCoatRegions } from './coat-regions.js';
import { installCatStage } from './cat-stage.js';
import { createRoundedDeskMesh, buildDeskAssembly } from '../../keyboard/keyboard-model.js';
import { NUMPAD_GAP_U, NUMPAD_WIDTH_U, KEYBOARD_UNITS } from '../../keyboard/keyboard-config.js';
import { preparePose } from './animation/pose.js';
import { consumeKeyEffects } from './animation/key-events.js';
import { updateDesk } from './animation/desk.js';
import { updateBody } from './animation/body.js';
import { updateTail } from './animation/tail.js';
import { updateHead } from './animation/head.js';
import { updateEyes } from './animation/eyes.js';
import { updateLimbs } from './animation/limbs.js';
import { updateOverlay } from './animation/overlay.js';
import { disposeLifeBubble } from './animation/life-bubble.js';
import {
  prepareDesktopAdventure,
  finishDesktopAdventure,
  disposeDesktopAdventure,
} from './animation/desktop-adventures.js';
import { disposeCompanionProps } from './animation/companion.js';
import { applyQueueTransition, startPoseTransition } from './animation/queue-transition.js';
import { disposeLifeAudio } from './animation/life-audio.js';
import * as keyEffects from './key-effects.js';
import { poseToyHindFoot } from '../toys/toy-hind-foot.js';
import { applyDeskPalette, setKeyboardStyle } from './desk-gear.js';
import { bindDeskPointerInput, hitTestKey } from './desk-pointer.js';
import * as equipment from '../accessories/equipment-controller.js';
import { createKeyboardStyle } from '../accessories/keyboard-style.js';
import { createCanvasLayer, createSceneParts, initialAnimationState, buildModel } from './cat-renderer-setup.js';
import { now } from '../core/clock.js';
import { warmSharedPrograms } from './shared-programs.js';

export class FernWickCatRenderer {
  constructor(host, sm, config = {}, handlers = {}) {
    this.host = host;
    this.sm = sm;
    this.config = { ...config };
    this.handlers = handlers ?? {};
    this.disposed = false;
    this.paused = false;
    const media = globalThis.matchMedia?.('(prefers-reduced-motion: reduce)');
    this.reduceMotion = Boolean(media?.matches);
    const THREE = globalThis.THREE;
    if (!THREE || typeof THREE.WebGLRenderer !== 'function') throw new Error('Three.js not loaded');
    this.THREE = THREE;
    this.updateTubeSurface = createTubeDeformer();
    const doc = host.ownerDocument ?? globalThis.document;
    installCatStage(doc);

    // 2. canvas and overlay layer
    createCanvasLayer(this, host, doc, handlers);

    // 3. scene, camera, coat canvases, palette
    createSceneParts(this, doc);

    // animation state
    Object.assign(this, initialAnimationState());

    // 4. coat and ear base rotation
    this.activeSkin = null;
    this.earBaseRotation = { z: 0.23, x: 0 };

    // 5. desk, cat, paws
    buildModel(this);

    // 6. configuration and coat. The initial appearance is optional.
    this.applyConfig(this.config);
    this.keyboardStyleModel = createKeyboardStyle(this);
    this.setSantaHat(this.config.santaHat === true, this.config.hatStyle);
    const initial = this.handlers.initialAppearance ?? null;
    this.setSkin(initial?.template || this.config.skin || 'midnight_cat', initial);
    this.applyDeskPalette();

    // 7. viewport and clock
    const w = host.clientWidth || 480;
    const h = host.clientHeight || Math.round(w * 0.72);
    this.syncViewport(w, h);
    this.updateCamera();
    this.scene.updateMatrixWorld(true);
    this.frameClock = createFrameClock(now());

    // 8. first frame, then the loop
    this.loop = (t) => {
      this.raf = 0;
      if (this.disposed || this.paused) return;
      this.renderFrame(t);
      this.requestFrame();
    };
    if (!this.handlers.deferInitialFrame) this.renderFrame(now(), true);
    this.requestFrame();
  }

  requestFrame() {
    if (this.raf || this.disposed || this.paused) return;
    this.raf = globalThis.requestAnimationFrame?.(this.loop) ?? 0;
  }

  // ---- configuration ----
  applyConfig(patch = {}) {
    const prev = { ...this.config };
    Object.assign(this.config, patch);
    const c = this.config;
    if ('keyboardLayout' in patch || c.keyboardLayout) c.showNumpad = c.keyboardLayout === 'full';
    if (typeof patch.skin === 'string' && patch.skin && this.activeSkin && patch !== this.config)
      this.setSkin(patch.skin);
    if ('eyeState' in patch || 'eyeSequence' in patch) this.eyePlayer?.setOptions(patch);
    if (['headphoneStyle', 'headphoneColor', 'headphoneMode'].some((k) => k in patch)) {
      this.setHeadphoneConfig(c.headphoneStyle || 'classic', c.headphoneColor || '#6fa382', c.headphoneMode || 'off');
    }
    if (
      ['deskThemePreset', 'deskBaseColor', 'deskKeyColor', 'deskAccentColor', 'deskMouseColor'].some((k) => k in patch)
    )
      this.applyDeskPalette();
    if (c.privacyMode && !prev.privacyMode) this.clearVisualKeysAndChips();
    if ('showRug' in patch || 'rugStyle' in patch || patch === this.config)
      this.deskRug?.set(c.showRug === true, c.rugStyle ?? 'base');
    if ('rugLayout' in patch || patch === this.config) this.deskRug?.setLayout(c.rugLayout);
    if (patch.showKeyChips === false) this.clearChipsOnly();
    const dir = c.leftHandedMouse ? -1 : 1;
    this.DESK_DIR = dir;
    const ext = c.showNumpad ? (NUMPAD_GAP_U + NUMPAD_WIDTH_U) * this.KB.unit : 0;
    const centre = dir * this.DESK_DX;
    const mainCentre = centre + ext / 2;
    if (this.boardBase) {
      this.boardBase.visible = !c.showNumpad;
      this.boardBase98.visible = Boolean(c.showNumpad);
      this.boardBase.position.x = centre;
      this.boardBase98.position.x = centre;
      this.numpadGroup.visible = Boolean(c.showNumpad);
      for (const key of this.uniqueKeys) {
        key.x = mainCentre + key.xOffset;
        key.mesh.position.x = key.x;
      }
    }
    const half = (KEYBOARD_UNITS * this.KB.unit + ext + 0.2) / 2;
    this.MOUSE_AT.x = centre - dir * (half + 0.42);
    if (this.tailGroup) this.tailGroup.scale.x = dir;
    const changed =
      prev.leftHandedMouse !== c.leftHandedMouse ||
      Boolean(prev.showNumpad) !== Boolean(c.showNumpad) ||
      patch === this.config;
    if (changed && this.mouseGroup) {
      this.mouseGroup.position.set(this.MOUSE_AT.x, this.MOUSE_AT.y, this.MOUSE_AT.z);
      this.mouseBase = { x: this.MOUSE_AT.x, z: this.MOUSE_AT.z };
      this.mousePos = { ...this.mouseBase };
      this.clearVisualKeysAndChips();
    }
  }

  // ---- camera ----
  setOrbit(yawDeg = 0, pitchDeg = 0) {
    const { yaw, pitch } = orbitAngles(yawDeg, pitchDeg);
    this.orbitYaw = yaw;
    this.orbitPitch = pitch;
    this.updateCamera();
  }

  setPreviewPan(x, y) {
    this.previewPan = clampPan(x, y);
    this.applyPan();
  }

  applyPan() {
    const size = this.lastSize;
    if (!size) return;
    const { x, y } = this.previewPan;
    if (x === 0 && y === 0) this.camera.clearViewOffset();
    else this.camera.setViewOffset(size.width, size.height, -x * size.width, -y * size.height, size.width, size.height);
  }

  updateCamera(sideView = this.sideView) {
    const pose = cameraPose({
      orbitYaw: this.orbitYaw,
      orbitPitch: this.orbitPitch,
      sideView,
      approach: this.approachViewBlend,
      adventure: this.adventureViewBlend,
    });
    this.camera.position.set(pose.position.x, pose.position.y, pose.position.z);
    this.cameraTarget.set(pose.target.x, pose.target.y, pose.target.z);
    this.camera.lookAt(this.cameraTarget);
    this.camera.updateMatrixWorld();
    return pose;
  }

  syncViewport(w, h) {
    const size = viewportSize(w, h);
    const ratio = Math.min(2, globalThis.devicePixelRatio || 1);
    const canvas = this.renderer.domElement;
    const last = this.lastSize;
    if (
      last &&
      last.width === size.width &&
      last.height === size.height &&
      last.ratio === ratio &&
      canvas.width === Math.floor(size.width * ratio) &&
      canvas.height === Math.floor(size.height * ratio)
    )
      return false;
    this.renderer.setPixelRatio(ratio);
    this.renderer.setSize(size.width, size.height, false);
    this.lastSize = { ...size, ratio };
    this.camera.aspect = size.width / size.height;
    this.camera.fov = fieldOfView(size.width, size.height);
    this.applyPan();
    this.camera.updateProjectionMatrix();
    return true;
  }

  // ---- frame loop ----
  setPaused(paused) {
    const p = Boolean(paused);
    if (p === this.paused || this.disposed) return;
    this.paused = p;
    if (p) {
      if (this.raf) globalThis.cancelAnimationFrame?.(this.raf);
      this.raf = 0;
      disposeLifeAudio.call(this);
    } else {
      this.requestFrame();
    }
  }

  setReduceMotion(value) {
    this.reduceMotion = Boolean(value);
  }

  needsFullFrameRate(flags, now) {
    return needsFullFrameRate(this, flags, now);
  }

  renderFrame(now, force = false) {
    if (this.disposed) return false;
    this.accessoryFrameAt = now;
    this.beforeInteractionFrame?.(now);
    const step = this.frameClock.advance(now);
    if (this.activeToy) {
      this.sm.nextAct = Math.max(this.sm.nextAct ?? 0, now + 500);
      this.sm.nextTailAct = Math.max(this.sm.nextTailAct ?? 0, now + 500);
    }
    const flags = this.sm.tick(step, now);
    this.lastFlags = flags;
    const interval = frameInterval(this, flags, now);
    if (!force && !this.frameClock.due(now, interval)) return false;
    let w = this.host.clientWidth;
    let h = this.host.clientHeight;
    if (force && (!w || !h)) {
      w = this.lastSize?.width ?? 480;
      h = this.lastSize?.height ?? 346;
    }
    if (!w || !h) return false;
    this.syncViewport(w, h);
    // The travel transform and the queue blend are undone and re-applied
    // only around painted frames, so hit tests between paints see the pose
    // that is on screen.
    this.prepareDesktopAdventure?.(now);
    const frame = { ...this.frameClock.draw(now), flags, w, h };
    preparePose.call(this, frame);
    consumeKeyEffects.call(this, frame);
    updateDesk.call(this, frame);
    updateBody.call(this, frame);
    updateTail.call(this, frame);
    updateHead.call(this, frame);
    updateEyes.call(this, frame);
    updateLimbs.call(this, frame);
    // on a desktop action what the cat wears is fitted after the travel
    // transform has placed the body (finishDesktopAdventure)
    if (!this.windowPose?.desktop) this._updateHeadwearDrape(frame);
    this.deskRug?.sync(this.windowPose ? 0 : Math.max(this.restingRugAmount ?? 0, 0));
    this.finishDesktopAdventure?.(frame);
    this.applyQueueTransition?.(now);
    this.keyboardStyleModel?.update?.(frame);
    this.updateLongFur?.(now);
    this.paint();
    updateOverlay.call(this, frame);
    this.paintedFrames = (this.paintedFrames ?? 0) + 1;
    return true;
  }

  paint() {
    const halo = this.haloPass?.enabled && !this.haloPass.suspended;
    fitWhiskerWidth(this);
    if (!this.programsWarmed) {
      this.programsWarmed = true;
      // The halo's target keeps three's default (linear) encoding.
      const encoding = halo ? this.THREE.LinearEncoding : this.renderer.outputEncoding;
      warmSharedPrograms(this.THREE, this.renderer, this.scene, this.camera, encoding);
    }
    if (halo) this.haloPass.render(this.renderer, this.scene, this.camera);
    else this.renderer.render(this.scene, this.camera);
  }

  // ---- drag ----
  setDragState(active) {
    const on = Boolean(active);
    if (on === this.isDragging) return;
    this.isDragging = on;
    // The canvas cursor has one owner (the grab cursor of the desk pointer
    // input, or the host); a drag never writes it, so it cannot stick.
    if (!on) Object.assign(this, { dragBounceVel: -5, dragVx: 0, dragVy: 0, dragOffsetX: 0, dragOffsetY: 0 });
    else this.dragSwingVel += (Math.random() - 0.5) * 1.1;
  }

  updateDragMotion(vx, vy, offsetX, offsetY) {
    const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
    const c = (v, m) => Math.max(-m, Math.min(m, num(v)));
    this.dragVx = c(vx, 8);
    this.dragVy = c(vy, 8);
    this.dragOffsetX = c(offsetX, 1);
    this.dragOffsetY = c(offsetY, 1);
  }

  // ---- toys: the toy catalogue decides which ids exist ----
  startToy(id, now, duration) {
    const catalogue = this.toyCatalogue ?? null;
    const make = catalogue?.[id];
    if (typeof make !== 'function') return false;
    this.stopToy();
    let toy = this.toys.get(id);
    if (!toy) {
      toy = make(this);
      this.toys.set(id, toy);
    }
    this.activeToy = toy;
    this.toyRequestedAt = now;
    this.toyClearanceAt = now;
    toy.start?.(now, duration);
    return true;
  }

  startTumbler(now) {
    return this.startToy('cat.toy.tumbler', now);
  }

  startBall(now) {
    return this.startToy('cat.toy.ball', now);
  }

  stopToy() {
    this.activeToy?.stop?.();
    this.activeToy = null;
    this.toyClearanceAt = undefined;
  }

  setLongFurDrawing(fur) {
    if (!this.activeSkin) return;
    this.activeSkin.furSettings = fur;
    applyLongFur(this, this.activeSkin);
  }

  updateLongFur(now) {
    updateLongFur(this, now);
  }

  createProfileSampler(points) {
    return sampleRadiusProfile(points);
  }

  createTubeSurface(material, order) {
    return createFlexibleTube(this.THREE, material, order);
  }

  applyWhiskers(value, visible) {
    return applyWhiskers(this, value, visible);
  }

  // ---- hit tests used by the mount ----
  hitTestCatBody(u, v) {
    if (this.disposed) return false;
    this.raycaster.setFromCamera(new this.THREE.Vector2(u * 2 - 1, 1 - v * 2), this.camera);
    const meshes = [this.bodyMesh, this.headMesh, this.tailMesh].filter(Boolean);
    return this.raycaster.intersectObjects(meshes, false).length > 0;
  }

  dispose() {
    if (this.disposed) return;
    disposeLifeBubble.call(this);
    disposeLifeAudio.call(this);
    this.disposed = true;
    this.scene.traverse((node) => node.userData?.disposeAccessory?.());
    if (this.raf) globalThis.cancelAnimationFrame?.(this.raf);
    this.raf = 0;
    this.unbindDeskPointerInput?.();
    this.clearVisualKeysAndChips();
    for (const p of this.particles) p.el?.remove?.();
    this.particles = [];
    for (const t of [this.bodyTex, this.headTex, this.tailTex]) t.texture.dispose();
    disposeLongFur(this);
    disposeCoatRegions(this);
    disposeEarDrawings(this);
    for (const eye of this.eyes ?? []) eye.iris.dispose();
    this.catFloorShadow?.material.map?.dispose();
    disposeDesktopAdventure.call(this);
    disposeCompanionProps(this);
    this.mouth?.dispose();
    for (const toy of this.toys.values()) toy.dispose?.();
    const geometries = new Set();
    const materials = new Set(Object.values(this.M));
    this.scene.traverse((node) => {
      if (node.geometry) geometries.add(node.geometry);
      if (node.material) materials.add(node.material);
    });
    for (const g of geometries) g.dispose();
    for (const m of materials) m.dispose();
    this.haloPass?.dispose();
    this.renderer.dispose();
    this.keyboardStyleModel?.dispose?.();
    // hats, neckwear, headphones and the rug, with their textures
    this.disposeEquipment();
  }
}

Object.assign(FernWickCatRenderer.prototype, {
  createRoundedDeskMesh,
  buildDeskAssembly,
  buildBody,
  deformTorsoSurface,
  buildHead,
  buildFace,
  rasterizeCoatPatch,
  layoutFace,
  buildTail,
  updateTailSurface,
  setTailShape,
  buildFrontPawRig,
  poseFrontPawRig,
  resolvePawDestination,
  buildHindFeet,
  buildContactShadow,
  buildWhiskers,
  setSkin,
  paintCoatSurfaces,
  prepareDesktopAdventure,
  finishDesktopAdventure,
  applyQueueTransition,
  startPoseTransition,
  ...keyEffects,
  applyDeskPalette,
  setKeyboardStyle,
  bindDeskPointerInput,
  hitTestKey,
  buildHat: equipment.buildHat,
  buildHeadphones: equipment.buildHeadphones,
  setSantaHat: equipment.setSantaHat,
  setNeckwearStyle: equipment.setNeckwearStyle,
  waitForNeckwear: equipment.waitForNeckwear,
  setHeadphoneConfig: equipment.setHeadphoneConfig,
  syncHeadphones: equipment.syncHeadphones,
  _updateHeadwearDrape: equipment._updateHeadwearDrape,
  accessorySlots: equipment.accessorySlots,
  disposeEquipment: equipment.disposeEquipment,
  _poseToyHindFoot: poseToyHindFoot,
});
