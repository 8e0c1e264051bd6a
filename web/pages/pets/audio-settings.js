// The pet's sound settings, in two kinds: "keyboard" (the desk keyboard's
// key-strike sound, its switch and volume) and "action" (the sound of one
// state of the state panel). Both write the behaviour's `audio` whole, and
// can play the chosen clip on the "preview" channel.
//
// createAudioSettings(root, {kind, getConfig, isBusy, save, player}) → {sync(stateId, available), stop(), dispose()}

import { ACTION_SOUNDS, KEYBOARD_SOUNDS, normalizeAudio, defaultActionSound } from './cat/audio/catalog.js';
import { createAudioPlayer } from './cat/audio/player.js';
import { el, button, switchRow, numberInput, setValue } from './editor-kit.js';

export const saveMessage = (result) => {
  if (result && result.ok) return '音效设置已保存。';
  if (result && result.ok === false && result.error) {
    const e = result.error;
    return String(e && e.message !== undefined ? e.message : e).replace(/^Error:\s*/, '');
  }
  return '保存失败，请重试。';
};

export function volumePercent(value) {
  const n = Number(value);
  return Number.isFinite(n) ? Math.min(100, Math.max(0, Math.round(n))) : null;
}

// The settings' context: the player (made on first use unless given), the
// saves of the whole `audio` value and the feedback line.
function settingsContext(root, { getConfig, isBusy, save, player }) {
  const a = { doc: root.ownerDocument, isBusy, player, audio: player };
  a.getPlayer = () => (a.audio ??= createAudioPlayer());
  a.feedback = el(a.doc, 'p', 'pet-feedback-line');
  a.feedback.setAttribute('role', 'status');
  a.current = () => normalizeAudio(getConfig()?.behavior?.audio);
  a.stop = () => {
    try {
      a.audio?.stop('preview');
    } catch (_) {
      /* nothing playing */
    }
  };
  a.commit = async (nextAudio) => {
    if (isBusy()) return;
    a.stop();
    a.feedback.textContent = '正在保存…';
    let result;
    try {
      result = await save(nextAudio);
    } catch (error) {
      result = { ok: false, error };
    }
    a.feedback.textContent = saveMessage(result);
  };
  a.preview = async (file, volume) => {
    a.stop();
    try {
      await a.getPlayer().play(file, { channel: 'preview', volume });
    } catch (_) {
      a.feedback.textContent = '未播放，请检查音量或重试。';
    }
  };
  // Leaving ends the clip being tried and lets a player of our own go.
  a.dispose = () => {
    a.stop();
    if (!a.player) {
      a.audio?.dispose?.();
      a.audio = null;
    }
  };
  return a;
}

// One card per switch sound: a click chooses it, 试听 plays it.
function keyboardSoundCards(a) {
  const { doc, current } = a;
  const grid = el(doc, 'div', 'pet-option-cards');
  grid.setAttribute('role', 'group');
  grid.setAttribute('aria-label', '轴体音色');
  const cards = new Map();
  for (const s of KEYBOARD_SOUNDS) {
    const [name, description] = s.label.split(' · ');
    const card = el(doc, 'div', 'pet-action-card');
    const pick = button(doc, '', 'pet-action-add');
    pick.append(el(doc, 'span', 'pet-action-label', name), el(doc, 'span', 'pet-action-state', description || ''));
    pick.addEventListener('click', () => {
      const now = current();
      if (now.keyboard.sound !== s.id) a.commit({ ...now, keyboard: { ...now.keyboard, sound: s.id } });
    });
    const listen = button(doc, '试听', 'ghost-button small');
    listen.addEventListener('click', () => a.preview(s.down, current().keyboard.volume));
    card.append(pick, listen);
    grid.append(card);
    cards.set(s.id, { card, pick });
  }
  return { grid, cards };
}

