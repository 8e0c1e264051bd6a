// The main window's cursor-widget pages: the package grid of the widget store
// and of "my widgets" with its clear mode, the header switches, and the
// settings panel of the widget in use. Every action goes through the widget
// controller and shows the snapshot it answers.
import {
  readWidgetState,
  widgetGridModel,
  widgetPanelModel,
  removableIds,
  clearConfirm,
  clearCountText,
  clearedText,
  offsetsPatch,
  hexToHsl,
  hslToHex,
  customRopeColor,
  createPacer,
  MODES,
  MODE_LABELS,
  MODE_HELP,
  SWING_CHOICES,
  ROPE_SWATCHES,
} from './widget-view.js';

let widgetState = readWidgetState(null);
let loaded = false;
let loading = null;
let clearMode = false;
let clearSelection = new Set();
let helpPinned = false;
let dragging = false;
let customOpen = false;
let ropeHsl = { h: 0, s: 0, l: 0 };
let shown = false; // the section was drawn last time: entering it again reloads

const inWidgets = () => activeKind === 'widget';
const ownView = () => inWidgets() && activeView === 'local';

function load() {
  if (loading) return loading;
  loading = Promise.resolve()
    .then(() => api.getWidgets())
    .then((answer) => {
      widgetState = readWidgetState(answer);
    })
    .catch(() => {
      widgetState = readWidgetState(null);
    })
    .finally(() => {
      loaded = true;
      loading = null;
      if (inWidgets()) renderWidgets();
    });
  return loading;
}

// Runs one controller call and shows its snapshot; errors become toasts.
async function run(call, success, failurePrefix = '') {
  try {
    const answer = await call();
    widgetState = readWidgetState(answer);
    renderWidgets();
    const text = typeof success === 'function' ? success(answer) : success;
    if (text) setStatus(text);
    return true;
  } catch (error) {
    showToast(`${failurePrefix}${errorMessage(error)}`, 'error');
    renderWidgets();
    return false;
  }
}

function goTo(view) {
  activeView = view;
  activeKind = 'widget';
  renderAll();
}

// --- grid -----------------------------------------------------------------------

function cover(url) {
  const box = el('div', 'card-cover widget-cover');
  if (!url) {
    box.textContent = '暂无预览';
    box.classList.add('is-empty');
    return box;
  }
  const img = el('img');
  img.alt = '';
  img.src = url;
  img.addEventListener('error', () => {
    box.textContent = '加载失败';
    box.classList.add('is-empty');
  });
  box.append(img);
  return box;
}

async function cardAction(card, action) {
  const store = activeView === 'store';
  if (action === 'install') {
    await run(() => api.installWidget(card.id), '挂件已安装到我的产品。');
    if (store) goTo('local');
  } else if (action === 'use') {
    const wasHidden = Boolean(widgetState.settings && widgetState.settings.hidden);
    if (store && wasHidden) {
      const ok = await confirmDialog({
        title: '开启显示挂件',
        message: '当前设置为不显示挂件。使用这个挂件会同时开启「显示挂件」，是否继续？',
        confirmText: '使用并显示',
      });
      if (!ok) return;
    }
    await run(() => api.useWidget(card.id), wasHidden ? '已使用挂件并开启显示。' : '已切换挂件。');
  } else if (action === 'stop') {
    await run(() => api.updateWidgets({ enabled: false }), '已停止使用，可将其移除。');
  } else if (action === 'remove') {
    await run(() => api.removeWidget(card.id), '挂件已移入回收站。');
  } else if (action === 'configure') {
    goTo('local');
  }
}

