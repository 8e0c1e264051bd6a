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

export function recycleCardModel(item, timeZone) {
  const widget = item.type === 'widget';
  return {
    id: String(item.id),
    thumb: widget ? '挂件' : '光标',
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
