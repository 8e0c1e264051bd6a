// Every slider gets an editable number box and a fill that follows its
// value; the wheel over number fields and sliders steps them instead of
// scrolling the page. Applies to the whole document, also to controls added
// later.
//
// A classic script: the block keeps its helpers out of the global scope
// (strict code scopes functions declared in a block), and only
// `window.uiControls` is published.
'use strict';
{
  const RANGE_ROW_CLASSES = [
    'setting-row',
    'form-row',
    'slider-row',
    'control-row',
    'field-row',
    'range-row',
    'tune-row',
  ];
  const valueDescriptor = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');

  function fire(target, type) {
    target.dispatchEvent(new Event(type, { bubbles: true }));
  }

  function numberOr(text, fallback) {
    const n = Number(text);
    return text !== '' && text !== null && Number.isFinite(n) ? n : fallback;
  }

  function rowOf(slider) {
    return (
      slider.closest('.ui-range-row, label, .row, ' + RANGE_ROW_CLASSES.map((c) => `.${c}`).join(', ')) ||
      slider.parentElement
    );
  }

  function sliderLabel(slider) {
    const aria = slider.getAttribute('aria-label');
    if (aria) return aria;
    const label =
      slider.closest('label') || (slider.id && document.querySelector(`label[for="${CSS.escape(slider.id)}"]`));
    if (label) {
      const span = label.querySelector('span');
      const text = (span || label).textContent.trim();
      if (text) return text;
    }
    const prev = slider.previousElementSibling;
    if (prev && prev.textContent.trim()) return prev.textContent.trim();
    return '数值';
  }

  function fill(slider) {
    const min = numberOr(slider.getAttribute('min') ?? '', 0);
    const max = numberOr(slider.getAttribute('max') ?? '', 100);
    const value = numberOr(valueDescriptor.get.call(slider), min);
    const pct = max <= min ? 0 : Math.min(100, Math.max(0, ((value - min) / (max - min)) * 100));
    slider.style.setProperty('--range-fill', `${pct}%`);
  }

  function roundStep(n) {
    return Math.round(n * 1e6) / 1e6;
  }

  // The number box of a slider: a box the page already pairs with it (by
  // data-range or in the same row), else a new one after the slider or its
  // <output>, scaled by 100 when the output shows a percentage.
  function valueBox(slider, row) {
    const named = slider.id ? document.querySelector(`input[data-range="${CSS.escape(slider.id)}"]`) : null;
    const rowBox = row
      ? [...row.querySelectorAll('input[type=number]')].find((input) => !input.closest('.ui-range-value'))
      : null;
    const paired = named || rowBox || null;
    if (paired && paired !== slider) return { box: paired, factor: 1, created: false };
    const output = row ? row.querySelector('output') : null;
    const shown = output ? output.textContent : '';
    const factor = shown.includes('%') ? 100 : 1;
    const suffix = factor === 100 ? '%' : shown.includes('°') ? '°' : '';
    const wrap = document.createElement('span');
    wrap.className = 'ui-range-value';
    const box = document.createElement('input');
    box.type = 'number';
    box.dataset.uiNative = '';
    box.setAttribute('aria-label', `${sliderLabel(slider)}数值`);
    wrap.append(box);
    if (suffix) {
      const s = document.createElement('span');
      s.className = 'ui-range-suffix';
      s.textContent = suffix;
      wrap.append(s);
    }
    if (output) {
      output.hidden = true;
      output.after(wrap);
    } else {
      slider.after(wrap);
    }
    return { box, factor, created: true };
  }

  // The fill, and a box made here, brought to the slider's range and value.
  function syncBox(slider, { box, factor, created }) {
    fill(slider);
    if (!created) return;
    const min = slider.getAttribute('min');
    const max = slider.getAttribute('max');
    const step = slider.getAttribute('step');
    box.min = min === null ? '' : String(roundStep(numberOr(min, 0) * factor));
    box.max = max === null ? '' : String(roundStep(numberOr(max, 100) * factor));
    box.step = step === null ? String(factor) : step === 'any' ? 'any' : String(roundStep(numberOr(step, 1) * factor));
    box.disabled = slider.disabled || Boolean(slider.closest('fieldset:disabled'));
    if (document.activeElement !== box)
      box.value = String(roundStep(numberOr(valueDescriptor.get.call(slider), 0) * factor));
  }

  // A typed number moves the slider (which clamps and snaps it): Enter
  // takes it, Escape drops it, leaving the box shows the slider's value.
  function wireBox(slider, { box, factor }, sync) {
    function applyBox() {
      const n = Number(box.value);
      if (box.value === '' || !Number.isFinite(n)) return false;
      const before = valueDescriptor.get.call(slider);
      valueDescriptor.set.call(slider, String(n / factor)); // the slider clamps and snaps
      if (valueDescriptor.get.call(slider) !== before) {
        fire(slider, 'input');
        fire(slider, 'change');
      }
      return true;
    }
    box.addEventListener('input', () => applyBox());
    box.addEventListener('change', () => {
      applyBox();
      sync();
    });
    box.addEventListener('blur', () => {
      applyBox();
      box.value = '';
      sync();
    });
    box.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        applyBox();
        box.blur();
      }
      if (event.key === 'Escape') {
        box.value = '';
        box.blur();
      }
    });
  }

  function enhance(slider) {
    if (slider.dataset.uiRange !== undefined || slider.dataset.uiNative !== undefined) return;
    slider.dataset.uiRange = '';
    const found = rowOf(slider);
    const row = found && found !== document.body ? found : null;
    if (row && RANGE_ROW_CLASSES.some((c) => row.classList.contains(c))) row.classList.add('ui-range-row');
    const pair = valueBox(slider, row);
    const sync = () => syncBox(slider, pair);
    if (pair.created) wireBox(slider, pair, sync);

    // A script that sets the value directly also redraws the fill and box.
    Object.defineProperty(slider, 'value', {
      configurable: true,
      get() {
        return valueDescriptor.get.call(this);
      },
      set(v) {
        valueDescriptor.set.call(this, v);
        sync();
      },
    });
    slider.addEventListener('input', sync);
    slider.addEventListener('change', sync);
    new MutationObserver(sync).observe(slider, {
      attributes: true,
      attributeFilter: ['min', 'max', 'step', 'disabled', 'value'],
    });
    const fieldset = slider.closest('fieldset');
    if (fieldset) new MutationObserver(sync).observe(fieldset, { attributes: true, attributeFilter: ['disabled'] });
    sync();
  }

  function scan(root) {
    if (root.nodeType !== 1 && root.nodeType !== 9) return;
    if (root.matches && root.matches('input[type=range]')) enhance(root);
    if (root.querySelectorAll) root.querySelectorAll('input[type=range]').forEach(enhance);
  }

  function start() {
    scan(document);
    new MutationObserver((records) => {
      for (const r of records) r.addedNodes.forEach(scan);
    }).observe(document.documentElement, { childList: true, subtree: true });
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();

  // The wheel steps number fields and focused sliders instead of scrolling.
  function stepByWheel(event) {
    if (event.defaultPrevented || event.ctrlKey || event.metaKey || !event.deltaY) return;
    const target =
      event.target instanceof Element
        ? event.target.closest('input[type=number], input[type=range], .workshop-percent input, .ui-range-value input')
        : null;
    if (!target || target.disabled || target.readOnly) return;
    // A slider spans its whole row: one under a pointer that is scrolling
    // the page would catch every further notch and change its value, so a
    // slider takes the wheel only once it has the focus.
    if (target.type === 'range' && target.ownerDocument.activeElement !== target) return;
    event.preventDefault();
    const before = target.value;
    const up = event.deltaY < 0;
    if (target.step === 'any') {
      const min = numberOr(target.min, -Infinity);
      const max = numberOr(target.max, Infinity);
      const next = Math.min(max, Math.max(min, numberOr(target.value, 0) + (up ? 1 : -1)));
      target.value = String(next);
    } else if (up) {
      target.stepUp();
    } else {
      target.stepDown();
    }
    if (target.value !== before) {
      if (target.type === 'range' && target.value !== undefined) fill(target);
      fire(target, 'input');
      fire(target, 'change');
    }
  }
  document.addEventListener('wheel', stepByWheel, { passive: false });

  window.uiControls = { enhance, fill };
}
