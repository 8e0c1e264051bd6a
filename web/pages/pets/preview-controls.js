// View controls shared by the live pet previews of the main window: orbit,
// zoom and pan, a background choice, switches for preview interaction, the
// desk and accessories, and the mouse and keyboard handling on the canvas.
// The view math is exported on its own so that it can be checked without a
// page.

import { isObject } from '../../utils/values.js';
import { nodeBuilder } from '../../utils/dom.js';
import { ORBIT_RANGE, ZOOM_RANGE, clamp, clampPan, zoomAbout } from './preview-view-math.js';
import { bindCanvas } from './preview-canvas-input.js';

export {
  ORBIT_RANGE,
  ZOOM_RANGE,
  PAN_LIMIT,
  WHEEL_CLAMP,
  clampPan,
  orbitFromDrag,
  wheelPixels,
  wheelZoom,
  zoomAbout,
  zoomKey,
} from './preview-view-math.js';

export const BACKGROUNDS = Object.freeze([
  { value: 'default', label: '默认' },
  { value: 'transparent', label: '透明' },
  { value: 'gray', label: '灰色', color: '#e5e7eb' },
  { value: 'white', label: '白色', color: '#ffffff' },
  { value: 'custom', label: '自定义' },
]);
export const DEFAULT_CUSTOM_BACKGROUND = '#e5e7eb';
export const INTERACTION_TITLE = '开启后，点击画面可体验打字、鼠标跟随和抚摸';

// The pet options with the accessories switch and the interaction switch
// applied: while accessories are hidden the pet wears nothing and shows no
// rug; idle behaviour runs only with interaction on.
export function decorateOptions(options, { hideAccessories = false, interaction = false } = {}) {
  const out = { ...(isObject(options) ? options : {}) };
  if (hideAccessories) Object.assign(out, { santaHat: false, hatStyle: 'none', neckwearStyle: 'none', showRug: false });
  if (isObject(out.behavior)) {
    const idle = isObject(out.behavior.idle) ? out.behavior.idle : {};
    out.behavior = { ...out.behavior, idle: { ...idle, enabled: Boolean(interaction) && idle.enabled !== false } };
  }
  return out;
}

export function backgroundColor(choice, custom) {
  const found = BACKGROUNDS.find((b) => b.value === choice);
  if (!found || found.value === 'default' || found.value === 'transparent') return null;
  return found.color || custom || DEFAULT_CUSTOM_BACKGROUND;
}

// The controls' context: the view, the pet's methods called safely, the
// view steps and the built parts (`ui`).
function controlsContext(options) {
  const { host, getPet } = options;
  const doc = host.ownerDocument;
  const pc = {
    ...options,
    doc,
    win: doc.defaultView,
    node: nodeBuilder(doc),
    view: { orbit: 0, zoom: 1, panX: 0, panY: 0, background: 'default', custom: DEFAULT_CUSTOM_BACKGROUND },
    ui: {},
  };
  pc.pet = () => (typeof getPet === 'function' ? getPet() : null);
  pc.call = (name, ...args) => {
    const p = pc.pet();
    if (p && typeof p[name] === 'function') {
      try {
        return p[name](...args);
      } catch (error) {
        console.error(error);
      }
    }
    return undefined;
  };
  pc.interacting = () => pc.ui.interactionToggle.input.checked;
  installViewSteps(pc);
  return pc;
}

// setOrbit, zoomTo, pan and reset move the pet's camera and show the view.
function installViewSteps(pc) {
  const { view } = pc;
  const applyView = () => {
    pc.beforeView?.(view);
    pc.call('setOrbit', view.orbit, 0);
    pc.call('setPreviewZoom', view.zoom);
    pc.call('setPreviewPan', view.panX, view.panY);
  };
  pc.applyView = applyView;
  pc.setOrbit = (deg) => {
    view.orbit = clamp(Number.isFinite(deg) ? deg : 0, ORBIT_RANGE.min, ORBIT_RANGE.max);
    applyView();
    showView(pc);
  };
  pc.zoomTo = (value, x = 0, y = 0) => {
    const next = clamp(Number.isFinite(value) ? value : 1, ZOOM_RANGE.min, ZOOM_RANGE.max);
    const pan = zoomAbout({ x: view.panX, y: view.panY }, view.zoom, next, x, y);
    view.zoom = next;
    view.panX = pan.x;
    view.panY = pan.y;
    applyView();
    showView(pc);
    return next;
  };
  pc.pan = (x, y) => {
    view.panX = clampPan(x);
    view.panY = clampPan(y);
    applyView();
  };
  pc.reset = () => {
    view.zoom = 1;
    view.panX = 0;
    view.panY = 0;
    view.orbit = 0;
    applyView();
    showView(pc);
  };
}

