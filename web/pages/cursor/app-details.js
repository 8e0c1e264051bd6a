// The product detail dialog (one row per cursor role, per-role apply and
// replace, hotspot marks), the system cursor dialog, and the store's large
// picture viewer. Uses the page shell's globals.
import { detailModel, displayNameOf, hotspotPosition, localProducts, systemRowModel } from './library.js';
import { previewFooter, previewTitle } from '../store/catalog.js';

const HOTSPOT_COLOR = 'rgba(234, 179, 8, 0.95)';

function picture(url, className, emptyText) {
  const box = el('div', className);
  if (url) {
    const img = el('img');
    img.alt = '';
    img.src = url;
    img.addEventListener('error', () => {
      box.textContent = emptyText;
      box.classList.add('is-empty');
    });
    box.append(img);
  } else {
    box.textContent = emptyText;
    box.classList.add('is-empty');
  }
  return box;
}

// Two 1-px lines crossing the icon at the hotspot, once the icon has loaded.
function hotspotMark(holder, img, hotspot) {
  const position = hotspotPosition(hotspot);
  if (!position) return;
  const draw = () => {
    const width = img.clientWidth;
    const height = img.clientHeight;
    if (!(width > 0) || !(height > 0)) return;
    const left = img.offsetLeft + position.left * width;
    const top = img.offsetTop + position.top * height;
    const v = el('span', 'hotspot-line hotspot-v');
    const h = el('span', 'hotspot-line hotspot-h');
    Object.assign(v.style, {
      left: `${left}px`,
      top: `${img.offsetTop}px`,
      height: `${height}px`,
      background: HOTSPOT_COLOR,
    });
    Object.assign(h.style, {
      top: `${top}px`,
      left: `${img.offsetLeft}px`,
      width: `${width}px`,
      background: HOTSPOT_COLOR,
    });
    holder.append(v, h);
  };
  if (img.complete && img.naturalWidth > 0) requestAnimationFrame(draw);
  else img.addEventListener('load', draw, { once: true });
}

function openProductDetail(name) {
  const body = el('div', 'product-detail');
  body.append(loadingBlock('正在读取产品详情...'));
  let showMarks = true;
  let current = null;
  const enableButton = button('启用该产品', 'primary-button', async () => {
    if (!current || current.enabled) return;
    enableButton.disabled = true;
    try {
      await api.setProductEnabled(name, true);
      await refreshState();
      controller.close();
      setStatus(`已启用并应用当前产品鼠标：${current.displayName || current.name || name}`);
    } catch (error) {
      showToast(errorMessage(error), 'error');
      enableButton.disabled = Boolean(current && current.enabled);
    }
  });
  const folderButton = button('打开产品文件夹', 'ghost-button', () => {
    const path = current && current.productDir;
    if (path)
      Promise.resolve()
        .then(() => api.openFolder(path))
        .catch((error) => showToast(errorMessage(error), 'error'));
  });
  // Titled with the product's display name, as its card shows it (the folder
  // name only for a product without one).
  const titleOf = (product) => `${product ? displayNameOf(product) : name} - 产品详情`;
  const controller = openModal({
    title: titleOf(localProducts(state).find((p) => p.name === name)),
    size: 'wide',
    body,
    footer: [
      folderButton,
      el('span', 'spacer'),
      button('关闭', 'ghost-button', () => controller.close()),
      enableButton,
    ],
  });
  enableButton.disabled = true;

  const stillOpen = () => modal === controller;

  function draw(detail) {
    current = detail;
    const model = detailModel(detail);
    const heading = controller.panel.querySelector('.modal-head h2');
    if (heading) heading.textContent = titleOf(detail);
    enableButton.textContent = model.enableButton.text;
    enableButton.disabled = model.enableButton.disabled;
    body.textContent = '';

    const hero = el('div', 'detail-hero');
    const heroText = el('div', 'detail-hero-text');
    heroText.append(
      el('span', 'detail-eyebrow', '鼠标产品详情'),
      el('h3', 'detail-name', model.title),
      el('p', 'detail-lead', '查看这套鼠标产品中每个图标的用途说明，确认后可直接启用。'),
      el('span', `pill ${model.enabled ? 'pill-green' : 'pill-orange'}`, model.badge),
    );
    hero.append(picture(model.previewUrl, 'detail-cover', '暂无大图'), heroText);

    const head = el('div', 'detail-list-head');
    head.append(
      el('strong', '', '图标说明'),
      el('span', 'pill', model.countText),
      el('span', 'pill pill-green', model.matchedText),
    );
    if (model.missingText) head.append(el('span', 'pill pill-orange', model.missingText));
    const marks = el('label', 'detail-marks');
    const box = el('input');
    box.type = 'checkbox';
    box.checked = showMarks;
    box.addEventListener('change', () => {
      showMarks = box.checked;
      list.classList.toggle('hide-hotspots', !showMarks);
    });
    marks.append(box, el('span', '', '显示黄标'));
    head.append(el('span', 'spacer'), marks);

    const list = el('div', 'detail-rows');
    list.classList.toggle('hide-hotspots', !showMarks);
    for (const row of model.rows) list.append(detailRow(row));
    body.append(hero, head, list);
  }

  function detailRow(row) {
    const node = el('div', 'detail-row');
    node.dataset.role = row.role;
    node.classList.toggle('active', row.active);
    node.classList.toggle('missing', row.missing);
    const icon = el('div', 'detail-icon');
    if (row.icon) {
      const img = el('img');
      img.alt = '';
      img.src = row.icon;
      icon.append(img);
      hotspotMark(icon, img, row.hotspot);
    } else {
      icon.textContent = '缺图';
    }
    const text = el('div', 'detail-text');
    const titleRow = el('div', 'detail-title-row');
    titleRow.append(
      el('strong', '', row.title),
      el('span', `pill ${row.missing ? 'pill-orange' : 'pill-green'}`, row.badge),
    );
    text.append(titleRow, el('p', 'detail-desc', row.description), el('p', 'detail-file', row.fileText));
    const actions = el('div', 'detail-actions');
    for (const action of row.actions) {
      actions.append(
        button(action.text, 'ghost-button', async (event) => {
          event.currentTarget.disabled = true;
          try {
            const next =
              action.kind === 'apply'
                ? await api.applyProductCursor(name, row.role)
                : await api.replaceProductCursor(name, row.role);
            if (stillOpen() && next) draw(next);
          } catch (error) {
            showToast(errorMessage(error), 'error');
            if (stillOpen() && current) draw(current);
          }
        }),
      );
    }
    node.append(el('span', 'detail-number', row.number), icon, text, actions);
    return node;
  }

  api.productDetail(name).then(
    (detail) => {
      if (stillOpen()) draw(detail);
    },
    (error) => {
      if (!stillOpen()) return;
      body.textContent = '';
      body.append(el('p', 'detail-error', errorMessage(error)));
    },
  );
  return controller;
}