function renderGridInto(grid) {
  const store = activeView === 'store';
  const model = widgetGridModel(widgetState, { store, clearMode, selection: clearSelection });
  grid.textContent = '';
  const head = el('div', 'grid-head widget-count');
  head.append(el('span', 'subtitle', model.countText));
  grid.append(head);
  if (model.empty) {
    const block = el('div', 'empty-block');
    block.append(el('strong', '', model.empty.title), el('p', '', model.empty.text));
    if (model.empty.action) block.append(button(model.empty.action, 'primary-button', () => goTo('store')));
    grid.append(block);
    return;
  }
  for (const card of model.cards) {
    const node = el('article', `product-card widget-card${card.active ? ' active' : ''}`);
    node.dataset.widgetId = card.id;
    node.append(cover(card.preview));
    const body = el('div', 'card-body');
    const title = el('div', 'card-title-row');
    title.append(el('strong', 'card-title', card.name), el('span', 'card-meta', card.version));
    body.append(title);
    const actions = el('div', 'card-actions');
    for (const a of card.actions) {
      const b = button(a.label, a.action === 'remove' || a.action === 'stop' ? 'ghost-button' : 'primary-button', () =>
        cardAction(card, a.action),
      );
      b.disabled = Boolean(a.disabled);
      if (a.title) b.title = a.title;
      b.dataset.action = a.action || 'none';
      actions.append(b);
    }
    if (model.clearing) {
      const tick = el('input', 'widget-tick');
      tick.type = 'checkbox';
      tick.checked = card.selected;
      tick.disabled = !card.selectable;
      tick.setAttribute('aria-label', `选择 ${card.name}`);
      tick.addEventListener('change', () => {
        if (tick.checked) clearSelection.add(card.id);
        else clearSelection.delete(card.id);
        renderWidgets();
      });
      actions.append(tick);
    }
    body.append(actions);
    node.append(body);
    grid.append(node);
  }
}

async function removeMany(ids, all) {
  if (!ids.length) return;
  const ok = await confirmDialog(clearConfirm(ids.length, all));
  if (!ok) return;
  let removed = 0;
  for (const id of ids) {
    try {
      widgetState = readWidgetState(await api.removeWidget(id));
      removed += 1;
    } catch (error) {
      showToast(errorMessage(error), 'error');
    }
  }
  clearMode = false;
  clearSelection = new Set();
  renderWidgets();
  if (removed) setStatus(clearedText(removed));
}

function renderClearControls(section, grid) {
  const buttons = $('widget-clear-buttons');
  const own = ownView();
  if (buttons) {
    buttons.textContent = '';
    if (own) {
      buttons.append(
        button(clearMode ? '退出选择' : '选择清空', 'ghost-button', () => {
          if (clearMode) {
            clearMode = false;
            clearSelection = new Set();
          } else {
            if (!removableIds(widgetState).length) {
              showToast('当前没有可清空的挂件。');
              return;
            }
            clearMode = true;
            clearSelection = new Set();
          }
          renderWidgets();
        }),
        button('一键清空', 'ghost-button danger', () => {
          const ids = removableIds(widgetState);
          if (!ids.length) {
            showToast('当前没有可清空的挂件。');
            return;
          }
          removeMany(ids, true);
        }),
      );
    }
  }
  let bar = $('widget-clear-bar');
  if (!bar) {
    bar = el('div', 'clear-bar widget-clear-bar');
    bar.id = 'widget-clear-bar';
    section.insertBefore(bar, grid.parentNode === section ? grid : grid.parentNode);
  }
  const on = own && clearMode;
  bar.hidden = !on;
  bar.textContent = '';
  if (!on) return;
  const removable = removableIds(widgetState);
  const selected = removable.filter((id) => clearSelection.has(id));
  const clear = button('清空所选', 'danger-button', () => removeMany(selected, false));
  clear.disabled = selected.length === 0;
  bar.append(
    el('span', 'clear-count', clearCountText(selected.length)),
    button('全选', 'ghost-button', () => {
      clearSelection = new Set(removable);
      renderWidgets();
    }),
    button('取消全选', 'ghost-button', () => {
      clearSelection = new Set();
      renderWidgets();
    }),
    el('span', 'spacer'),
    clear,
  );
}

