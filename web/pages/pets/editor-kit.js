// Building blocks of the behaviour editors: element helpers, the playlist
// widget (ordered steps with move, copy, remove and per-step seconds), the
// action card, the progress line pair and the preset area (system cards, the
// "自定义" card and the user-preset area). Each widget repaints in place and
// leaves a focused field alone when its content did not change.

import {
  CARD_STATE_TEXT,
  NAME_LIMIT,
  systemCards,
  selectedSystemPreset,
  customEntries,
  customStatus,
} from './preset-model.js';

export const DURATION_RANGE = Object.freeze({ min: 1, max: 60, step: 0.1 });

// Loads the editors' stylesheet once per document.
export function ensureEditorStyles(doc) {
  const href = new URL('./editors.css', import.meta.url).href;
  if (![...doc.querySelectorAll('link[rel="stylesheet"]')].some((l) => l.href === href)) {
    doc.head.append(Object.assign(doc.createElement('link'), { rel: 'stylesheet', href }));
  }
}

export function el(doc, tag, className, text) {
  const n = doc.createElement(tag);
  if (className) n.className = className;
  if (text !== undefined && text !== null) n.textContent = text;
  return n;
}

export function button(doc, text, className = 'ghost-button', title) {
  const b = el(doc, 'button', className, text);
  b.type = 'button';
  if (title) b.title = title;
  return b;
}

export function fold(doc, title, { open = true, className = '' } = {}) {
  const details = el(doc, 'details', `pet-fold ${className}`.trim());
  details.open = open;
  const summary = el(doc, 'summary');
  const name = el(doc, 'span', 'pet-fold-title', title);
  const value = el(doc, 'span', 'pet-fold-value');
  summary.append(name, value);
  details.append(summary);
  return {
    root: details,
    summary,
    value,
    setValue: (text) => {
      value.textContent = text ? ` · ${text}` : '';
    },
  };
}

export function switchRow(doc, label) {
  const row = el(doc, 'label', 'switch-row pet-field-switch');
  const input = el(doc, 'input', 'switch');
  input.type = 'checkbox';
  row.append(el(doc, 'span', '', label), input);
  return { row, input };
}

export function numberInput(doc, { min, max, step }, label) {
  const input = el(doc, 'input', 'pet-number');
  input.type = 'number';
  input.min = String(min);
  input.max = String(max);
  input.step = String(step);
  if (label) input.setAttribute('aria-label', label);
  return input;
}

// Sets a field's value unless the user is typing in it.
export function setValue(input, value) {
  const text = String(value);
  if (input.ownerDocument.activeElement === input && input.dataset.shown === text) return;
  input.dataset.shown = text;
  if (input.value !== text) input.value = text;
}

export const seconds = (value) => `${Number(value).toFixed(1).replace(/\.0$/, '')}`;

// A group of option cards (radio-like): [{value, label, glyph, hint}].
export function optionCards(doc, label, options, onPick) {
  const group = el(doc, 'div', 'pet-option-cards');
  group.setAttribute('role', 'group');
  group.setAttribute('aria-label', label);
  const cards = new Map();
  for (const o of options) {
    const card = button(doc, '', 'choice-card pet-option-card');
    card.dataset.value = o.value;
    if (o.glyph) card.append(el(doc, 'span', 'choice-glyph', o.glyph));
    card.append(el(doc, 'span', 'choice-label', o.label));
    card.addEventListener('click', () => {
      if (!card.disabled) onPick(o.value);
    });
    group.append(card);
    cards.set(o.value, card);
  }
  return {
    root: group,
    paint(value, disabled = false) {
      for (const [v, card] of cards) {
        const on = v === value;
        card.classList.toggle('active', on);
        card.setAttribute('aria-pressed', String(on));
        card.disabled = disabled;
      }
    },
  };
}

// --- playlist --------------------------------------------------------------------

export const MARK_TEXT = Object.freeze({ current: '执行中', next: '下一步', waiting: '等待', paused: '已暂停' });

