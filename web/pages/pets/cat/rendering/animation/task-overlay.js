// The reminder clock above the cat: a strip over its head with the next
// task's countdown, a live salary ticker and the payday count, or, while a
// reminder fires, a sign below its chin. Drawn from the renderer's
// `taskOverlay` (the last "task-overlay" payload) on every painted frame.

import { createFocusIconSvg } from '../../../focus-icons.js';
import { computeDailySalaryInfo, normalizeTaskIcon } from '../../../focus-timer.js';

export const SALARY_TICK_MS = 65;

const CSS = `
.cat-task-overlay { left: 0; top: 0; transform-origin: 50% 100%; will-change: transform; pointer-events: none; z-index: 2; }
.cat-task-overlay[hidden] { display: none; }
.cat-task-overlay.is-alert { border-radius: 15px; box-shadow: 0 3px #bd895f, 0 6px 9px #51321f30; }
.cat-task-alert { box-sizing: border-box; min-width: 164px; max-width: 218px; padding: 15px 15px 10px; border-radius: 15px;
  background: linear-gradient(#fffbed, #ffedca); border: 2px solid #e4b987; color: #70432e;
  font: bold 14px/1.35 "Microsoft YaHei", system-ui, sans-serif; text-align: center; text-wrap: balance; }
.cat-task-alert-icon { display: inline-flex; color: #cf7844; vertical-align: -2px; margin-right: 4px; }
.cat-task-strip { display: flex; align-items: center; gap: 4px; white-space: nowrap; padding: 2px 8px; border-radius: 999px;
  background: rgba(255, 251, 245, 0.95); border: 1px solid rgba(113, 85, 65, 0.18); color: #5f4634;
  font: 600 11px/14px "Microsoft YaHei", system-ui, sans-serif; font-variant-numeric: tabular-nums; }
.cat-task-strip [hidden], .cat-task-strip[hidden], .cat-task-alert[hidden] { display: none; }
.cat-task-strip-icon { display: inline-flex; color: #4f46e5; }
.cat-task-strip-label { max-width: 5.5em; overflow: hidden; text-overflow: ellipsis; }
.cat-task-strip-salary { color: #4f46e5; }
.cat-task-strip-payday { color: #936315; }
.cat-task-strip .has-rule { border-left: 1px solid #decfc1; padding-left: 4px; }
`;

function installStyle(doc) {
  if (!doc.head || doc.getElementById('fernwick-cat-task-overlay')) return;
  const style = doc.createElement('style');
  style.id = 'fernwick-cat-task-overlay';
  style.textContent = CSS;
  doc.head.appendChild(style);
}

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// Where the element goes: its bottom-centre (x, y) in view pixels and its scale.
// `width` and `height` are the element's unscaled size, `anchor` the projected
// anchor point in pixels.
export function taskOverlayLayout({ w, h, zoom = 1, width, height, anchor, alert, bubble = false }) {
  let scale = clamp((w / 296) * zoom, 0.72, 1.05);
  if (width > 0) scale = Math.min(scale, (w - 12) / width);
  scale = Math.max(scale, 0.55);
  let y;
  if (alert) {
    // A long message shrinks before the sign moves up.
    scale = Math.min(scale, Math.max(0.72, (h - anchor.y - 10) / height), (h - 10) / (height + 16));
    y = clamp(anchor.y + height * scale, (height + 16) * scale, h - 10);
  } else {
    y = clamp(anchor.y - (bubble ? 28 * scale : 0), height * scale + 6, h - 8);
  }
  const half = (width * scale) / 2;
  // An element wider than the view stays centred.
  const x = half + 4 > w - half - 4 ? w / 2 : clamp(anchor.x, half + 4, w - half - 4);
  return { x, y, scale };
}

// The parts the strip shows for a payload's items.
export function stripParts(items) {
  const list = Array.isArray(items) ? items : [];
  const task = list.find((i) => i && i.kind !== 'salary' && i.kind !== 'payday') || null;
  const salary = list.find((i) => i && i.kind === 'salary') || null;
  const payday = list.find((i) => i && i.kind === 'payday') || null;
  return {
    task: task
      ? { icon: normalizeTaskIcon(task.icon), title: String(task.title ?? ''), countdown: String(task.countdown ?? '') }
      : null,
    salary: salary
      ? { text: String(salary.text ?? ''), ruled: Boolean(task), live: salary.hideSalaryAmount !== true, item: salary }
      : null,
    payday: payday
      ? { text: String((task || salary ? payday.compactText : payday.text) ?? ''), ruled: Boolean(task || salary) }
      : null,
  };
}

function createUi(doc, layer) {
  installStyle(doc);
  const span = (className) => {
    const s = doc.createElement('span');
    s.className = className;
    return s;
  };
  const root = doc.createElement('div');
  root.className = 'cat-task-overlay';
  root.setAttribute('aria-hidden', 'true');
  const alert = doc.createElement('div');
  alert.className = 'cat-task-alert';
  const alertIcon = span('cat-task-alert-icon');
  const alertText = span('cat-task-alert-text');
  alert.append(alertIcon, alertText);
  const strip = doc.createElement('div');
  strip.className = 'cat-task-strip';
  const icon = span('cat-task-strip-icon');
  const label = span('cat-task-strip-label');
  const countdown = span('cat-task-strip-countdown');
  const salary = span('cat-task-strip-salary');
  const payday = span('cat-task-strip-payday');
  strip.append(icon, label, countdown, salary, payday);
  root.append(alert, strip);
  layer.appendChild(root);
  return {
    root,
    alert,
    alertIcon,
    alertText,
    strip,
    icon,
    label,
    countdown,
    salary,
    payday,
    payload: undefined,
    alertKey: null,
    iconKey: null,
    liveSalary: null,
    tickAt: -Infinity,
  };
}

