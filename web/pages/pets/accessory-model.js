// Accessory models: a fitting configuration and a GLB from the bridge's
// accessoryResource become a three.js group. The configuration is checked
// in full against the loaded model before anything is changed, so a bad
// configuration or model never leaves a half-recoloured accessory behind.
// Unsaved fitting drafts are previewed live in every loaded copy, and
// placeholders let animation code hold an accessory before it arrives.

import { installAccessoryLights, applyAccessoryLights, validateAccessoryLights } from './accessory-lights.js';
import { copy as deepCopy } from '../../utils/values.js';

export { installAccessoryLights, applyAccessoryLights };
export { NEW_YEAR_STYLES } from './new-year-styles.js';

const HEX = /^#[0-9a-fA-F]{6}$/;
const MODEL_NAME = /^[A-Za-z0-9_.-]+\.glb$/;
const KEYBOARD = 'cat.keyboard.';
const LOADER_URL = new URL('../../vendor/three/gltf-loader.js', import.meta.url).href;

const drafts = new Map();
const configVersions = new Map();
const liveModels = new Map();
let loaderPromise = null;

const message = (error) => (error instanceof Error ? error.message : String(error));

function resourceService() {
  const g = globalThis;
  for (const api of [g.quorvaneApi, g.buddyDesktop, g.__accessoryTryOn]) {
    if (api && typeof api.accessoryResource === 'function') return api;
  }
  throw new Error('配件资源服务尚未就绪');
}

async function fetchResource(id, options) {
  const resource = await resourceService().accessoryResource(id, options);
  if (!resource || typeof resource !== 'object') throw new Error(`配件配置无效：${id}`);
  if (resource.configVersion !== undefined && resource.configVersion !== null) {
    const seen = configVersions.get(id);
    if (seen !== undefined && seen !== resource.configVersion) drafts.delete(id);
    configVersions.set(id, resource.configVersion);
  }
  const config = resource.config;
  if (
    !config ||
    typeof config !== 'object' ||
    config.id !== id ||
    typeof config.model !== 'string' ||
    !MODEL_NAME.test(config.model)
  ) {
    throw new Error(`配件配置无效：${id}`);
  }
  return resource;
}

export async function readAccessoryConfig(id, { defaults = false } = {}) {
  const resource = await fetchResource(id, { configOnly: true, defaults: Boolean(defaults) });
  if (!defaults && drafts.has(id)) return deepCopy(drafts.get(id));
  return deepCopy(resource.config);
}

export function previewAccessoryConfig(config) {
  if (!config || typeof config.id !== 'string') throw new Error('配件配置无效：');
  const copy = deepCopy(config);
  for (const root of liveModels.get(copy.id) ?? []) {
    applyAccessoryConfig(root, deepCopy(copy), false);
    root.userData.accessoryConfig = deepCopy(copy);
  }
  drafts.set(copy.id, copy);
}

export function ensureAccessoryLoader(THREE) {
  if (THREE?.GLTFLoader) return Promise.resolve(THREE.GLTFLoader);
  if (loaderPromise) return loaderPromise;
  loaderPromise = new Promise((resolve, reject) => {
    const doc = globalThis.document;
    if (!doc) {
      reject(new Error('GLB 加载器不可用'));
      return;
    }
    const script = doc.createElement('script');
    script.src = LOADER_URL;
    script.async = true;
    script.onload = () => {
      script.remove();
      const Loader = THREE?.GLTFLoader ?? globalThis.THREE?.GLTFLoader;
      if (Loader) resolve(Loader);
      else reject(new Error('GLB 加载器不可用'));
    };
    script.onerror = () => {
      script.remove();
      reject(new Error('GLB 加载器不可用'));
    };
    doc.head.append(script);
  }).catch((error) => {
    loaderPromise = null;
    throw error;
  });
  return loaderPromise;
}

function modelUrl(resource) {
  const url = resource.modelURL;
  if (typeof url === 'string' && resource.modelVersion && url.startsWith('file:')) {
    const u = new URL(url);
    u.searchParams.set('v', String(resource.modelVersion));
    return u.href;
  }
  return url;
}

function parseModel(Loader, resource) {
  return new Promise((resolve, reject) => {
    const loader = new Loader();
    const fail = (error) => reject(new Error(message(error) || 'GLB 解析失败'));
    const url = modelUrl(resource);
    if (typeof url === 'string' && url) {
      loader.load(url, resolve, undefined, fail);
      return;
    }
    const bytes = resource.bytes;
    if (!bytes || !bytes.byteLength) {
      reject(new Error('配件模型为空'));
      return;
    }
    const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    try {
      loader.parse(buffer, '', resolve, fail);
    } catch (error) {
      fail(error);
    }
  });
}