// --- header switches ---------------------------------------------------------------

function switchInto(label, text, checked, onChange, title) {
  if (!label) return;
  let box = label.querySelector('input');
  if (!box) {
    label.textContent = '';
    label.className = 'switch-row widget-switch';
    box = el('input', 'switch');
    box.type = 'checkbox';
    box.addEventListener('change', () => label.__onChange(box.checked));
    label.append(el('span', '', text), box);
  }
  label.__onChange = onChange;
  if (title) label.title = title;
  box.checked = checked;
  box.disabled = !widgetState.settings;
}

function renderSwitches() {
  const s = widgetState.settings;
  switchInto($('widget-visible-toggle'), '显示挂件', Boolean(s && !s.hidden), async (on) => {
    const ok = await run(() => api.updateWidgets({ hidden: !on }));
    if (ok && on)
      Promise.resolve()
        .then(() => api.kickWidget())
        .catch(() => {});
  });
  switchInto(
    $('widget-start-toggle'),
    '启动时显示',
    Boolean(s && s.autoStart !== false),
    (on) => run(() => api.updateWidgets({ autoStart: on })),
    '打开 FernWick 时自动显示挂件',
  );
}

// --- settings panel ------------------------------------------------------------------

const update = (patch) => run(() => api.updateWidgets(patch));
// Called at once (not deferred) so that a preview is queued in the controller
// before the saving update that follows it.
const tune = (patch) => {
  try {
    Promise.resolve(api.tuneWidgets(patch)).catch(() => {});
  } catch {
    /* a preview is best effort */
  }
};

function pacer(onSave, onLive = () => {}) {
  return createPacer({
    now: () => Date.now(),
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (t) => clearTimeout(t),
    onLive,
    onSave,
  });
}

function sliderRow(id, label, { min, max, step = 1, value, digits = 0, onInput, onRelease }) {
  const row = el('div', 'widget-setting');
  row.dataset.setting = id;
  const range = el('input', 'widget-range');
  range.type = 'range';
  range.id = `widget-${id}`;
  range.min = String(min);
  range.max = String(max);
  range.step = String(step);
  range.value = String(value);
  const field = el('input', 'setting-number');
  field.type = 'text';
  field.inputMode = 'decimal';
  field.dataset.range = range.id;
  field.value = Number(value).toFixed(digits);
  range.addEventListener('input', () => {
    dragging = true;
    field.value = Number(range.value).toFixed(digits);
    if (onInput) onInput(Number(range.value));
  });
  range.addEventListener('change', () => {
    dragging = false;
    field.value = Number(range.value).toFixed(digits);
    onRelease(Number(range.value));
  });
  const head = el('div', 'widget-setting-head');
  head.append(el('span', '', label), field);
  row.append(head, range);
  return row;
}

function choiceRow(label, choices, current, onPick, className = '') {
  const row = el('div', `widget-setting ${className}`);
  row.append(el('span', 'widget-setting-label', label));
  const group = el('div', 'widget-choices');
  for (const [value, text] of choices) {
    const b = button(text, `choice-button${value === current ? ' active' : ''}`, () => {
      if (value !== current) onPick(value);
    });
    b.dataset.value = value;
    b.setAttribute('aria-pressed', String(value === current));
    group.append(b);
  }
  row.append(group);
  return row;
}

function toggleRow(id, label, checked, onChange) {
  const row = el('label', 'switch-row widget-setting');
  row.dataset.setting = id;
  const box = el('input', 'switch');
  box.type = 'checkbox';
  box.checked = checked;
  box.addEventListener('change', () => onChange(box.checked));
  row.append(el('span', '', label), box);
  return row;
}

