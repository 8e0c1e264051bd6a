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

import { installBuddyLayout } from './buddy-layout.js';
import { installChoiceGrids } from './choice-grids.js';
import { createCoatPanel } from './coat-panel.js';
import { createWardrobe } from './wardrobe-view.js';
import { openFittingPanel, openFittingCategory, closeFittingPanel, resetFittingPanel } from './fitting-panel.js';
import { ensureEditorStyles } from './editor-kit.js';
import {
  SPACE_ACTIONS,
  SPACE_SIDES,
  KEYBOARD_LAYOUTS,
  PET_EFFECT_SHAPES,
  ANGRY_EFFECT_SHAPES,
  snap,
} from './plus-model.js';
import {
  SLIDERS,
  fold,
  switchField,
  selectField,
  radioField,
  sliderField,
  colorField,
  actionButton,
} from './plus-fields.js';
import { slotModules, moduleSlot, repaintEditors, showPlayback } from './plus-slots.js';
import { nodeBuilder } from '../../utils/dom.js';

// --- 常规 -----------------------------------------------------------------------
// The eyes are the cat's own: their fold hides for the beagle.
function buildGeneral(e) {
  e.eyeFold = fold(e, '眼神设置', moduleSlot(e, 'pet-eye-slot', 'eye'));
  const input = e.node('div', 'pet-pane-content');
  // Key chips, digit masking and the space action are the cat's: the beagle
  // hides the whole fold.
  e.keysFold = fold(
    e,
    '键鼠设置',
    switchField(e, '显示键鼠按键提示', 'showKeyChips'),
    switchField(e, '密码隐私保护', 'maskDigits'),
    radioField(e, '空格键动作', 'spaceAction', SPACE_ACTIONS),
    radioField(e, '动作方向', 'spaceSide', SPACE_SIDES),
  );
  input.append(
    e.keysFold,
    fold(
      e,
      '显示与外观',
      switchField(e, '展示小猫胡子', 'showWhiskers'),
      switchField(e, '显示桌面背景颜色', 'showDesktopBackground'),
      colorField(e, '桌面背景颜色', 'desktopBackgroundColor'),
      sliderField(e, '整体大小', 'overallScale'),
    ),
    fold(e, '键盘音效', moduleSlot(e, 'pet-audio-slot', 'audio')),
    e.eyeFold,
  );
  return input;
}

// --- 行为 --------------------------------------------------------------------------
const SUB_TABS = [
  { id: 'interaction', label: '互动效果' },
  { id: 'behavior', label: '待机行为', catOnly: true },
  { id: 'longIdle', label: '长时间待机行为', catOnly: true },
  { id: 'typing', label: '敲键盘生气', catOnly: true },
];

function paintSubTabs(e, isDog) {
  const visible = SUB_TABS.filter((s) => !(isDog && s.catOnly)).map((s) => s.id);
  if (!visible.includes(e.subSelected)) e.subSelected = 'interaction';
  for (const [id, { pane, button }] of e.subPanes) {
    button.hidden = !visible.includes(id);
    const on = id === e.subSelected;
    button.classList.toggle('active', on);
    button.setAttribute('aria-selected', String(on));
    pane.hidden = !on;
  }
}

function buildBehavior(e) {
  const { node } = e;
  const interaction = node('div', 'pet-pane-content');
  const subBar = node('div', 'pet-subtabs');
  subBar.setAttribute('role', 'tablist');
  subBar.setAttribute('aria-label', '行为分类');
  e.subPanes = new Map();
  e.subSelected = 'interaction';
  for (const sub of SUB_TABS) {
    const button = node('button', 'switch-item', sub.label);
    button.type = 'button';
    button.dataset.sub = sub.id;
    button.setAttribute('role', 'tab');
    subBar.append(button);
    const pane = node('div', 'pet-subpane');
    pane.dataset.sub = sub.id;
    e.subPanes.set(sub.id, { pane, button, sub });
  }
  const effects = e.subPanes.get('interaction').pane;
  // The effect shapes are chosen inside the touch form, beside the mood they
  // belong to; they save through the page like the other fields.
  e.effectFields = {
    pet: selectField(e, '抚摸特效形状', 'petEffect', PET_EFFECT_SHAPES),
    angry: selectField(e, '生气特效形状', 'angryEffect', ANGRY_EFFECT_SHAPES),
  };
  effects.append(moduleSlot(e, 'pet-touch-slot', 'touch'));
  e.subPanes.get('behavior').pane.append(moduleSlot(e, 'pet-idle-slot', 'idle'));
  e.subPanes.get('longIdle').pane.append(moduleSlot(e, 'pet-long-idle-slot', 'longIdle'));
  e.subPanes.get('typing').pane.append(moduleSlot(e, 'pet-typing-slot', 'typing'));
  interaction.append(subBar, ...[...e.subPanes.values()].map((s) => s.pane));

  subBar.addEventListener('click', (event) => {
    const button = event.target.closest('[data-sub]');
    if (!button || button.dataset.sub === e.subSelected) return;
    e.subSelected = button.dataset.sub;
    const pane = e.layout.pane('interaction');
    if (pane) pane.scrollTop = 0;
    paintSubTabs(e, e.lastView?.dog);
  });
  return interaction;
}

