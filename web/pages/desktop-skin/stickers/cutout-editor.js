// The sticker cut-out dialog: the user removes a picture's background, at
// one click and with erase and restore brushes, over a mask that leaves the
// original untouched; "应用到贴纸" hands the masked picture (or nothing when
// everything is kept) to `onSave`.

import {
  TOLERANCE,
  BRUSH,
  fullMask,
  maskFromCutout,
  backgroundMask,
  paintMask,
  maskedPixels,
  keepsAll,
  anyVisible,
  pushUndo,
} from './cutout.js';
import { elementBuilder } from '../../../utils/dom.js';
import { errorText as messageOf } from '../../../utils/values.js';

export const TEXT = {
  title: '选择性抠图',
  auto: '一键抠图',
  erase: '擦除背景',
  restore: '恢复主体',
  original: '查看原图',
  undo: '撤销',
  reset: '恢复原图',
  apply: '应用到贴纸',
  cancel: '取消',
  tolerance: '背景容差',
  brush: '画笔大小',
  undone: '已撤销上一步',
  resetDone: '已恢复原图，点击应用后保存。',
  autoDone: '已去除外围背景。可用“恢复主体”补回误删部分，或用“擦除背景”修整。',
  saving: '正在保存抠图结果…',
  allErased: '图片已全部擦除，请撤销或恢复主体后再应用。',
  saveFailed: '保存失败：',
  unreadable: '图片无法读取',
};

const el = (doc, tag, props = {}, children = []) => elementBuilder(doc)(tag, props, children);

function loadPicture(doc, source) {
  return new Promise((resolve, reject) => {
    const img = new doc.defaultView.Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error(TEXT.unreadable));
    img.src = source;
  });
}

