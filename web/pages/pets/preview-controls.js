// View controls shared by the live pet previews of the main window: orbit,
// zoom and pan, a background choice, switches for preview interaction, the
// desk and accessories, and the mouse and keyboard handling on the canvas.
// The view math is exported on its own so that it can be checked without a
// page.

import { isObject } from '../../utils/values.js';
import { nodeBuilder } from '../../utils/dom.js';

export const ORBIT_RANGE = Object.freeze({ min: -180, max: 180, step: 1 });
export const ZOOM_RANGE = Object.freeze({ min: 0.5, max: 6, step: 0.01 });
export const PAN_LIMIT = 2;
export const WHEEL_CLAMP = 300;
export const BACKGROUNDS = Object.freeze([
  { value: 'default', label: '默认' },
  { value: 'transparent', label: '透明' },
  { value: 'gray', label: '灰色', color: '#e5e7eb' },
  { value: 'white', label: '白色', color: '#ffffff' },
  { value: 'custom', label: '自定义' },
]);
export const DEFAULT_CUSTOM_BACKGROUND = '#e5e7eb';
export const INTERACTION_TITLE = '开启后，点击画面可体验打字、鼠标跟随和抚摸';

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

export const clampPan = (v) => clamp(Number.isFinite(v) ? v : 0, -PAN_LIMIT, PAN_LIMIT);

// Yaw after dragging dx pixels from a start yaw, wrapped into -180..180.
export function orbitFromDrag(startYaw, dx) {
  return ((((startYaw + dx * 0.55 + 540) % 360) + 360) % 360) - 180;
}

// A wheel event's delta in pixels (lines × 16, pages × the canvas height), clamped.
export function wheelPixels(deltaY, deltaMode, pageHeight) {
  const factor = deltaMode === 1 ? 16 : deltaMode === 2 ? pageHeight : 1;
  return clamp(deltaY * factor, -WHEEL_CLAMP, WHEEL_CLAMP);
}

export const wheelZoom = (zoom, pixels) => zoom * Math.exp(-0.002 * pixels);

// Zooming from `from` to `to` about the point (x, y) in centred unit canvas
// coordinates keeps that point where it is.
export function zoomAbout(pan, from, to, x = 0, y = 0) {
  const k = from > 0 ? to / from : 1;
  return { x: clampPan(x - (x - pan.x) * k), y: clampPan(y - (y - pan.y) * k) };
}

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

// Keys that zoom or reset with Ctrl or Meta held.
export function zoomKey(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  if (event.key === '=' || event.key === '+' || event.code === 'NumpadAdd') return 'in';
  if (event.key === '-' || event.code === 'NumpadSubtract') return 'out';
  if (event.key === '0' || event.code === 'Numpad0') return 'reset';
  return null;
}