// --- 布置 -------------------------------------------------------------------------------
function buildDesk(e) {
  const { node } = e;
  const desk = node('div', 'pet-pane-content');
  const offsetActions = node('div', 'pet-field-actions');
  offsetActions.append(actionButton(e, '重置', 'offsetReset'));
  const rugHead = node('div', 'pet-field-actions');
  rugHead.append(actionButton(e, '重置地毯', 'rugReset'), actionButton(e, '调属性', 'rugProperties'));
  desk.append(
    fold(
      e,
      '键盘与鼠标',
      selectField(e, '键盘布局', 'keyboardLayout', KEYBOARD_LAYOUTS),
      sliderField(e, '键盘左右偏移', 'keyboardOffset'),
      sliderField(e, '鼠标左右偏移', 'mouseOffset'),
      offsetActions,
    ),
    fold(
      e,
      '地毯',
      switchField(e, '显示地毯', 'showRug'),
      selectField(e, '地毯款式', 'rugStyle', [{ value: 'base', label: '原色织毯' }]),
      sliderField(e, '地毯大小', 'rugScale'),
      sliderField(e, '地毯左右位置', 'rugX'),
      sliderField(e, '地毯前后位置', 'rugZ'),
      rugHead,
    ),
  );
  return desk;
}

// --- events -------------------------------------------------------------------------------
const fieldOf = (e, target) => {
  const holder = target.closest('[data-field]');
  return holder && e.controls.has(holder.dataset.field) ? holder.dataset.field : null;
};

const checkedSide = (e) => {
  const checked = e.controls.get('spaceSide').element.querySelector('input:checked');
  return checked ? checked.value : null;
};

// A slider being dragged shows its value and moves the preview.
function onSliderInput(e, event) {
  const field = fieldOf(e, event.target);
  if (!field || e.controls.get(field).kind !== 'range') return;
  const c = e.controls.get(field);
  const spec = SLIDERS[field];
  const value = snap(event.target.value, spec.range);
  e.dragging.add(field);
  c.output.textContent = spec.label(value);
  c.label.textContent = spec.label(value);
  const pet = e.getPet();
  if (spec.live && pet) {
    try {
      pet.setOptions(spec.live(value, e.getCfg()));
    } catch (error) {
      console.error(error);
    }
  }
}

// A changed field saves; a switch shows its new state only once saved.
function onFieldChange(e, event) {
  const field = fieldOf(e, event.target);
  if (!field) return;
  const c = e.controls.get(field);
  let value;
  if (c.kind === 'check') {
    value = event.target.checked;
    event.target.checked = !value;
  } else if (c.kind === 'radio') {
    value = event.target.value;
  } else {
    value = event.target.value;
  }
  e.dragging.delete(field);
  e.save(field, value, { checkedSide: checkedSide(e) });
}

function openRugProperties(e) {
  const cfg = e.getCfg();
  const rug = e.catalogueRugs().find((i) => i.style === cfg?.rugStyle);
  if (rug)
    openFittingPanel(
      e.root,
      {
        category: 'rug',
        style: rug.style,
        code: rug.accessoryCode,
        name: rug.name || rug.style,
        productId: rug.productId ?? rug.id,
      },
      { api: e.api, getPet: e.getPet },
    );
}

function onButtonClick(e, event) {
  const button = event.target.closest('button[data-field]');
  if (!button || button.disabled) return;
  const field = button.dataset.field;
  if (field === 'offsetReset') {
    const cfg = e.getCfg();
    const steps = [];
    if (cfg && cfg.keyboardOffset) steps.push(['keyboardOffset', 0]);
    if (cfg && cfg.mouseOffset) steps.push(['mouseOffset', 0]);
    (async () => {
      for (const [f, v] of steps) await e.save(f, v);
    })();
  } else if (field === 'rugReset') {
    e.save('rugReset', null);
  } else if (field === 'rugProperties') {
    openRugProperties(e);
  }
}