function hideWidgetModeHelp() {
  helpPinned = false;
  const pop = $('widget-mode-help');
  if (pop) pop.hidden = true;
}
window.hideWidgetModeHelp = hideWidgetModeHelp;
document.addEventListener('click', (event) => {
  if (!helpPinned) return;
  const t = event.target instanceof Element ? event.target : null;
  if (t && t.closest('.widget-mode-help-anchor')) return;
  hideWidgetModeHelp();
});

function modeRow(model) {
  const row = choiceRow(
    '挂件模式',
    MODES.map((m) => [m, MODE_LABELS[m]]),
    model.mode,
    (mode) => update({ mode }),
    'widget-mode',
  );
  const anchor = el('span', 'widget-mode-help-anchor');
  const help = button('?', 'help-button');
  help.setAttribute('aria-label', '模式说明');
  const pop = el('div', 'widget-mode-help');
  pop.id = 'widget-mode-help';
  pop.hidden = !helpPinned;
  for (const line of MODE_HELP) pop.append(el('p', '', line));
  help.addEventListener('mouseenter', () => {
    pop.hidden = false;
  });
  help.addEventListener('mouseleave', () => {
    if (!helpPinned) pop.hidden = true;
  });
  help.addEventListener('click', () => {
    helpPinned = !helpPinned;
    pop.hidden = !helpPinned;
  });
  anchor.append(help, pop);
  row.firstChild.append(anchor);
  return row;
}

function colourRow(model) {
  const row = el('div', 'widget-setting widget-rope-colour');
  row.dataset.setting = 'ropeColor';
  const current = model.values.ropeColor;
  const head = el('div', 'widget-setting-head');
  head.append(el('span', '', '绳子颜色'), el('code', 'widget-colour-value', current));
  row.append(head);
  const swatches = el('div', 'widget-swatches');
  for (const [name, hex] of ROPE_SWATCHES) {
    const b = button('', `swatch${hex === current ? ' active' : ''}`, () => {
      customOpen = false;
      update({ ropeColor: hex });
    });
    b.title = name;
    b.setAttribute('aria-label', name);
    b.dataset.hex = hex;
    b.style.background = hex;
    swatches.append(b);
  }
  const custom = button('自定义颜色', `ghost-button swatch-custom${model.customColor ? ' active' : ''}`, () => {
    customOpen = !customOpen;
    renderWidgets();
  });
  swatches.append(custom);
  row.append(swatches);
  if (customOpen) {
    ropeHsl = hexToHsl(current);
    const colour = (h, l) => customRopeColor(h, l, ropeHsl.s);
    const live = pacer(
      (hex) => update({ ropeColor: hex }),
      (hex) => tune({ ropeColor: hex }),
    );
    const hue = sliderRow('rope-hue', '色相', {
      min: 0,
      max: 360,
      value: ropeHsl.h,
      onInput: (h) => {
        ropeHsl.h = h;
        live.live(colour(ropeHsl.h, ropeHsl.l));
        setRopeColorUi(row, colour(ropeHsl.h, ropeHsl.l), ropeHsl);
      },
      onRelease: (h) => {
        ropeHsl.h = h;
        live.flush(colour(ropeHsl.h, ropeHsl.l));
      },
    });
    const light = sliderRow('rope-lightness', '亮度', {
      min: 0,
      max: 100,
      value: ropeHsl.l,
      onInput: (l) => {
        ropeHsl.l = l;
        live.live(colour(ropeHsl.h, ropeHsl.l));
        setRopeColorUi(row, colour(ropeHsl.h, ropeHsl.l), ropeHsl);
      },
      onRelease: (l) => {
        ropeHsl.l = l;
        live.flush(colour(ropeHsl.h, ropeHsl.l));
      },
    });
    row.append(hue, light);
    setRopeColorUi(row, current, ropeHsl);
  }
  return row;
}