const isFormField = (target) =>
  Boolean(
    target &&
    target.closest &&
    target.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"]'),
  );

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
  const doc = host.ownerDocument;
  const win = doc.defaultView;
  const view = { orbit: 0, zoom: 1, panX: 0, panY: 0, background: 'default', custom: DEFAULT_CUSTOM_BACKGROUND };
  const pet = () => (typeof getPet === 'function' ? getPet() : null);
  const call = (name, ...args) => {
    const p = pet();
    if (p && typeof p[name] === 'function') {
      try {
        return p[name](...args);
      } catch (error) {
        console.error(error);
      }
    }
    return undefined;
  };

  const node = nodeBuilder(doc);
  const toggle = (label, checked, title) => {
    const row = node('label', 'switch-row pet-preview-toggle');
    const input = node('input', 'switch');
    input.type = 'checkbox';
    input.checked = checked;
    if (title) row.title = title;
    row.append(node('span', '', label), input);
    return { row, input };
  };

  // --- toolbar ---------------------------------------------------------------
  const resetButton = node('button', 'ghost-button pet-preview-reset', '复位');
  resetButton.type = 'button';
  const backgroundSelect = node('select', 'pet-preview-background');
  backgroundSelect.setAttribute('aria-label', '背景');
  for (const b of BACKGROUNDS) {
    const option = node('option', '', b.label);
    option.value = b.value;
    backgroundSelect.append(option);
  }
  const customColor = node('input', 'pet-preview-background-color');
  customColor.type = 'color';
  customColor.value = view.custom;
  customColor.setAttribute('aria-label', '自定义背景颜色');
  customColor.hidden = true;
  const backgroundLabel = node('label', 'pet-preview-background-row');
  backgroundLabel.append(node('span', '', '背景'), backgroundSelect, customColor);
  toolbar?.append(resetButton, backgroundLabel);

  // --- switches ------------------------------------------------------------------
  const interactionToggle = toggle('预览互动', Boolean(interaction), INTERACTION_TITLE);
  const deskToggle = toggle('显示键鼠', true);
  const accessoriesToggle = toggle('隐藏配饰', Boolean(hideAccessories));
  const toggleRow = node('div', 'pet-preview-toggles');
  toggleRow.append(interactionToggle.row, deskToggle.row, accessoriesToggle.row);
  (toggles || tools)?.append(toggleRow);

  // --- orbit and zoom ------------------------------------------------------------
  const rangeRow = (label, range, unit) => {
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
  };
  const orbit = rangeRow('旋转预览', ORBIT_RANGE, '度');
  const zoomRange = {
    min: ZOOM_RANGE.min * zoomFactor,
    max: ZOOM_RANGE.max * zoomFactor,
    step: ZOOM_RANGE.step * zoomFactor,
  };
  const zoom = rangeRow('缩放预览', zoomRange, zoomFactor === 100 ? '%' : '倍');
  if (!orbitInput) orbit.row.hidden = true;
  if (!zoomInput) zoom.row.hidden = true;
  const hints = node('p', 'pet-preview-hints', '滚轮缩放 · Ctrl + 0 复位 · 空格 + 拖动平移 · 右键拖动旋转');
  tools?.append(orbit.row, zoom.row, hints);

  function applyView() {
    beforeView?.(view);
    call('setOrbit', view.orbit, 0);
    call('setPreviewZoom', view.zoom);
    call('setPreviewPan', view.panX, view.panY);
  }

  function showView() {
    orbit.slider.value = String(Math.round(view.orbit));
    if (doc.activeElement !== orbit.number) orbit.number.value = String(Math.round(view.orbit));
    const shown = Number((view.zoom * zoomFactor).toFixed(2));
    zoom.slider.value = String(shown);
    if (doc.activeElement !== zoom.number) zoom.number.value = String(shown);
  }

  function setOrbit(deg) {
    view.orbit = clamp(Number.isFinite(deg) ? deg : 0, ORBIT_RANGE.min, ORBIT_RANGE.max);
    applyView();
    showView();
  }

  function zoomTo(value, x = 0, y = 0) {
    const next = clamp(Number.isFinite(value) ? value : 1, ZOOM_RANGE.min, ZOOM_RANGE.max);
    const pan = zoomAbout({ x: view.panX, y: view.panY }, view.zoom, next, x, y);
    view.zoom = next;
    view.panX = pan.x;
    view.panY = pan.y;
    applyView();
    showView();
    return next;
  }

  function pan(x, y) {
    view.panX = clampPan(x);
    view.panY = clampPan(y);
    applyView();
  }

  function reset() {
    view.zoom = 1;
    view.panX = 0;
    view.panY = 0;
    view.orbit = 0;
    applyView();
    showView();
  }

  const bindNumber = (parts, toView) => {
    parts.slider.addEventListener('input', () => toView(Number(parts.slider.value)));
    parts.number.addEventListener('input', () => {
      const n = Number(parts.number.value);
      if (parts.number.value !== '' && Number.isFinite(n)) toView(n, true);
    });
    const commit = () => {
      showView();
      parts.number.value = parts.slider.value;
    };
    parts.number.addEventListener('change', commit);
    parts.number.addEventListener('blur', commit);
  };
  bindNumber(orbit, (n) => setOrbit(n));
  bindNumber(zoom, (n) => zoomTo(n / zoomFactor));
  resetButton.addEventListener('click', reset);

  function applyBackground() {
    customColor.hidden = view.background !== 'custom';
    const target = stage || host;
    target.dataset.background = view.background;
    const color = backgroundColor(view.background, view.custom);
    target.style.background = color || '';
    if (view.background === 'transparent') target.style.background = '';
  }
  backgroundSelect.addEventListener('change', () => {
    view.background = backgroundSelect.value;
    applyBackground();
  });
  customColor.addEventListener('input', () => {
    view.custom = customColor.value;
    applyBackground();
  });

  function sync() {
    const p = pet();
    if (!p) return;
    call('setPreviewDeskVisible', deskToggle.input.checked);
    syncAccessories();
    applyView();
    showView();
  }

  function decorate(options) {
    return decorateOptions(options, {
      hideAccessories: accessoriesToggle.input.checked,
      interaction: interactionToggle.input.checked,
    });
  }

  function syncAccessories() {
    if (typeof getOptions !== 'function') return;
    call('setOptions', decorate(getOptions()));
  }

  interactionToggle.input.addEventListener('change', () => {
    const on = interactionToggle.input.checked;
    if (!on) {
      call('endInteraction');
      call('activity', { type: 'clear' });
    }
    if (onInteraction) onInteraction(on);
    else {
      call('setPreviewInteractionEnabled', on);
      syncAccessories();
    }
  });
  accessoriesToggle.input.addEventListener('change', () => {
    if (onAccessories) onAccessories(accessoriesToggle.input.checked);
    else syncAccessories();
  });
  deskToggle.input.addEventListener('change', () => call('setPreviewDeskVisible', deskToggle.input.checked));

  // --- canvas binding -----------------------------------------------------------------
  function bind(canvas, signal, isActive = () => true) {
    if (!canvas) return;
    const opts = { signal };
    let drag = null;
    let spaceHeld = false;
    let hovered = false;
    const interacting = () => interactionToggle.input.checked;
    const unit = (event) => {
      const rect = canvas.getBoundingClientRect();
      return {
        x: clamp(((event.clientX - rect.left) / Math.max(1, rect.width)) * 2 - 1, -1, 1),
        y: clamp(((event.clientY - rect.top) / Math.max(1, rect.height)) * 2 - 1, -1, 1),
        rect,
      };
    };
    const endDrag = () => {
      if (drag && drag.pointerId !== undefined && host.hasPointerCapture?.(drag.pointerId)) {
        try {
          host.releasePointerCapture(drag.pointerId);
        } catch {
          /* already released */
        }
      }
      drag = null;
    };
    const clearInput = () => {
      endDrag();
      call('activity', { type: 'clear' });
    };

    host.addEventListener(
      'pointerenter',
      () => {
        hovered = true;
      },
      opts,
    );
    host.addEventListener(
      'pointerleave',
      () => {
        hovered = false;
      },
      opts,
    );
    host.addEventListener(
      'pointerdown',
      (event) => {
        if (event.button === 1 || (event.button === 0 && spaceHeld)) {
          drag = {
            kind: 'pan',
            x: event.clientX,
            y: event.clientY,
            panX: view.panX,
            panY: view.panY,
            pointerId: event.pointerId,
          };
        } else if (event.button === 2) {
          drag = { kind: 'orbit', x: event.clientX, yaw: view.orbit, pointerId: event.pointerId };
        } else if (event.button === 0 && !interacting()) {
          event.preventDefault();
          return;
        } else if (event.button === 0) {
          canvas.focus?.({ preventScroll: true });
          call('activity', { type: 'button', button: 1, down: true });
          return;
        } else {
          return;
        }
        event.preventDefault();
        try {
          host.setPointerCapture(event.pointerId);
        } catch {
          /* not capturable */
        }
      },
      opts,
    );
    host.addEventListener(
      'pointermove',
      (event) => {
        if (drag && drag.kind === 'pan') {
          const { rect } = unit(event);
          pan(
            drag.panX + (event.clientX - drag.x) / Math.max(1, rect.width),
            drag.panY + (event.clientY - drag.y) / Math.max(1, rect.height),
          );
          return;
        }
        if (drag && drag.kind === 'orbit') {
          setOrbit(orbitFromDrag(drag.yaw, event.clientX - drag.x));
          return;
        }
        if (interacting() && event.target === canvas) {
          const { x, y } = unit(event);
          call('activity', { type: 'move', x, y });
        }
      },
      opts,
    );
    const release = (event) => {
      if (drag) {
        endDrag();
        return;
      }
      if (event.button === 0 && interacting()) call('activity', { type: 'button', button: 1, down: false });
    };
    win.addEventListener('pointerup', release, opts);
    host.addEventListener('contextmenu', (event) => event.preventDefault(), opts);
    host.addEventListener(
      'wheel',
      (event) => {
        event.preventDefault();
        const { x, y, rect } = unit(event);
        // Pan is measured in canvas sizes from the centre, down and right positive.
        zoomTo(wheelZoom(view.zoom, wheelPixels(event.deltaY, event.deltaMode, rect.height)), x / 2, y / 2);
      },
      { signal, passive: false },
    );
    const keyOnCanvas = (event, down) => {
      if (!interacting() || doc.activeElement !== canvas) return;
      if (event.key === 'Tab' || event.key === 'Escape' || event.ctrlKey || event.metaKey || event.altKey) return;
      call('activity', { type: 'key', code: event.code, down });
    };
    win.addEventListener(
      'keydown',
      (event) => {
        if (!isActive() || isFormField(event.target)) return;
        if (hovered || doc.activeElement === canvas || spaceHeld) {
          if (event.code === 'Space' && !event.ctrlKey && !event.metaKey && !event.altKey && !interacting()) {
            spaceHeld = true;
            event.preventDefault();
          }
          const key = zoomKey(event);
          if (key) {
            event.preventDefault();
            if (key === 'in') zoomTo(view.zoom * 1.1);
            else if (key === 'out') zoomTo(view.zoom / 1.1);
            else reset();
            return;
          }
        }
        keyOnCanvas(event, true);
      },
      opts,
    );
    win.addEventListener(
      'keyup',
      (event) => {
        if (event.code === 'Space') spaceHeld = false;
        keyOnCanvas(event, false);
      },
      opts,
    );
    canvas.addEventListener('blur', clearInput, opts);
    win.addEventListener(
      'blur',
      () => {
        spaceHeld = false;
        clearInput();
      },
      opts,
    );
    signal?.addEventListener('abort', clearInput, { once: true });
  }

  showView();
  applyBackground();
  return {
    orbit: orbit.slider,
    zoom: zoom.slider,
    interactionToggle: interactionToggle.input,
    deskToggle: deskToggle.input,
    hideAccessories: accessoriesToggle.input,
    backgroundSelect,
    resetButton,
    reset,
    pan,
    zoomTo,
    setOrbit,
    sync,
    syncAccessories,
    decorate,
    bind,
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