// createPlaylist(doc, {label, copy, remove, durations, onMove(i, dir), onCopy(i), onRemove(i), onDuration(i, s)})
//   → {root, paint(steps, marks)}; steps = [{key, label, seconds}], marks = {key: mark}.
export function createPlaylist(doc, options) {
  const root = el(doc, 'ol', 'pet-playlist');
  if (options.label) root.setAttribute('aria-label', options.label);
  let shape = '';
  let rows = [];

  function build(steps) {
    root.replaceChildren();
    rows = steps.map((step, i) => {
      const li = el(doc, 'li', 'pet-playlist-row');
      li.dataset.key = step.key;
      const name = el(doc, 'span', 'pet-playlist-label', `${i + 1}. ${step.label}`);
      const mark = el(doc, 'span', 'pet-playlist-mark');
      const tools = el(doc, 'span', 'pet-playlist-tools');
      const up = button(doc, '↑', 'ghost-button icon', `上移${step.label}`);
      const down = button(doc, '↓', 'ghost-button icon', `下移${step.label}`);
      up.disabled = i === 0;
      down.disabled = i === steps.length - 1;
      up.addEventListener('click', () => options.onMove(i, -1));
      down.addEventListener('click', () => options.onMove(i, 1));
      tools.append(up, down);
      if (options.copy) {
        const c = button(doc, '复制', 'ghost-button small');
        c.addEventListener('click', () => options.onCopy(i));
        tools.append(c);
      }
      if (options.remove) {
        const r = button(doc, '删除', 'ghost-button small', `从当前方案删除${step.label}`);
        r.addEventListener('click', () => options.onRemove(i));
        tools.append(r);
      }
      let time;
      if (options.durations) {
        time = numberInput(doc, DURATION_RANGE, `${step.label}时长（秒）`);
        time.classList.add('pet-step-seconds');
        time.addEventListener('change', () => {
          const value = Number(time.value);
          if (time.value === '' || !Number.isFinite(value)) {
            time.value = time.dataset.shown || '';
            return;
          }
          options.onDuration(i, value);
        });
        const unit = el(doc, 'span', 'pet-unit', '秒');
        li.append(name, mark, time, unit, tools);
      } else {
        time = el(doc, 'span', 'pet-step-time', ` · ${seconds(step.seconds)} 秒`);
        li.append(name, time, mark, tools);
      }
      root.append(li);
      return { li, mark, time };
    });
  }

  return {
    root,
    paint(steps, marks = {}) {
      const next = JSON.stringify(steps.map((s) => [s.key, s.label, options.durations ? '' : s.seconds]));
      if (next !== shape) {
        shape = next;
        build(steps);
      }
      steps.forEach((step, i) => {
        const row = rows[i];
        if (options.durations) setValue(row.time, seconds(step.seconds));
        const m = marks[step.key] || null;
        row.li.dataset.mark = m || '';
        row.mark.textContent = m ? MARK_TEXT[m] : '';
      });
    },
  };
}

// Marks the playing key "current", the next one "next" and the rest "waiting".
export function playlistMarks(keys, current, next, paused = false) {
  const marks = {};
  if (!current && !next) return marks;
  for (const key of keys) marks[key] = 'waiting';
  if (next && keys.includes(next)) marks[next] = 'next';
  if (current && keys.includes(current)) marks[current] = paused ? 'paused' : 'current';
  return marks;
}

// --- action card -------------------------------------------------------------------

// actionCard(doc, {id, label, glyph, onAdd(), onDuration(s)}) → {root, paint(count, seconds, busy)}
export function actionCard(doc, { label, glyph, onAdd, onDuration, selectText }) {
  const root = el(doc, 'div', 'pet-action-card');
  const add = button(doc, '', 'pet-action-add');
  const g = el(doc, 'span', 'pet-action-glyph', glyph || '◇');
  const name = el(doc, 'span', 'pet-action-label', label);
  const state = el(doc, 'span', 'pet-action-state', '点击添加');
  add.append(g, name, state);
  add.addEventListener('click', () => onAdd());
  root.append(add);
  let time = null;
  if (onDuration) {
    const wrap = el(doc, 'span', 'pet-action-seconds');
    time = numberInput(doc, DURATION_RANGE, `${label}时长（秒）`);
    time.addEventListener('change', () => {
      const value = Number(time.value);
      if (time.value === '' || !Number.isFinite(value)) {
        time.value = time.dataset.shown || '';
        return;
      }
      onDuration(value);
    });
    wrap.append(time, el(doc, 'span', 'pet-unit', '秒'));
    root.append(wrap);
  }
  return {
    root,
    paint(count, secs) {
      root.classList.toggle('active', count > 0);
      add.setAttribute('aria-pressed', String(count > 0));
      state.textContent = selectText ? selectText(count) : count > 0 ? `已添加 ${count} 次 · 点击再加` : '点击添加';
      if (time) {
        time.disabled = count <= 0;
        setValue(time, seconds(secs));
      }
    },
  };
}