function pixelsOf(doc, img, width, height) {
  const canvas = el(doc, 'canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  ctx.drawImage(img, 0, 0, width, height);
  return ctx.getImageData(0, 0, width, height);
}

// The dialog's buttons, sliders and canvas.
function buildControls(e) {
  const { doc, ui } = e;
  const canvas = el(doc, 'canvas', { className: 'cutout-canvas', 'aria-label': '抠图画布' });
  canvas.width = e.width;
  canvas.height = e.height;
  const button = (text, id) => el(doc, 'button', { type: 'button', className: 'skin-button', id, text });
  const parts = {
    canvas,
    ctx: canvas.getContext('2d'),
    status: el(doc, 'p', { className: 'cutout-status', role: 'status', 'aria-live': 'polite' }),
    auto: button(TEXT.auto, 'cutout-auto'),
    erase: button(TEXT.erase, 'cutout-erase'),
    restore: button(TEXT.restore, 'cutout-restore'),
    undo: button(TEXT.undo, 'cutout-undo'),
    reset: button(TEXT.reset, 'cutout-reset'),
    apply: button(TEXT.apply, 'cutout-apply'),
  };
  parts.apply.classList.add('skin-apply');
  parts.cancel = button(TEXT.cancel, 'cutout-cancel');
  parts.close = el(doc, 'button', { type: 'button', className: 'modal-close', 'aria-label': '关闭', text: '×' });
  parts.tolerance = el(doc, 'input', {
    type: 'range',
    id: 'cutout-tolerance',
    min: TOLERANCE.min,
    max: TOLERANCE.max,
    step: 1,
    value: ui.tolerance,
    'aria-label': TEXT.tolerance,
  });
  parts.brush = el(doc, 'input', {
    type: 'range',
    id: 'cutout-brush',
    min: BRUSH.min,
    max: BRUSH.max,
    step: 1,
    value: ui.brush,
    'aria-label': TEXT.brush,
  });
  parts.showOriginal = el(doc, 'input', { type: 'checkbox', id: 'cutout-original' });
  const { auto, erase, restore, undo, reset, apply, cancel, close, tolerance, brush, showOriginal } = parts;
  parts.controls = [auto, erase, restore, undo, reset, apply, cancel, close, tolerance, brush, showOriginal];
  return parts;
}

// The modal around the controls; → its backdrop.
function buildDialog(e, name) {
  const { doc } = e;
  const { canvas, status, auto, erase, restore, undo, reset, apply, cancel, close, tolerance, brush, showOriginal } =
    e.parts;
  const panel = el(
    doc,
    'div',
    { className: 'modal wide cutout-editor', role: 'dialog', 'aria-modal': 'true', 'aria-label': TEXT.title },
    [
      el(doc, 'div', { className: 'modal-head' }, [
        el(doc, 'div', {}, [
          el(doc, 'h2', { text: TEXT.title }),
          el(doc, 'small', { className: 'skin-muted', text: name || '' }),
        ]),
        close,
      ]),
      el(doc, 'div', { className: 'modal-body' }, [
        el(doc, 'div', { className: 'cutout-stage' }, [canvas]),
        el(doc, 'div', { className: 'skin-row' }, [
          auto,
          el(doc, 'label', { for: 'cutout-tolerance', text: TEXT.tolerance }),
          tolerance,
        ]),
        el(doc, 'div', { className: 'skin-row' }, [
          erase,
          restore,
          el(doc, 'label', { for: 'cutout-brush', text: TEXT.brush }),
          brush,
        ]),
        el(doc, 'div', { className: 'skin-row' }, [
          el(doc, 'label', {}, [showOriginal, el(doc, 'span', { text: TEXT.original })]),
          undo,
          reset,
        ]),
        status,
      ]),
      el(doc, 'div', { className: 'modal-footer' }, [el(doc, 'span', { className: 'spacer' }), cancel, apply]),
    ],
  );
  return el(doc, 'div', { className: 'modal-backdrop cutout-backdrop' }, [panel]);
}

function paint(e) {
  const { ui, parts, width, height } = e;
  const shown = ui.showOriginal ? e.original : maskedPixels(e.original, e.mask);
  parts.ctx.clearRect(0, 0, width, height);
  parts.ctx.putImageData(new e.doc.defaultView.ImageData(shown.data, width, height), 0, 0);
  parts.erase.classList.toggle('is-on', ui.mode === 'erase');
  parts.restore.classList.toggle('is-on', ui.mode === 'restore');
  parts.erase.setAttribute('aria-pressed', String(ui.mode === 'erase'));
  parts.restore.setAttribute('aria-pressed', String(ui.mode === 'restore'));
  parts.undo.disabled = ui.saving || e.history.length === 0;
  parts.showOriginal.checked = ui.showOriginal;
}

function say(e, text, kind = '') {
  e.parts.status.textContent = text;
  e.parts.status.classList.toggle('is-error', kind === 'error');
}

function setBusy(e, busy) {
  e.ui.saving = busy;
  for (const control of e.parts.controls) control.disabled = busy;
  paint(e);
}

const remember = (e) => pushUndo(e.history, e.mask);

// The erase and restore brush on the canvas.
function bindBrush(e) {
  const { canvas } = e.parts;
  const { ui, width, height } = e;
  const toPicture = (event) => {
    const rect = canvas.getBoundingClientRect();
    return {
      x: ((event.clientX - rect.left) / Math.max(1, rect.width)) * width,
      y: ((event.clientY - rect.top) / Math.max(1, rect.height)) * height,
    };
  };
  const paintTo = (point) => {
    paintMask(e.mask, width, height, e.stroke, point, ui.brush / 2, ui.mode === 'erase' ? 0 : 255);
    e.stroke = point;
    paint(e);
  };
  const endStroke = () => {
    e.stroke = null;
  };
  canvas.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || ui.showOriginal || ui.saving) return;
    remember(e);
    e.stroke = toPicture(event);
    try {
      canvas.setPointerCapture(event.pointerId);
    } catch (_) {
      /* the pointer is gone already */
    }
    paintTo(e.stroke);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (e.stroke) paintTo(toPicture(event));
  });
  canvas.addEventListener('pointerup', endStroke);
  canvas.addEventListener('pointercancel', endStroke);
  canvas.addEventListener('lostpointercapture', endStroke);
}

