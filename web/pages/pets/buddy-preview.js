// The pet settings page's preview column with the shared view controls: the
// column shows exactly when "显示预览" is on, the controls act only while it
// is shown, and the options pushed to the preview pass through the switches
// (accessories hidden, interaction gating the idle behaviour).
//
// createBuddyPreview(root, {getPet, getOptions, toolbar, tools, stage})
//   → {bind(pet), unbind(), sync(), decorate(options), dock(), setVisible(flag), setContainer(el), controls, detached}

import { createPreviewControls } from './preview-controls.js';
import { installDetachedPreview } from './detached-preview.js';

export function createBuddyPreview(root, { getPet, getOptions, toolbar, tools, stage } = {}) {
  const doc = root.ownerDocument;
  const host = stage || root;
  const toggles = doc.createElement('div');
  toggles.className = 'pet-preview-toggle-row';
  tools?.append(toggles);
  const controls = createPreviewControls({
    host,
    stage: host,
    toolbar,
    toggles,
    tools,
    getPet,
    getOptions,
    interaction: false,
    hideAccessories: false,
    // in percent, as in the workshop and the shop
    zoomFactor: 100,
  });
  let visible = !root.hidden;
  let abort = null;
  const detached = installDetachedPreview({
    preview: host,
    host: host.querySelector('.pet-preview-host') || host,
    toolbar,
    title: '键盘蕨友',
    layout: root,
  });

  const active = () => visible && root.isConnected && !root.closest('[hidden]');

  function unbind() {
    abort?.abort();
    abort = null;
  }

  function bind(pet) {
    unbind();
    if (!pet || !pet.canvas) return;
    abort = new AbortController();
    pet.canvas.tabIndex = 0;
    controls.bind(pet.canvas, abort.signal, active);
    controls.sync();
  }

  function dock() {
    detached?.dock?.();
  }

  function setVisible(flag) {
    const next = Boolean(flag);
    if (next === visible) return;
    visible = next;
    if (!next) {
      dock();
      const pet = getPet?.();
      try {
        pet?.activity?.({ type: 'clear' });
      } catch (error) {
        console.error(error);
      }
    }
  }

  // The column goes first in its new container (the settings body, or the
  // shop's preview slot); a detached preview is docked before it moves.
  function setContainer(container) {
    if (!container || root.parentElement === container) return;
    dock();
    container.prepend(root);
  }

  return {
    bind,
    unbind,
    sync: () => controls.sync(),
    decorate: (options) => controls.decorate(options),
    dock,
    setVisible,
    setContainer,
    detached,
    controls,
  };
}
