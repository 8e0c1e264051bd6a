// Store purchases of cursor products: buy, refresh the catalogue, install.
// One purchase per product id at a time.

import { errorText } from '../utils/values.js';

const messageOf = (error) => {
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
        return { ...base, installError: true, message: `购买成功，安装失败：${messageOf(error)}` };
      }
    } finally {
      inProgress.delete(key);
    }
  }

  return { purchaseStore, installStore };
}
