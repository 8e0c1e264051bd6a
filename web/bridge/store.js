// The main window's shop: purchases of cursor products (buy, refresh the
// catalogue, install; one purchase per product id at a time) and the shop
// client of accessories, cats and cat works (createStore, below).

import { pageFields } from '../utils/store-page.js';
import { catDesign, checkQuote, checkWorkPrice, checkedWork, publishPayload } from './shop-checks.js';

import { errorText } from '../utils/values.js';

// A failure's text without the prefixes the bridge and Error add.
const plainMessage = (error) => {
  const text = errorText(error);
  return text.replace(/^Error invoking remote method '[^']*':\s*/, '').replace(/^Error:\s*/, '');
};

export function createStorePurchases({ request, log = (...args) => console.error(...args) }) {
  const inProgress = new Set();

  const installStore = (id) => request('installStore', { id });

  async function purchaseStore(id) {
    const key = String(id);
    if (inProgress.has(key)) throw new Error('正在处理购买请求');
    inProgress.add(key);
    try {
      const bought = await request('buyStore', { id });
      const base = bought !== null && typeof bought === 'object' && !Array.isArray(bought) ? bought : {};
      try {
        await request('store');
      } catch (error) {
        log(error);
      }
      try {
        const installed = await installStore(id);
        return { ...base, ...(installed !== null && typeof installed === 'object' ? installed : {}) };
      } catch (error) {
        return { ...base, installError: true, message: `购买成功，安装失败：${plainMessage(error)}` };
      }
    } finally {
      inProgress.delete(key);
    }
  }

  return { purchaseStore, installStore };
}

// --- the shop client: accessories, cats and cat works ---------------------------------
//
// createStore({request, accessoryResource, invoke, listen, applyAppearance, target, uuid, log})
//   request(action, data)          the network command
//   accessoryResource(code, opts)  the bridge's accessory resource
//   invoke(command, args)          any command (the pet window's refit)
//   listen(name, callback)         native events ("account-changed")
//   applyAppearance(appearance)    wears a cat's appearance (the pet brain)
//   target                         the window the "cats" event goes to
//
// Every request remembers the account generation it started in; a cat or
// work answer that arrives after an account change fails with "账号已切换".
// One purchase per product runs at a time, and a failed purchase keeps its
// request id, so a retry of the same quote is recognisable to the server.

const SWITCHED = '账号已切换';
const TASK_UPLOAD_LIMIT = 20 * 1024 * 1024;

// An attachment of a task submission: a file of at most 20 MiB, sent as base64.
async function uploadTaskFile(request, file) {
  const { Blob, FileReader } = globalThis;
  if (!(file instanceof Blob) || typeof file.name !== 'string' || file.size > TASK_UPLOAD_LIMIT) {
    throw new Error('请选择 20 MB 内的文件');
  }
  const url = await new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result || ''));
    reader.onerror = () => reject(new Error(reader.error ? reader.error.message : '文件读取失败'));
    reader.readAsDataURL(file);
  });
  const bytes = url.slice(url.indexOf(',') + 1);
  return request('upload', { name: file.name, type: file.type || 'application/octet-stream', bytes });
}

