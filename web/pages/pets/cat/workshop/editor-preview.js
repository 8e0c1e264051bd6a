// The workshop's preview: the cat engine mounted on the stage, the draft (or
// a gesture's working copy) shown through the shared view controls, the
// "预览互动" switch and the editing modes, and the gestures on the stage.
// `ed` is the editor's context (see workshop-editor.js).

import { createPreviewControls } from '../../preview-controls.js';
import { installDetachedPreview } from '../../detached-preview.js';
import { installGestures } from './workshop-gestures.js';

export const LOSS_MESSAGE = '预览显卡资源已释放，请重新打开工坊。';
// The painting views: there the preview cat's eyes are held open and still
// (unless "预览互动" is on), so a blink never hides what is being painted.
export const PAINT_TABS = new Set(['fur', 'tattoos']);

// The pet options for draft `d`: the pet's own, at scale 1, with the draft's
// look.
export function previewOptions(ed, d) {
  const base = ed.getOptions() || {};
  return {
    ...base,
    overallScale: 1,
    appearance: d,
    eyeState: d.eyeState,
    mouthStyle: d.mouthStyle,
    mouthPosition: d.mouthPosition,
    showWhiskers: d.whiskers?.visible !== false,
    tailShape: d.tailShape,
    mouthColor: d.colors?.mouthColor ?? null,
  };
}

const decorate = (ed, options) => (ed.viewControls ? ed.viewControls.decorate(options) : options);

// The shared view controls: reset, background, the interaction, desk and
// accessory switches, orbit and zoom (in percent), and the detached window.
// They are built when the workshop is first shown.
export function ensureViewControls(ed) {
  if (ed.viewControls) return;
  const { stage, viewBar, viewToggles, viewTools } = ed.els;
  ed.viewControls = createPreviewControls({
    host: stage,
    stage,
    toolbar: viewBar,
    toggles: viewToggles,
    tools: viewTools,
    getPet: () => ed.pet,
    getOptions: () => previewOptions(ed, ed.shown ?? ed.draft.draft),
    interaction: false,
    hideAccessories: true,
    zoomFactor: 100,
    onInteraction: (on) => setInteraction(ed, on),
  });
  ed.detached = installDetachedPreview({
    preview: stage,
    host: ed.root,
    toolbar: viewBar,
    title: '创意工坊',
    layout: ed.root,
  });
}

// Shows a draft (the stored one, or a gesture's working copy) on the cat,
// through the preview's switches (accessories, interaction).
export function preview(ed, working = null) {
  ed.shown = working;
  const d = working ?? ed.draft.draft;
  const pet = ed.pet;
  if (!pet || !d) return;
  try {
    pet.setOptions(decorate(ed, previewOptions(ed, d)));
    pet.setLayerHighlight?.(ed.state.tab === 'layers' && ed.state.highlight ? ed.state.layer : -1);
    pet.holdEyes?.(PAINT_TABS.has(ed.state.tab) && !interacting(ed));
  } catch (error) {
    console.error(error);
  }
}

// A gesture's working copy on the cat. A brush stroke redraws only the coat
// drawing (the groom-only path when the tool leaves the painted coat as it
// is) and a spot drag moves only its layer: neither rebuilds the coat. The
// gesture's end (or cancel) shows the whole draft again.
export function previewGesture(ed, working, change = null) {
  const pet = ed.pet;
  if (!pet || !working) return;
  ed.shown = working;
  try {
    if (change?.kind === 'brush') {
      pet.previewCoatDrawing({ paint: working.paint, fur: working.fur }, { groomOnly: change.tool !== 'color' });
    } else if (change?.kind === 'layer') {
      const layer = working.layers?.[change.index];
      if (layer) pet.moveCoatLayer(change.index, layer.u, layer.v);
    } else {
      preview(ed, working);
    }
  } catch (error) {
    console.error(error);
  }
}

// "预览互动": the preview cat reacts to the mouse and keyboard; the editing
// gestures wait meanwhile. Choosing a mode switches it off again.
export const interacting = (ed) => Boolean(ed.viewControls?.interactionToggle.checked);

export function setInteraction(ed, on) {
  if (on) ed.gestures?.cancel();
  ed.gestures?.hideCursor();
  ed.pet?.setBrushPreview?.(null);
  ed.pet?.setPreviewInteractionEnabled?.(on);
  preview(ed, ed.shown);
  ed.paint();
}

export function setMode(ed, mode) {
  ed.state.mode = mode;
  if (interacting(ed)) {
    ed.viewControls.interactionToggle.checked = false;
    ed.pet?.endInteraction?.();
    ed.pet?.activity?.({ type: 'clear' });
    setInteraction(ed, false);
    return;
  }
  ed.pet?.setPreviewInteractionEnabled?.(false);
  ed.paint();
}

// Mounts the cat on the stage (once per show) with the gestures and the view
// controls' bindings on its canvas. False when the workshop was hidden, or
// another show mounted a cat, while the engine loaded.
export async function mountPreview(ed) {
  const { loadCatSource } = await import('../entry.js');
  const mount = await loadCatSource();
  if (!ed.visible || ed.pet) return false;
  const pet = mount(
    ed.els.host,
    () => ed.setMessage(LOSS_MESSAGE),
    null,
    decorate(ed, previewOptions(ed, ed.draft.draft)),
  );
  ed.pet = pet;
  pet.setPreviewInteractionEnabled?.(interacting(ed));
  ed.gestures = installGestures(ed.els.stage, {
    getPet: () => ed.pet,
    getTab: () => ed.state.tab,
    getMode: () => ed.state.mode,
    getDraft: () => ed.draft.draft,
    preview: (d, change) => previewGesture(ed, d, change),
    commit: (d) => {
      ed.draft.edit(d);
      preview(ed);
      ed.paint();
    },
    state: ed.state,
    setStatus: ed.setStatus,
    setMessage: ed.setMessage,
    canEdit: () => ed.visible && ed.draft.loaded,
    interacting: () => interacting(ed),
    controls: ed.viewControls,
  });
  ed.binding = new AbortController();
  if (pet.canvas) {
    pet.canvas.tabIndex = 0;
    ed.viewControls.bind(pet.canvas, ed.binding.signal, () => ed.visible);
  }
  ed.viewControls.sync();
  return true;
}

// Removes the gestures and bindings and disposes the cat.
export function unmountPreview(ed) {
  ed.gestures?.dispose();
  ed.gestures = null;
  ed.binding?.abort();
  ed.binding = null;
  if (ed.pet) {
    try {
      ed.pet.dispose();
    } catch (error) {
      console.error(error);
    }
  }
  ed.pet = null;
  ed.els.host.replaceChildren();
}