// The "keyboard" kind: the desk keyboard's switch, sound and volume.
function keyboardSettings(a, root) {
  const { doc, current } = a;
  const on = switchRow(doc, '开启键盘敲击音效');
  const caption = el(doc, 'span', 'pet-field-caption', '轴体音色');
  const { grid, cards } = keyboardSoundCards(a);
  const volumeRow = el(doc, 'label', 'pet-field');
  const wrap = el(doc, 'span', 'pet-range');
  const range = el(doc, 'input');
  range.type = 'range';
  range.min = '0';
  range.max = '100';
  range.step = '1';
  range.setAttribute('aria-label', '音效音量');
  const percent = numberInput(doc, { min: 0, max: 100, step: 1 }, '音效音量（%）');
  wrap.append(range, percent);
  volumeRow.append(el(doc, 'span', '', '音效音量'), wrap);
  const note = el(doc, 'p', 'pet-hint pet-note', '桌面宠物开启时生效，长按按键不重复发声。');
  root.replaceChildren(note, on.row, caption, grid, volumeRow, a.feedback);

  on.input.addEventListener('change', () => {
    const v = on.input.checked;
    on.input.checked = !v;
    const now = current();
    a.commit({ ...now, keyboard: { ...now.keyboard, enabled: v } });
  });
  const saveVolume = (value) => {
    const p = volumePercent(value);
    const now = current();
    if (p === null) {
      sync();
      return;
    }
    if (p / 100 !== now.keyboard.volume) a.commit({ ...now, keyboard: { ...now.keyboard, volume: p / 100 } });
    else sync();
  };
  range.addEventListener('input', () => {
    percent.value = range.value;
  });
  range.addEventListener('change', () => saveVolume(range.value));
  percent.addEventListener('change', () => saveVolume(percent.value === '' ? NaN : percent.value));

  function sync() {
    const now = current();
    const busy = a.isBusy();
    on.input.checked = now.keyboard.enabled;
    for (const [id, c] of cards) {
      c.card.classList.toggle('active', id === now.keyboard.sound);
      c.pick.setAttribute('aria-pressed', String(id === now.keyboard.sound));
      c.pick.disabled = busy;
    }
    const p = Math.round(now.keyboard.volume * 100);
    if (doc.activeElement !== range) range.value = String(p);
    setValue(percent, p);
  }
  return { sync, stop: a.stop, dispose: a.dispose };
}

// The "action" kind: the sound of the selected state.
function actionSettings(a, root) {
  const { doc, current } = a;
  let stateId = null;
  const on = switchRow(doc, '播放动作音效');
  const selectRow = el(doc, 'label', 'pet-field');
  const select = el(doc, 'select', 'pet-select');
  select.dataset.demoState = '';
  selectRow.append(el(doc, 'span', '', '选择音频'), select);
  const listen = button(doc, '试听音效');
  const note = el(doc, 'p', 'pet-hint', '每个动作单独保存。无明显声音的动作自动保持安静；睡眠仅循环呼噜类录音。');
  root.replaceChildren(on.row, selectRow, listen, note, a.feedback);
  const entry = () => current().actions[stateId] ?? { enabled: false, sound: 'auto' };
  const store = (patch) => {
    const now = current();
    a.commit({ ...now, actions: { ...now.actions, [stateId]: { ...entry(), ...patch } } });
  };
  on.input.addEventListener('change', () => {
    const v = on.input.checked;
    on.input.checked = !v;
    store({ enabled: v });
  });
  select.addEventListener('change', () => {
    const v = select.value;
    select.value = entry().sound;
    store({ sound: v });
  });
  listen.addEventListener('click', () => {
    const chosen = entry().sound === 'auto' ? defaultActionSound(stateId) : entry().sound;
    const sound = ACTION_SOUNDS.find((s) => s.id === chosen);
    if (!sound) {
      a.feedback.textContent = '该动作默认保持安静。';
      return;
    }
    a.preview(sound.file, 0.4);
  });
  let options = '';
  function sync(id = stateId, available = true) {
    if (id !== stateId) a.feedback.textContent = '';
    stateId = id;
    root.hidden = !available || !id;
    if (root.hidden) return;
    const auto = defaultActionSound(id);
    const autoLabel = auto ? `自动匹配 · ${ACTION_SOUNDS.find((s) => s.id === auto).label}` : '保持安静（无匹配实录）';
    const shape = `${id}|${autoLabel}`;
    if (shape !== options) {
      options = shape;
      select.replaceChildren(
        Object.assign(el(doc, 'option', '', autoLabel), { value: 'auto' }),
        ...ACTION_SOUNDS.map((s) => Object.assign(el(doc, 'option', '', s.label), { value: s.id })),
      );
    }
    const e = entry();
    on.input.checked = e.enabled === true;
    select.value = e.sound || 'auto';
    select.disabled = a.isBusy();
  }
  return { sync, stop: a.stop, dispose: a.dispose };
}

export function createAudioSettings(root, { kind, getConfig, isBusy = () => false, save, player = null }) {
  const a = settingsContext(root, { getConfig, isBusy, save, player });
  return kind === 'keyboard' ? keyboardSettings(a, root) : actionSettings(a, root);
}