export function progressLines(doc) {
  const root = el(doc, 'div', 'pet-progress');
  const now = el(doc, 'p', 'pet-progress-now');
  const next = el(doc, 'p', 'pet-progress-next');
  now.setAttribute('role', 'status');
  root.append(now, next);
  return {
    root,
    paint(nowText, nextText) {
      if (now.textContent !== nowText) now.textContent = nowText;
      if (next.textContent !== nextText) next.textContent = nextText;
    },
  };
}

// --- preset area ---------------------------------------------------------------------

// createPresetArea(doc, {
//   adapter, groupLabel, cardLines(preset) → [text], customText, customActive(b, selected),
//   note(selected) → text, customLine(preset, current) → text, statusText(status, b) → text,
//   areaOpen(b, selected) → bool, deleteLabel, onSystem(id, restore), onCustom(), onSave(name),
//   onUpdate(name), onDelete(), onLoad(id), saveDisabled?(b), placeholder
// }) → {root, paint(behavior, busy), message(text)}
export function createPresetArea(doc, o) {
  const root = el(doc, 'section', 'pet-presets');
  const head = el(doc, 'h4', 'pet-presets-title', '系统预设');
  const note = el(doc, 'p', 'pet-presets-note');
  const grid = el(doc, 'div', 'pet-preset-grid');
  grid.setAttribute('role', 'group');
  grid.setAttribute('aria-label', o.groupLabel);
  const cards = new Map();
  for (const preset of o.adapter.presets) {
    const card = el(doc, 'div', 'pet-preset-card');
    card.dataset.preset = preset.id;
    const pick = button(doc, '', 'pet-preset-pick');
    const name = el(doc, 'strong', 'pet-preset-name', preset.name);
    const lines = el(doc, 'span', 'pet-preset-lines');
    const state = el(doc, 'span', 'pet-preset-state');
    pick.append(name, lines, state);
    pick.addEventListener('click', () => o.onSystem(preset.id, false));
    const restore = button(doc, '恢复默认', 'ghost-button small pet-preset-restore');
    restore.hidden = true;
    restore.addEventListener('click', () => o.onSystem(preset.id, true));
    card.append(pick, restore);
    grid.append(card);
    cards.set(preset.id, { card, pick, lines, state, restore });
  }
  const custom = el(doc, 'div', 'pet-preset-card pet-preset-custom');
  const customPick = button(doc, '', 'pet-preset-pick');
  const customName = el(doc, 'strong', 'pet-preset-name', '自定义');
  const customLines = el(doc, 'span', 'pet-preset-lines', o.customText);
  const customState = el(doc, 'span', 'pet-preset-state');
  customPick.append(customName, customLines, customState);
  customPick.addEventListener('click', () => o.onCustom());
  custom.append(customPick);
  grid.append(custom);

  const area = el(doc, 'div', 'pet-custom-area');
  const areaTitle = el(doc, 'h4', '', '我的自定义方案');
  const areaNote = o.areaNote ? el(doc, 'p', 'pet-custom-note', o.areaNote) : null;
  const nameRow = el(doc, 'label', 'pet-field');
  const nameInput = el(doc, 'input', 'pet-text');
  nameInput.type = 'text';
  nameInput.maxLength = NAME_LIMIT;
  nameInput.placeholder = o.placeholder || '输入方案名称';
  nameRow.append(el(doc, 'span', '', '自定义方案名称'), nameInput);
  const actions = el(doc, 'div', 'pet-field-actions');
  const saveNew = button(doc, '保存为新方案');
  const update = button(doc, '更新此方案');
  const remove = button(doc, o.deleteLabel || '删除方案');
  saveNew.addEventListener('click', () => o.onSave(nameInput.value));
  update.addEventListener('click', () => o.onUpdate(nameInput.value));
  remove.addEventListener('click', () => o.onDelete());
  actions.append(saveNew, update, remove);
  const list = el(doc, 'div', 'pet-custom-list');
  list.setAttribute('role', 'group');
  list.setAttribute('aria-label', '已保存的自定义方案');
  const status = el(doc, 'p', 'pet-custom-status');
  status.setAttribute('role', 'status');
  const feedback = el(doc, 'p', 'pet-custom-feedback');
  feedback.setAttribute('role', 'status');
  area.append(areaTitle, ...(areaNote ? [areaNote] : []), nameRow, actions, list, status, feedback);
  root.append(head, note, grid, area);

  let listShape = '';
  let shownCustomId;
  return {
    root,
    nameInput,
    message(text) {
      feedback.textContent = text || '';
    },
    paint(behavior, busy = false) {
      const selected = selectedSystemPreset(o.adapter, behavior);
      note.textContent = o.note(selected);
      for (const { preset, state: s, restore } of systemCards(o.adapter, behavior)) {
        const c = cards.get(preset.id);
        const text = o.cardLines(preset).join('\n');
        if (c.lines.textContent !== text) c.lines.textContent = text;
        c.state.textContent = CARD_STATE_TEXT[s];
        c.card.dataset.state = s;
        c.card.classList.toggle('active', s === 'current' || s === 'modified');
        c.pick.setAttribute('aria-pressed', String(s === 'current' || s === 'modified'));
        c.restore.hidden = !restore;
        c.pick.disabled = busy;
        c.restore.disabled = busy;
      }
      const s = o.adapter.read(behavior);
      const active = o.customActive ? o.customActive(behavior, selected) : s.kind === 'custom' || !selected;
      custom.classList.toggle('active', active);
      customPick.setAttribute('aria-pressed', String(active));
      customState.textContent = o.customState(behavior, active);
      customPick.disabled = busy;
      area.hidden = !(o.areaOpen ? o.areaOpen(behavior, selected) : s.kind === 'custom');
      const entries = customEntries(o.adapter, behavior);
      const shape = JSON.stringify(
        entries.map((e) => [
          e.preset.id,
          e.preset.name,
          e.current,
          o.customLine(e.preset, e.current),
          e.preset.id === s.customId,
        ]),
      );
      if (shape !== listShape) {
        listShape = shape;
        list.replaceChildren(
          ...entries.map((e) => {
            const b = button(doc, '', `pet-custom-entry${e.preset.id === s.customId ? ' active' : ''}`);
            b.dataset.preset = e.preset.id;
            b.setAttribute('aria-pressed', String(e.preset.id === s.customId));
            b.append(el(doc, 'strong', '', e.preset.name), el(doc, 'span', '', o.customLine(e.preset, e.current)));
            b.addEventListener('click', () => o.onLoad(e.preset.id));
            return b;
          }),
        );
      }
      for (const b of list.querySelectorAll('button')) b.disabled = busy;
      const loaded = (s.customs || []).find((p) => p.id === s.customId);
      if (shownCustomId !== s.customId) {
        shownCustomId = s.customId;
        nameInput.value = loaded ? loaded.name : '';
      }
      update.disabled = busy || !loaded;
      remove.disabled = busy || !loaded;
      saveNew.disabled = busy || Boolean(o.saveDisabled && o.saveDisabled(behavior));
      status.textContent = o.statusText(customStatus(o.adapter, behavior), behavior);
    },
  };
}

export const MODE_NAMES = Object.freeze({ auto: '自动', random: '随机', sequence: '顺序' });
export const PLAYBACK_MODES = Object.freeze([
  { value: 'auto', label: '自动', glyph: '⟳', hint: '每轮打乱方案顺序，每套播放一次，尽量避免连续重复。' },
  { value: 'random', label: '随机', glyph: '⤮', hint: '每次随机选择一套方案，可能连续选中同一套。' },
  { value: 'sequence', label: '顺序', glyph: '→', hint: '按下方方案列表顺序依次播放，最后一套结束后从头循环。' },
]);

export const uuid = () =>
  globalThis.crypto && globalThis.crypto.randomUUID
    ? globalThis.crypto.randomUUID()
    : `${Date.now().toString(16)}-${Math.random().toString(16).slice(2, 10)}`;

// The lowest "方案 n" not yet taken.
export function newPlanName(names) {
  for (let n = 1; ; n += 1) if (!names.includes(`方案 ${n}`)) return `方案 ${n}`;
}
export const copyName = (name) => `${String(name).slice(0, 35)} 副本`;
