// The recycle bin of the main window: removed cursor products (the native
// `cursor` command) together with removed cursor widgets (the widget
// controller, when there is one). Ids of cursor items start with "cursor:".

const CURSOR_PREFIX = 'cursor:';

export function createRecycle({ invoke, widgets = null }) {
  const call = (action, data = {}) => invoke('cursor', { action, data });
  const widgetCall = (name, ...args) => {
    if (!widgets || typeof widgets[name] !== 'function') throw new Error('挂件回收站暂不可用');
    return widgets[name](...args);
  };

  async function listRecycle() {
    const widgetItems = widgets && typeof widgets.listRecycle === 'function' ? await widgets.listRecycle() : [];
    const cursorItems = await call('listRecycle');
    return [...(Array.isArray(widgetItems) ? widgetItems : []), ...(Array.isArray(cursorItems) ? cursorItems : [])];
  }

  const route = (action) => async (id) => {
    const text = String(id);
    if (text.startsWith(CURSOR_PREFIX)) return call(action, { name: text.slice(CURSOR_PREFIX.length) });
    return widgetCall(action, id);
  };

  return { listRecycle, restoreRecycle: route('restoreRecycle'), purgeRecycle: route('purgeRecycle') };
}
