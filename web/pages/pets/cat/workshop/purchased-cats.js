// The bought cats of the workshop's templates tab: the cats of the user's
// store list that are bought, loaded with `listCats` and kept up to date by
// the shop client's "cats" event. Choosing one loads its appearance with
// `getCatResource` and hands it to the editor, unless the draft changed
// meanwhile.
//
// createPurchasedCats({api, getDraft, getEdits, onChange, onChoose, onMessage})
//   → {state, load(), update(result), reset(), choose(item), reload(productId)}

import { messageOf } from '../../../../utils/values.js';
export const LOAD_FAILED = '小猫暂时没加载出来，请稍后刷新重试。';
export const CHANGED_MEANWHILE = '外观已修改，请重新选择小猫模板。';

const isLoginText = (text) => /login|token|unauthorized|401|登录/i.test(String(text || ''));

// The items of a store list that are cats the user bought.
export function boughtCats(items) {
  if (!Array.isArray(items)) return [];
  return items.filter(
    (item) =>
      item &&
      typeof item === 'object' &&
      (item.owned === true || item.purchased === true) &&
      (item.petType === undefined || item.petType === null || item.petType === 'cat') &&
      item.id !== undefined &&
      item.id !== null,
  );
}

export const loadErrorText = (message) => (isLoginText(message) ? '请先登录' : LOAD_FAILED);
export const productIdOf = (item) => String(item.productId ?? item.id);

export function createPurchasedCats({
  api,
  getDraft,
  getEdits = () => 0,
  onChange = () => {},
  onChoose = () => {},
  onMessage = () => {},
}) {
  const state = { items: [], scope: undefined, loggedIn: false, loading: false, error: '', choosing: null };
  let request = 0;

  async function loggedIn() {
    const a = api();
    if (typeof a.isLoggedIn !== 'function') return true;
    try {
      return Boolean(await a.isLoggedIn());
    } catch {
      return false;
    }
  }

  async function load() {
    const mine = ++request;
    state.loggedIn = await loggedIn();
    if (mine !== request) return;
    if (!state.loggedIn) {
      Object.assign(state, { items: [], loading: false, error: '' });
      onChange();
      return;
    }
    state.loading = true;
    state.error = '';
    onChange();
    try {
      const answer = await api().listCats();
      if (mine !== request) return;
      state.items = boughtCats(answer?.items ?? answer);
      if (answer && answer.scope !== undefined) state.scope = answer.scope;
    } catch (error) {
      if (mine !== request) return;
      state.error = loadErrorText(messageOf(error, ''));
    } finally {
      if (mine === request) {
        state.loading = false;
        onChange();
      }
    }
  }

  // The "cats" event: the new owned cats, with the account scope.
  function update(result) {
    if (!result || typeof result !== 'object') return;
    if (result.scope !== undefined && result.scope !== state.scope) {
      request += 1;
      state.choosing = null;
      state.loading = false;
      state.scope = result.scope;
      state.loggedIn = Boolean(result.scope);
    }
    state.items = boughtCats(result.items);
    state.error = '';
    onChange();
  }

  function reset() {
    request += 1;
    Object.assign(state, { items: [], scope: undefined, loggedIn: false, loading: false, error: '', choosing: null });
    onChange();
  }

  async function fetchAppearance(id) {
    const answer = await api().getCatResource(id);
    if (!answer || !answer.appearance) throw new Error(LOAD_FAILED);
    return answer.appearance;
  }

  async function choose(item) {
    if (state.choosing !== null) return;
    const id = productIdOf(item);
    const before = JSON.stringify(getDraft());
    const edits = getEdits();
    state.choosing = id;
    onChange();
    try {
      const appearance = await fetchAppearance(id);
      if (JSON.stringify(getDraft()) !== before || getEdits() !== edits) {
        onMessage(CHANGED_MEANWHILE);
        return;
      }
      onChoose(appearance, item);
    } catch (error) {
      onMessage(messageOf(error, '') || LOAD_FAILED);
    } finally {
      state.choosing = null;
      onChange();
    }
  }

  return { state, load, update, reset, choose, fetchAppearance };
}
