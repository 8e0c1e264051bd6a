// The eye settings ("眼神设置"): the eye state select ("自动", one fixed
// expression or "自定义"), the eye presets and, for "custom", the playlist of
// expressions with their seconds and the live progress line. Every change
// updates the preview at once and saves the state and sequence together.
//
// createEyePresetEditor(field, {save}) → {paint(config, busy)}
// createEyeEditor(root, {getConfig, save(state, sequence), preview(options), getStatus})
//   → {paint(busy), paintProgress()}

import { EYE_EXPRESSIONS, EYE_MODES, normalizeEyeSequence } from './cat/behavior/eye-sequence.js';
import { EYE_PRESETS, EYE_GLYPHS, eyePresetSequence, eyePresetSignature } from './eye-presets.js';

export { EYE_GLYPHS };
import { el, button, createPlaylist, playlistMarks, actionCard, progressLines, uuid, seconds } from './editor-kit.js';
import { copy as clone } from '../../utils/values.js';

const LABELS = new Map(EYE_EXPRESSIONS.map((e) => [e.id, e.label]));
const stepId = (key) => key.split('~')[0];
const label = (key) => LABELS.get(stepId(key)) || key;

export function createEyePresetEditor(field, { save }) {
  const doc = field.ownerDocument;
  const section = el(doc, 'section', 'pet-presets pet-eye-presets');
  const title = el(doc, 'h4', 'pet-presets-title', '系统预设');
  const note = el(doc, 'p', 'pet-presets-note', '选择后按顺序循环，可在下方自定义动作与时长。');
  const grid = el(doc, 'div', 'pet-preset-grid');
  grid.setAttribute('role', 'group');
  grid.setAttribute('aria-label', '眼神组合');
  const cards = EYE_PRESETS.map((preset) => {
    const b = button(doc, '', 'pet-preset-pick pet-preset-card');
    b.dataset.preset = preset.id;
    const state = el(doc, 'span', 'pet-preset-state', '点击选择');
    b.append(
      el(doc, 'strong', 'pet-preset-name', preset.name),
      el(doc, 'span', 'pet-preset-lines', `${preset.steps.length} 个眼神\n${preset.description}`),
      state,
    );
    b.addEventListener('click', () => save('custom', eyePresetSequence(preset)));
    grid.append(b);
    return { preset, b, state, signature: eyePresetSignature(eyePresetSequence(preset)) };
  });
  section.append(title, note, grid);
  field.before(section);
  return {
    root: section,
    paint(config, busy = false) {
      const dog = config?.petType === 'dog';
      section.hidden = dog;
      const current = config?.eyeState === 'custom' ? eyePresetSignature(config.eyeSequence) : null;
      for (const c of cards) {
        const on = current !== null && c.signature === current;
        c.b.classList.toggle('active', on);
        c.b.setAttribute('aria-pressed', String(on));
        c.state.textContent = on ? '✓ 当前方案' : '点击选择';
        c.b.disabled = busy;
      }
    },
  };
}

// --- sequence edits (pure) -------------------------------------------------------------

export function addExpression(sequence, id, source = null, newKey = uuid) {
  const s = clone(normalizeEyeSequence(sequence));
  const repeated = s.order.includes(id) || (source && source.includes('~'));
  const key = repeated ? `${id}~${newKey()}` : id;
  s.order.push(key);
  s.durations[key] = s.durations[source || id] ?? s.durations[id];
  return s;
}

// The progress lines of the eye player's status; the next step's seconds are
// the sequence's own (`durations`).
export function eyeProgressText({ source, status, order, durations = {}, paused }) {
  if (!order.length) return { now: '请选择眼神动作', next: '下一个动作 —' };
  if (!source) return { now: '开启桌面小猫或预览后显示播放进度', next: '下一个动作 —' };
  if (!status || !status.current) return { now: '等待播放状态同步', next: '下一个动作 —' };
  const head = status.paused || paused ? '循环暂停 · ' : `${source}正在播放 · `;
  const now = `${head}${label(status.current)} · 剩余 ${(Math.max(0, status.remainingMs || 0) / 1000).toFixed(1)} 秒`;
  const next = status.next
    ? `下一个动作 ${label(status.next)} · ${seconds(durations[status.next] ?? 0)} 秒`
    : '下一个动作 —';
  return { now, next };
}

