// Assembles one cat on a host element and returns the pet interface, the
// only way hosts reach the renderer and the behaviour controller.

import { DEFAULT_CONFIG } from '../core/cat-config.js';
import { normalizeBehavior, DEFAULT_BEHAVIOR } from '../behavior/cat-behavior.js';
import { CatBehaviorController } from '../behavior/cat-state.js';
import { createActionController } from '../behavior/action-controller.js';
import { createInteractionState } from '../behavior/interaction-state.js';
import { catStates, tailStates } from '../behavior/demo-catalog.js';
import { DESKTOP_ADVENTURES, isDesktopAdventureId } from '../behavior/desktop-adventures.js';
import { SLEEP_POSES, WAKE_STATE } from '../behavior/sleep-pose.js';
import { isWindowInteraction } from '../behavior/window-actions.js';
import { codeForScan } from '../../keyboard/input.js';
import { keyLabel } from '../behavior/state-config.js';
import { FernWickCatRenderer } from '../rendering/cat-renderer.js';
import { projectSnowSurface } from '../rendering/snow-surface.js';
import { createPetAudio } from '../audio/runtime.js';
import { createDeskLayout } from './desk-layout.js';
import { installFloorTailSlam } from '../interaction/tail-slam.js';
import { installSpaceAction } from '../interaction/cat-space.js';
import { clamp } from '../core/math.js';

const WINDOW_PHASES = new Set(['off', 'approach', 'crouch', 'jump', 'catch', 'climb', 'pullUp', 'land', 'sit', 'walk', 'wash', 'doze']);
const now = () => globalThis.performance?.now?.() ?? Date.now();
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// The nearest hit at canvas point (u, v) among visible meshes.
function nearestVisibleHit(r, u, v, only = null) {
  const THREE = r.THREE;
  r.scene.updateMatrixWorld(true);
  r.raycaster.setFromCamera(new THREE.Vector2(u * 2 - 1, 1 - v * 2), r.camera);
  const hits = r.raycaster.intersectObjects(only ?? r.scene.children, !only);
  const shown = (o) => { for (let n = o; n; n = n.parent) if (!n.visible) return false; return true; };
  return hits.find((h) => h.object.isMesh && shown(h.object) && h.object.material?.side !== THREE.BackSide) ?? null;
}

export function mountConfig() {
  return {
    ...DEFAULT_CONFIG,
    skin: 'midnight_cat', showKeyChips: true, showWhiskers: true, santaHat: false, keyboardLayout: 'compact',
    mouseLeanScale: 0.1, eyeState: 'auto', catMat: 'cloud', overallScale: 1, tailScale: 0.8, idleSequenceManaged: true,
    behavior: normalizeBehavior(DEFAULT_BEHAVIOR), keyboardStyle: 'base', neckwearStyle: 'none', showHeadphones: false,
  };
}

