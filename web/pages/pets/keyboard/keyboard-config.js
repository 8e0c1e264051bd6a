// Layout of the desk keyboard: the physical rows as the typist sees them,
// legends, key roles, the cat-facing rows and the numeric keypad.

function row(...keys) {
  return Object.freeze(keys.map(([code, w = 1]) => Object.freeze({ code, label: keyboardLegend(code), w })));
}

const letters = (s, prefix = 'Key') => [...s].map((c) => [prefix + c]);

const SYMBOL_LEGENDS = {
  Escape: 'Esc',
  Backspace: '⌫',
  Tab: '⇥',
  CapsLock: '⇪',
  Enter: '⏎',
  Space: 'space',
  Minus: '-',
  Equal: '=',
  BracketLeft: '[',
  BracketRight: ']',
  Backslash: '\\',
  Semicolon: ';',
  Quote: "'",
  Comma: ',',
  Period: '.',
  Slash: '/',
  NumLock: 'Num',
  NumpadDivide: '/',
  NumpadMultiply: '*',
  NumpadSubtract: '-',
  NumpadAdd: '+',
  NumpadEnter: '⏎',
  NumpadDecimal: '.',
};

const MODIFIER_LEGENDS = [
  ['Shift', '⇧'],
  ['Control', '⌃'],
  ['Alt', '⌥'],
  ['Meta', '⌘'],
];

export function keyboardLegend(code) {
  if (typeof code !== 'string') return '';
  if (Object.hasOwn(SYMBOL_LEGENDS, code)) return SYMBOL_LEGENDS[code];
  for (const [prefix, legend] of MODIFIER_LEGENDS)
    if (code === prefix + 'Left' || code === prefix + 'Right') return legend;
  const m = /^(?:Key|Digit|Numpad)(.+)$/.exec(code);
  return m ? m[1] : code;
}

const MODIFIER_CODE = /^(?:Alt|Meta|Control)(?:Left|Right)$/;

export function keyboardRole(code, width = 1) {
  if (typeof code === 'string' && (code.startsWith('Numpad') || code === 'NumLock')) {
    if (code === 'NumpadEnter') return 'accent';
    if (code !== 'NumpadDecimal' && Object.hasOwn(SYMBOL_LEGENDS, code)) return 'mod';
    return 'plain';
  }
  if (code === 'Escape') return 'accent';
  if ((width > 1 && code !== 'Space') || MODIFIER_CODE.test(code)) return 'mod';
  return 'plain';
}

export const KEYBOARD_UNITS = 15;

export const PHYSICAL_KEY_ROWS = Object.freeze([
  row(['Escape'], ...letters('1234567890', 'Digit'), ['Minus'], ['Equal'], ['Backspace', 2]),
  row(['Tab', 1.5], ...letters('QWERTYUIOP'), ['BracketLeft'], ['BracketRight'], ['Backslash', 1.5]),
  row(['CapsLock', 1.75], ...letters('ASDFGHJKL'), ['Semicolon'], ['Quote'], ['Enter', 2.25]),
  row(['ShiftLeft', 2.25], ...letters('ZXCVBNM'), ['Comma'], ['Period'], ['Slash'], ['ShiftRight', 2.75]),
  row(
    ['ControlLeft', 1.25],
    ['AltLeft', 1.25],
    ['MetaLeft', 1.25],
    ['Space', 7.5],
    ['MetaRight', 1.25],
    ['AltRight', 1.25],
    ['ControlRight', 1.25],
  ),
]);

// The rows as the cat sees them, facing the user: both orders reversed.
export const CAT_FACING_KEY_ROWS = Object.freeze(
  [...PHYSICAL_KEY_ROWS].reverse().map((r) =>
    Object.freeze(
      [...r].reverse().map((k) => {
        const role = keyboardRole(k.code, k.w);
        return Object.freeze({ code: k.code, label: k.label, u: k.w, tone: role === 'plain' ? 'main' : role });
      }),
    ),
  ),
);

// Keys the cat strikes with its right paw (the user's left hand side).
export const LEFT_HAND_KEYS = Object.freeze(
  new Set([
    'KeyQ',
    'KeyW',
    'KeyE',
    'KeyR',
    'KeyT',
    'KeyA',
    'KeyS',
    'KeyD',
    'KeyF',
    'KeyG',
    'KeyZ',
    'KeyX',
    'KeyC',
    'KeyV',
    'KeyB',
    'Digit1',
    'Digit2',
    'Digit3',
    'Digit4',
    'Digit5',
    'F1',
    'F2',
    'F3',
    'F4',
    'F5',
    'Escape',
    'Backquote',
    'Tab',
    'CapsLock',
    'ShiftLeft',
    'ControlLeft',
    'AltLeft',
    'MetaLeft',
  ]),
);

export const NUMPAD_GAP_U = 0.3;
export const NUMPAD_WIDTH_U = 4;
export const NUMPAD_TOTAL_U = KEYBOARD_UNITS + NUMPAD_GAP_U + NUMPAD_WIDTH_U;

function pad(code, col, rowIndex, w = 1, h = 1) {
  return Object.freeze({ code, label: keyboardLegend(code), col, row: rowIndex, w, h });
}

// Keypad keys with their column and row inside the keypad (0-based, from the top left).
export const NUMPAD_KEYS = Object.freeze([
  pad('NumLock', 0, 0),
  pad('NumpadDivide', 1, 0),
  pad('NumpadMultiply', 2, 0),
  pad('NumpadSubtract', 3, 0),
  pad('Numpad7', 0, 1),
  pad('Numpad8', 1, 1),
  pad('Numpad9', 2, 1),
  pad('NumpadAdd', 3, 1, 1, 2),
  pad('Numpad4', 0, 2),
  pad('Numpad5', 1, 2),
  pad('Numpad6', 2, 2),
  pad('Numpad1', 0, 3),
  pad('Numpad2', 1, 3),
  pad('Numpad3', 2, 3),
  pad('NumpadEnter', 3, 3, 1, 2),
  pad('Numpad0', 0, 4, 2),
  pad('NumpadDecimal', 2, 4),
]);

export const NUMPAD_ROWS = Object.freeze(
  [0, 1, 2, 3, 4].map((r) => Object.freeze(NUMPAD_KEYS.filter((k) => k.row === r))),
);

// Where keypad keys land when the keypad is hidden.
export const NUMPAD_FALLBACK_MAP = Object.freeze({
  ...Object.fromEntries(Array.from({ length: 10 }, (_, d) => [`Numpad${d}`, `Digit${d}`])),
  NumLock: 'Backspace',
  NumpadDivide: 'Slash',
  NumpadMultiply: 'Digit8',
  NumpadSubtract: 'Minus',
  NumpadAdd: 'Equal',
  NumpadEnter: 'Enter',
  NumpadDecimal: 'Period',
});

// The key that lights for a code: keypad keys fall back to the main block when the keypad is hidden.
export function displayKeyCode(code, showNumpad) {
  if (!showNumpad && Object.hasOwn(NUMPAD_FALLBACK_MAP, code)) return NUMPAD_FALLBACK_MAP[code];
  return code;
}