export function createEyeEditor(root, { getConfig, save, preview = () => {}, getStatus = () => null }) {
  const doc = root.ownerDocument;
  let busy = false;

  const field = el(doc, 'label', 'pet-field');
  const select = el(doc, 'select', 'pet-select');
  select.setAttribute('aria-label', '眼睛状态');
  for (const mode of EYE_MODES) {
    const o = el(doc, 'option', '', mode === 'auto' ? '自动' : mode === 'custom' ? '自定义' : LABELS.get(mode));
    o.value = mode;
    select.append(o);
  }
  field.append(el(doc, 'span', '', '眼睛状态'), select);
  root.replaceChildren(field);
  const presets = createEyePresetEditor(field, { save: (state, sequence) => change(state, sequence) });

  const custom = el(doc, 'fieldset', 'pet-eye-custom');
  custom.append(el(doc, 'legend', '', '自定义眼睛循环'));
  const listTitle = el(doc, 'h4', '', '动作顺序');
  const playlist = createPlaylist(doc, {
    label: '动作顺序',
    copy: true,
    remove: true,
    durations: true,
    onMove: (i, dir) =>
      edit((s) => {
        const j = i + dir;
        if (j < 0 || j >= s.order.length) return null;
        [s.order[i], s.order[j]] = [s.order[j], s.order[i]];
        return s;
      }),
    onCopy: (i) => edit((s) => addExpression(s, stepId(s.order[i]), s.order[i])),
    onRemove: (i) =>
      edit((s) => {
        s.order.splice(i, 1);
        return s;
      }),
    onDuration: (i, value) =>
      edit((s) => {
        const key = s.order[i];
        const next = normalizeEyeSequence({ order: [key], durations: { [key]: value } }).durations[key];
        if (next === s.durations[key]) return null;
        s.durations[key] = next;
        return s;
      }),
  });
  const empty = el(doc, 'p', 'pet-empty', '还没有眼神，点击下方卡片添加。');
  const grid = el(doc, 'div', 'pet-action-grid');
  const cards = new Map();
  for (const e of EYE_EXPRESSIONS) {
    const card = actionCard(doc, {
      label: e.label,
      glyph: EYE_GLYPHS[e.id],
      onAdd: () => edit((s) => addExpression(s, e.id)),
      onDuration: (value) =>
        edit((s) => {
          const next = normalizeEyeSequence({ order: [e.id], durations: { [e.id]: value } }).durations[e.id];
          if (next === s.durations[e.id]) return null;
          s.durations[e.id] = next;
          return s;
        }),
    });
    cards.set(e.id, card);
    grid.append(card.root);
  }
  const progress = progressLines(doc);
  custom.append(listTitle, playlist.root, empty, progress.root, grid);
  root.append(custom);

  function change(state, sequence) {
    if (busy) return;
    const value = EYE_MODES.includes(state) ? state : 'auto';
    const seq = normalizeEyeSequence(sequence);
    preview({ eyeState: value, eyeSequence: seq });
    save(value, seq);
  }
  function edit(fn) {
    const cfg = getConfig();
    if (!cfg) return;
    const next = fn(clone(normalizeEyeSequence(cfg.eyeSequence)));
    if (next) change('custom', next);
  }
  select.addEventListener('change', () => {
    const cfg = getConfig();
    const value = select.value;
    select.value = cfg?.eyeState ?? 'auto';
    change(value, cfg?.eyeSequence);
  });

  function paint(isBusy = false) {
    busy = Boolean(isBusy);
    const cfg = getConfig();
    if (!cfg) return;
    const state = EYE_MODES.includes(cfg.eyeState) ? cfg.eyeState : 'auto';
    if (select.value !== state) select.value = state;
    presets.paint(cfg, busy);
    custom.hidden = state !== 'custom';
    const seq = normalizeEyeSequence(cfg.eyeSequence);
    for (const [id, card] of cards) card.paint(seq.order.filter((k) => stepId(k) === id).length, seq.durations[id]);
    empty.hidden = seq.order.length > 0;
    paintProgress();
  }

  // The status counts only when it belongs to the shown sequence.
  function paintProgress() {
    const cfg = getConfig();
    if (!cfg) return;
    const seq = normalizeEyeSequence(cfg.eyeSequence);
    const info = getStatus() || {};
    const signature = JSON.stringify(seq.order.map((k) => [k, seq.durations[k]]));
    const status = info.status && info.status.signature === signature ? info.status : null;
    const text = eyeProgressText({
      source: info.source || null,
      status,
      order: seq.order,
      durations: seq.durations,
    });
    progress.paint(text.now, text.next);
    playlist.paint(
      seq.order.map((key) => ({ key, label: label(key), seconds: seq.durations[key] })),
      status ? playlistMarks(seq.order, status.current, status.next, status.paused) : {},
    );
  }

  return { paint, paintProgress };
}