// Shows a rope colour in its row while it is chosen, before the saved
// snapshot comes back: its code, the swatch that matches it (the custom
// button when none does), and the lightness track through its hue.
function setRopeColorUi(row, hex, hsl = hexToHsl(hex)) {
  const code = row.querySelector('.widget-colour-value');
  if (code) code.textContent = hex;
  let matched = false;
  for (const swatch of row.querySelectorAll('.widget-swatches [data-hex]')) {
    const on = swatch.dataset.hex === hex;
    swatch.classList.toggle('active', on);
    matched = matched || on;
  }
  const custom = row.querySelector('.swatch-custom');
  if (custom) custom.classList.toggle('active', !matched);
  const track = row.querySelector('[data-setting="rope-lightness"] input[type=range]');
  if (track) {
    const mid = hslToHex(hsl.h, Math.max(hsl.s, 70), 50);
    track.style.background = `linear-gradient(to right, #000000, ${mid}, #ffffff)`;
  }
}

// The settings' buttons: the widget's defaults, and its configuration
// exported or copied where the widget has one.
function settingsActions(model) {
  const actions = el('div', 'widget-settings-actions');
  actions.append(
    button('恢复当前挂件默认', 'ghost-button', () => run(() => api.resetWidgets(), '已恢复当前挂件默认设置。')),
  );
  if (model.show.config) {
    actions.append(
      button('导出当前配置', 'ghost-button', async () => {
        try {
          const answer = await api.exportWidgetConfig();
          if (answer && !answer.canceled && answer.filePath) setStatus(`当前配置已导出到：${answer.filePath}`);
        } catch (error) {
          showToast(`导出配置失败：${errorMessage(error)}`, 'error');
        }
      }),
      button('复制当前配置', 'ghost-button', async () => {
        try {
          await api.copyWidgetConfig();
          setStatus('已复制可直接用作 widget.json 的配置。');
        } catch (error) {
          showToast(`复制配置失败：${errorMessage(error)}`, 'error');
        }
      }),
    );
  }
  return actions;
}

