// The shared colour dialog and the small popover layer it (and the date
// picker) opens in.
//
// A classic script: each block keeps its helpers out of the global scope
// (strict code scopes functions declared in a block), and only
// `window.uiPopover` and `window.sharedColorPicker` are published.
'use strict';

// A small popover layer for the shared controls: the shell's web view has no
// popover attribute, so each panel is a fixed element in the top layer's
// place, dismissed by a press outside it or by Escape, placed below its
// anchor with a 6-pixel gap and kept 8 pixels inside the window.
{
  const GAP = 6;
  const MARGIN = 8;
  const open = new Set();

  function place(panel, anchor) {
    const a = anchor.getBoundingClientRect();
    const w = panel.offsetWidth;
    const h = panel.offsetHeight;
    const vw = document.documentElement.clientWidth || window.innerWidth;
    const vh = document.documentElement.clientHeight || window.innerHeight;
    let left = a.left;
    let top = a.bottom + GAP;
    if (top + h > vh - MARGIN) top = a.top - GAP - h; // no room below: above the anchor
    left = Math.min(Math.max(MARGIN, left), Math.max(MARGIN, vw - MARGIN - w));
    top = Math.min(Math.max(MARGIN, top), Math.max(MARGIN, vh - MARGIN - h));
    panel.style.left = `${Math.round(left)}px`;
    panel.style.top = `${Math.round(top)}px`;
  }

  function create(className, label) {
    const panel = document.createElement('section');
    panel.className = `ui-popover ${className}`;
    panel.hidden = true;
    panel.setAttribute('role', 'dialog');
    if (label) panel.setAttribute('aria-label', label);
    document.body.appendChild(panel);
    return {
      panel,
      anchor: null,
      onDismiss: null,
      show(anchor, onDismiss) {
        for (const other of [...open]) if (other !== this) other.hide(true);
        this.anchor = anchor;
        this.onDismiss = onDismiss || null;
        panel.hidden = false;
        place(panel, anchor);
        open.add(this);
      },
      reposition() {
        if (!panel.hidden && this.anchor) place(panel, this.anchor);
      },
      hide(dismissed) {
        if (panel.hidden) return;
        panel.hidden = true;
        open.delete(this);
        const cb = this.onDismiss;
        this.onDismiss = null;
        if (dismissed && cb) cb();
      },
      get isOpen() {
        return !panel.hidden;
      },
    };
  }

  document.addEventListener(
    'pointerdown',
    (event) => {
      for (const p of [...open]) {
        if (p.panel.contains(event.target) || (p.anchor && p.anchor.contains(event.target))) continue;
        p.hide(true);
      }
    },
    true,
  );
  document.addEventListener(
    'keydown',
    (event) => {
      if (event.key !== 'Escape' || !open.size) return;
      const last = [...open].pop();
      last.hide(true);
      event.stopPropagation();
      event.preventDefault();
    },
    true,
  );
  window.addEventListener('resize', () => {
    for (const p of [...open]) p.hide(true);
  });

  window.uiPopover = { create, place };
}

