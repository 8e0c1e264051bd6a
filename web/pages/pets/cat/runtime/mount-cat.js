// Assembles one cat on a host element and returns the pet interface, the
// only way hosts reach the renderer and the behaviour controller.

import { DEFAULT_CONFIG } from '../core/cat-config.js';
import { normalizeBehavior, DEFAULT_BEHAVIOR } from '../behavior/cat-behavior.js';
import { CatBehaviorController } from '../behavior/cat-state.js';
import { catStates, tailStates } from '../behavior/demo-catalog.js';
import { DESKTOP_ADVENTURES } from '../behavior/desktop-adventures.js';
import { SLEEP_POSES, WAKE_STATE } from '../behavior/sleep-pose.js';
import { FernWickCatRenderer } from '../rendering/cat-renderer.js';
import { createPetAudio } from '../audio/runtime.js';
import { createDeskLayout } from './desk-layout.js';
import { isObject } from '../../../../utils/values.js';
import { addMembers, now } from './mount-context.js';
import { inputMembers, routeInput } from './mount-input.js';
import { installFloorTailSlam } from '../interaction/tail-slam.js';
import { installSpaceAction } from '../interaction/cat-space.js';
import { originalInput } from '../interaction/original-input.js';
import { installGrabCursor } from '../interaction/grab-cursor.js';
import { optionsMembers } from './mount-options.js';
import { previewMembers } from './mount-preview.js';
import { travelMembers } from './mount-travel.js';
import { installBehaviour } from './mount-behaviour.js';
import { disposeFurPicker } from '../rendering/coat-surface-picker.js';
import { createPreviewFootprints } from '../rendering/animation/preview-footprints.js';
import { createFootprintContacts } from '../rendering/animation/footprint-contacts.js';

export function mountConfig() {
  return {
    ...DEFAULT_CONFIG,
    skin: 'midnight_cat',
    showKeyChips: true,
    showWhiskers: true,
    santaHat: false,
    keyboardLayout: 'compact',
    mouseLeanScale: 0.1,
    eyeState: 'auto',
    catMat: 'cloud',
    overallScale: 1,
    tailScale: 0.8,
    idleSequenceManaged: true,
    behavior: normalizeBehavior(DEFAULT_BEHAVIOR),
    keyboardStyle: 'base',
    neckwearStyle: 'none',
    showHeadphones: false,
  };
}

// The renderer on the host; a failed start leaves neither a controller nor
// children behind.
function createRenderer(host, controller, config, initialOptions) {
  try {
    return new FernWickCatRenderer(host, controller, config, {
      externalKeyPointer: true,
      externalCursor: true,
      initialAppearance: isObject(initialOptions?.appearance) ? initialOptions.appearance : null,
      deferInitialFrame: Boolean(initialOptions),
      antialias: initialOptions?.antialias !== false,
      drawnHalo: initialOptions?.drawnHalo === true,
    });
  } catch (error) {
    controller.dispose();
    host.replaceChildren();
    throw error;
  }
}

// Each paint also runs the actions and the audio; a desktop demo's prints
// are drawn under the cat.
function wrapPaint(m, afterFrame) {
  const { r, layout, actions, audio, controller } = m;
  m.previewPrints = createPreviewFootprints(r, createFootprintContacts(r));
  const paint = r.paint.bind(r);
  r.paint = () => {
    layout.syncMouseAnchor();
    const t = r.frameClock?.drawnAt ?? now();
    if (!r.paused) {
      actions.update(t);
      audio.update({
        sleeping: controller.mode === 'sleepy',
        interrupted: controller.dragging || Boolean(r.windowPose),
      });
    }
    m.previewPrints.draw(paint);
    m.previewPrints.sample();
    try {
      afterFrame?.();
    } catch (error) {
      console.warn(error);
    }
  };
}

// Context loss, the motion preference and the page's visibility; the answer
// removes the listeners again.
function listenPage(m, onLoss) {
  const { r, controller, actions, audio } = m;
  const onLost = (event) => {
    event.preventDefault();
    onLoss?.(event);
  };
  r.canvas.addEventListener('webglcontextlost', onLost);
  const media = globalThis.matchMedia?.('(prefers-reduced-motion: reduce)');
  const onMotion = () => {
    r.setReduceMotion(media.matches);
    controller.setReduceMotion(media.matches);
  };
  media?.addEventListener?.('change', onMotion);
  const doc = m.host.ownerDocument ?? globalThis.document;
  const onVisibility = () => {
    actions.cancelPetting?.(now());
    controller.clearInputs(now());
    if (doc.hidden) audio.stopAction();
  };
  doc?.addEventListener?.('visibilitychange', onVisibility);
  return () => {
    doc?.removeEventListener?.('visibilitychange', onVisibility);
    media?.removeEventListener?.('change', onMotion);
    // The forced loss on dispose is ours: hosts hear only losses they did not cause.
    r.canvas.removeEventListener('webglcontextlost', onLost);
  };
}

