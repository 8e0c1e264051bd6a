// Keyboard layouts for the key heat map: eight common sizes, each a list of
// caps placed in key units. A cap's code is the statistics key name, so the
// counts of a report match caps by name.

export const catalog = Object.freeze(
  [
    { id: '108', title: '108 键 · 全尺寸增强' },
    { id: '104', title: '104 键 · 全尺寸' },
    { id: '100', title: '100 键 · 紧凑全键' },
    { id: '98', title: '98 键 · 紧凑全键' },
    { id: '87', title: '87 键 · TKL' },
    { id: '84', title: '84 键 · 紧凑' },
    { id: '68', title: '68 键 · 方向键' },
    { id: '61', title: '61 键 · 迷你' },
  ].map(Object.freeze),
);

const CAPTIONS = {
  Backspace: '⌫',
  CapsLock: 'Caps',
  ShiftLeft: 'Shift',
  ShiftRight: 'Shift',
  CtrlLeft: 'Ctrl',
  CtrlRight: 'Ctrl',
  AltLeft: 'Alt',
  AltRight: 'Alt',
  MetaLeft: 'Win',
  MetaRight: 'Win',
  ContextMenu: 'Menu',
  PrintScreen: 'PrtSc',
  ScrollLock: 'ScrLk',
  PageUp: 'PgUp',
  PageDown: 'PgDn',
  Insert: 'Ins',
  Delete: 'Del',
  Up: '↑',
  Left: '←',
  Down: '↓',
  Right: '→',
  NumLock: 'Num',
  NumEnter: 'Enter',
  VolumeMute: '静音',
  VolumeDown: '音量−',
  VolumeUp: '音量+',
  Calculator: '计算器',
};

export function caption(code, platform = 'win32') {
  if (platform === 'darwin') {
    if (code === 'MetaLeft' || code === 'MetaRight') return 'Cmd';
    if (code === 'AltLeft' || code === 'AltRight') return 'Option';
  }
  if (CAPTIONS[code]) return CAPTIONS[code];
  return code.replace(/^Num(?=[0-9.+*/-])/, '');
}

const LETTERS = (text) => text.split('');

export function createKeyboard(id = '108', platform = 'win32') {
  const entry = catalog.find((t) => t.id === String(id)) || catalog[0];
  const size = Number(entry.id);
  const compact = [68, 84, 98, 100].includes(size);
  const functionRow = size > 68;
  const top = functionRow ? 1.35 : 0;
  const caps = [];
  const put = (code, left, upper, width = 1, height = 1) => {
    caps.push({ code, caption: caption(code, platform), left, upper, width, height });
  };
  // A row of keys from x, each [code, width] or a code of width 1.
  const row = (x, upper, keys) => {
    let at = x;
    for (const key of keys) {
      const [code, width] = Array.isArray(key) ? key : [key, 1];
      put(code, at, upper, width);
      at += width;
    }
    return at;
  };

  // Main block.
  row(0, top, [functionRow ? '`' : 'Esc', ...LETTERS('1234567890'), '-', '=', ['Backspace', 2]]);
  row(0, top + 1, [['Tab', 1.5], ...LETTERS('QWERTYUIOP'), '[', ']', ['\\', 1.5]]);
  row(0, top + 2, [['CapsLock', 1.75], ...LETTERS('ASDFGHJKL'), ';', "'", ['Enter', 2.25]]);
  row(0, top + 3, [['ShiftLeft', 2.25], ...LETTERS('ZXCVBNM'), ',', '.', '/', ['ShiftRight', compact ? 1.75 : 2.75]]);
  if (compact) {
    row(0, top + 4, [
      ['CtrlLeft', 1.25],
      ['MetaLeft', 1.25],
      ['AltLeft', 1.25],
      ['Space', 6.25],
      'AltRight',
      'Fn',
      'CtrlRight',
    ]);
    const start = size === 98 ? 13.5 : 13;
    put('Up', start + 1, top + 3);
    row(start, top + 4, ['Left', 'Down', 'Right']);
  } else {
    row(0, top + 4, [
      ['CtrlLeft', 1.25],
      ['MetaLeft', 1.25],
      ['AltLeft', 1.25],
      ['Space', 6.25],
      ['AltRight', 1.25],
      [size === 61 ? 'Fn' : 'MetaRight', 1.25],
      ['ContextMenu', 1.25],
      ['CtrlRight', 1.25],
    ]);
  }

  // Function row.
  if (functionRow) {
    put('Esc', 0, 0);
    for (let n = 1; n <= 12; n += 1) {
      const x = size === 84 || size === 100 ? n : n + 1 + Math.floor((n - 1) / 4) * 0.5;
      put(`F${n}`, x, 0);
    }
  }

  // Navigation cluster.
  if (size === 87 || size === 104 || size === 108) {
    row(15.5, 0, ['PrintScreen', 'ScrollLock', 'Pause']);
    row(15.5, top, ['Insert', 'Home', 'PageUp']);
    row(15.5, top + 1, ['Delete', 'End', 'PageDown']);
    put('Up', 16.5, top + 3);
    row(15.5, top + 4, ['Left', 'Down', 'Right']);
  } else if (size === 68) {
    ['Insert', 'Delete', 'PageUp', 'PageDown'].forEach((code, i) => put(code, 15, top + i));
  } else if (size === 84) {
    row(13, 0, ['PrintScreen', 'Insert', 'Delete']);
    ['Home', 'PageUp', 'PageDown', 'End'].forEach((code, i) => put(code, 15, top + i));
  } else if (size === 98) {
    row(15.5, 0, ['Delete', 'Home', 'PageUp', 'PageDown']);
  } else if (size === 100) {
    row(13, 0, ['PrintScreen', 'Delete', 'Home', 'End', 'PageUp', 'PageDown']);
  }

  // Keypad.
  if (size >= 98) {
    const start = size >= 104 ? 19 : size === 98 ? 15.75 : 15;
    row(start, top, ['NumLock', 'Num/', 'Num*', 'Num-']);
    row(start, top + 1, ['Num7', 'Num8', 'Num9']);
    row(start, top + 2, ['Num4', 'Num5', 'Num6']);
    row(start, top + 3, ['Num1', 'Num2', 'Num3']);
    put('Num+', start + 3, top + 1, 1, 2);
    put('NumEnter', start + 3, top + 3, 1, 2);
    const zero = size >= 104 ? 2 : 1;
    row(start + 2 - zero, top + 4, [['Num0', zero], 'Num.']);
    if (size === 108) row(start, 0, ['VolumeMute', 'VolumeDown', 'VolumeUp', 'Calculator']);
  }

  const columns = Math.max(...caps.map((c) => c.left + c.width));
  const rows = Math.max(...caps.map((c) => c.upper + c.height));
  return { id: entry.id, title: entry.title, caps, columns, rows };
}
