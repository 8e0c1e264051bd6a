// The try-on frame: its own cat engine, wearing only the models the opener
// hands it. It answers the opener through window messages posted to this
// page's own origin, and takes messages only from its parent or the
// parent's opener, carrying the request id of the first render.

import { MSG, acceptable, categoryOptions, ownOrigin, toyDemoId } from './store-experience-protocol.js';
import { mountStorePreview } from './cat/store-preview.js';
import { createPreviewControls } from './preview-controls.js';
import { loadCatSource } from './cat/entry.js';
import { loadAccessory } from './accessory-model.js';
import { mountObjectViewer } from './store-object-viewer.js';
import { prepareTattoos } from './cat/rendering/coat-decal-compositor.js';
import { messageOf } from '../../utils/values.js';

const NOT_REGISTERED = '此配件未加入预览';
const DEFAULTS = Object.freeze({
  santaHat: false,
  hatStyle: 'none',
  neckwearStyle: 'none',
  keyboardStyle: 'base',
  showRug: false,
  rugStyle: 'none',
});
// States the try-on cat can show on demand, labelled as the engine labels them.
export const DEMO_STATES = Object.freeze(['pet', 'yawn', 'knead']);
export const TOY_TRIAL = '试玩玩具';
export const OBJECT_HINT = '右键拖动旋转配件，滚轮缩放，空格加拖动平移。';

const state = {
  requestId: null,
  resources: new Map(), // accessory id -> {config, modelURL, bytes}
  pet: null,
  viewer: null, // the object viewer of an accessory no try-on cat wears
  controls: null,
  options: { ...DEFAULTS },
  appearance: null,
  toy: null, // the style of the toy the cat plays with, null without one
  toyButton: null,
  lastDemo: null,
  abort: new AbortController(),
  disposed: false,
};

const stage = () => document.getElementById('stage');
const toolbar = () => document.getElementById('store-try-toolbar');
const toggles = () => document.getElementById('store-try-toggles');
const tools = () => document.getElementById('store-try-tools');

function reply(message) {
  try {
    window.parent.postMessage({ ...message, requestId: state.requestId }, ownOrigin(window));
  } catch {
    /* parent gone */
  }
}

// The engine inside this frame reaches nothing but the registered models.
const tryOnBridge = Object.freeze({
  async accessoryResource(id) {
    const r = state.resources.get(id);
    if (!r) throw new Error(NOT_REGISTERED);
    return {
      config: JSON.parse(JSON.stringify(r.config)),
      modelURL: r.modelURL,
      modelVersion: r.modelVersion,
      configVersion: r.configVersion,
    };
  },
});
function installBridge() {
  for (const name of ['quorvaneApi', '__accessoryTryOn']) {
    try {
      Object.defineProperty(window, name, { value: tryOnBridge, configurable: true, writable: true });
    } catch {
      /* kept */
    }
  }
}

function register(item, resource) {
  if (!item || !resource) return;
  const config = resource.config;
  if (!config || config.id !== item.id) throw new Error('配件预览不匹配');
  const bytes = resource.bytes;
  if (!bytes || !bytes.byteLength) throw new Error('配件模型为空');
  const previous = state.resources.get(item.id);
  if (previous?.modelURL) URL.revokeObjectURL(previous.modelURL);
  const modelURL = URL.createObjectURL(new Blob([bytes], { type: 'model/gltf-binary' }));
  state.resources.set(item.id, {
    config,
    modelURL,
    modelVersion: resource.modelVersion,
    configVersion: resource.configVersion,
  });
}

const itemOptions = (item) => {
  if (!item) return {};
  const [, category, ...rest] = String(item.id).split('.');
  return categoryOptions(item.category ?? category, item.style ?? rest.join('.'));
};

const styleOf = (item) => (item ? (item.style ?? String(item.id).split('.').slice(2).join('.')) : null);
const isToy = (item) => Boolean(item) && (item.category ?? String(item.id).split('.')[1]) === 'toy';

function playDemo(id) {
  state.lastDemo = id;
  try {
    state.pet?.demo?.(id);
  } catch (error) {
    console.error(error);
  }
}

function setToy(style) {
  state.toy = style || null;
  if (state.toyButton) state.toyButton.hidden = !state.toy;
}

