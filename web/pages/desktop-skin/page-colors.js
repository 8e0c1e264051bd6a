// The colour fields of the desktop skin editors and the recent colours kept
// in the page's local storage.
import { TEXT, RECENT_COLORS_KEY, parseHex, readRecentColors, rememberColor } from './editor-model.js';
import { elementBuilder } from '../../utils/dom.js';

const el = elementBuilder();

export function recentColors(page) {
  try {
    return readRecentColors(page.storage ? page.storage.getItem(RECENT_COLORS_KEY) : null);
  } catch {
    return [];
  }
}

export function remember(page, color) {
  const list = rememberColor(recentColors(page), color);
  try {
    if (page.storage) page.storage.setItem(RECENT_COLORS_KEY, JSON.stringify(list));
  } catch {
    /* storage full or off */
  }
}

export function forgetColors(page) {
  try {
    if (page.storage) page.storage.removeItem(RECENT_COLORS_KEY);
  } catch {
    /* nothing stored */
  }
  page.render();
}

// The shared colour picker's button, when the main window has one.
function pickerButton(page, picker, value, onColor, errorKey) {
  const field = errorKey === 'outlineError' ? 'outline' : 'background';
  const anchor = el('button', {
    type: 'button',
    className: 'skin-button skin-custom-color',
    text: '自定义',
    'aria-expanded': 'false',
  });
  anchor.addEventListener('click', () =>
    picker.open({
      anchor,
      value,
      label: field === 'outline' ? '描边颜色' : '背景颜色',
      historyKey: `desktop-skin:${field}`,
      onChange: (color) => {
        const clean = parseHex(color);
        if (clean) {
          remember(page, clean);
          onColor(clean);
        }
      },
    }),
  );
  return anchor;
}

// A HEX field and a custom colour button; a bad HEX text shows its message
// under `page.state[errorKey]`.
export function colorField(page, value, onColor, errorKey = 'hexError', message = TEXT.badHex) {
  const { state } = page;
  const hex = el('input', {
    type: 'text',
    className: 'skin-hex',
    value: value.toUpperCase(),
    'aria-label': 'HEX',
    maxlength: 7,
  });
  const commitHex = () => {
    if (page.rendering || !hex.isConnected) return;
    const color = parseHex(hex.value);
    if (!color) {
      state[errorKey] = message;
      page.render();
      return;
    }
    state[errorKey] = '';
    remember(page, color);
    onColor(color);
  };
  hex.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') commitHex();
  });
  hex.addEventListener('change', commitHex);
  const picker = page.global.sharedColorPicker;
  if (picker && typeof picker.open === 'function') return [hex, pickerButton(page, picker, value, onColor, errorKey)];
  const native = el('input', { type: 'color', value, 'aria-label': '自定义颜色' });
  native.addEventListener('change', () => {
    remember(page, native.value);
    onColor(native.value);
  });
  return [hex, native];
}