const materialsOf = (node) => (Array.isArray(node.material) ? node.material : node.material ? [node.material] : []);

function colourText(color) {
  return color && typeof color.getHexString === 'function' ? `#${color.getHexString()}` : null;
}

// The keyboard part a material of `node` belongs to.
function keyboardPart(node, materialName) {
  if (materialName.startsWith('ny_')) return 'theme';
  const names = [];
  for (let n = node; n; n = n.parent) names.push(n.name || '');
  const own = node.name || '';
  if (own.startsWith('legend-')) return 'legends';
  if (own.startsWith('key-')) return 'caps';
  if (own.startsWith('board-')) return 'board';
  if (names.includes('desk-mouse')) return 'mouse';
  if (names.some((name) => name.startsWith('key-'))) return 'edges';
  return 'trim';
}

const triple = (value, key) => {
  if (!Array.isArray(value) || value.length !== 3 || !value.every((v) => typeof v === 'number' && Number.isFinite(v))) {
    throw new Error(`无效的 ${key}`);
  }
  return value;
};
const unit = (value, key) => {
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0 || value > 1) throw new Error(`无效的 ${key}`);
  return value;
};

// Every check of applyAccessoryConfig, without changing anything. Returns
// the plan the apply step carries out.
export function planAccessoryConfig(root, config) {
  const transform = config?.transform ?? {};
  const plan = {
    position: transform.position === undefined ? [0, 0, 0] : triple(transform.position, 'position'),
    rotation: transform.rotation === undefined ? [0, 0, 0] : triple(transform.rotation, 'rotation'),
    scale: transform.scale === undefined ? [1, 1, 1] : triple(transform.scale, 'scale'),
    overrides: [],
  };
  const entries = config?.materials && typeof config.materials === 'object' ? config.materials : {};
  for (const [name, o] of Object.entries(entries)) {
    if (!o || typeof o !== 'object') throw new Error(`无效的 ${name}`);
    if (o.color !== undefined && (typeof o.color !== 'string' || !HEX.test(o.color)))
      throw new Error(`无效颜色：${name}`);
    for (const key of ['roughness', 'metalness', 'opacity']) if (o[key] !== undefined) unit(o[key], key);
  }
  validateAccessoryLights(config?.lights);
  const keyboard = typeof root.name === 'string' && root.name.startsWith(KEYBOARD);
  const partMap = new Map();
  if (keyboard)
    for (const [name, o] of Object.entries(entries)) if (typeof o?.part === 'string') partMap.set(o.part, name);
  const palette = root.userData.keyboardPalette ?? {};
  const found = new Set();
  root.traverse((node) => {
    for (const material of materialsOf(node)) {
      const own = material.name || '';
      let name = own;
      let part = null;
      if (!(own in entries) && partMap.size > 0) {
        part = keyboardPart(node, own);
        name = partMap.get(part) ?? own;
      }
      if (!(name in entries)) continue;
      found.add(name);
      plan.overrides.push({
        node,
        material,
        name,
        part,
        entry: entries[name],
        fileColour: palette[own] ?? null,
        representative: part ? (palette[name] ?? null) : null,
      });
    }
  });
  for (const name of Object.keys(entries)) if (!found.has(name)) throw new Error(`GLB 中没有材质：${name}`);
  return plan;
}

export function applyAccessoryConfig(root, config, initialize = true) {
  const plan = planAccessoryConfig(root, config);
  root.position.fromArray(plan.position);
  root.rotation.set(plan.rotation[0], plan.rotation[1], plan.rotation[2]);
  root.scale.fromArray(plan.scale);
  root.traverse((node) => {
    if (initialize && typeof node.userData?.exportVisible === 'boolean') node.visible = node.userData.exportVisible;
    if (Number.isFinite(node.userData?.renderOrder)) node.renderOrder = node.userData.renderOrder;
  });
  for (const o of plan.overrides) {
    const { material, entry, node } = o;
    if (entry.color !== undefined && material.color) {
      // a part recoloured with its own file colour keeps each material's colour
      const keep = o.part && o.representative && entry.color.toLowerCase() === o.representative.toLowerCase();
      if (keep && o.fileColour) material.color.set(o.fileColour);
      else material.color.set(entry.color);
      material.userData.accessoryColor = colourText(material.color);
      const factor = node.userData?.tintBakedMetal;
      if (Number.isFinite(factor) && material.emissiveMap && material.emissive) {
        material.emissive.copy(material.color).multiplyScalar(factor);
      }
    }
    if (entry.roughness !== undefined && 'roughness' in material) material.roughness = entry.roughness;
    if (entry.metalness !== undefined && 'metalness' in material) material.metalness = entry.metalness;
    if (entry.opacity !== undefined) {
      material.opacity = entry.opacity;
      material.transparent = entry.opacity < 1;
    }
    material.needsUpdate = true;
  }
  applyAccessoryLights(root, config?.lights);
}