// 一键抠图, the brush modes, the sliders, 查看原图, 撤销 and 恢复原图.
function bindTools(e) {
  const { ui, parts } = e;
  parts.auto.addEventListener('click', () => {
    remember(e);
    e.mask = backgroundMask(e.original, ui.tolerance);
    ui.showOriginal = false;
    paint(e);
    say(e, TEXT.autoDone);
  });
  const chooseMode = (mode) => {
    ui.mode = mode;
    ui.showOriginal = false;
    paint(e);
  };
  parts.erase.addEventListener('click', () => chooseMode('erase'));
  parts.restore.addEventListener('click', () => chooseMode('restore'));
  parts.tolerance.addEventListener('input', () => {
    ui.tolerance = Number(parts.tolerance.value);
  });
  parts.brush.addEventListener('input', () => {
    ui.brush = Number(parts.brush.value);
  });
  parts.showOriginal.addEventListener('change', () => {
    ui.showOriginal = parts.showOriginal.checked;
    paint(e);
  });
  parts.undo.addEventListener('click', () => {
    if (!e.history.length) return;
    e.mask = e.history.pop();
    paint(e);
    say(e, TEXT.undone);
  });
  parts.reset.addEventListener('click', () => {
    remember(e);
    e.mask = fullMask(e.width, e.height);
    paint(e);
    say(e, TEXT.resetDone);
  });
}

// "应用到贴纸": the masked picture (none when everything is kept) goes to
// onSave; a picture with nothing left is refused.
async function applyCutout(e, onSave, finish) {
  const { ui, doc, width, height } = e;
  if (ui.saving) return;
  setBusy(e, true);
  say(e, TEXT.saving);
  const result = maskedPixels(e.original, e.mask);
  if (!anyVisible(result)) {
    setBusy(e, false);
    say(e, TEXT.allErased, 'error');
    return;
  }
  try {
    let picture;
    if (!keepsAll(e.mask)) {
      const out = el(doc, 'canvas');
      out.width = width;
      out.height = height;
      out.getContext('2d').putImageData(new doc.defaultView.ImageData(result.data, width, height), 0, 0);
      picture = out.toDataURL('image/png');
    }
    const answer = await onSave(picture);
    ui.saving = false;
    finish(answer);
  } catch (error) {
    setBusy(e, false);
    say(e, TEXT.saveFailed + messageOf(error), 'error');
  }
}

// The picture and the starting mask: the full picture, or the stored
// cut-out's mask when there is one.
async function loadEditorState(doc, originalSource, currentSource) {
  const img = await loadPicture(doc, originalSource);
  const width = Math.max(1, img.naturalWidth || img.width || 1);
  const height = Math.max(1, img.naturalHeight || img.height || 1);
  const original = pixelsOf(doc, img, width, height);
  let mask = fullMask(width, height);
  if (currentSource && currentSource !== originalSource) {
    try {
      const cut = await loadPicture(doc, currentSource);
      mask = maskFromCutout(original, pixelsOf(doc, cut, width, height));
    } catch (_) {
      /* a cut-out that cannot be read starts from the full picture */
    }
  }
  return {
    doc,
    width,
    height,
    original,
    mask,
    history: [],
    ui: { tolerance: TOLERANCE.start, brush: BRUSH.start, mode: 'erase', showOriginal: false, saving: false },
    stroke: null,
    parts: null,
  };
}

// Opens the dialog; answers what `onSave` answered, or nothing when the
// user cancels.
export async function openCutoutEditor({ name, originalSource, currentSource, onSave }, { document: given } = {}) {
  const doc = given || globalThis.document;
  const e = await loadEditorState(doc, originalSource, currentSource);

  return new Promise((resolve) => {
    e.parts = buildControls(e);
    const backdrop = buildDialog(e, name);

    function finish(value) {
      doc.removeEventListener('keydown', onKey, true);
      backdrop.remove();
      resolve(value);
    }
    const dismiss = () => {
      if (!e.ui.saving) finish(undefined);
    };
    function onKey(event) {
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        dismiss();
      }
    }

    bindBrush(e);
    bindTools(e);
    e.parts.apply.addEventListener('click', () => applyCutout(e, onSave, finish));
    e.parts.cancel.addEventListener('click', dismiss);
    e.parts.close.addEventListener('click', dismiss);
    backdrop.addEventListener('mousedown', (event) => {
      if (event.target === backdrop) dismiss();
    });
    doc.addEventListener('keydown', onKey, true);

    (doc.getElementById('modal-root') || doc.body).append(backdrop);
    paint(e);
  });
}