// The shared colour dialog: replaces native colour inputs and remembers the
// recent colours of each field.
{
  const HISTORY_KEY = 'fernwick.recent-colors.by-field.v1';
  const MAX_RECENT = 12;
  const NO_EYEDROPPER = '当前环境不支持屏幕吸色，请在取色器中选择颜色。';

  function normalizeHex(text) {
    let t = String(text == null ? '' : text).trim();
    if (t.startsWith('#')) t = t.slice(1);
    if (/^[0-9a-fA-F]{6}$/.test(t)) return `#${t.toLowerCase()}`;
    if (/^[0-9a-fA-F]{3}$/.test(t))
      return `#${t
        .split('')
        .map((c) => c + c)
        .join('')
        .toLowerCase()}`;
    return null;
  }

  function loadAll() {
    try {
      const raw = JSON.parse(window.localStorage.getItem(HISTORY_KEY) || '{}');
      return raw && typeof raw === 'object' && !Array.isArray(raw) ? raw : {};
    } catch (_) {
      return {};
    }
  }
  function saveAll(all) {
    try {
      window.localStorage.setItem(HISTORY_KEY, JSON.stringify(all));
    } catch (_) {
      /* storage refused */
    }
  }
  function loadHistory(key) {
    const list = Array.isArray(loadAll()[key]) ? loadAll()[key] : [];
    const out = [];
    for (const c of list) {
      const n = normalizeHex(c);
      if (n && !out.includes(n)) out.push(n);
      if (out.length >= MAX_RECENT) break;
    }
    return out;
  }
  function pushHistory(key, colour) {
    const all = loadAll();
    const list = loadHistory(key).filter((c) => c !== colour);
    list.unshift(colour);
    all[key] = list.slice(0, MAX_RECENT);
    saveAll(all);
  }
  function clearHistory(key) {
    const all = loadAll();
    delete all[key];
    saveAll(all);
  }

  const hex2 = (n) => Math.round(n).toString(16).padStart(2, '0');

  function hsvToHex(h, s, v) {
    s /= 100;
    v /= 100;
    const channel = (n) => {
      const k = (n + h / 60) % 6;
      return hex2(255 * v * (1 - s * Math.max(0, Math.min(k, 4 - k, 1))));
    };
    return `#${channel(5)}${channel(3)}${channel(1)}`;
  }

  function rgbOf(hex) {
    return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  }

  const clamp = (x, lo, hi) => Math.min(hi, Math.max(lo, x));

  let dialog = null;
  let request = null;
  const st = { hue: 0, sat: 0, val: 100, colour: '#ffffff', dirty: false, history: [] };

  function setFromHex(text) {
    const colour = normalizeHex(text) || '#ffffff';
    const [r, g, b] = rgbOf(colour).map((c) => c / 255);
    const max = Math.max(r, g, b);
    const min = Math.min(r, g, b);
    st.val = max * 100;
    st.sat = max === 0 ? 0 : ((max - min) / max) * 100;
    if (max !== min) {
      let h;
      const d = max - min;
      if (max === r) h = ((g - b) / d) % 6;
      else if (max === g) h = (b - r) / d + 2;
      else h = (r - g) / d + 4;
      st.hue = (h * 60 + 360) % 360;
    }
    st.colour = colour;
  }

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // The dialog's elements: head, saturation-value plane, hue slider, recent
  // colours, the HEX entry with the eye dropper and the RGB fields.
  function buildParts() {
    const pop = window.uiPopover.create('ui-color-dialog', '调色板');
    const p = pop.panel;
    const head = el('header', 'ui-color-head');
    const title = el('strong', 'ui-color-title', '调色板');
    const close = el('button', 'ui-color-close', '×');
    close.type = 'button';
    close.setAttribute('aria-label', '关闭调色板');
    head.append(title, close);
    const plane = el('div', 'ui-color-plane');
    plane.tabIndex = 0;
    plane.setAttribute('role', 'slider');
    plane.setAttribute('aria-label', '饱和度与亮度，方向键调整');
    const point = el('span', 'ui-color-point');
    plane.append(point);
    const hue = el('input', 'ui-color-hue');
    Object.assign(hue, { type: 'range', min: '0', max: '360', step: '1' });
    hue.setAttribute('aria-label', '色相');
    hue.dataset.uiNative = '';
    const recentHead = el('div', 'ui-color-recent-head');
    const clear = el('button', 'ui-color-clear', '清空');
    clear.type = 'button';
    recentHead.append(el('span', '', '最近使用'), clear);
    const recent = el('div', 'ui-color-recent');
    const entry = el('div', 'ui-color-entry');
    const swatch = el('span', 'ui-color-swatch');
    const hexField = el('input', 'ui-color-hex');
    Object.assign(hexField, { type: 'text', maxLength: 7, spellcheck: false });
    hexField.setAttribute('aria-label', 'HEX 颜色值');
    const dropper = el('button', 'ui-color-dropper', '吸取屏幕颜色');
    dropper.type = 'button';
    dropper.title = '吸取屏幕颜色（Esc 取消）';
    const rgbToggle = el('button', 'ui-color-rgb-toggle', 'RGB');
    rgbToggle.type = 'button';
    entry.append(swatch, hexField, dropper, rgbToggle);
    const rgbRow = el('div', 'ui-color-rgb');
    rgbRow.hidden = true;
    const rgbFields = ['R', 'G', 'B'].map((name) => {
      const label = el('label', '', name);
      const input = el('input');
      Object.assign(input, { type: 'number', min: '0', max: '255', step: '1' });
      input.dataset.uiNative = '';
      label.append(input);
      rgbRow.append(label);
      return input;
    });
    const error = el('div', 'ui-color-error');
    const note = el('div', 'ui-color-note');
    note.setAttribute('role', 'status');
    p.append(head, plane, hue, recentHead, recent, entry, rgbRow, error, note);
    return {
      pop,
      title,
      close,
      plane,
      point,
      hue,
      clear,
      recent,
      swatch,
      hexField,
      dropper,
      rgbToggle,
      rgbRow,
      rgbFields,
      error,
      note,
    };
  }

  // A new colour chosen in the dialog: drawn, and reported to the field.
  function apply(d) {
    st.dirty = true;
    draw(d);
    if (request && request.onInput) request.onInput(st.colour);
  }
  function fromHsv(d) {
    st.colour = hsvToHex(st.hue, st.sat, st.val);
    apply(d);
  }
  function takeHex(d, colour) {
    setFromHex(colour);
    apply(d);
  }

  // The plane by pointer (dragging) and arrow keys (Shift for steps of 10), and the hue slider.
  function wirePlane(d) {
    const { plane, hue } = d;
    function planeAt(event) {
      const r = plane.getBoundingClientRect();
      st.sat = clamp(((event.clientX - r.left) / Math.max(1, r.width)) * 100, 0, 100);
      st.val = clamp(100 - ((event.clientY - r.top) / Math.max(1, r.height)) * 100, 0, 100);
      fromHsv(d);
    }
    plane.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      plane.setPointerCapture(event.pointerId);
      planeAt(event);
    });
    plane.addEventListener('pointermove', (event) => {
      if (plane.hasPointerCapture && plane.hasPointerCapture(event.pointerId)) planeAt(event);
    });
    plane.addEventListener('keydown', (event) => {
      const step = event.shiftKey ? 10 : 1;
      const moves = {
        ArrowLeft: ['sat', -step],
        ArrowRight: ['sat', step],
        ArrowUp: ['val', step],
        ArrowDown: ['val', -step],
      };
      const move = moves[event.key];
      if (!move) return;
      event.preventDefault();
      st[move[0]] = clamp(st[move[0]] + move[1], 0, 100);
      fromHsv(d);
    });
    hue.addEventListener('input', () => {
      st.hue = clamp(Number(hue.value) || 0, 0, 360);
      fromHsv(d);
    });
  }

  // The HEX field, the RGB fields and the eye dropper.
  function wireEntry(d) {
    const { hexField, error, rgbFields, rgbRow } = d;
    hexField.addEventListener('input', () => {
      const n = normalizeHex(hexField.value);
      if (!n) return;
      error.textContent = '';
      takeHex(d, n);
    });
    hexField.addEventListener('change', () => {
      if (!normalizeHex(hexField.value)) error.textContent = '请输入有效的 HEX 颜色';
    });
    hexField.addEventListener('blur', () => draw(d));
    rgbFields.forEach((input) =>
      input.addEventListener('input', () => {
        const values = rgbFields.map((f) => Number(f.value));
        if (values.some((v) => !Number.isInteger(v) || v < 0 || v > 255)) return;
        takeHex(d, `#${values.map(hex2).join('')}`);
      }),
    );
    d.rgbToggle.addEventListener('click', () => {
      rgbRow.hidden = !rgbRow.hidden;
    });
    d.dropper.addEventListener('click', async () => {
      // Without a screen eyedropper the colour is chosen in the dialog itself.
      if (typeof window.EyeDropper !== 'function') {
        d.note.textContent = NO_EYEDROPPER;
        d.plane.focus();
        return;
      }
      d.note.textContent = '';
      try {
        const result = await new window.EyeDropper().open();
        const n = normalizeHex(result && result.sRGBHex);
        if (n) takeHex(d, n);
      } catch (_) {
        /* cancelled or refused: nothing changes */
      }
    });
  }

  function drawRecent(d) {
    const { recent } = d;
    recent.textContent = '';
    if (!st.history.length) {
      recent.append(el('span', 'ui-color-empty', '选过的颜色会出现在这里'));
      return;
    }
    for (const colour of st.history) {
      const chip = el('button', 'ui-color-chip');
      chip.type = 'button';
      chip.style.background = colour;
      chip.setAttribute('aria-label', `使用颜色 ${colour}`);
      chip.title = colour.toUpperCase();
      chip.addEventListener('click', () => takeHex(d, colour));
      recent.append(chip);
    }
  }

  function draw(d) {
    const { plane, point, hue, swatch, hexField, rgbFields } = d;
    plane.style.setProperty('--hue-color', hsvToHex(st.hue, 100, 100));
    point.style.left = `${st.sat}%`;
    point.style.top = `${100 - st.val}%`;
    hue.value = String(Math.round(st.hue));
    swatch.style.background = st.colour;
    if (document.activeElement !== hexField) hexField.value = st.colour;
    rgbOf(st.colour).forEach((v, i) => {
      if (document.activeElement !== rgbFields[i]) rgbFields[i].value = String(v);
    });
    plane.setAttribute('aria-valuetext', st.colour);
  }

  function build() {
    const d = buildParts();
    wirePlane(d);
    wireEntry(d);
    d.clear.addEventListener('click', () => {
      if (!request) return;
      clearHistory(request.historyKey);
      st.history = [];
      drawRecent(d);
    });
    d.close.addEventListener('click', () => finish());
    return { ...d, draw: () => draw(d), drawRecent: () => drawRecent(d) };
  }

  function finish() {
    if (!request) return;
    const done = request;
    request = null;
    if (dialog.pop.isOpen) dialog.pop.hide(false);
    if (st.dirty) {
      pushHistory(done.historyKey, st.colour);
      st.dirty = false;
      if (done.onChange) done.onChange(st.colour);
    }
    done.anchor.setAttribute('aria-expanded', 'false');
    if (done.anchor.isConnected && typeof done.anchor.focus === 'function') done.anchor.focus();
  }

  function open(options) {
    const anchor = options && options.anchor;
    if (!anchor || anchor.disabled) return;
    if (!dialog) dialog = build();
    finish();
    const label = options.label || '';
    request = {
      anchor,
      label,
      historyKey: options.historyKey || label || anchor.id || '颜色',
      onInput: options.onInput,
      onChange: options.onChange,
    };
    st.history = loadHistory(request.historyKey);
    st.dirty = false;
    setFromHex(options.value);
    dialog.error.textContent = '';
    dialog.note.textContent = '';
    dialog.draw();
    dialog.drawRecent();
    dialog.title.textContent = label || '调色板';
    dialog.pop.panel.setAttribute('aria-label', label || '调色板');
    anchor.setAttribute('aria-expanded', 'true');
    dialog.pop.show(anchor, () => finish());
    dialog.plane.focus();
  }

  function close() {
    finish();
  }

  function inputLabel(input) {
    const aria = input.getAttribute('aria-label');
    if (aria) return aria;
    const label =
      input.closest('label') || (input.id && document.querySelector(`label[for="${CSS.escape(input.id)}"]`));
    const span = label && label.querySelector('span');
    if (span && span.textContent.trim()) return span.textContent.trim();
    return input.id || '颜色';
  }

  // Native colour inputs anywhere open the shared dialog instead.
  document.addEventListener(
    'click',
    (event) => {
      const input = event.target instanceof Element ? event.target.closest('input[type=color]') : null;
      if (!input || input.disabled) return;
      event.preventDefault();
      event.stopPropagation();
      const label = inputLabel(input);
      open({
        anchor: input,
        value: input.value,
        label,
        historyKey: input.dataset.colorHistory || input.id || label,
        onInput: (colour) => {
          input.value = colour;
          input.dispatchEvent(new Event('input', { bubbles: true }));
        },
        onChange: (colour) => {
          input.value = colour;
          input.dispatchEvent(new Event('change', { bubbles: true }));
        },
      });
    },
    true,
  );

  window.sharedColorPicker = { open, close, normalizeHex, hsvToHex };
}
