// The pet settings page's tabbed editor: the general, behaviour and desk
// settings built here, the other tabs' editors loaded when their modules
// exist. Each control saves through the page's save(field, value) on change;
// sliders move the preview while dragging and save on release.
//
// installPlusEditor(root, {save, persist, api, getPet, getCfg})
//   → {paint(cfg, view), setVisible(flag), playback(answer), layout}
//
// The behaviour editors, the state controls and the keyboard sound settings
// are loaded from their own modules; where a module is missing its place
// shows a short note.

import { installBuddyLayout, unavailable } from './buddy-layout.js';
import { installChoiceGrids } from './choice-grids.js';
import { createCoatPanel } from './coat-panel.js';
import { createWardrobe } from './wardrobe-view.js';
import { openFittingPanel } from './fitting-panel.js';
import { ensureEditorStyles } from './editor-kit.js';
import {
  SPACE_ACTIONS,
  SPACE_SIDES,
  KEYBOARD_LAYOUTS,
  PET_EFFECT_SHAPES,
  ANGRY_EFFECT_SHAPES,
  OFFSET_RANGE,
  RUG_SCALE_RANGE,
  RUG_POSITION_RANGE,
  OVERALL_SCALE,
  offsetLabel,
  rugPositionLabel,
  percentLabel,
  rugLayoutOf,
  snap,
} from './plus-model.js';
import { nodeBuilder } from '../../utils/dom.js';

// Sliders: range, label, what the preview gets while dragging.
const SLIDERS = {
  keyboardOffset: { range: OFFSET_RANGE, label: offsetLabel, live: (v) => ({ keyboardOffset: v }) },
  mouseOffset: { range: OFFSET_RANGE, label: offsetLabel, live: (v) => ({ mouseOffset: v }) },
  rugScale: {
    range: RUG_SCALE_RANGE,
    label: percentLabel,
    live: (v, cfg) => ({ rugLayout: { ...rugLayoutOf(cfg), scale: v } }),
  },
  rugX: {
    range: RUG_POSITION_RANGE,
    label: rugPositionLabel,
    live: (v, cfg) => ({ rugLayout: { ...rugLayoutOf(cfg), x: v } }),
  },
  rugZ: {
    range: RUG_POSITION_RANGE,
    label: rugPositionLabel,
    live: (v, cfg) => ({ rugLayout: { ...rugLayoutOf(cfg), z: v } }),
  },
  overallScale: { range: OVERALL_SCALE, label: percentLabel, live: null },
};

