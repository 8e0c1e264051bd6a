// The collection ("zozar"): the local works list, works published by all
// users (browse, acquire, apply), the user's own published works with their
// listing status, and the publishing dialog of a local work. Everything the
// server sends (names, descriptions, remarks) is inserted as text.
//
// createCollectionMarket({api, onApply, onLocal, localRoot, doc})
//   → {root, publish(work), showLocal(), refresh(), reset(), hide()}

import { nodeBuilder } from '../../../../utils/dom.js';
import { normalizeAppearance } from '../core/appearance-config.js';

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
const isLoginError = (text) => /login|token|unauthorized|401|登录/i.test(text);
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

async function coverOf(appearance) {
  const { createCoatPreviewImages } = await import('../rendering/coat-preview.js');
  const [url] = await createCoatPreviewImages([appearance]);
  if (typeof url !== 'string') throw new Error('封面生成失败，请稍后重试。');
  return url;
}

export function createCollectionMarket({
  api,
  onApply = async () => {},
  onLocal = () => {},
  localRoot = null,
  doc = document,
  renderCover = coverOf,
}) {
  const node = nodeBuilder(doc);
  const button = (text, className, onClick) => {
    const b = node('button', className, text);
    b.type = 'button';
    if (onClick) b.addEventListener('click', onClick);
    return b;
  };
  const root = node('section', 'cat-market');
  const css = node('link');
  css.rel = 'stylesheet';
  css.href = new URL('./cat-market.css', import.meta.url).href;
  const tabs = node('div', 'cm-scopes');
  tabs.setAttribute('role', 'tablist');
  const content = node('div', 'cm-content');
  const head = node('header', 'cm-head');
  const hint = node('p', 'cm-hint');
  const refreshBtn = button('刷新', 'cw-button', () => load());
  head.append(hint, refreshBtn);
  const toolbar = node('label', 'switch-row cm-mine');
  const mine = node('input', 'switch');
  mine.type = 'checkbox';
  mine.checked = true;
  toolbar.append(node('span', '', '显示我发布的小猫'), mine);
  const status = node('p', 'cm-status');
  status.setAttribute('role', 'status');
  const grid = node('div', 'cm-grid');
  const pager = node('div', 'cm-pager');
  content.append(head, toolbar, status, ...(localRoot ? [localRoot] : []), grid, pager);
  root.append(css, tabs, content);

  const s = { scope: 'local', page: 1, includeMine: true, request: 0, dialog: null };
  const messageOf = (error) => String(error?.message || error || '操作失败');
  const scopeButtons = SCOPES.map((sc) => {
    const b = button(sc.label, 'cm-scope', () => choose(sc.id));
    b.dataset.scope = sc.id;
    b.setAttribute('role', 'tab');
    tabs.append(b);
    return b;
  });
  tabs.addEventListener('keydown', (e) => {
    const ids = SCOPES.map((x) => x.id);
    const i = ids.indexOf(s.scope);
    const next = {
      ArrowDown: ids[(i + 1) % 4],
      ArrowRight: ids[(i + 1) % 4],
      ArrowUp: ids[(i + 3) % 4],
      ArrowLeft: ids[(i + 3) % 4],
      Home: ids[0],
      End: ids[3],
    }[e.key];
    if (!next) return;
    e.preventDefault();
    choose(next);
    scopeButtons[ids.indexOf(next)].focus();
  });
  mine.addEventListener('change', () => {
    s.includeMine = mine.checked;
    s.page = 1;
    load();
  });

  function paintHead() {
    for (const b of scopeButtons) {
      const on = b.dataset.scope === s.scope;
      b.classList.toggle('active', on);
      b.setAttribute('aria-selected', String(on));
      b.tabIndex = on ? 0 : -1;
    }
    hint.textContent = SCOPES.find((x) => x.id === s.scope).hint;
    refreshBtn.hidden = s.scope === 'local';
    toolbar.hidden = s.scope !== 'public';
    if (localRoot) localRoot.hidden = s.scope !== 'local';
  }
  function choose(id) {
    s.scope = id;
    s.page = 1;
    paintHead();
    onLocal(id === 'local');
    if (id === 'local') {
      s.request += 1;
      grid.replaceChildren();
      pager.replaceChildren();
      status.textContent = '';
      return;
    }
    load();
  }

  function loginState() {
    grid.replaceChildren();
    pager.replaceChildren();
    const box = node('div', 'cm-empty');
    box.append(
      node('strong', '', '登录后查看小猫作品'),
      node('p', '', '登录后，发现更多小猫，管理你的发布和收藏。'),
      button('去登录', 'cw-button primary', () => api().requestLogin?.()),
    );
    grid.append(box);
  }
  async function load() {
    if (s.scope === 'local') return;
    const request = ++s.request;
    status.textContent = '加载中…';
    try {
      if (typeof api().isLoggedIn === 'function' && !(await api().isLoggedIn())) {
        if (request === s.request) {
          status.textContent = '';
          loginState();
        }
        return;
      }
      const answer = await api().listPublishedCats({ scope: s.scope, pageNum: s.page, includeMine: s.includeMine });
      if (request !== s.request) return;
      status.textContent = '';
      paintList(answer);
    } catch (error) {
      if (request !== s.request) return;
      const text = messageOf(error);
      if (isLoginError(text)) {
        status.textContent = '';
        loginState();
        return;
      }
      grid.replaceChildren();
      status.textContent = '小猫作品暂时没加载出来，请稍后点击刷新重试。';
    }
  }
  function paintList(answer) {
    const records = Array.isArray(answer?.records) ? answer.records : [];
    const total = Number(answer?.total) || 0;
    grid.replaceChildren();
    if (!records.length) grid.append(node('p', 'cm-empty', emptyText(s.scope, s.includeMine)));
    for (const w of records) grid.append(card(w));
    pager.replaceChildren();
    const pages = pageCount(total);
    const prev = button('上一页', 'cw-button', () => {
      s.page -= 1;
      load();
    });
    const next = button('下一页', 'cw-button', () => {
      s.page += 1;
      load();
    });
    prev.disabled = s.page <= 1;
    next.disabled = s.page >= pages;
    pager.append(prev, node('span', 'cm-page', `${s.page} / ${pages} · 共 ${total} 个作品`), next);
  }
  function card(w) {
    const c = node('article', 'cm-card');
    c.dataset.work = String(w.id);
    const cover = button('', 'cm-cover', () => openPreview(w));
    cover.setAttribute('aria-label', `预览 ${w.name ?? ''}`);
    if (typeof w.coverData === 'string' && /^(data:image\/|https?:)/.test(w.coverData)) {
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
      button('预览', 'cw-button', () => openPreview(w)),
      button(w.owned ? '使用' : Number(w.pricePoints) > 0 ? '获取小猫' : '免费获取', 'cw-button primary', () =>
        openPreview(w),
      ),
    );
    c.append(cover, meta, desc, actions);
    if (s.scope === 'mine') {
      const label = node('span', 'cm-review', reviewLabel(w));
      c.append(label);
      if (w.reviewRemark) c.append(node('p', 'cm-remark', `审核说明：${w.reviewRemark}`));
      if (w.status !== 3 && w.reviewStatus !== 0) {
        const text = w.reviewStatus === 2 ? '重新提交审核' : w.status === 1 ? '下架' : '重新发布';
        const t = button(text, 'cw-button', async () => {
          t.disabled = true;
          try {
            await api().setCatWorkPublished(w.id, w.status !== 1);
            const answer = await api().listPublishedCats({
              scope: s.scope,
              pageNum: s.page,
              includeMine: s.includeMine,
            });
            const found = (answer?.records || []).find((x) => String(x.id) === String(w.id));
            if (!found) label.textContent = '作品状态已变化，请刷新查看';
            else c.replaceWith(card(found));
          } catch {
            label.textContent = '请刷新确认状态后重试';
            t.disabled = false;
          }
        });
        c.append(t);
      }
    }
    return c;
  }

  function closeDialog() {
    s.dialog?.remove();
    s.dialog = null;
  }
  function dialog(title) {
    closeDialog();
    const d = node('div', 'cm-dialog');
    d.setAttribute('role', 'dialog');
    const box = node('div', 'cm-dialog-box');
    const h = node('header', 'cm-dialog-head');
    h.append(node('h3', '', title), button('关闭', 'cw-link', closeDialog));
    box.append(h);
    d.append(box);
    root.append(d);
    s.dialog = d;
    return box;
  }
  function openPreview(w) {
    const box = dialog(String(w.name ?? ''));
    if (typeof w.coverData === 'string' && /^(data:image\/|https?:)/.test(w.coverData)) {
      const img = node('img', 'cm-dialog-cover');
      img.src = w.coverData;
      img.alt = '';
      box.append(img);
    }
    box.append(
      node('p', '', priceText(w.pricePoints)),
      node('p', '', w.mine ? '我的作品' : `作者 ${w.authorId ?? ''}`),
      node('p', 'cm-desc', w.description ? String(w.description) : '这只小猫还没有介绍。'),
    );
    const price = Number(w.pricePoints) || 0;
    const msg = node('p', 'cm-dialog-status');
    let owned = Boolean(w.owned);
    const use = button(
      owned ? '使用' : price === 0 ? '免费获取并使用' : `花费 ${price} 积分获取并使用`,
      'cw-button primary',
      async () => {
        use.disabled = true;
        msg.textContent = '';
        try {
          let record;
          if (owned) record = await api().getPublishedCat(w.id);
          else {
            const r = await api().acquireCatWork(w.id, price);
            record = r?.work ?? r;
          }
          owned = true;
          const appearance = normalizeAppearance(JSON.parse(record.appearanceJson));
          await onApply(appearance);
          msg.textContent = '已应用到小猫。';
          use.textContent = '再次使用';
          if (s.scope !== 'local') load();
        } catch (error) {
          msg.textContent = messageOf(error);
        } finally {
          use.disabled = false;
        }
      },
    );
    box.append(use, msg);
  }

  function publish(work) {
    const box = dialog('提交小猫审核');
    const form = node('form', 'cm-publish');
    const field = (label, input) => {
      const l = node('label', 'cw-field');
      l.append(node('span', '', label), input);
      form.append(l);
      return input;
    };
    const name = field('作品名称', node('input'));
    name.maxLength = 40;
    name.value = work.name || '';
    const desc = field('作品介绍', node('textarea'));
    desc.maxLength = 500;
    desc.placeholder = '介绍一下这只小猫';
    const mode = field('获取方式', node('select'));
    for (const [id, label] of [
      ['free', '免费'],
      ['points', '积分获取'],
    ]) {
      const o = node('option', '', label);
      o.value = id;
      mode.append(o);
    }
    const points = field('所需积分', node('input'));
    points.type = 'number';
    points.min = '1';
    points.max = '1000000';
    points.value = '100';
    const pointsRow = points.parentElement;
    const paintMode = () => {
      pointsRow.hidden = mode.value !== 'points';
    };
    mode.addEventListener('change', paintMode);
    paintMode();
    form.append(
      node('p', 'cw-note', '审核通过后，其他用户才能看到并获取这只小猫。审核奖励以平台当前积分赠送配置为准。'),
    );
    const submit = button('提交审核', 'cw-button primary');
    submit.type = 'submit';
    const msg = node('p', 'cm-dialog-status');
    msg.setAttribute('role', 'status');
    form.append(submit, msg);
    box.append(form);
    let done = false;
    form.addEventListener('submit', async (e) => {
      e.preventDefault();
      if (done) {
        closeDialog();
        choose('mine');
        return;
      }
      const title = name.value.trim();
      if (!title) {
        msg.textContent = '请填写作品名称';
        return;
      }
      submit.disabled = true;
      msg.textContent = '正在生成封面、打包 7z 并上传…';
      try {
        const coverData = await renderCover(work.appearance);
        const answer = await api().publishCatWork({
          sourceId: work.id,
          name: title,
          description: desc.value.trim(),
          pricePoints: mode.value === 'points' ? Math.round(Number(points.value)) : 0,
          appearance: work.appearance,
          coverData,
        });
        msg.textContent = publishResult(answer);
        done = true;
        for (const el of [name, desc, mode, points]) el.disabled = true;
        submit.textContent = '查看我的发布';
      } catch (error) {
        msg.textContent = messageOf(error);
      } finally {
        submit.disabled = false;
      }
    });
  }

  paintHead();
  return {
    root,
    publish,
    showLocal: () => choose('local'),
    refresh: () => load(),
    reset() {
      closeDialog();
      s.includeMine = true;
      mine.checked = true;
      choose('local');
    },
    hide() {
      s.request += 1;
      closeDialog();
    },
    get scope() {
      return s.scope;
    },
  };
}
