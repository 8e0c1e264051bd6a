// The try-on's fitting choices: the grid of cats or accessories to try, a
// choice loaded (once per candidate) and posted to the frame, and the
// frame's answers to it.

import { MSG } from './store-experience-protocol.js';
import { current, post, setStatus } from './store-experience-session.js';
import { errorText as messageOf } from '../../utils/values.js';

const slotOf = (t) => (t.fitting.kind === 'cat' ? 'cat' : t.category);

function choiceButton(t, doc, { label, id, cover, chosen, list }) {
  const b = doc.createElement('button');
  b.type = 'button';
  b.className = 'store-try-choice';
  b.dataset.choice = id ?? '';
  b.disabled = !t.ready || t.busy;
  b.setAttribute('aria-pressed', String(chosen === id));
  const pic = doc.createElement('span');
  pic.className = 'store-try-cover';
  if (cover) {
    const img = doc.createElement('img');
    img.alt = '';
    img.src = cover;
    pic.append(img);
  } else pic.textContent = id === null ? '—' : '猫';
  const name = doc.createElement('span');
  name.textContent = label;
  b.append(pic, name);
  b.addEventListener('click', () => chooseFitting(t, id === null ? null : list.find((c) => c.id === id)));
  return b;
}

export function paintChoices(t) {
  if (!t.choicesBox) return;
  const { fitting, category } = t;
  const slot = slotOf(t);
  const list = fitting.kind === 'cat' ? t.candidates : t.candidates.filter((c) => c.category === category);
  const first = fitting.kind === 'cat' ? '初始小猫' : category === 'keyboard' ? '默认键鼠' : '不使用';
  const doc = t.popup.document;
  const grid = doc.createElement('div');
  grid.className = 'store-try-choices';
  const chosen = t.selection.has(slot) ? t.selection.get(slot) : null;
  grid.append(choiceButton(t, doc, { label: first, id: null, cover: null, chosen, list }));
  for (const c of list) {
    const cover = c.coverUrl || c.cover || null;
    grid.append(choiceButton(t, doc, { label: c.name || c.id, id: c.id, cover, chosen, list }));
  }
  if (!list.length) {
    const none = doc.createElement('p');
    none.className = 'store-try-empty';
    none.textContent = `暂无可预览的${fitting.kind === 'cat' ? '小猫' : '配件'}`;
    grid.append(none);
  }
  t.choicesBox.querySelector('.store-try-choices')?.remove();
  t.choicesBox.append(grid);
}

// The payload of a candidate, loaded once; a failed load is tried again next time.
function candidatePayload(t, candidate) {
  const key = `${t.fitting.kind}:${candidate.id}`;
  if (!t.cache.has(key)) {
    const p = Promise.resolve().then(() => t.fitting.load(candidate));
    t.cache.set(key, p);
    p.catch(() => {
      if (t.cache.get(key) === p) t.cache.delete(key);
    });
  }
  return t.cache.get(key);
}

export async function chooseFitting(t, candidate) {
  if (t.closed || !t.ready || t.busy) return;
  if (!current(t)) return;
  const { fitting } = t;
  const mine = ++t.sequence;
  t.busy = true;
  setStatus(t, '');
  paintChoices(t);
  const slot = slotOf(t);
  const id = candidate ? candidate.id : null;
  try {
    let payload;
    if (candidate) {
      payload = await candidatePayload(t, candidate);
      if (fitting.kind === 'accessory' && t.delivered.has(id)) payload = { item: payload.item };
    } else {
      payload = fitting.kind === 'cat' ? { appearance: t.initialAppearance } : { category: slot };
    }
    if (mine !== t.sequence || !current(t)) return;
    post(t, { type: MSG.fit, sequence: mine, kind: fitting.kind, slot, selectedId: id, ...payload });
  } catch (error) {
    if (mine !== t.sequence) return;
    t.busy = false;
    setStatus(t, `搭配加载失败：${messageOf(error)}`);
    paintChoices(t);
  }
}

// The frame wears the choice. An accessory it now holds is sent again
// without its model.
export function fitted(t, data) {
  if (data.sequence !== t.sequence) return;
  t.busy = false;
  t.selection.set(data.slot, data.selectedId ?? null);
  if (t.fitting?.kind === 'accessory' && data.selectedId) {
    t.delivered.add(data.selectedId);
    const key = `accessory:${data.selectedId}`;
    const p = t.cache.get(key);
    if (p)
      t.cache.set(
        key,
        p.then((payload) => ({ item: payload.item })),
      );
  }
  paintChoices(t);
}

export function fitFailed(t, data) {
  if (data.sequence !== t.sequence) return;
  t.busy = false;
  if (data.selectedId) {
    t.cache.delete(`${t.fitting?.kind}:${data.selectedId}`);
    t.delivered.delete(data.selectedId);
  }
  setStatus(t, `搭配加载失败：${data.message ?? ''}`);
  paintChoices(t);
}