export function configureKeyboardLegends(root, renderer) {
  const max = renderer?.capabilities?.getMaxAnisotropy?.() ?? 1;
  root.traverse((node) => {
    if (!node.userData?.keyLegend) return;
    for (const material of materialsOf(node)) {
      material.depthWrite = false;
      material.polygonOffset = true;
      material.polygonOffsetFactor = -1;
      material.polygonOffsetUnits = -1;
      if (material.map) material.map.anisotropy = Math.min(16, max);
    }
  });
}

export function releaseAccessory(root) {
  const seen = new Set();
  const once = (thing) => {
    if (thing && !seen.has(thing)) {
      seen.add(thing);
      thing.dispose?.();
    }
  };
  root.traverse((node) => {
    once(node.geometry);
    for (const material of materialsOf(node)) {
      for (const value of Object.values(material)) if (value && value.isTexture) once(value);
      once(material);
    }
  });
}

export async function loadAccessory(THREE, id) {
  const Loader = await ensureAccessoryLoader(THREE);
  const resource = await fetchResource(id, {});
  const gltf = await parseModel(Loader, resource);
  const scene = gltf?.scene ?? gltf?.scenes?.[0];
  if (!scene) throw new Error('配件模型为空');
  const root = new THREE.Group();
  root.name = id;
  for (const child of [...scene.children]) root.add(child);
  if (id.startsWith(KEYBOARD)) {
    const palette = {};
    root.traverse((node) => {
      for (const material of materialsOf(node))
        if (material.name && material.color) palette[material.name] = colourText(material.color);
    });
    root.userData.keyboardPalette = palette;
  }
  installAccessoryLights(THREE, root);
  const config = deepCopy(drafts.get(id) ?? resource.config);
  try {
    applyAccessoryConfig(root, config, true);
  } catch (error) {
    releaseAccessory(root);
    throw error;
  }
  root.userData.accessoryConfig = config;
  if (!liveModels.has(id)) liveModels.set(id, new Set());
  liveModels.get(id).add(root);
  let disposed = false;
  return {
    root,
    config,
    dispose() {
      if (disposed) return;
      disposed = true;
      liveModels.get(id)?.delete(root);
      root.parent?.remove(root);
      releaseAccessory(root);
    },
  };
}

// A group that stands for the accessory at once and receives the model when
// it arrives (see the module comment).
export function accessoryPlaceholder(THREE, id, onLoad, enabled = true) {
  const slot = new THREE.Group();
  slot.name = `${id}:slot`;
  const data = slot.userData;
  let generation = 0;
  let requested = false;
  let loaded = null;
  let on = enabled !== false;
  data.accessoryId = id;
  data.ready = Promise.resolve(null);
  data.loadError = '';
  data.accessoryConfig = null;

  function request() {
    if (requested) return data.ready;
    requested = true;
    const mine = ++generation;
    data.loadError = '';
    data.ready = loadAccessory(THREE, id).then(
      (model) => {
        if (mine !== generation) {
          model.dispose();
          return null;
        }
        loaded = model;
        slot.add(model.root);
        data.accessoryConfig = model.config;
        onLoad?.(model.root, model.config);
        return model.root;
      },
      (error) => {
        if (mine !== generation) return null;
        requested = false;
        data.loadError = message(error);
        console.warn(`配件未加载 (${id})：${data.loadError}`);
        return null;
      },
    );
    return data.ready;
  }

  data.disposeAccessory = () => {
    generation += 1;
    requested = false;
    loaded?.dispose();
    loaded = null;
    slot.clear();
    data.accessoryConfig = null;
    data.ready = Promise.resolve(null);
  };
  data.retryAccessory = () => (requested ? data.ready : request());
  data.setAccessoryEnabled = (value) => {
    on = Boolean(value);
    if (on) request();
  };
  data.accessoryEnabled = () => on;
  if (on) request();
  return slot;
}