function showView(pc) {
  const { view, ui, doc, zoomFactor } = pc;
  ui.orbit.slider.value = String(Math.round(view.orbit));
  if (doc.activeElement !== ui.orbit.number) ui.orbit.number.value = String(Math.round(view.orbit));
  const shown = Number((view.zoom * zoomFactor).toFixed(2));
  ui.zoom.slider.value = String(shown);
  if (doc.activeElement !== ui.zoom.number) ui.zoom.number.value = String(shown);
}

function toggle(pc, label, checked, title) {
  const { node } = pc;
  const row = node('label', 'switch-row pet-preview-toggle');
  const input = node('input', 'switch');
  input.type = 'checkbox';
  input.checked = checked;
  if (title) row.title = title;
  row.append(node('span', '', label), input);
  return { row, input };
}

// --- toolbar: the reset button and the background choice
function buildToolbar(pc) {
  const { node, ui, view } = pc;
  ui.resetButton = node('button', 'ghost-button pet-preview-reset', '复位');
  ui.resetButton.type = 'button';
  ui.backgroundSelect = node('select', 'pet-preview-background');
  ui.backgroundSelect.setAttribute('aria-label', '背景');
  for (const b of BACKGROUNDS) {
    const option = node('option', '', b.label);
    option.value = b.value;
    ui.backgroundSelect.append(option);
  }
  ui.customColor = node('input', 'pet-preview-background-color');
  ui.customColor.type = 'color';
  ui.customColor.value = view.custom;
  ui.customColor.setAttribute('aria-label', '自定义背景颜色');
  ui.customColor.hidden = true;
  const backgroundLabel = node('label', 'pet-preview-background-row');
  backgroundLabel.append(node('span', '', '背景'), ui.backgroundSelect, ui.customColor);
  pc.toolbar?.append(ui.resetButton, backgroundLabel);
}

// --- switches: preview interaction, the desk and the accessories
function buildToggles(pc) {
  const { ui } = pc;
  ui.interactionToggle = toggle(pc, '预览互动', Boolean(pc.interaction), INTERACTION_TITLE);
  ui.deskToggle = toggle(pc, '显示键鼠', true);
  ui.accessoriesToggle = toggle(pc, '隐藏配饰', Boolean(pc.hideAccessories));
  const toggleRow = pc.node('div', 'pet-preview-toggles');
  toggleRow.append(ui.interactionToggle.row, ui.deskToggle.row, ui.accessoriesToggle.row);
  (pc.toggles || pc.tools)?.append(toggleRow);
}

function rangeRow(pc, label, range, unit) {
  const { node } = pc;
  const row = node('div', 'pet-preview-range');
  const slider = node('input', '');
  slider.type = 'range';
  slider.min = String(range.min);
  slider.max = String(range.max);
  slider.step = String(range.step);
  slider.setAttribute('aria-label', label);
  const number = node('input', 'pet-preview-number');
  number.type = 'number';
  number.min = slider.min;
  number.max = slider.max;
  number.step = slider.step;
  number.setAttribute('aria-label', `${label}（${unit}）`);
  row.append(node('span', '', label), slider, number);
  return { row, slider, number };
}

// A slider and its number field move the view; the field shows the view
// again once committed.
function bindNumber(pc, parts, toView) {
  parts.slider.addEventListener('input', () => toView(Number(parts.slider.value)));
  parts.number.addEventListener('input', () => {
    const n = Number(parts.number.value);
    if (parts.number.value !== '' && Number.isFinite(n)) toView(n, true);
  });
  const commit = () => {
    showView(pc);
    parts.number.value = parts.slider.value;
  };
  parts.number.addEventListener('change', commit);
  parts.number.addEventListener('blur', commit);
}

// --- orbit and zoom
function buildRanges(pc) {
  const { ui, zoomFactor } = pc;
  ui.orbit = rangeRow(pc, '旋转预览', ORBIT_RANGE, '度');
  const zoomRange = {
    min: ZOOM_RANGE.min * zoomFactor,
    max: ZOOM_RANGE.max * zoomFactor,
    step: ZOOM_RANGE.step * zoomFactor,
  };
  ui.zoom = rangeRow(pc, '缩放预览', zoomRange, zoomFactor === 100 ? '%' : '倍');
  if (!pc.orbitInput) ui.orbit.row.hidden = true;
  if (!pc.zoomInput) ui.zoom.row.hidden = true;
  const hints = pc.node('p', 'pet-preview-hints', '滚轮缩放 · Ctrl + 0 复位 · 空格 + 拖动平移 · 右键拖动旋转');
  pc.tools?.append(ui.orbit.row, ui.zoom.row, hints);
  bindNumber(pc, ui.orbit, (n) => pc.setOrbit(n));
  bindNumber(pc, ui.zoom, (n) => pc.zoomTo(n / zoomFactor));
  ui.resetButton.addEventListener('click', pc.reset);
}