export function mountCat(host, onLoss, afterFrame, initialOptions) {
  const config = mountConfig();
  let renderer = null;
  // 1. behaviour controller
  const controller = new CatBehaviorController(config, {
    onTailKeyTap: (code) => renderer?.triggerTailKeyTapVisual?.(code),
  });
  // 2. renderer
  try {
    renderer = new FernWickCatRenderer(host, controller, config, {
      externalKeyPointer: true,
      externalCursor: true,
      initialAppearance: isObject(initialOptions?.appearance) ? initialOptions.appearance : null,
      deferInitialFrame: Boolean(initialOptions),
    });
  } catch (error) {
    controller.dispose();
    host.replaceChildren();
    throw error;
  }
  const r = renderer;
  installFloorTailSlam(r);
  // 3. audio
  const audio = createPetAudio(() => r.config);
  r.actionAudio = audio;
  // 4. appearance, desk layout
  let lastAppearanceText = initialOptions?.appearance ? JSON.stringify(initialOptions.appearance) : null;
  const layout = createDeskLayout(r);
  layout.setOverallScale(1);
  // 6. action controller, keep-awake chain
  let previewInteraction = true;
  let externalKeyboardAudio = false;
  let disposed = false;
  let life = { drowsy: false, strike: false, strikeReason: null };
  let taskOverlay = null;
  const sendActivity = (event) => api.activity(event);
  const actions = createActionController(r, controller, sendActivity);
  const ownKeepAwake = controller.keepAwake;
  controller.keepAwake = () => r.paused || !previewInteraction || Boolean(ownKeepAwake?.());
  // 7. reactions
  const reactions = createInteractionState(r, controller, actions);
  r.beforeInteractionFrame = (t) => { try { reactions.update?.(t); } catch { /* reactions are best effort */ } };

  // 8. wrap the paint
  const paint = r.paint.bind(r);
  r.paint = () => {
    layout.syncMouseAnchor();
    const t = r.frameClock?.drawnAt ?? now();
    if (!r.paused) {
      actions.update(t);
      audio.update({ sleeping: controller.mode === 'sleepy', interrupted: controller.dragging || Boolean(r.windowPose) });
    }
    paint();
    try { afterFrame?.(); } catch (error) { console.warn(error); }
  };

  const onLost = (event) => {
    event.preventDefault();
    onLoss?.(event);
  };
  r.canvas.addEventListener('webglcontextlost', onLost);
  const media = globalThis.matchMedia?.('(prefers-reduced-motion: reduce)');
  const onMotion = () => { r.setReduceMotion(media.matches); controller.setReduceMotion(media.matches); };
  media?.addEventListener?.('change', onMotion);
  const doc = host.ownerDocument ?? globalThis.document;
  const onVisibility = () => {
    actions.cancelPetting?.(now());
    controller.clearInputs(now());
    if (doc.hidden) audio.stopAction();
  };
  doc?.addEventListener?.('visibilitychange', onVisibility);

  function feedKey(event, t) {
    const code = event.code ?? codeForScan(event.scan);
    if (!code) return;
    if (event.down) controller.keyDown(code, keyLabel(code), t);
    else controller.keyUp(code, t);
  }

  function route(event, t) {
    switch (event.type) {
      case 'key': feedKey(event, t); break;
      case 'button': {
        const name = event.button === 2 ? 'right' : event.button === 1 ? 'left' : null;
        if (!name) break;
        const buttons = new Set(controller.shownButtons);
        if (event.down) buttons.add(name); else buttons.delete(name);
        controller.setInput(new Set(controller.shownKeys), buttons, null, t);
        break;
      }
      case 'move': {
        // x, y in -1..1 over the host: the controller takes the client point
        // of the host's rectangle, with the normalised position.
        if (!Number.isFinite(event.x) || !Number.isFinite(event.y)) break;
        const nx = (1 + clamp(event.x, -1, 1)) / 2;
        const ny = (1 + clamp(event.y, -1, 1)) / 2;
        const rect = host.getBoundingClientRect?.();
        const w = rect?.width > 0 ? rect.width : 0;
        const h = rect?.height > 0 ? rect.height : 0;
        controller.onPointerMove((rect?.left ?? 0) + nx * w, (rect?.top ?? 0) + ny * h, t, { normX: nx, normY: ny });
        break;
      }
      case 'clear': controller.clearInputs(t); r.releasePointerKeys(); break;
      default: break;
    }
  }

  // Space: pressed with the paw of the chosen side, or owned from press to
  // release by a hind foot or the tail.
  const space = installSpaceAction(r, controller, (event, t) => {
    if (event.anonymous) controller.withPrivacyMode(() => route(event, t));
    else route(event, t);
  }, now);

  const api = {
    get canvas() { return r.canvas; },
    source: '本地 3D 预览',
    states: [...catStates, ...DESKTOP_ADVENTURES.map(({ id, label }) => ({ id, label }))],
    sleepStates: [...SLEEP_POSES.map(({ id, label }) => ({ id, label })), { ...WAKE_STATE }],
    tailStates: [...tailStates],
    get holdingSign() { return Boolean(taskOverlay?.alert?.text); },
    get windowInteracting() { return Boolean(r.windowPose); },
    get feeding() { return r.windowPose?.adventure === 'desktopFeed'; },
    renderer: undefined,
    layout,

    activity(event) {
      if (disposed || !isObject(event)) return;
      const t = now();
      const clear = event.type === 'clear';
      if (api.holdingSign && !clear) return;
      if (life.strike && !clear) {
        if (event.type === 'key' && event.down) r.lifeStrikeKeyAt = t;
        return;
      }
      if (clear || (!externalKeyboardAudio && previewInteraction)) audio.input(event);
      if (r.windowPose && isDesktopAdventureId(r.windowPose.adventure) && !clear) return;
      if (!previewInteraction && !clear) return;
      space.activity(event, t);
    },

    setOptions(options) {
      if (disposed || !isObject(options)) return;
      const o = options;
      const patch = {};
      if (typeof o.externalKeyboardAudio === 'boolean') externalKeyboardAudio = o.externalKeyboardAudio;
      if (typeof o.soundEnabled === 'boolean') patch.soundEnabled = o.soundEnabled;
      if (isObject(o.lifeAudio)) patch.lifeAudio = { enabled: o.lifeAudio.enabled !== false, volume: Number.isFinite(o.lifeAudio.volume) ? clamp(o.lifeAudio.volume, 0, 1) : 0.5 };
      if ('lifeState' in o && isObject(o.lifeState)) api.setLifeState(o.lifeState);
      if ('taskOverlay' in o) api.setTaskOverlay(o.taskOverlay);
      if (isObject(o.appearance)) {
        const text = JSON.stringify(o.appearance);
        if (text !== lastAppearanceText) {
          lastAppearanceText = text;
          r.setSkin(o.appearance.template, o.appearance);
        }
      }
      for (const key of ['mouthStyle']) if (typeof o[key] === 'string') r.mouth.set(o[key]);
      if (isObject(o.mouthPosition)) r.mouth.setPosition(o.mouthPosition);
      if (typeof o.mouthColor === 'string' || o.mouthColor === null) r.mouth.setColor(o.mouthColor ?? r.activeSkin?.mouthColor ?? '#ffffff');
      if (typeof o.showRug === 'boolean') patch.showRug = o.showRug;
      if (typeof o.rugStyle === 'string') patch.rugStyle = o.rugStyle;
      if (Number.isFinite(o.overallScale)) layout.setOverallScale(o.overallScale);
      if (Number.isFinite(o.tailScale)) { patch.tailScale = clamp(o.tailScale, 0.5, 1.5); r.cachedTailDrop = null; }
      if ('tailShape' in o) r.setTailShape(o.tailShape);
      if (typeof o.maskDigits === 'boolean') patch.maskDigits = o.maskDigits;
      if (typeof o.showKeyChips === 'boolean') patch.showKeyChips = o.showKeyChips;
      if (typeof o.showWhiskers === 'boolean') { patch.showWhiskers = o.showWhiskers; r.whiskerGroup.visible = o.showWhiskers; }
      if (typeof o.santaHat === 'boolean') r.setSantaHat(o.santaHat, o.hatStyle);
      if (typeof o.neckwearStyle === 'string') r.setNeckwearStyle(o.neckwearStyle);
      if (typeof o.keyboardStyle === 'string') r.setKeyboardStyle(o.keyboardStyle);
      if ((o.keyboardLayout === 'compact' || o.keyboardLayout === 'full') && o.keyboardLayout !== r.config.keyboardLayout) patch.keyboardLayout = o.keyboardLayout;
      for (const key of ['eyeState', 'spaceAction', 'spaceSide']) if (typeof o[key] === 'string') patch[key] = o[key];
      if (typeof o.spaceAction === 'string' || typeof o.spaceSide === 'string') {
        space.setOptions({ spaceAction: o.spaceAction, spaceSide: o.spaceSide });
      }
      if (isObject(o.eyeSequence)) patch.eyeSequence = o.eyeSequence;
      if ('behavior' in o) {
        const previous = r.config.behavior;
        const next = normalizeBehavior(o.behavior, previous);
        patch.behavior = next;
        controller.updateConfig({ behavior: next });
        actions.behaviorChanged?.(previous, next);
        if (next.interactionEnabled === false) reactions.reset();
      }
      if (Object.keys(patch).length) {
        // The state machine keeps its own copy of the options it reads.
        if ('maskDigits' in patch) controller.updateConfig({ maskDigits: patch.maskDigits });
        r.applyConfig(patch);
        Object.assign(config, patch);
      }
      if (patch.keyboardLayout) layout.resetAnchors();
      if (Number.isFinite(o.keyboardOffset)) layout.setKeyboardOffset(o.keyboardOffset);
      if (Number.isFinite(o.mouseOffset)) layout.setMouseOffset(o.mouseOffset);
      audio.sync();
    },

    demo(id) {
      if (disposed) return;
      reactions.reset();
      r.desktopDemo = null;
      r.windowPose = null;
      if (isDesktopAdventureId(id)) {
        actions.demo('idle');
        actions.cancelPetting?.(now());
        controller.wake(now());
        r.desktopDemo = { id, startedAt: now(), manual: true };
        controller.windowPerched = true;
        return;
      }
      actions.demo(id);
    },
    setDemoLoop: (on, kind) => actions.setDemoLoop(on, kind),
    idleActionStatus: () => actions.idleActionStatus(),
    eyeActionStatus: () => ({ action: controller.idleEyeAction ?? null }),
    activityStatus() {
      const f = controller.computeFlags(now());
      const asleep = controller.mode === 'sleepy';
      return {
        typing: f.typing, mousing: f.mousing, looking: f.looking, calm: f.calm,
        strike: life.strike, awake: !asleep && !controller.dragging, asleep, dragging: controller.dragging,
        petting: Boolean(controller.pet) && !asleep && !controller.dragging && controller.interactionMood === 'happy',
      };
    },
    setLifeState(value) {
      if (!isObject(value)) return;
      const strike = Boolean(value.strike);
      if (strike && !life.strike) {
        controller.clearInputs(now());
        r.clearVisualKeysAndChips();
        controller.typingPressTimes = [];
      }
      life = { drowsy: Boolean(value.drowsy), strike, strikeReason: typeof value.strikeReason === 'string' ? value.strikeReason : null };
      r.lifeState = life;
      controller.lifeStrike = strike;
    },
    setTaskOverlay(value) {
      const next = isObject(value) ? value : null;
      if (next?.alert?.text && !taskOverlay?.alert?.text) {
        controller.clearInputs(now());
        r.clearVisualKeysAndChips();
        controller.wake(now());
      }
      taskOverlay = next;
      r.taskOverlay = next;
    },
    setDesktopPaused(paused) {
      const p = Boolean(paused);
      if (disposed || p === r.paused) return;
      const t = now();
      if (p) {
        r.setPaused(true);
        controller.setInputPolling(false);
        controller.clearInputs(t);
        actions.cancelPetting?.(t);
        reactions.reset();
        actions.demo('idle');
        audio.stopAction();
        r.desktopDemo = null;
        r.windowPose = null;
        controller.windowPerched = false;
        api.setTaskOverlay(null);
        life = { drowsy: false, strike: false, strikeReason: null };
        controller.lifeStrike = false;
        r.clearVisualKeysAndChips();
      } else {
        controller.setInputPolling(true);
        controller.wake(t);
        controller.nextAct = t + 6000;
        controller.nextTailAct = t + 5200;
        r.setPaused(false);
      }
    },
    setDrag(active) {
      if (disposed) return;
      if (active) { reactions.reset(); controller.clearInputs(now()); }
      controller.setDragging(active, now());
      r.setDragState(active);
    },
    setWindowPose(state) {
      if (disposed || !isObject(state) || !WINDOW_PHASES.has(state.phase)) return;
      if (state.phase === 'off') {
        r.windowPose = null;
        controller.windowPerched = false;
        return;
      }
      const prev = r.windowPose;
      r.desktopDemo = null;
      if ((isWindowInteraction(state) && !isWindowInteraction(prev)) || !prev) {
        if (!state.idleRequest) actions.demo('idle');
        controller.clearInputs(now());
        reactions.reset();
        r.stopToy();
        controller.act = null;
        controller.wake(now());
      }
      const startedAt = prev && prev.phase === state.phase && !state.restart ? prev.startedAt : now();
      r.windowPose = { ...state, startedAt };
      controller.windowPerched = true;
      actions.windowProgress?.(r.windowPose);
    },
    hitCat(u, v) {
      if (disposed || !(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return false;
      const hit = nearestVisibleHit(r, u, v);
      if (!hit) return false;
      let top = hit.object;
      while (top.parent && top.parent !== r.scene) top = top.parent;
      if (top === r.cat) return true;
      if (top === r.keyboardGroup || top === r.mouseGroup || top === r.catFloorShadow) return false;
      return Boolean(top.isMesh);
    },
    trackPointer(u, v) {
      if (disposed || !Number.isFinite(u) || !Number.isFinite(v)) return;
      controller.pointerNorm = { x: u * 2 - 1, y: v * 2 - 1 };
    },
    hoverPet: (u, v) => (disposed ? false : api.hitCat(u, v)),
    get interacting() { return false; },
    get interactionEnabled() { return r.config.behavior?.interactionEnabled !== false; },
    get hoveringHappy() { return controller.interactionMood === 'happy'; },
    get pressing() { return false; },
    get pettingActive() {
      const asleep = controller.mode === 'sleepy';
      return !controller.dragging && !asleep && (Boolean(controller.pet) || now() < controller.happyUntil);
    },
    endInteraction() {},
    stopPetting({ mouseMoved = false } = {}) {
      if (disposed || !api.pettingActive) return false;
      const t = now();
      actions.cancelPetting?.(t);
      Object.assign(controller, { pet: false, petStartAt: 0, happyUntil: 0, bellyRubUntil: 0, companionAfterPet: false });
      controller.pendingParticles = controller.pendingParticles.filter((p) => p.kind !== 'fish');
      if (mouseMoved && controller.mode !== 'sleepy' && !controller.dragging) controller.lastMouse = t;
      r.particles = r.particles.filter((p) => p.kind !== 'fish');
      return true;
    },
    setIdleWindowHandler: (handler) => actions.setWindowHandler?.(handler),
    fitCoatView() {
      if (disposed) return null;
      layout.setPreviewZoom(1);
      r.setPreviewPan(0, 0);
      r.renderFrame(now(), true);
      const THREE = r.THREE;
      const box = new THREE.Box3();
      const grow = 0.05;
      let left = Infinity; let right = -Infinity; let top = -Infinity; let bottom = Infinity;
      for (const mesh of [r.headMesh, r.bodyMesh, r.tailMesh, ...r.ears.map((e) => e.outer)]) {
        box.setFromObject(mesh).expandByScalar(grow);
        for (let i = 0; i < 8; i += 1) {
          const p = new THREE.Vector3(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z).project(r.camera);
          left = Math.min(left, p.x); right = Math.max(right, p.x); top = Math.max(top, p.y); bottom = Math.min(bottom, p.y);
        }
      }
      const extent = Math.max(right - left, top - bottom);
      if (!Number.isFinite(extent) || extent <= 0) return null;
      const zoom = clamp(1.65 / extent, 0.5, 4);
      const x = (-(left + right) * zoom) / 4;
      const y = ((bottom + top) * zoom) / 4;
      layout.setPreviewZoom(zoom);
      r.setPreviewPan(x, y);
      return { zoom, x, y };
    },
    pickCoat(u, v, { part = 'auto' } = {}) {
      if (disposed) return null;
      const parts = { body: r.bodyMesh, head: r.headMesh, tail: r.tailMesh };
      const hit = nearestVisibleHit(r, u, v, Object.values(parts));
      if (!hit?.uv) return null;
      const name = Object.keys(parts).find((k) => parts[k] === hit.object);
      if (part !== 'auto' && part !== name) return null;
      return { part: name, u: ((hit.uv.x % 1) + 1) % 1, v: clamp(hit.uv.y, 0, 1) };
    },
    coatDragDirection(part, dx, dy) {
      if (disposed || !(Math.hypot(dx, dy) >= 0.001)) return null;
      const THREE = r.THREE;
      const right = new THREE.Vector3().setFromMatrixColumn(r.camera.matrixWorld, 0).multiplyScalar(dx);
      const up = new THREE.Vector3().setFromMatrixColumn(r.camera.matrixWorld, 1).multiplyScalar(-dy);
      const d = right.add(up);
      return [d.x, d.y, d.z];
    },
    previewCoatDrawing() { if (!disposed) r.paintCoatSurfaces(); },
    moveCoatLayer() { if (!disposed) r.paintCoatSurfaces(); },
    setLayerHighlight(index) {
      if (disposed || r.workshopLayerHighlight === index) return;
      r.workshopLayerHighlight = index;
      r.paintCoatSurfaces();
    },
    setBrushPreview(brush) {
      if (disposed) return;
      r.workshopBrush = isObject(brush) ? brush : null;
      r.paintCoatSurfaces();
    },
    snowSurface() {
      if (disposed) return null;
      const f = r.lastFlags ?? {};
      return projectSnowSurface(r, true, controller.dragging || f.typing || f.enterNod || controller.pet);
    },
    renderNow() {
      if (disposed) return;
      r.renderFrame(now(), true);
      r.renderer.getContext().flush?.();
    },
    setPreviewDeskVisible(visible) {
      if (disposed) return;
      r.previewDeskVisible = Boolean(visible);
      if (!visible) r.clearVisualKeysAndChips();
    },
    setPreviewInteractionEnabled(enabled) {
      if (disposed) return;
      previewInteraction = Boolean(enabled);
      if (!previewInteraction) {
        actions.cancelPetting?.(now());
        reactions.reset();
        actions.demo('idle');
        controller.wake(now());
        controller.wokeAt = 0;
        controller.blinkUntil = 0;
        controller.pendingParticles = [];
        r.particles = [];
        r.releasePointerKeys();
        r.clearVisualKeysAndChips();
      }
    },
    setPreviewZoom: (z) => layout.setPreviewZoom(z),
    setOverallScale: (s) => layout.setOverallScale(s),
    setPreviewPan: (x, y) => r.setPreviewPan(x, y),
    setOrbit: (yaw, pitch) => r.setOrbit(yaw, pitch),
    zoom: () => r.camera.zoom,
    takeFootprints: () => (r.desktopDemo ? null : []),
    footAnchor: () => null,
    followBody: () => null,
    foodAnchor: () => null,
    waitForAccessories: () => Promise.resolve(),
    waitForNeckwear: (style) => r.waitForNeckwear(style),
    capturePreview() {
      if (disposed) return null;
      r.renderFrame(now(), true);
      return r.canvas.toDataURL('image/png');
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      audio.dispose();
      actions.cancelPetting?.(now());
      actions.dispose();
      reactions.reset();
      space.dispose();
      controller.dispose();
      r.mouth?.dispose?.();
      doc?.removeEventListener?.('visibilitychange', onVisibility);
      media?.removeEventListener?.('change', onMotion);
      // The forced loss below is ours: hosts hear only losses they did not cause.
      r.canvas.removeEventListener('webglcontextlost', onLost);
      const gl = r.renderer.getContext();
      r.dispose();
      gl.getExtension?.('WEBGL_lose_context')?.loseContext();
      host.replaceChildren();
    },
  };
  // 9. initial options
  if (initialOptions) {
    api.setOptions(initialOptions);
    r.renderFrame(now(), true);
  }
  return api;
}