// The try-on cat's options as worn, with the accessories switch applied.
function applyOptions() {
  if (state.controls) state.controls.syncAccessories();
  else state.pet?.setOptions(state.options);
}

// The view controls (orbit, zoom, pan, background, the three switches) and
// the demo row beneath them.
function bindControls(target, { getOptions, hideAccessories = false }) {
  const controls = createPreviewControls({
    host: stage(),
    stage: stage(),
    toolbar: toolbar(),
    toggles: toggles(),
    tools: tools(),
    getPet: () => state.pet ?? state.viewer,
    getOptions,
    interaction: false,
    hideAccessories,
    zoomFactor: 100,
  });
  if (target.canvas) {
    target.canvas.tabIndex = 0;
    controls.bind(target.canvas, state.abort.signal);
  }
  state.controls = controls;
  return controls;
}

function installControls(pet, { hideAccessories }) {
  const controls = bindControls(pet, { getOptions: () => state.options, hideAccessories });

  const row = document.createElement('div');
  row.className = 'store-try-demos';
  const labels = new Map((Array.isArray(pet.states) ? pet.states : []).map((s) => [s.id, s.label]));
  for (const id of DEMO_STATES) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'ghost-button store-try-demo';
    b.dataset.demo = id;
    b.textContent = labels.get(id) ?? id;
    b.addEventListener('click', () => playDemo(id), { signal: state.abort.signal });
    row.append(b);
  }
  const toy = document.createElement('button');
  toy.type = 'button';
  toy.className = 'ghost-button store-try-demo store-try-toy';
  toy.textContent = TOY_TRIAL;
  toy.hidden = true;
  toy.addEventListener('click', () => state.toy && playDemo(toyDemoId(state.toy)), { signal: state.abort.signal });
  row.append(toy);
  state.toyButton = toy;
  tools()?.append(row);
  return controls;
}

const wornByCat = (item) => !item || String(item.id).startsWith('cat.');

// An accessory the try-on cat cannot wear, alone in the object viewer; the
// view controls without the pet switches.
async function startObjectViewer(item) {
  await loadCatSource();
  const THREE = globalThis.THREE;
  if (!THREE) throw new Error('预览加载失败');
  const model = await loadAccessory(THREE, item.id);
  if (state.disposed) {
    model.dispose();
    return;
  }
  state.viewer = mountObjectViewer(stage(), THREE, model);
  const controls = bindControls(state.viewer, {});
  const row = toggles();
  if (row) row.hidden = true;
  controls.sync();
  reply({ type: MSG.ready, message: OBJECT_HINT });
}

async function start(data) {
  state.requestId = data.requestId;
  try {
    register(data.item, data.resource);
    if (!wornByCat(data.item)) {
      await startObjectViewer(data.item);
      return;
    }
    const appearance = data.appearance ?? { template: 'calico' };
    const pet = await mountStorePreview(stage(), appearance, state.abort.signal);
    if (!pet || state.disposed) return;
    state.pet = pet;
    state.appearance = appearance;
    state.options = { ...DEFAULTS, ...itemOptions(data.item) };
    const controls = installControls(pet, { hideAccessories: !data.item });
    controls.sync();
    if (isToy(data.item)) {
      setToy(styleOf(data.item));
      playDemo(toyDemoId(state.toy));
    }
    if (data.item) await pet.waitForAccessories(data.item.id);
    if (state.disposed) return;
    reply({ type: MSG.ready });
  } catch (error) {
    const message = messageOf(error, '预览加载失败');
    disposeStorePreview();
    reply({ type: MSG.error, message });
  }
}