function openSystemCursorModal() {
  const body = el('div', 'system-cursors');
  const controller = openModal({
    title: '系统光标设置',
    size: 'wide',
    body,
    footer: [
      el('span', 'spacer'),
      button('刷新', 'ghost-button', () => load()),
      button('关闭', 'ghost-button', () => controller.close()),
    ],
  });
  const stillOpen = () => modal === controller;

  function draw(result) {
    body.textContent = '';
    body.append(
      el('p', 'system-lead', '列出 Windows 全部鼠标状态，可为单个状态选择 .cur/.ani 文件。'),
      el('p', 'system-notice', '提示：这个列表可以向下滚动，所有状态都在下面。'),
    );
    const list = el('div', 'system-rows');
    for (const row of result.rows.map(systemRowModel)) {
      const node = el('div', 'system-row');
      node.dataset.role = row.role;
      const text = el('div', 'system-text');
      text.append(
        el('strong', '', row.heading),
        el('p', 'system-desc', row.description),
        el('p', 'system-value', row.valueText),
      );
      const act = (label, run) =>
        button(label, 'ghost-button', async () => {
          try {
            const next = await run(row.role);
            if (stillOpen() && next) draw(next);
          } catch (error) {
            showToast(errorMessage(error), 'error');
          }
        });
      const actions = el('div', 'system-actions');
      actions.append(
        act('选择文件', (role) => api.chooseSystemCursor(role)),
        act('恢复默认', (role) => api.restoreSystemCursor(role)),
      );
      node.append(text, actions);
      list.append(node);
    }
    body.append(list);
  }

  function load() {
    body.textContent = '';
    body.append(loadingBlock('读取中...'));
    api.getSystemCursors().then(
      (result) => {
        if (stillOpen()) draw(result);
      },
      (error) => {
        if (!stillOpen()) return;
        body.textContent = '';
        body.append(el('p', 'detail-error', errorMessage(error)));
      },
    );
  }
  load();
  return controller;
}

function openStorePreview(product) {
  if (!product || !product.coverUrl) {
    showToast('商品大图正在加载，请稍后再试。');
    return null;
  }
  const controller = openModal({
    title: previewTitle(product),
    size: 'wide',
    body: picture(product.coverUrl, 'store-preview-picture', '暂无大图'),
    footer: [
      el('span', 'store-preview-meta', previewFooter(product)),
      el('span', 'spacer'),
      button('关闭', 'ghost-button', () => controller.close()),
    ],
  });
  return controller;
}

window.openProductDetail = openProductDetail;
window.openSystemCursorModal = openSystemCursorModal;
window.openStorePreview = openStorePreview;
