// Picture cards in place of the pet settings' selects: each select (except
// demo-state selects, marked data-demo-state) is hidden and followed by a
// group of cards, one per option, with a stroked drawing chosen by the
// option's value, or a glyph when there is none. A click on an enabled card
// sets the select's value and fires its change event. The grid is rebuilt
// when the options or their disabled flags change; the pressed and disabled
// states always mirror the select.
//
// installChoiceGrids(root) → {sync(), dispose()}

import { strokeIcon } from '../../utils/dom.js';
import { EYE_GLYPHS } from './eye-presets.js';

export const VIEW_BOX = '0 0 64 44';
export const FALLBACK_GLYPH = '◈';

// Drawings on the 64 × 44 view box, by option value.
export const CHOICE_DRAWINGS = Object.freeze({
  fish: 'M12 22c8-9 22-9 30 0-8 9-22 9-30 0z M42 22l10-8v16z M20 20h1',
  heart: 'M32 36s-14-8-14-17a7 7 0 0 1 14-3 7 7 0 0 1 14 3c0 9-14 17-14 17z',
  star: 'M32 7l4.5 9.5 10.5 1.5-7.5 7.5 2 10.5-9.5-5-9.5 5 2-10.5-7.5-7.5 10.5-1.5z',
  steam: 'M22 36c-4-5 4-8 0-13s4-8 0-13 M32 36c-4-5 4-8 0-13s4-8 0-13 M42 36c-4-5 4-8 0-13s4-8 0-13',
  anger: 'M24 10v8h-8 M40 10v8h8 M24 34v-8h-8 M40 34v-8h8',
  lightning: 'M36 5L21 24h10l-4 15 15-19H32z',
  none: 'M32 9a13 13 0 1 0 0.01 0z M23 31l18-18',
  compact: 'M10 14h44v17H10z M16 20h4 M24 20h4 M32 20h4 M40 20h4 M48 20h0 M20 26h24',
  full: 'M5 14h54v17H5z M10 20h3 M17 20h3 M24 20h3 M31 20h3 M45 20h9 M45 26h9 M13 26h22',
  base: 'M8 30c0-6 11-10 24-10s24 4 24 10-11 10-24 10S8 36 8 30z M16 30h32',
  auto: 'M20 32l12-20 12 20 M25 25h14',
  follow: 'M14 30c6-10 14-14 22-14 M36 16l-2-6 M36 16l6-2 M46 30a4 4 0 1 0 0.01 0z',
  calm: 'M14 26c6 6 30 6 36 0 M20 18h6 M38 18h6',
  classic: 'M20 34c0-12 4-22 12-26 8 4 12 14 12 26',
  relaxed: 'M14 34c10 0 18-6 22-14s10-10 16-8',
  upright: 'M32 38V8 M28 12l4-4 4 4',
  curled: 'M18 36c0-14 10-24 24-20 6 2 6 10 0 12-4 1-6-2-4-4',
  long: 'M8 34c10-2 20-8 26-16 6-8 14-10 22-8',
  custom: 'M20 30l18-18 6 6-18 18h-6z M34 16l6 6',
});

export function drawingFor(value) {
  return Object.hasOwn(CHOICE_DRAWINGS, value) ? CHOICE_DRAWINGS[value] : null;
}

// The cards a select should have: value, label, disabled, pressed.
export function cardsFor(select) {
  return [...select.options].map((option) => ({
    value: option.value,
    label: option.textContent.trim() || option.value,
    disabled: option.disabled || select.disabled,
    pressed: option.value === select.value,
  }));
}

const signature = (select) =>
  [...select.options].map((o) => `${o.value}\u0001${o.textContent}\u0001${o.disabled ? 1 : 0}`).join('\u0002');

function groupLabel(select) {
  const own = select.getAttribute('aria-label');
  if (own) return own;
  const label = select.closest('label');
  const span = label && label.querySelector('span');
  // The label's own words, without a help button placed inside it.
  const text = span
    ? [...span.childNodes]
        .filter((n) => !(n.classList && n.classList.contains('pet-help')))
        .map((n) => n.textContent)
        .join('')
        .trim()
    : '';
  return text || '选项';
}

export function installChoiceGrids(root) {
  const doc = root.ownerDocument;
  const grids = new Map();

  function drawing(value) {
    const d = drawingFor(value);
    if (!d) {
      const glyph = doc.createElement('span');
      glyph.className = 'choice-glyph';
      glyph.textContent = Object.hasOwn(EYE_GLYPHS, value) ? EYE_GLYPHS[value] : FALLBACK_GLYPH;
      glyph.setAttribute('aria-hidden', 'true');
      return glyph;
    }
    return strokeIcon(d, { viewBox: VIEW_BOX, width: 2.5 }, doc);
  }

  function build(select, grid) {
    grid.replaceChildren();
    for (const card of cardsFor(select)) {
      const button = doc.createElement('button');
      button.type = 'button';
      button.className = 'choice-card';
      button.dataset.value = card.value;
      button.append(drawing(card.value), Object.assign(doc.createElement('span'), { textContent: card.label }));
      grid.append(button);
    }
    grids.get(select).signature = signature(select);
    mirror(select);
  }

  function mirror(select) {
    const entry = grids.get(select);
    if (!entry) return;
    const byValue = new Map(cardsFor(select).map((c) => [c.value, c]));
    for (const button of entry.grid.children) {
      const card = byValue.get(button.dataset.value);
      if (!card) continue;
      button.setAttribute('aria-pressed', String(card.pressed));
      button.classList.toggle('active', card.pressed);
      button.disabled = card.disabled;
    }
  }

  function attach(select) {
    if (grids.has(select) || select.dataset.demoState !== undefined) return;
    const grid = doc.createElement('div');
    grid.className = 'choice-grid';
    grid.setAttribute('role', 'group');
    grid.setAttribute('aria-label', groupLabel(select));
    select.hidden = true;
    select.after(grid);
    grids.set(select, { grid, signature: '' });
    grid.addEventListener('click', (event) => {
      const button = event.target.closest('.choice-card');
      if (!button || button.disabled || select.disabled) return;
      const value = button.dataset.value;
      if (select.value !== value) {
        select.value = value;
        select.dispatchEvent(new Event('change', { bubbles: true }));
      }
      mirror(select);
    });
    build(select, grid);
  }

  function sync() {
    for (const select of root.querySelectorAll('select')) attach(select);
    for (const [select, entry] of grids) {
      if (!select.isConnected) {
        entry.grid.remove();
        grids.delete(select);
        continue;
      }
      if (entry.signature !== signature(select)) build(select, entry.grid);
      else mirror(select);
    }
  }

  const observer = new doc.defaultView.MutationObserver((records) => {
    if (records.some((r) => !(r.target instanceof doc.defaultView.Element) || !r.target.closest('.choice-grid')))
      sync();
  });
  observer.observe(root, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ['disabled', 'label', 'value'],
  });
  root.addEventListener('change', (event) => {
    if (event.target instanceof doc.defaultView.HTMLSelectElement) mirror(event.target);
  });
  sync();
  return {
    sync,
    dispose() {
      observer.disconnect();
      for (const [select, entry] of grids) {
        entry.grid.remove();
        select.hidden = false;
      }
      grids.clear();
    },
  };
}
