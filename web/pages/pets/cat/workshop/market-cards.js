// The collection's list of published works: a page of cards and the pager,
// and in "我的发布" each work's listing state with the button that lists it
// again or takes it down. `m` is the collection's context (see
// collection-market.js); server text goes in as text.

import { priceText, reviewLabel, pageCount, emptyText, isImageSource } from './market-texts.js';
import { openPreview } from './market-dialogs.js';

export function paintList(m, answer) {
  const { node, button, grid, pager, s } = m;
  const records = Array.isArray(answer?.records) ? answer.records : [];
  const total = Number(answer?.total) || 0;
  grid.replaceChildren();
  if (!records.length) grid.append(node('p', 'cm-empty', emptyText(s.scope, s.includeMine)));
  for (const w of records) grid.append(workCard(m, w));
  pager.replaceChildren();
  const pages = pageCount(total);
  const prev = button('上一页', 'cw-button', () => {
    s.page -= 1;
    m.load();
  });
  const next = button('下一页', 'cw-button', () => {
    s.page += 1;
    m.load();
  });
  prev.disabled = s.page <= 1;
  next.disabled = s.page >= pages;
  pager.append(prev, node('span', 'cm-page', `${s.page} / ${pages} · 共 ${total} 个作品`), next);
}

export function workCard(m, w) {
  const { node, button } = m;
  const c = node('article', 'cm-card');
  c.dataset.work = String(w.id);
  const cover = button('', 'cm-cover', () => openPreview(m, w));
  cover.setAttribute('aria-label', `预览 ${w.name ?? ''}`);
  if (isImageSource(w.coverData)) {
    const img = node('img');
    img.src = w.coverData;
    img.alt = '';
    cover.append(img);
  }
  if (w.mine) cover.append(node('span', 'cm-badge', '我发布的小猫'));
  const meta = node('div', 'cm-meta');
  meta.append(
    node('strong', 'cm-name', String(w.name ?? '')),
    node('span', 'cm-price', priceText(w.pricePoints)),
    node('span', 'cm-sales', w.owned ? '已拥有' : `${Number(w.salesCount) || 0} 人获取`),
  );
  const desc = node('p', 'cm-desc', w.description ? String(w.description) : '暂无介绍');
  const actions = node('div', 'cw-row');
  actions.append(
    button('预览', 'cw-button', () => openPreview(m, w)),
    button(w.owned ? '使用' : Number(w.pricePoints) > 0 ? '获取小猫' : '免费获取', 'cw-button primary', () =>
      openPreview(m, w),
    ),
  );
  c.append(cover, meta, desc, actions);
  if (m.s.scope === 'mine') listing(m, w, c);
  return c;
}

// A work of my own: its review or listing state, the reviewer's remark, and
// (unless under review or taken down by the operators) the toggle.
function listing(m, w, c) {
  const { node, button, s } = m;
  const label = node('span', 'cm-review', reviewLabel(w));
  c.append(label);
  if (w.reviewRemark) c.append(node('p', 'cm-remark', `审核说明：${w.reviewRemark}`));
  if (w.status === 3 || w.reviewStatus === 0) return;
  const text = w.reviewStatus === 2 ? '重新提交审核' : w.status === 1 ? '下架' : '重新发布';
  const t = button(text, 'cw-button', async () => {
    t.disabled = true;
    try {
      await m.api().setCatWorkPublished(w.id, w.status !== 1);
      const answer = await m.api().listPublishedCats({
        scope: s.scope,
        pageNum: s.page,
        includeMine: s.includeMine,
      });
      const found = (answer?.records || []).find((x) => String(x.id) === String(w.id));
      if (!found) label.textContent = '作品状态已变化，请刷新查看';
      else c.replaceWith(workCard(m, found));
    } catch {
      label.textContent = '请刷新确认状态后重试';
      t.disabled = false;
    }
  });
  c.append(t);
}
