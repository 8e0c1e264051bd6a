// The try-on frame: its own cat engine, wearing only the models the opener
// hands it. It answers the opener through window messages posted to this
// page's own origin, and takes messages only from its parent or the
// parent's opener, carrying the request id of the first render.

import { MSG, acceptable, categoryOptions, ownOrigin, toyDemoId } from './store-experience-protocol.js';
import { mountStorePreview } from './cat/store-preview.js';

const NOT_REGISTERED = '此配件未加入预览';
const DEFAULTS = Object.freeze({
  santaHat: false,
  hatStyle: 'none',
  neckwearStyle: 'none',
  keyboardStyle: 'base',
  showRug: false,
  rugStyle: 'none',
});
const messageOf = (error) => (error instanceof Error ? error.message : String(error || '预览加载失败'));

const state = {
  requestId: null,
  resources: new Map(), // accessory id -> {config, modelURL, bytes}
  pet: null,
  options: { ...DEFAULTS },
  appearance: null,
  abort: new AbortController(),
  disposed: false,
};

const stage = () => document.getElementById('stage');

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

async function start(data) {
  state.requestId = data.requestId;
  try {
    register(data.item, data.resource);
    const appearance = data.appearance ?? { template: 'calico' };
    const pet = await mountStorePreview(stage(), appearance, state.abort.signal);
    if (!pet || state.disposed) return;
    state.pet = pet;
    state.appearance = appearance;
    state.options = { ...DEFAULTS, ...itemOptions(data.item) };
    pet.setOptions(state.options);
    if (data.item && String(data.item.id).split('.')[1] === 'toy')
      pet.demo?.(toyDemoId(data.item.style ?? String(data.item.id).split('.')[2]));
    if (data.item) await pet.waitForAccessories(data.item.id);
    if (state.disposed) return;
    reply({ type: MSG.ready });
  } catch (error) {
    const message = messageOf(error);
    disposeStorePreview();
    reply({ type: MSG.error, message });
  }
}

async function fit(data) {
  const pet = state.pet;
  if (!pet) return;
  const before = { options: { ...state.options }, appearance: state.appearance };
  try {
    if (data.kind === 'cat') {
      const appearance = data.appearance ?? { template: 'calico' };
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
      const style = data.item ? (data.item.style ?? String(data.item.id).split('.').slice(2).join('.')) : null;
      state.options = { ...state.options, ...categoryOptions(slot, style) };
      if (slot === 'toy' && style) pet.demo?.(toyDemoId(style));
      pet.setOptions(state.options);
    }
    if (data.item) await pet.waitForAccessories(data.item.id);
    if (state.disposed) return;
    reply({ type: MSG.fitted, sequence: data.sequence, slot: data.slot, selectedId: data.selectedId ?? null });
  } catch (error) {
    state.options = before.options;
    state.appearance = before.appearance;
    try {
      pet.setOptions({ ...before.options, appearance: before.appearance });
    } catch {
      /* as it was */
    }
    reply({
      type: MSG.fitError,
      sequence: data.sequence,
      selectedId: data.selectedId ?? null,
      message: messageOf(error),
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
  state.options = {};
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
    state.pet ? { ...state.pet.accessoryStatus?.(), appearance: state.appearance, requestId: state.requestId } : null;
  window.addEventListener('pagehide', disposeStorePreview);
}

if (!globalThis.process?.versions?.node) install();