function renderWidgetSettings(panel) {
  const model = widgetPanelModel(widgetState, {
    apiEnvKey: state && state.authConfig ? state.authConfig.apiEnvKey : undefined,
  });
  panel.textContent = '';
  const card = el('div', 'side-card widget-settings');
  const head = el('div', 'side-head');
  head.append(
    el('strong', 'side-title', model.title),
    el('span', `pill pill-${model.badgeTone === 'gray' ? 'muted' : model.badgeTone}`, model.badge),
  );
  card.append(head);
  panel.append(card);
  if (!model.hasWidget) return;
  const v = model.values;
  const settings = widgetState.settings;
  card.append(modeRow(model));
  card.append(
    sliderRow('size', '挂件大小', { min: 24, max: 160, value: v.size, onRelease: (size) => update({ size }) }),
  );
  const speed = pacer((value) => update({ speed: value }));
  card.append(
    sliderRow('speed', '播放速度', {
      min: 0.5,
      max: 2,
      step: 0.1,
      digits: 1,
      value: Number(v.speed),
      onInput: (value) => speed.settle(value),
      onRelease: (value) => speed.flush(value),
    }),
  );
  if (model.show.length) {
    const length = pacer(
      (value) => update({ length: value }),
      (value) => tune({ length: value }),
    );
    card.append(
      sliderRow('length', '绳子长度', {
        min: 30,
        max: 170,
        value: v.length,
        onInput: (value) => length.live(value),
        onRelease: (value) => length.flush(value),
      }),
    );
  }
  if (model.show.ropeColor) card.append(colourRow(model));
  if (model.show.swing) {
    card.append(
      choiceRow(
        '摆动强度',
        SWING_CHOICES,
        v.swing,
        (value) => update(value === 'custom' ? { swingCustom: true } : { swing: Number(value), swingCustom: false }),
        'widget-swing',
      ),
    );
  }
  if (model.show.swingPower) {
    const power = pacer((value) => update({ swingPower: value }));
    card.append(
      sliderRow('swingPower', '自定义摆动', {
        min: 1,
        max: 100,
        value: v.swingPower,
        onInput: (value) => power.settle(value),
        onRelease: (value) => power.flush(value),
      }),
    );
  }
  if (model.show.followSpeed) {
    const follow = pacer((value) => update({ followSpeed: value }));
    card.append(
      sliderRow('followSpeed', '跟随速度', {
        min: 0.04,
        max: 0.5,
        step: 0.01,
        digits: 2,
        value: Number(v.followSpeed),
        onInput: (value) => follow.settle(value),
        onRelease: (value) => follow.flush(value),
      }),
    );
  }
  const offsets = { x: v.offsetX, y: v.offsetY };
  const offsetSave = pacer(() => update(offsetsPatch(settings, model.mode, offsets.x, offsets.y)));
  for (const axis of ['x', 'y']) {
    card.append(
      sliderRow(`offset${axis.toUpperCase()}`, `偏移 ${axis.toUpperCase()}`, {
        min: -240,
        max: 240,
        value: offsets[axis],
        onInput: (value) => {
          offsets[axis] = value;
          offsetSave.settle();
        },
        onRelease: (value) => {
          offsets[axis] = value;
          offsetSave.flush();
        },
      }),
    );
  }
  card.append(toggleRow('nudge', '点击回弹', v.nudge, (nudge) => update({ nudge })));
  if (model.show.clickValues) {
    const distance = pacer((value) => update({ clickDistance: value }));
    card.append(
      sliderRow('clickDistance', '回弹距离', {
        min: 1,
        max: 120,
        value: v.clickDistance,
        onInput: (value) => distance.settle(value),
        onRelease: (value) => distance.flush(value),
      }),
    );
    const duration = pacer((value) => update({ clickDurationMs: value }));
    card.append(
      sliderRow('clickDurationMs', '回弹时长', {
        min: 80,
        max: 1000,
        step: 10,
        value: v.clickDurationMs,
        onInput: (value) => duration.settle(value),
        onRelease: (value) => duration.flush(value),
      }),
    );
  }
  if (model.show.offscreen)
    card.append(toggleRow('offscreen', model.offscreenLabel, v.offscreen, (offscreen) => update({ offscreen })));
  card.append(settingsActions(model));
}

// --- the section ---------------------------------------------------------------------

function renderWidgets() {
  const section = $('widgets-section');
  if (!section || !inWidgets()) {
    shown = false;
    return;
  }
  if (!shown && loaded && !loading) loaded = false;
  shown = true;
  if (!loaded) {
    load();
    return;
  }
  if (!ownView()) {
    clearMode = false;
    clearSelection = new Set();
  }
  const side = $('side-panel');
  if (side) side.hidden = true;
  let body = $('widgets-body');
  const grid = $('widgets-grid');
  if (!grid) return;
  if (!body) {
    body = el('div', 'widgets-body');
    body.id = 'widgets-body';
    section.insertBefore(body, grid);
    body.append(grid);
    const aside = el('aside', 'widget-settings-panel');
    aside.id = 'widget-settings-panel';
    body.append(aside);
  }
  renderSwitches();
  renderClearControls(section, grid);
  renderGridInto(grid);
  const aside = $('widget-settings-panel');
  aside.hidden = !ownView();
  if (ownView() && !dragging) renderWidgetSettings(aside);
}

window.renderWidgets = renderWidgets;
window.getWidgetState = () => widgetState;
// Reads the widget state again (at boot, and after a restore from the recycle
// bin) and redraws the widget section when it is shown. A read already under
// way may predate the change, so a fresh one follows it.
async function refreshWidgets() {
  if (loading) await loading;
  loaded = false;
  return load();
}
window.refreshWidgets = refreshWidgets;

if (typeof state !== 'undefined' && state && inWidgets()) renderWidgets();
// The boot's refresh may have run before this module did: the first read
// starts here then.
else if (!loaded && !loading) load();