function applyBackground(pc) {
  const { view, ui } = pc;
  ui.customColor.hidden = view.background !== 'custom';
  const target = pc.stage || pc.host;
  target.dataset.background = view.background;
  const color = backgroundColor(view.background, view.custom);
  target.style.background = color || '';
  if (view.background === 'transparent') target.style.background = '';
}

function decorate(pc, options) {
  return decorateOptions(options, {
    hideAccessories: pc.ui.accessoriesToggle.input.checked,
    interaction: pc.ui.interactionToggle.input.checked,
  });
}

function syncAccessories(pc) {
  if (typeof pc.getOptions !== 'function') return;
  pc.call('setOptions', decorate(pc, pc.getOptions()));
}

function bindSwitches(pc) {
  const { ui, view, call } = pc;
  ui.backgroundSelect.addEventListener('change', () => {
    view.background = ui.backgroundSelect.value;
    applyBackground(pc);
  });
  ui.customColor.addEventListener('input', () => {
    view.custom = ui.customColor.value;
    applyBackground(pc);
  });
  ui.interactionToggle.input.addEventListener('change', () => {
    const on = ui.interactionToggle.input.checked;
    if (!on) {
      call('endInteraction');
      call('activity', { type: 'clear' });
    }
    if (pc.onInteraction) pc.onInteraction(on);
    else {
      call('setPreviewInteractionEnabled', on);
      syncAccessories(pc);
    }
  });
  ui.accessoriesToggle.input.addEventListener('change', () => {
    if (pc.onAccessories) pc.onAccessories(ui.accessoriesToggle.input.checked);
    else syncAccessories(pc);
  });
  ui.deskToggle.input.addEventListener('change', () => call('setPreviewDeskVisible', ui.deskToggle.input.checked));
}

export function createPreviewControls({
  host,
  stage,
  toolbar,
  toggles,
  tools,
  getPet,
  getOptions,
  interaction = false,
  hideAccessories = false,
  onInteraction,
  onAccessories,
  beforeView,
  zoomInput = true,
  orbitInput = true,
  zoomFactor = 1,
}) {
  const pc = controlsContext({
    host,
    stage,
    toolbar,
    toggles,
    tools,
    getPet,
    getOptions,
    interaction,
    hideAccessories,
    onInteraction,
    onAccessories,
    beforeView,
    zoomInput,
    orbitInput,
    zoomFactor,
  });
  const { ui, view } = pc;
  buildToolbar(pc);
  buildToggles(pc);
  buildRanges(pc);
  bindSwitches(pc);

  function sync() {
    const p = pc.pet();
    if (!p) return;
    pc.call('setPreviewDeskVisible', ui.deskToggle.input.checked);
    syncAccessories(pc);
    pc.applyView();
    showView(pc);
  }

  showView(pc);
  applyBackground(pc);
  return {
    orbit: ui.orbit.slider,
    zoom: ui.zoom.slider,
    interactionToggle: ui.interactionToggle.input,
    deskToggle: ui.deskToggle.input,
    hideAccessories: ui.accessoriesToggle.input,
    backgroundSelect: ui.backgroundSelect,
    resetButton: ui.resetButton,
    reset: pc.reset,
    pan: pc.pan,
    zoomTo: pc.zoomTo,
    setOrbit: pc.setOrbit,
    sync,
    syncAccessories: () => syncAccessories(pc),
    decorate: (options) => decorate(pc, options),
    // A canvas is bound for each newly mounted engine, which starts with
    // interaction on: it takes the switch's state (a host with its own
    // interaction handler sets it itself).
    bind(canvas, signal, isActive) {
      if (!pc.onInteraction) pc.call('setPreviewInteractionEnabled', ui.interactionToggle.input.checked);
      bindCanvas(pc, canvas, signal, isActive);
    },
    get panX() {
      return view.panX;
    },
    get panY() {
      return view.panY;
    },
    get view() {
      return { ...view };
    },
  };
}