export function installPlusEditor(root, { save, persist, api, getPet, getCfg }) {
  const doc = root.ownerDocument;
  ensureEditorStyles(doc);
  const controls = new Map();
  const dragging = new Set();

  const node = nodeBuilder(doc);
  const register = (field, element, kind) => {
    element.dataset.field = field;
    controls.set(field, { element, kind, row: element.closest('.pet-field, .switch-row') || element });
    return element;
  };
  const fold = (title, ...children) => {
    const details = node('details', 'pet-fold');
    details.open = true;
    details.append(node('summary', '', title), ...children);
    return details;
  };
  const switchField = (label, field) => {
    const row = node('label', 'switch-row pet-field-switch');
    const input = node('input', 'switch');
    input.type = 'checkbox';
    row.append(node('span', '', label), input);
    register(field, input, 'check');
    return row;
  };
  const selectField = (label, field, options) => {
    const row = node('label', 'pet-field');
    const select = node('select', 'pet-select');
    for (const o of options) {
      const option = node('option', '', o.label);
      option.value = o.value;
      select.append(option);
    }
    row.append(node('span', '', label), select);
    register(field, select, 'select');
    return row;
  };
  const radioField = (label, field, options) => {
    const row = node('div', 'pet-field');
    row.setAttribute('role', 'group');
    row.setAttribute('aria-label', label);
    const group = node('div', 'pet-radios');
    for (const o of options) {
      const item = node('label', '');
      const input = node('input', '');
      input.type = 'radio';
      input.name = `pet-${field}`;
      input.value = o.value;
      item.append(input, node('span', '', o.label));
      group.append(item);
    }
    row.append(node('span', '', label), group);
    register(field, group, 'radio');
    controls.get(field).row = row;
    return row;
  };
  const sliderField = (label, field) => {
    const { range } = SLIDERS[field];
    const row = node('label', 'pet-field');
    const wrap = node('span', 'pet-range');
    const input = node('input', '');
    input.type = 'range';
    input.min = String(range.min);
    input.max = String(range.max);
    input.step = String(range.step);
    input.setAttribute('aria-label', label);
    // The output tells the page's slider enhancer the unit of its number box;
    // the label beside it reads as the setting's own words ("左 13%", "默认").
    const value = node('output', 'pet-range-value');
    const text = node('span', 'pet-range-label');
    wrap.append(input, value, text);
    row.append(node('span', '', label), wrap);
    register(field, input, 'range');
    controls.get(field).output = value;
    controls.get(field).label = text;
    return row;
  };
  const colorField = (label, field) => {
    const row = node('label', 'pet-field');
    const input = node('input', 'pet-color');
    input.type = 'color';
    row.append(node('span', '', label), input);
    register(field, input, 'color');
    return row;
  };
  const actionButton = (text, field) => {
    const button = node('button', 'ghost-button', text);
    button.type = 'button';
    register(field, button, 'button');
    return button;
  };
  // Editors of their own modules: loaded once, repainted with the page.
  const editors = [];
  let busyNow = false;
  const behavior = () => (getCfg() ? getCfg().behavior : null);
  const saveBehavior = (next) =>
    typeof persist === 'function' ? persist(() => api().setBuddyV2Behavior(next)) : Promise.resolve({ refused: true });
  const withBehavior = (key) => (value) => saveBehavior({ ...behavior(), [key]: value });
  const SLOT_MODULES = {
    audio: {
      module: './audio-settings.js',
      create: (m, slot) =>
        m.createAudioSettings(slot, {
          kind: 'keyboard',
          getConfig: getCfg,
          isBusy: () => busyNow,
          save: withBehavior('audio'),
        }),
      paint: (editor) => editor.sync?.(null, true),
    },
    idle: {
      module: './idle-editor.js',
      create: (m, slot) =>
        m.createIdleEditor(slot, {
          getBehavior: behavior,
          save: saveBehavior,
          getStatus: idleStatus,
          isDesktop: () => Boolean(lastPlayback && lastPlayback.enabled),
        }),
      paint: (editor) => editor.paint?.(busyNow),
      progress: (editor) => editor.paintProgress?.(),
    },
    eye: {
      module: './eye-editor.js',
      create: (m, slot) =>
        m.createEyeEditor(slot, {
          getConfig: getCfg,
          save: (state, sequence) => save('eye', { state, sequence }),
          preview: (options) => {
            try {
              getPet()?.setOptions?.(options);
            } catch (error) {
              console.error(error);
            }
          },
          getStatus: eyeStatus,
        }),
      paint: (editor) => editor.paint?.(busyNow),
      progress: (editor) => editor.paintProgress?.(),
    },
    touch: {
      module: './touch-editor.js',
      create: (m, slot) => m.createTouchEditor(slot, { getBehavior: behavior, save: saveBehavior, effectFields }),
      paint: (editor) => editor.paint?.(busyNow),
    },
    longIdle: {
      module: './long-idle-editor.js',
      create: (m, slot) =>
        m.createLongIdleEditor(slot, {
          getBehavior: behavior,
          save: saveBehavior,
          getPlayback: () =>
            getCfg()?.enabled && getCfg().longIdlePlayback ? getCfg().longIdlePlayback : { phase: 'stopped' },
        }),
      paint: (editor) => {
        editor.paint?.(busyNow);
        editor.paintPlayback?.();
      },
    },
    typing: {
      module: './typing-anger-editor.js',
      create: (m, slot) =>
        m.createTypingAngerEditor(slot, {
          getBehavior: behavior,
          save: saveBehavior,
          getPauseReason: typingPause,
          getPlayback: typingPlayback,
        }),
      paint: (editor) => {
        editor.paint?.(busyNow);
        editor.paintStatus?.();
      },
    },
    state: {
      module: './state-controls.js',
      create: (m, slot) =>
        m.createStateControls(slot, {
          getConfig: getCfg,
          isBusy: () => busyNow,
          save: withBehavior('stateControls'),
          saveAudio: withBehavior('audio'),
          run: (id, category) => api().runBuddyV2State(id, category),
          runPreview,
        }),
      paint: (editor) => editor.sync?.(),
    },
  };
  let lastPlayback = null;

  // Where the idle and eye progress comes from: the desktop pet while it is
  // on, else the preview pet.
  function idleStatus() {
    if (lastPlayback && lastPlayback.enabled) return { source: '桌面小猫', status: lastPlayback.status || null };
    const pet = getPet();
    let status = null;
    try {
      status = pet && pet.idleActionStatus ? pet.idleActionStatus() : null;
    } catch (error) {
      console.error(error);
    }
    return { source: '预览小猫', status };
  }
  const TYPING_PAUSES = {
    strikeHungry: '小猫饿坏罢工中，暂不响应敲键盘',
    strikeThirsty: '小猫渴坏罢工中，暂不响应敲键盘',
    strikeTired: '小猫太累罢工休息中，暂不响应敲键盘',
    desktop: '桌面活动中，暂不响应敲键盘',
    drag: '拖动小猫中，暂不响应敲键盘',
  };
  function typingPause() {
    if (!lastPlayback || !lastPlayback.enabled) return '桌面小猫尚未运行';
    return TYPING_PAUSES[lastPlayback.status?.reason] ?? null;
  }
  function typingPlayback() {
    if (lastPlayback && lastPlayback.enabled) return lastPlayback.status?.typingPlayback ?? null;
    const pet = getPet();
    try {
      return pet && pet.idleActionStatus ? (pet.idleActionStatus()?.typingPlayback ?? null) : null;
    } catch (_) {
      return null;
    }
  }
  function eyeStatus() {
    if (lastPlayback && lastPlayback.enabled && lastPlayback.status)
      return { source: '桌面', status: lastPlayback.status.eyes || null };
    const pet = getPet();
    if (!pet || getCfg()?.showPreview !== true) return { source: null, status: null };
    let status = null;
    try {
      status = pet.eyeActionStatus ? pet.eyeActionStatus() : null;
    } catch (error) {
      console.error(error);
    }
    return { source: '预览', status };
  }

  // Plays a state in the preview; turns the preview on first when it is hidden.
  async function runPreview(id) {
    const cfg = getCfg();
    if (cfg && cfg.showPreview !== true) await save('showPreview', true);
    const pet = getPet();
    if (!pet || typeof pet.demo !== 'function') throw new Error('预览小猫正在加载，请稍后重试。');
    pet.demo(id);
    return { message: id === 'idle' ? '预览小猫已恢复待机。' : '正在预览框播放所选动作。' };
  }

  const moduleSlot = (className, id) => {
    const slot = node('div', className);
    slot.dataset.editor = id || '';
    const spec = id && SLOT_MODULES[id];
    if (!spec) {
      slot.append(unavailable(doc));
      return slot;
    }
    const entry = { slot, spec, editor: null };
    editors.push(entry);
    import(spec.module)
      .then((m) => {
        entry.editor = spec.create(m, slot);
        repaintEditors();
      })
      .catch((error) => {
        console.error(error);
        slot.replaceChildren(unavailable(doc));
      });
    return slot;
  };

  function repaintEditors() {
    if (!getCfg()) return;
    for (const entry of editors) {
      if (!entry.editor) continue;
      try {
        entry.spec.paint(entry.editor);
      } catch (error) {
        console.error(error);
      }
    }
  }

  // --- 常规 -----------------------------------------------------------------------
  // The eyes are the cat's own: the fold hides for the beagle.
  const eyeFold = fold('眼神设置', moduleSlot('pet-eye-slot', 'eye'));
  const input = node('div', 'pet-pane-content');
  input.append(
    fold(
      '键鼠设置',
      switchField('显示键鼠按键提示', 'showKeyChips'),
      switchField('密码隐私保护', 'maskDigits'),
      radioField('空格键动作', 'spaceAction', SPACE_ACTIONS),
      radioField('动作方向', 'spaceSide', SPACE_SIDES),
    ),
    fold(
      '显示与外观',
      switchField('展示小猫胡子', 'showWhiskers'),
      switchField('显示桌面背景颜色', 'showDesktopBackground'),
      colorField('桌面背景颜色', 'desktopBackgroundColor'),
      sliderField('整体大小', 'overallScale'),
    ),
    fold('键盘音效', moduleSlot('pet-audio-slot', 'audio')),
    eyeFold,
  );

  // --- 行为 --------------------------------------------------------------------------
  const interaction = node('div', 'pet-pane-content');
  const subTabs = [
    { id: 'interaction', label: '互动效果' },
    { id: 'behavior', label: '待机行为', catOnly: true },
    { id: 'longIdle', label: '长时间待机行为', catOnly: true },
    { id: 'typing', label: '敲键盘生气', catOnly: true },
  ];
  const subBar = node('div', 'pet-subtabs');
  subBar.setAttribute('role', 'tablist');
  subBar.setAttribute('aria-label', '行为分类');
  const subPanes = new Map();
  let subSelected = 'interaction';
  for (const sub of subTabs) {
    const button = node('button', 'switch-item', sub.label);
    button.type = 'button';
    button.dataset.sub = sub.id;
    button.setAttribute('role', 'tab');
    subBar.append(button);
    const pane = node('div', 'pet-subpane');
    pane.dataset.sub = sub.id;
    subPanes.set(sub.id, { pane, button, sub });
  }
  const effects = subPanes.get('interaction').pane;
  // The effect shapes are chosen inside the touch form, beside the mood they
  // belong to; they save through the page like the other fields.
  const effectFields = {
    pet: selectField('抚摸特效形状', 'petEffect', PET_EFFECT_SHAPES),
    angry: selectField('生气特效形状', 'angryEffect', ANGRY_EFFECT_SHAPES),
  };
  effects.append(moduleSlot('pet-touch-slot', 'touch'));
  subPanes.get('behavior').pane.append(moduleSlot('pet-idle-slot', 'idle'));
  subPanes.get('longIdle').pane.append(moduleSlot('pet-long-idle-slot', 'longIdle'));
  subPanes.get('typing').pane.append(moduleSlot('pet-typing-slot', 'typing'));
  interaction.append(subBar, ...[...subPanes.values()].map((s) => s.pane));

  function paintSubTabs(isDog) {
    const visible = subTabs.filter((s) => !(isDog && s.catOnly)).map((s) => s.id);
    if (!visible.includes(subSelected)) subSelected = 'interaction';
    for (const [id, { pane, button }] of subPanes) {
      button.hidden = !visible.includes(id);
      const on = id === subSelected;
      button.classList.toggle('active', on);
      button.setAttribute('aria-selected', String(on));
      pane.hidden = !on;
    }
  }
  subBar.addEventListener('click', (event) => {
    const button = event.target.closest('[data-sub]');
    if (!button || button.dataset.sub === subSelected) return;
    subSelected = button.dataset.sub;
    const pane = layout.pane('interaction');
    if (pane) pane.scrollTop = 0;
    paintSubTabs(lastView?.dog);
  });

  // --- 布置 -------------------------------------------------------------------------------
  const desk = node('div', 'pet-pane-content');
  const offsetActions = node('div', 'pet-field-actions');
  offsetActions.append(actionButton('重置', 'offsetReset'));
  const rugHead = node('div', 'pet-field-actions');
  rugHead.append(actionButton('重置地毯', 'rugReset'), actionButton('调属性', 'rugProperties'));
  desk.append(
    fold(
      '键盘与鼠标',
      selectField('键盘布局', 'keyboardLayout', KEYBOARD_LAYOUTS),
      sliderField('键盘左右偏移', 'keyboardOffset'),
      sliderField('鼠标左右偏移', 'mouseOffset'),
      offsetActions,
    ),
    fold(
      '地毯',
      switchField('显示地毯', 'showRug'),
      selectField('地毯款式', 'rugStyle', [{ value: 'base', label: '原色织毯' }]),
      sliderField('地毯大小', 'rugScale'),
      sliderField('地毯左右位置', 'rugX'),
      sliderField('地毯前后位置', 'rugZ'),
      rugHead,
    ),
  );

  const state = moduleSlot('pet-state-slot', 'state');
  const coat = createCoatPanel(doc, { api, persist, getCfg });
  const wardrobe = createWardrobe(doc, {
    api,
    getCfg,
    persist: (request) => persist(request, { wardrobe: true }),
    openProperties: (item) => openFittingPanel(root, item, { api, getPet }),
  });
  const catalogueRugs = () => wardrobe.items().filter((i) => i.category === 'rug');
  const layout = installBuddyLayout(root, {
    panes: { coat: coat.root, wardrobe: wardrobe.root, input, interaction, desk, state },
    api,
    getStats: () => api().getBuddyV2Stats(),
    getFocus: () => api().getBuddyV2Focus(),
    controlFocus: (action, value) => api().controlBuddyV2Focus(action, value),
    getLife: () => api().getBuddyV2Life(),
    configureLife: (value) => api().configureBuddyV2Life(value),
    controlLife: (action, id) => api().controlBuddyV2Life(action, id),
  });

  // --- events -------------------------------------------------------------------------------
  const fieldOf = (target) => {
    const holder = target.closest('[data-field]');
    return holder && controls.has(holder.dataset.field) ? holder.dataset.field : null;
  };
  const checkedSide = () => {
    const checked = controls.get('spaceSide').element.querySelector('input:checked');
    return checked ? checked.value : null;
  };

  root.addEventListener('input', (event) => {
    const field = fieldOf(event.target);
    if (!field || controls.get(field).kind !== 'range') return;
    const c = controls.get(field);
    const spec = SLIDERS[field];
    const value = snap(event.target.value, spec.range);
    dragging.add(field);
    c.output.textContent = spec.label(value);
    c.label.textContent = spec.label(value);
    const pet = getPet();
    if (spec.live && pet) {
      try {
        pet.setOptions(spec.live(value, getCfg()));
      } catch (error) {
        console.error(error);
      }
    }
  });

  root.addEventListener('change', (event) => {
    const field = fieldOf(event.target);
    if (!field) return;
    const c = controls.get(field);
    let value;
    if (c.kind === 'check') {
      value = event.target.checked;
      event.target.checked = !value;
    } else if (c.kind === 'radio') {
      value = event.target.value;
    } else {
      value = event.target.value;
    }
    dragging.delete(field);
    save(field, value, { checkedSide: checkedSide() });
  });

  root.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-field]');
    if (!button || button.disabled) return;
    const field = button.dataset.field;
    if (field === 'offsetReset') {
      const cfg = getCfg();
      const steps = [];
      if (cfg && cfg.keyboardOffset) steps.push(['keyboardOffset', 0]);
      if (cfg && cfg.mouseOffset) steps.push(['mouseOffset', 0]);
      (async () => {
        for (const [f, v] of steps) await save(f, v);
      })();
    } else if (field === 'rugReset') {
      save('rugReset', null);
    } else if (field === 'rugProperties') {
      const cfg = getCfg();
      const rug = catalogueRugs().find((i) => i.style === cfg?.rugStyle);
      if (rug)
        openFittingPanel(
          root,
          {
            category: 'rug',
            style: rug.style,
            code: rug.accessoryCode,
            name: rug.name || rug.style,
            productId: rug.id,
          },
          { api, getPet },
        );
    }
  });

  // --- paint ------------------------------------------------------------------------------------
  let lastView = null;
  function setRugOptions(cfg) {
    const select = controls.get('rugStyle').element;
    const style = cfg && typeof cfg.rugStyle === 'string' ? cfg.rugStyle : 'base';
    const names = new Map(catalogueRugs().map((i) => [i.style, i.name || i.style]));
    const wanted = ['base', ...names.keys(), ...(style !== 'base' && !names.has(style) ? [style] : [])];
    const have = [...select.options].map((o) => o.value);
    if (have.join('|') === wanted.join('|')) {
      select.value = style;
      return;
    }
    select.replaceChildren();
    for (const value of wanted) {
      const option = node('option', '', value === 'base' ? '原色织毯' : (names.get(value) ?? value));
      option.value = value;
      select.append(option);
    }
  }

  function paint(cfg, view) {
    if (!view) return;
    lastView = view;
    setRugOptions(cfg);
    for (const [field, c] of controls) {
      const state = view.fields[field];
      if (field === 'rugProperties') {
        const catalogue = catalogueRugs().some((i) => i.style === cfg?.rugStyle);
        c.element.disabled = !(catalogue && cfg?.showRug === true);
        c.element.title = catalogue ? '调整地毯的属性' : '仅商店地毯可调整属性';
        c.element.hidden = view.dog;
        continue;
      }
      if (!state) continue;
      c.row.hidden = Boolean(state.hidden);
      if (c.kind === 'check') {
        c.element.checked = Boolean(state.checked);
        c.element.disabled = Boolean(state.disabled);
      } else if (c.kind === 'radio') {
        for (const radio of c.element.querySelectorAll('input')) {
          radio.checked = radio.value === state.value;
          radio.disabled = Boolean(state.disabled);
        }
      } else if (c.kind === 'range') {
        c.element.disabled = Boolean(state.disabled);
        if (!dragging.has(field)) {
          c.element.value = String(state.value);
          c.output.textContent = state.label;
          c.label.textContent = state.label;
        }
      } else if (c.kind === 'button') {
        c.element.disabled = Boolean(state.disabled);
        c.element.hidden = Boolean(state.hidden);
      } else {
        c.element.value = String(state.value);
        c.element.disabled = Boolean(state.disabled);
      }
    }
    paintSubTabs(view.dog);
    eyeFold.hidden = Boolean(view.dog);
    layout.sync(view.dog);
    busyNow = Boolean(view.busy);
    coat.paint(cfg, busyNow);
    wardrobe.paint();
    repaintEditors();
    grids.sync();
  }

  const grids = installChoiceGrids(root);
  paintSubTabs(false);
  return {
    paint,
    setVisible: (flag) => {
      layout.setVisible(flag);
      coat.setVisible(flag);
      if (flag)
        wardrobe.reload().then(() => {
          if (lastView) paint(getCfg(), lastView);
        });
      // Leaving the page ends any sound being tried and lets its player go.
      if (!flag) for (const entry of editors) entry.editor?.dispose?.();
    },
    playback(answer) {
      lastPlayback = answer;
      for (const entry of editors) {
        if (!entry.editor) continue;
        try {
          if (entry.spec.progress) entry.spec.progress(entry.editor);
          else if (typeof entry.editor.paintStatus === 'function') entry.editor.paintStatus();
        } catch (error) {
          console.error(error);
        }
      }
    },
    layout,
  };
}
