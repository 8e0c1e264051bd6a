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

// Opens the dialog; answers what `onSave` answered, or nothing when the
// user cancels.
export async function openCutoutEditor({ name, originalSource, currentSource, onSave }, { document: given } = {}) {
  const doc = given || globalThis.document;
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

  return new Promise((resolve) => {
    const history = [];
    const ui = { tolerance: TOLERANCE.start, brush: BRUSH.start, mode: 'erase', showOriginal: false, saving: false };
    let stroke = null;

    const canvas = el(doc, 'canvas', { className: 'cutout-canvas', 'aria-label': '抠图画布' });
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    const status = el(doc, 'p', { className: 'cutout-status', role: 'status', 'aria-live': 'polite' });
    const button = (text, id) => el(doc, 'button', { type: 'button', className: 'skin-button', id, text });
    const auto = button(TEXT.auto, 'cutout-auto');
    const erase = button(TEXT.erase, 'cutout-erase');
    const restore = button(TEXT.restore, 'cutout-restore');
    const undo = button(TEXT.undo, 'cutout-undo');
    const reset = button(TEXT.reset, 'cutout-reset');
    const apply = button(TEXT.apply, 'cutout-apply');
    apply.classList.add('skin-apply');
    const cancel = button(TEXT.cancel, 'cutout-cancel');
    const close = el(doc, 'button', { type: 'button', className: 'modal-close', 'aria-label': '关闭', text: '×' });
    const tolerance = el(doc, 'input', {
      type: 'range',
      id: 'cutout-tolerance',
      min: TOLERANCE.min,
      max: TOLERANCE.max,
      step: 1,
      value: ui.tolerance,
      'aria-label': TEXT.tolerance,
    });
    const brush = el(doc, 'input', {
      type: 'range',
      id: 'cutout-brush',
      min: BRUSH.min,
      max: BRUSH.max,
      step: 1,
      value: ui.brush,
      'aria-label': TEXT.brush,
    });
    const showOriginal = el(doc, 'input', { type: 'checkbox', id: 'cutout-original' });
    const controls = [auto, erase, restore, undo, reset, apply, cancel, close, tolerance, brush, showOriginal];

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
    const backdrop = el(doc, 'div', { className: 'modal-backdrop cutout-backdrop' }, [panel]);

    function paint() {
      const shown = ui.showOriginal ? original : maskedPixels(original, mask);
      ctx.clearRect(0, 0, width, height);
      ctx.putImageData(new doc.defaultView.ImageData(shown.data, width, height), 0, 0);
      erase.classList.toggle('is-on', ui.mode === 'erase');
      restore.classList.toggle('is-on', ui.mode === 'restore');
      erase.setAttribute('aria-pressed', String(ui.mode === 'erase'));
      restore.setAttribute('aria-pressed', String(ui.mode === 'restore'));
      undo.disabled = ui.saving || history.length === 0;
      showOriginal.checked = ui.showOriginal;
    }
    const say = (text, kind = '') => {
      status.textContent = text;
      status.classList.toggle('is-error', kind === 'error');
    };
    const remember = () => pushUndo(history, mask);
    const setBusy = (busy) => {
      ui.saving = busy;
      for (const control of controls) control.disabled = busy;
      paint();
    };

    function finish(value) {
      doc.removeEventListener('keydown', onKey, true);
      backdrop.remove();
      resolve(value);
    }
    const dismiss = () => {
      if (!ui.saving) finish(undefined);
    };
    function onKey(event) {
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        dismiss();
      }
    }

    const toPicture = (event) => {
      const rect = canvas.getBoundingClientRect();
      return {
        x: ((event.clientX - rect.left) / Math.max(1, rect.width)) * width,
        y: ((event.clientY - rect.top) / Math.max(1, rect.height)) * height,
      };
    };
    const paintTo = (point) => {
      paintMask(mask, width, height, stroke, point, ui.brush / 2, ui.mode === 'erase' ? 0 : 255);
      stroke = point;
      paint();
    };
    const endStroke = () => {
      stroke = null;
    };
    canvas.addEventListener('pointerdown', (event) => {
      if (event.button !== 0 || ui.showOriginal || ui.saving) return;
      remember();
      stroke = toPicture(event);
      try {
        canvas.setPointerCapture(event.pointerId);
      } catch (_) {
        /* the pointer is gone already */
      }
      paintTo(stroke);
    });
    canvas.addEventListener('pointermove', (event) => {
      if (stroke) paintTo(toPicture(event));
    });
    canvas.addEventListener('pointerup', endStroke);
    canvas.addEventListener('pointercancel', endStroke);
    canvas.addEventListener('lostpointercapture', endStroke);

    auto.addEventListener('click', () => {
      remember();
      mask = backgroundMask(original, ui.tolerance);
      ui.showOriginal = false;
      paint();
      say(TEXT.autoDone);
    });
    const chooseMode = (mode) => {
      ui.mode = mode;
      ui.showOriginal = false;
      paint();
    };
    erase.addEventListener('click', () => chooseMode('erase'));
    restore.addEventListener('click', () => chooseMode('restore'));
    tolerance.addEventListener('input', () => {
      ui.tolerance = Number(tolerance.value);
    });
    brush.addEventListener('input', () => {
      ui.brush = Number(brush.value);
    });
    showOriginal.addEventListener('change', () => {
      ui.showOriginal = showOriginal.checked;
      paint();
    });
    undo.addEventListener('click', () => {
      if (!history.length) return;
      mask = history.pop();
      paint();
      say(TEXT.undone);
    });
    reset.addEventListener('click', () => {
      remember();
      mask = fullMask(width, height);
      paint();
      say(TEXT.resetDone);
    });
    apply.addEventListener('click', async () => {
      if (ui.saving) return;
      setBusy(true);
      say(TEXT.saving);
      const result = maskedPixels(original, mask);
      if (!anyVisible(result)) {
        setBusy(false);
        say(TEXT.allErased, 'error');
        return;
      }
      try {
        let picture;
        if (!keepsAll(mask)) {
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
        setBusy(false);
        say(TEXT.saveFailed + messageOf(error), 'error');
      }
    });
    cancel.addEventListener('click', dismiss);
    close.addEventListener('click', dismiss);
    backdrop.addEventListener('mousedown', (event) => {
      if (event.target === backdrop) dismiss();
    });
    doc.addEventListener('keydown', onKey, true);

    (doc.getElementById('modal-root') || doc.body).append(backdrop);
    paint();
  });
}
