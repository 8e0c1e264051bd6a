// The recycle bin page's rules, free of the DOM: the type filter, the card
// texts and the status after a restore.

export const RECYCLE_FILTERS = Object.freeze([
  ['all', '全部'],
  ['cursor', '光标'],
  ['widget', '挂件'],
]);

export function shownRecycleItems(items, type = 'all') {
  const list = Array.isArray(items) ? items.filter((item) => item && typeof item === 'object') : [];
  return type === 'all' ? list : list.filter((item) => item.type === type);
}

export const recycleCountText = (count) => `${count} 项`;

export const RECYCLE_EMPTY = Object.freeze({
  title: '回收站是空的',
  text: '删除的光标产品和光标挂件会出现在这里，可随时恢复。',
});

// "删除于 " and the local time with two-digit month, day, hour and minute;
// "" when the time is not valid.
export function deletedAtText(ms, timeZone) {
  if (typeof ms !== 'number' || !Number.isFinite(ms)) return '';
  const date = new Date(ms);
  if (Number.isNaN(date.getTime())) return '';
  const options = { month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit' };
  if (timeZone) options.timeZone = timeZone;
  return `删除于 ${date.toLocaleString('zh-CN', options)}`;
}

// The preview pictures of the widget packages by id, from the widget
// controller's snapshot; a package without one is left out.
export function widgetPictures(snapshot) {
  const packages = snapshot && Array.isArray(snapshot.packages) ? snapshot.packages : [];
  const pictures = {};
  for (const pkg of packages) {
    if (pkg && typeof pkg.id === 'string' && typeof pkg.preview === 'string' && pkg.preview) {
      pictures[pkg.id] = pkg.preview;
    }
  }
  return pictures;
}

// A removed widget shows its package's picture; the thumbnail's word stays
// for a widget without one and for cursor products.
export function recycleCardModel(item, timeZone, pictures = {}) {
  const widget = item.type === 'widget';
  const id = String(item.id);
  return {
    id,
    thumb: widget ? '挂件' : '光标',
    picture: widget && Object.hasOwn(pictures, id) ? pictures[id] : null,
    name: String(item.name ?? ''),
    typeText: widget ? '光标挂件' : '光标产品',
    deletedText: deletedAtText(item.deletedAt, timeZone),
    restorable: item.restorable === true,
  };
}

export const restoredStatus = (type) =>
  type === 'widget' ? '挂件已恢复到「我的挂件」。' : '光标产品已恢复到「我的产品」。';

export function purgeConfirm(name) {
  return {
    title: '彻底删除',
    message: `确定彻底删除「${name}」吗？\n此操作无法撤销。`,
    confirmText: '彻底删除',
    danger: true,
  };
}