async function fit(data) {
  const pet = state.pet;
  if (!pet) return;
  const controls = state.controls;
  const before = {
    options: { ...state.options },
    appearance: state.appearance,
    toy: state.toy,
    demo: state.lastDemo,
    hideAccessories: controls?.hideAccessories.checked,
    desk: controls?.deskToggle.checked,
  };
  try {
    if (data.kind === 'cat') {
      const appearance = data.appearance ?? { template: 'calico' };
      // the cat is fitted with its tattoo pictures on; one that cannot be
      // read is left off, as the engine leaves it off
      await prepareTattoos(appearance?.tattoos).catch(() => null);
      if (state.disposed) return;
      pet.setOptions({
        appearance,
        showWhiskers: appearance?.whiskers?.visible !== false,
        eyeState: appearance?.eyeState ?? 'auto',
        tailShape: appearance?.tailShape,
        mouthStyle: appearance?.mouthStyle,
        mouthPosition: appearance?.mouthPosition,
        mouthColor: null,
      });
      state.appearance = appearance;
    } else {
      if (data.item && data.resource) register(data.item, data.resource);
      const slot = data.slot;
      const style = styleOf(data.item);
      state.options = { ...state.options, ...categoryOptions(slot, style) };
      if (slot === 'toy') {
        setToy(style);
        playDemo(style ? toyDemoId(style) : 'idle');
      }
      if (controls) {
        controls.hideAccessories.checked = false;
        if (slot === 'keyboard') {
          controls.deskToggle.checked = true;
          pet.setPreviewDeskVisible?.(true);
        }
      }
      applyOptions();
    }
    controls?.sync();
    if (data.item) await pet.waitForAccessories(data.item.id);
    if (state.disposed) return;
    reply({ type: MSG.fitted, sequence: data.sequence, slot: data.slot, selectedId: data.selectedId ?? null });
  } catch (error) {
    if (state.disposed) return;
    state.options = before.options;
    state.appearance = before.appearance;
    try {
      if (controls) {
        controls.hideAccessories.checked = before.hideAccessories;
        controls.deskToggle.checked = before.desk;
      }
      pet.setOptions({ appearance: before.appearance });
      applyOptions();
      controls?.sync();
      if (before.toy !== state.toy) {
        setToy(before.toy);
        playDemo(before.toy ? toyDemoId(before.toy) : 'idle');
      }
      state.lastDemo = before.demo;
    } catch {
      /* as it was */
    }
    reply({
      type: MSG.fitError,
      sequence: data.sequence,
      selectedId: data.selectedId ?? null,
      message: messageOf(error, '预览加载失败'),
    });
  }
}

export function disposeStorePreview() {
  if (state.disposed) return;
  state.disposed = true;
  state.abort.abort();
  for (const r of state.resources.values()) if (r.modelURL) URL.revokeObjectURL(r.modelURL);
  state.resources.clear();
  try {
    state.pet?.dispose?.();
  } catch {
    /* already gone */
  }
  state.pet = null;
  try {
    state.viewer?.dispose();
  } catch {
    /* already gone */
  }
  state.viewer = null;
  state.controls = null;
  state.toyButton = null;
  state.toy = null;
  state.options = {};
  for (const box of [toolbar(), toggles(), tools()]) box?.replaceChildren();
  for (const name of ['quorvaneApi', '__accessoryTryOn']) {
    try {
      delete window[name];
    } catch {
      /* kept */
    }
  }
  stage()?.replaceChildren();
}
// The frame page itself (not when a test imports the module in Node).
function install() {
  installBridge();
  window.addEventListener(
    'message',
    (event) => {
      if (state.disposed) return;
      const sources = [window.parent, window.parent?.opener];
      if (!acceptable(event, window, sources)) return;
      const data = event.data;
      if (data.type === MSG.render) {
        if (state.requestId === null) start(data);
        return;
      }
      if (data.requestId !== state.requestId) return;
      if (data.type === MSG.fit) fit(data);
      else if (data.type === MSG.dispose) disposeStorePreview();
    },
    { signal: state.abort.signal },
  );

  window.addEventListener(
    'keydown',
    (event) => {
      if (event.key === 'Escape' && state.requestId) reply({ type: MSG.close });
    },
    { signal: state.abort.signal },
  );

  window.disposeStorePreview = disposeStorePreview;
  // what the try-on cat wears, for the opener's tests and diagnostics
  window.storePreviewStatus = () =>
    state.viewer
      ? { viewer: state.viewer.view(), view: state.controls?.view ?? null, requestId: state.requestId }
      : state.pet
        ? {
            ...state.pet.accessoryStatus?.(),
            appearance: state.appearance,
            requestId: state.requestId,
            view: state.controls?.view ?? null,
            zoom: state.pet.zoom?.() ?? null,
            toyStyle: state.toy,
            demo: state.lastDemo,
          }
        : null;
  window.addEventListener('pagehide', disposeStorePreview);
}

if (!globalThis.process?.versions?.node) install();
