// The collection's texts: scopes, prices, listing states, page counts, the
// answer to a publish request and the empty-list lines.

export const SCOPES = Object.freeze([
  { id: 'local', label: '本地作品', hint: '保存在本机的小猫，随时编辑、使用或发布。' },
  { id: 'public', label: '发现小猫', hint: '看看大家发布的小猫，找到喜欢的陪伴。' },
  { id: 'mine', label: '我的发布', hint: '管理已发布的作品和上架状态。' },
  { id: 'owned', label: '已获取', hint: '你已获取的用户作品都在这里。' },
]);
export const PAGE_SIZE = 12;
export const priceText = (points) => (Number(points) > 0 ? `${points} 积分` : '免费');
export function reviewLabel(w) {
  if (w.reviewStatus === 0) return '待审核';
  if (w.reviewStatus === 2) return '审核未通过';
  return { 1: '已发布', 2: '已下架', 3: '后台已下架' }[w.status] ?? '未知状态';
}
export const pageCount = (total) => Math.max(1, Math.ceil((Number(total) || 0) / PAGE_SIZE));
export const isLoginError = (text) => /login|token|unauthorized|401|登录/i.test(text);
export function publishResult(answer) {
  if (answer?.reviewStatus === 0) return '已提交审核，可在“我的发布”查看进度。';
  if (answer?.reviewStatus === 2) return '该作品审核未通过，请到“我的发布”查看原因。';
  if (answer?.status === 1 || answer?.published === true) return '已发布，可在“我的发布”中查看。';
  return '该本地作品已经提交过，请到“我的发布”中管理。';
}
export function emptyText(scope, includeMine) {
  if (scope === 'public' && !includeMine) return '当前已隐藏你发布的小猫，暂无其他作品。';
  if (scope === 'mine') return '还没有发布的小猫，去本地作品点击“发布”吧。';
  if (scope === 'owned') return '还没有获取的小猫，去“发现小猫”看看吧。';
  return '暂时没有找到小猫作品。';
}
// A cover the server sent that may be shown: a data image or a web address.
export const isImageSource = (v) => typeof v === 'string' && /^(data:image\/|https?:)/.test(v);