// --- paint ------------------------------------------------------------------------------------
function setRugOptions(e, cfg) {
  const select = e.controls.get('rugStyle').element;
  const style = cfg && typeof cfg.rugStyle === 'string' ? cfg.rugStyle : 'base';
  const names = new Map(e.catalogueRugs().map((i) => [i.style, i.name || i.style]));
  const wanted = ['base', ...names.keys(), ...(style !== 'base' && !names.has(style) ? [style] : [])];
  const have = [...select.options].map((o) => o.value);
  if (have.join('|') === wanted.join('|')) {
    select.value = style;
    return;
  }
  select.replaceChildren();
  for (const value of wanted) {
    const option = e.node('option', '', value === 'base' ? '原色织毯' : (names.get(value) ?? value));
    option.value = value;
    select.append(option);
  }
}

// One registered control from its field's view state.
function paintControl(e, field, c, state) {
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
    if (!e.dragging.has(field)) {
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

function paintControls(e, cfg, view) {
  for (const [field, c] of e.controls) {
    const state = view.fields[field];
    if (field === 'rugProperties') {
      const catalogue = e.catalogueRugs().some((i) => i.style === cfg?.rugStyle);
      c.element.disabled = !(catalogue && cfg?.showRug === true);
      c.element.title = catalogue ? '调整地毯的属性' : '仅商店地毯可调整属性';
      c.element.hidden = view.dog;
      continue;
    }
    if (state) paintControl(e, field, c, state);
  }
}

// The editor's context: the page's save and bridge, the registered
// controls, the module editors and what was last painted.
function editorContext(root, { save, persist, api, getPet, getCfg }) {
  const doc = root.ownerDocument;
  const e = {
    root,
    doc,
    node: nodeBuilder(doc),
    save,
    persist,
    api,
    getPet,
    getCfg,
    controls: new Map(),
    dragging: new Set(),
    editors: [],
    busyNow: false,
    lastPlayback: null,
    lastView: null,
  };
  e.slots = slotModules(e);
  return e;
}

export function installPlusEditor(root, options) {
  const { api, persist, getPet, getCfg } = options;
  const doc = root.ownerDocument;
  ensureEditorStyles(doc);
  const e = editorContext(root, options);

  const input = buildGeneral(e);
  const interaction = buildBehavior(e);
  const desk = buildDesk(e);
  const state = moduleSlot(e, 'pet-state-slot', 'state');
  const coat = createCoatPanel(doc, { api, persist, getCfg });
  const wardrobe = createWardrobe(doc, {
    api,
    getCfg,
    persist: (request, saveOptions) => persist(request, saveOptions),
    openProperties: (item) => openFittingPanel(root, item, { api, getPet }),
    closeProperties: () => closeFittingPanel(root),
    editorCategory: () => openFittingCategory(root),
    scope: options.scope,
  });
  if (typeof api()?.onAccessoryDownloadProgress === 'function')
    api().onAccessoryDownloadProgress((event) => wardrobe.showProgress(event));
  e.catalogueRugs = () => wardrobe.items().filter((i) => i.category === 'rug');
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
  e.layout = layout;

  root.addEventListener('input', (event) => onSliderInput(e, event));
  root.addEventListener('change', (event) => onFieldChange(e, event));
  root.addEventListener('click', (event) => onButtonClick(e, event));

  function paint(cfg, view) {
    if (!view) return;
    e.lastView = view;
    setRugOptions(e, cfg);
    paintControls(e, cfg, view);
    paintSubTabs(e, view.dog);
    e.eyeFold.hidden = Boolean(view.dog);
    e.keysFold.hidden = Boolean(view.dog);
    layout.sync(view.dog);
    e.busyNow = Boolean(view.busy);
    coat.paint(cfg, e.busyNow);
    wardrobe.paint();
    repaintEditors(e);
    grids.sync();
  }

  const grids = installChoiceGrids(root);
  paintSubTabs(e, false);
  const reloadWardrobe = () =>
    wardrobe.reload().then(() => {
      if (e.lastView) paint(getCfg(), e.lastView);
    });
  return {
    paint,
    setVisible: (flag) => {
      layout.setVisible(flag);
      coat.setVisible(flag);
      if (flag) reloadWardrobe();
      // Leaving the page ends any sound being tried and lets its player go.
      if (!flag) for (const entry of e.editors) entry.editor?.dispose?.();
    },
    playback: (answer) => showPlayback(e, answer),
    // A purchase, an install or another account: the wardrobe lists again.
    reloadWardrobe,
    // Another account: the previous account's fitting editor closes and its
    // downloads leave the wardrobe cards (their "finished" event, of the old
    // account, is not heard any more).
    accountChanged: () => {
      resetFittingPanel(root);
      wardrobe.clearProgress();
      reloadWardrobe().catch(() => {});
    },
    wardrobe,
    layout,
  };
}
