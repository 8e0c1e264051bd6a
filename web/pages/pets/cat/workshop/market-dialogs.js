// The collection's dialog (one at a time, over the collection) and the
// preview of a published work: its cover, price, author and description, and
// the button that acquires it if needed and applies it to the desktop cat.
// `m` is the collection's context (see collection-market.js).

import { normalizeAppearance } from '../core/appearance-config.js';
import { priceText, isImageSource } from './market-texts.js';

export function closeDialog(m) {
  m.s.dialog?.remove();
  m.s.dialog = null;
}

// Opens a dialog titled `title` in place of any other; answers its box.
export function openDialog(m, title) {
  const { node, button } = m;
  closeDialog(m);
  const d = node('div', 'cm-dialog');
  d.setAttribute('role', 'dialog');
  const box = node('div', 'cm-dialog-box');
  const h = node('header', 'cm-dialog-head');
  h.append(
    node('h3', '', title),
    button('关闭', 'cw-link', () => closeDialog(m)),
  );
  box.append(h);
  d.append(box);
  m.root.append(d);
  m.s.dialog = d;
  return box;
}

export function openPreview(m, w) {
  const { node, button } = m;
  const box = openDialog(m, String(w.name ?? ''));
  if (isImageSource(w.coverData)) {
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
        if (owned) record = await m.api().getPublishedCat(w.id);
        else {
          const r = await m.api().acquireCatWork(w.id, price);
          record = r?.work ?? r;
        }
        owned = true;
        const appearance = normalizeAppearance(JSON.parse(record.appearanceJson));
        await m.onApply(appearance);
        msg.textContent = '已应用到小猫。';
        use.textContent = '再次使用';
        if (m.s.scope !== 'local') m.load();
      } catch (error) {
        msg.textContent = m.messageOf(error);
      } finally {
        use.disabled = false;
      }
    },
  );
  box.append(use, msg);
}