function disposeMount(m, unlisten) {
  if (m.disposed) return;
  const { r, audio, actions, reactions, controller } = m;
  m.disposed = true;
  audio.dispose();
  m.petting?.dispose();
  m.removeCursor();
  m.previewPrints?.dispose();
  actions.cancelPetting?.(now());
  actions.dispose();
  reactions.reset();
  m.space.dispose();
  controller.dispose();
  r.mouth?.dispose?.();
  disposeFurPicker(r);
  unlisten();
  const gl = r.renderer.getContext();
  r.dispose();
  gl.getExtension?.('WEBGL_lose_context')?.loseContext();
  m.host.replaceChildren();
}

function createApi(m, unlisten) {
  const { r, layout } = m;
  return {
    get canvas() {
      return r.canvas;
    },
    source: '本地 3D 预览',
    states: [...catStates, ...DESKTOP_ADVENTURES.map(({ id, label }) => ({ id, label }))],
    sleepStates: [...SLEEP_POSES.map(({ id, label }) => ({ id, label })), { ...WAKE_STATE }],
    tailStates: [...tailStates],
    get holdingSign() {
      return Boolean(m.taskOverlay?.alert?.text);
    },
    get windowInteracting() {
      return Boolean(r.windowPose);
    },
    get feeding() {
      return r.windowPose?.adventure === 'desktopFeed';
    },
    renderer: undefined,
    layout,
    dispose: () => disposeMount(m, unlisten),
  };
}

export function mountCat(host, onLoss, afterFrame, initialOptions) {
  const config = mountConfig();
  let renderer = null;
  // 1. behaviour controller
  const controller = new CatBehaviorController(config, {
    onTailKeyTap: (code, t) => renderer?.triggerTailKeyTapVisual(code, t),
  });
  // 2. renderer
  renderer = createRenderer(host, controller, config, initialOptions);
  const r = renderer;
  installFloorTailSlam(r);
  // 3. audio
  const audio = createPetAudio(() => r.config);
  r.actionAudio = audio;
  // 4. appearance, desk layout
  const layout = createDeskLayout(r);
  layout.setOverallScale(1);
  // 5. the mount context: the cat's parts and the hosts' switches, shared by
  // the members in mount-input.js, mount-options.js and mount-preview.js
  const m = {
    r,
    host,
    controller,
    config,
    audio,
    layout,
    actions: null,
    reactions: null,
    api: null,
    space: null,
    input: null,
    removeCursor: null,
    previewInteraction: true,
    externalKeyboardAudio: false,
    disposed: false,
    // the host's error report (the pet page sends it to the program's log)
    reportError: typeof initialOptions?.reportError === 'function' ? initialOptions.reportError : null,
    frameErrorReported: false,
    life: { drowsy: false, strike: false, strikeReason: null },
    taskOverlay: null,
    lastAppearanceText: null,
    // the appearance the renderer's constructor already dressed the cat in
    builtAppearanceText: isObject(initialOptions?.appearance) ? JSON.stringify(initialOptions.appearance) : null,
  };
  // Space: pressed with the paw of the chosen side, or owned from press to
  // release by a hind foot or the tail.
  m.input = originalInput(controller, host);
  m.space = installSpaceAction(r, controller, (event, t) => routeInput(m, event, t), now);
  // The renderer leaves the cursor to its hosts: one owner shows "grab" over
  // the canvas and "grabbing" while a press on it lasts.
  m.removeCursor = installGrabCursor(r.canvas, host.ownerDocument?.defaultView ?? globalThis.window ?? null);
  // 6.-7. action controller, keep-awake chain, reactions, petting
  installBehaviour(m);
  // 8. wrap the paint, then the page's listeners
  wrapPaint(m, afterFrame);
  const unlisten = listenPage(m, onLoss);
  const api = createApi(m, unlisten);
  m.api = api;
  addMembers(api, inputMembers(m), optionsMembers(m), previewMembers(m), travelMembers(m));
  // 9. initial options
  if (initialOptions) {
    api.setOptions(initialOptions);
    r.renderFrame(now(), true);
  }
  return api;
}