function fill(ui, doc, alert, items) {
  ui.root.classList.toggle('is-alert', Boolean(alert));
  ui.alert.hidden = !alert;
  ui.strip.hidden = Boolean(alert);
  ui.liveSalary = null;
  if (alert) {
    const key = normalizeTaskIcon(alert.icon);
    if (key !== ui.alertKey) {
      ui.alertKey = key;
      ui.alertIcon.replaceChildren(createFocusIconSvg(key, 13, doc));
    }
    ui.alertText.textContent = alert.text;
    return;
  }
  const parts = stripParts(items);
  ui.icon.hidden = !parts.task;
  ui.label.hidden = !parts.task;
  ui.countdown.hidden = !parts.task;
  if (parts.task) {
    if (parts.task.icon !== ui.iconKey) {
      ui.iconKey = parts.task.icon;
      ui.icon.replaceChildren(createFocusIconSvg(parts.task.icon, 11, doc));
    }
    ui.label.textContent = parts.task.title;
    ui.countdown.textContent = parts.task.countdown;
  }
  ui.salary.hidden = !parts.salary;
  if (parts.salary) {
    ui.salary.textContent = parts.salary.text;
    ui.salary.classList.toggle('has-rule', parts.salary.ruled);
    if (parts.salary.live) ui.liveSalary = parts.salary.item;
  }
  ui.payday.hidden = !parts.payday;
  if (parts.payday) {
    ui.payday.textContent = parts.payday.text;
    ui.payday.classList.toggle('has-rule', parts.payday.ruled);
  }
  ui.tickAt = -Infinity;
}

// The mask of the held sign: two elliptical cut-outs where the paws meet its
// top edge, in the element's own (unscaled) pixels.
export function signMask(paws, place, width) {
  const scale = place.scale || 1;
  const left = place.x - (width * scale) / 2;
  // 0.075 of the paws' distance in device coordinates (twice the pixels) times the view width
  const radius = Math.max(1, Math.min(21, (0.15 * Math.abs(paws.right.x - paws.left.x)) / scale));
  const height = 0.58 * radius;
  const at = (x) => Math.round(((x - left) / scale) * 10) / 10;
  const hole = (x) =>
    `radial-gradient(${radius.toFixed(1)}px ${height.toFixed(1)}px at ${at(x)}px 0px, transparent 98%, #000 100%)`;
  return `${hole(paws.left.x)}, ${hole(paws.right.x)}`;
}

// Called by the overlay step with the renderer as `this`.
export function updateTaskOverlay(frame) {
  const layer = this.chipLayer;
  if (!layer) return;
  const payload = this.taskOverlay;
  const alert =
    payload && payload.alert && typeof payload.alert.text === 'string' && payload.alert.text ? payload.alert : null;
  const items = payload && payload.showOverlay === true && Array.isArray(payload.items) ? payload.items : [];
  let ui = this.taskOverlayUi;
  if (!alert && !items.length) {
    if (ui) ui.root.hidden = true;
    return;
  }
  const doc = layer.ownerDocument;
  if (!ui) ui = this.taskOverlayUi = createUi(doc, layer);
  ui.root.hidden = false;
  if (ui.payload !== payload) {
    ui.payload = payload;
    fill(ui, doc, alert, items);
  }
  if (!alert && ui.liveSalary) {
    const t = (this.wallClock || Date.now)();
    if (t - ui.tickAt >= SALARY_TICK_MS) {
      ui.tickAt = t;
      const text = `¥${computeDailySalaryInfo(ui.liveSalary, t).earnedText}`;
      if (ui.salary.textContent !== text) ui.salary.textContent = text;
    }
  }

  const { w, h } = frame;
  const p = (this.taskScratch ??= new this.THREE.Vector3());
  const holding = Boolean(alert && frame.holdingSign && this.vPaws);
  let paws = null;
  if (holding) {
    // The sign rests on the two front feet.
    const l = this.vPaws.L.pos;
    const r = this.vPaws.R.pos;
    const project = (x, y, z) => {
      p.set(x, y, z).project(this.camera);
      return { x: ((p.x + 1) / 2) * w, y: ((1 - p.y) / 2) * h };
    };
    paws = { left: project(l[0], l[1], l[2]), right: project(r[0], r[1], r[2]) };
    p.set((l[0] + r[0]) / 2, (l[1] + r[1]) / 2 + 0.015, (l[2] + r[2]) / 2);
  } else {
    this.head.getWorldPosition(p);
    p.y += alert ? -0.44 : 0.86;
  }
  p.project(this.camera);
  const anchor = { x: ((p.x + 1) / 2) * w, y: ((1 - p.y) / 2) * h };
  const bubble = Boolean(this.lifeBubble && this.lifeBubble.isConnected !== false && !this.lifeBubble.hidden);
  const place = taskOverlayLayout({
    w,
    h,
    zoom: this.camera.zoom || 1,
    width: ui.root.offsetWidth,
    height: ui.root.offsetHeight,
    anchor,
    alert: Boolean(alert),
    bubble,
  });
  // Measured at the layer's origin, so the element keeps its natural width.
  ui.root.style.transform = `translate(${place.x}px, ${place.y}px) translate(-50%, -100%) scale(${place.scale})`;
  // Two shallow cut-outs in the sign's top edge let the paws show in front of it.
  const mask = paws ? signMask(paws, place, ui.root.offsetWidth) : '';
  if (mask !== ui.mask) {
    ui.mask = mask;
    ui.root.style.webkitMaskImage = mask;
    ui.root.style.maskImage = mask;
    ui.root.style.webkitMaskComposite = mask ? 'source-in' : '';
    ui.root.style.maskComposite = mask ? 'intersect' : '';
  }
}