export function createStore({
  request,
  accessoryResource,
  invoke = null,
  listen = null,
  applyAppearance = null,
  target = typeof window !== 'undefined' ? window : null,
  uuid = () => globalThis.crypto.randomUUID(),
  log = (...args) => console.error(...args),
  scope: initialScope = 0,
} = {}) {
  let generation = 0;
  let scope = initialScope ?? 0;
  const catalogue = new Map(); // accessory code -> product id
  const inFlight = new Set(); // action:scope:product
  const retryIds = new Map(); // quote key -> request id

  function dispatch(name, detail) {
    if (!target || typeof target.dispatchEvent !== 'function') return;
    const Custom = target.CustomEvent || globalThis.CustomEvent;
    if (typeof Custom === 'function') target.dispatchEvent(new Custom(name, { detail }));
  }

  function remember(answer) {
    const items = answer && Array.isArray(answer.items) ? answer.items : [];
    for (const item of items) {
      if (item && typeof item.id === 'string' && item.productId !== undefined && item.productId !== null) {
        catalogue.set(item.id, String(item.productId));
      }
    }
    return answer;
  }

  async function cats() {
    const started = generation;
    const answer = await request('cats');
    if (started !== generation) throw new Error(SWITCHED);
    dispatch('cats', answer);
    return answer;
  }

  const reloadCats = () => cats().catch((error) => log(error));

  async function workRequest(action, data) {
    const started = generation;
    const answer = await request(action, data);
    if (started !== generation) throw new Error(SWITCHED);
    await reloadCats();
    if (started !== generation) throw new Error(SWITCHED);
    return answer;
  }

  function accountChanged(next) {
    generation += 1;
    scope = next ?? 0;
    catalogue.clear();
    retryIds.clear();
    dispatch('cats', { scope, items: [] });
    if (next) reloadCats();
  }
  if (typeof listen === 'function') listen('account-changed', (payload) => accountChanged(payload));

  async function buy(action, id, planKey, price) {
    const quote = checkQuote(planKey, price);
    const productKey = `${action}:${scope}:${id}`;
    const quoteKey = `${productKey}:${quote.planKey}:${quote.pricePoints}`;
    if (inFlight.has(productKey)) throw new Error('正在处理购买请求');
    const requestId = retryIds.get(quoteKey) || uuid();
    retryIds.set(quoteKey, requestId);
    inFlight.add(productKey);
    try {
      const answer = await request(action, {
        id,
        body: { pricePoints: quote.pricePoints, planKey: quote.planKey, requestId },
      });
      retryIds.delete(quoteKey);
      if (action === 'buyCat') await reloadCats();
      return answer;
    } finally {
      inFlight.delete(productKey);
    }
  }

  async function cat(id, preview) {
    return catDesign(await request(preview ? 'catPreview' : 'catResource', { id }), id);
  }

  return {
    accountChanged,
    get scope() {
      return scope;
    },
    cats,
    listAccessories: async (_, petType = 'cat') => remember(await request('accessories', { petType })),
    pageAccessories: async (query) => remember(await request('accessoryPage', pageFields(query))),
    pageCats: (query) => request('catPage', pageFields(query)),
    previewAccessory: (code) => accessoryResource(code, { preview: true, id: catalogue.get(code) }),
    async saveAccessoryConfig(code, config, options = {}) {
      const resource = await accessoryResource(code, {
        save: config,
        reset: Boolean(options && options.reset),
        configOnly: true,
      });
      const saved = resource ? resource.config : null;
      if (typeof invoke === 'function') await invoke('preview', { config: saved });
      return saved;
    },
    // An unsaved fitting shown on the desktop cat at once (the save follows).
    async previewAccessoryFitting(config) {
      if (typeof invoke === 'function') await invoke('preview', { config });
      return null;
    },
    purchaseCat: (id, planKey, price) => buy('buyCat', id, planKey, price),
    purchaseAccessory: (id, planKey, price) => buy('buyAccessory', id, planKey, price),
    previewCat: (id) => cat(id, true),
    getCatResource: (id) => cat(id, false),
    async applyCat(id) {
      const { appearance } = await cat(id, false);
      if (typeof applyAppearance !== 'function') throw new Error('小猫外观暂时无法应用');
      return applyAppearance(appearance);
    },
    getPublishedCat: async (id) => checkedWork(await workRequest('work', { id: String(id) })),
    async acquireCatWork(id, price) {
      const pricePoints = checkWorkPrice(price);
      const reply = await workRequest('acquire', { id: String(id), body: { pricePoints } });
      return reply && reply.work ? { ...reply, work: checkedWork(reply.work) } : reply;
    },
    setCatWorkPublished: (id, published) => workRequest('status', { id: String(id), published }),
    publishCatWork: (value) => workRequest('publish', publishPayload(value, uuid)),
    uploadTaskFile: (file) => uploadTaskFile(request, file),
  };
}
