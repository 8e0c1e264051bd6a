// Keyboard and mouse statistics of the main window: per local calendar day
// key presses (per key name), shortcuts, buttons, wheel notches, hourly
// activity and active minutes. Kept for 400 days in config/vossel-stats.json,
// read and written whole through the `settings` command (section "stats").
//
// Time and timers are injected so every rule here runs exactly under Node.

import { switches } from '../pages/pets/keyboard/input.js';
import { isObject, sortedCopy } from './values.js';

export const STATS_VERSION = 1;
export const RETENTION_DAYS = 400;
export const FLUSH_DELAY_MS = 2000;
export const MAX_SHORTCUTS_PER_DAY = 300;
export const MOUSE_BUTTONS = Object.freeze({ 1: 'left', 2: 'right', 3: 'middle', 4: 'back', 5: 'forward' });
export const MODIFIER_KEYCODES = Object.freeze([29, 3613, 56, 3640, 42, 54, 3675, 3676]);
export const WEEKDAYS = Object.freeze(['周日', '周一', '周二', '周三', '周四', '周五', '周六']);

const MODIFIERS = new Set(MODIFIER_KEYCODES);
const MOUSE_FIELDS = ['left', 'right', 'middle', 'back', 'forward', 'other'];
const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/;
const MAX_PRESSED = 500;

function buildKeyNames() {
  const names = {};
  const put = (codes, labels) =>
    codes.forEach((c, i) => {
      names[c] = labels[i];
    });
  put(
    [1, 14, 15, 28, 57, 58, 69, 70],
    ['Esc', 'Backspace', 'Tab', 'Enter', 'Space', 'CapsLock', 'NumLock', 'ScrollLock'],
  );
  put([12, 13, 26, 27, 39, 40, 41, 43, 51, 52, 53], ['-', '=', '[', ']', ';', "'", '`', '\\', ',', '.', '/']);
  put([2, 3, 4, 5, 6, 7, 8, 9, 10, 11], ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0']);
  const letters = {
    A: 30,
    B: 48,
    C: 46,
    D: 32,
    E: 18,
    F: 33,
    G: 34,
    H: 35,
    I: 23,
    J: 36,
    K: 37,
    L: 38,
    M: 50,
    N: 49,
    O: 24,
    P: 25,
    Q: 16,
    R: 19,
    S: 31,
    T: 20,
    U: 22,
    V: 47,
    W: 17,
    X: 45,
    Y: 21,
    Z: 44,
  };
  for (const [letter, code] of Object.entries(letters)) names[code] = letter;
  put(
    [59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88],
    ['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12'],
  );
  put(
    [42, 54, 29, 3613, 56, 3640, 3675, 3676],
    ['ShiftLeft', 'ShiftRight', 'CtrlLeft', 'CtrlRight', 'AltLeft', 'AltRight', 'MetaLeft', 'MetaRight'],
  );
  put(
    [3639, 3655, 3657, 3663, 3665, 3666, 3667],
    ['PrintScreen', 'Home', 'PageUp', 'End', 'PageDown', 'Insert', 'Delete'],
  );
  put([57416, 57419, 57421, 57424], ['Up', 'Left', 'Right', 'Down']);
  put([55, 74, 78, 83, 3637, 3612], ['Num*', 'Num-', 'Num+', 'Num.', 'Num/', 'NumEnter']);
  [82, 79, 80, 81, 75, 76, 77, 71, 72, 73].forEach((code, digit) => {
    names[code] = `Num${digit}`;
    names[code | 0xee00] = `Num${digit}`;
  });
  names[0xee53] = 'Num.';
  put([3653, 3677], ['Pause', 'ContextMenu']);
  put([57376, 57390, 57392, 57377], ['VolumeMute', 'VolumeDown', 'VolumeUp', 'Calculator']);
  return Object.freeze(names);
}

export const KEY_NAMES = buildKeyNames();

export function keyName(code) {
  return Object.prototype.hasOwnProperty.call(KEY_NAMES, code) ? KEY_NAMES[code] : `Key${code}`;
}

// The held modifiers of a shortcut label, in the label's order.
const SHORTCUT_MODIFIERS = [
  ['ctrlKey', 'Ctrl'],
  ['altKey', 'Alt'],
  ['shiftKey', 'Shift'],
  ['metaKey', 'Meta'],
];

// What a modifier is called in shortcut labels: "Ctrl", "Alt", "Shift", and
// "Win" ("Cmd" on "darwin") for the Meta keys.
function modifierName(kind, platform) {
  if (kind === 'Meta') return platform === 'darwin' ? 'Cmd' : 'Win';
  return kind;
}

// A key name as the statistics lists show it. The left and the right key of
// a modifier are stored apart ("CtrlLeft", "CtrlRight") but both are shown by
// the modifier's name in shortcut labels, so that a key reads the same in the
// key ranking as in the shortcuts. Any other name is shown as it is stored.
export function keyDisplayName(name, platform = 'win32') {
  const side = /^(Ctrl|Alt|Shift|Meta)(?:Left|Right)$/.exec(name);
  return side ? modifierName(side[1], platform) : String(name);
}

function pad2(n) {
  return String(n).padStart(2, '0');
}

// The local calendar date of a moment, as "YYYY-MM-DD".
export function dateKey(date) {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

// The local date `days` calendar days before `date` (daylight saving safe).
function daysBefore(date, days) {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() - days, 12);
}

function parseDateKey(key) {
  if (typeof key !== 'string' || !DATE_KEY.test(key)) return null;
  const [y, m, d] = key.split('-').map(Number);
  const date = new Date(y, m - 1, d, 12);
  return dateKey(date) === key ? date : null;
}

function toCount(value) {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? Math.floor(value) : 0;
}

function zeros24() {
  return new Array(24).fill(0);
}

export function emptyDay() {
  return {
    mouse: { left: 0, right: 0, middle: 0, back: 0, forward: 0, other: 0, wheel: 0 },
    keyboard: 0,
    shortcuts: 0,
    shortcutMap: Object.create(null),
    keyMap: Object.create(null),
    hourly: { mouse: zeros24(), keyboard: zeros24() },
    minutes: [],
    firstAt: null,
    lastAt: null,
  };
}

// A stored day with only its valid values; never fails.
export function normalizeDay(raw) {
  const day = emptyDay();
  if (!isObject(raw)) return day;
  if (isObject(raw.mouse)) {
    for (const field of [...MOUSE_FIELDS, 'wheel']) day.mouse[field] = toCount(raw.mouse[field]);
  }
  day.keyboard = toCount(raw.keyboard);
  day.shortcuts = toCount(raw.shortcuts);
  if (isObject(raw.shortcutMap)) {
    for (const [label, count] of Object.entries(raw.shortcutMap)) {
      const n = toCount(count);
      if (n > 0) day.shortcutMap[label] = n;
    }
  }
  if (isObject(raw.keyMap)) {
    for (const [name, count] of Object.entries(raw.keyMap)) {
      const n = toCount(count);
      if (n <= 0) continue;
      const legacy = /^Key(\d+)$/.exec(name);
      const key = legacy ? keyName(Number(legacy[1])) : name;
      day.keyMap[key] = (day.keyMap[key] || 0) + n;
    }
  }
  if (isObject(raw.hourly)) {
    for (const field of ['mouse', 'keyboard']) {
      const list = Array.isArray(raw.hourly[field]) ? raw.hourly[field] : [];
      day.hourly[field] = zeros24().map((_, h) => toCount(list[h]));
    }
  }
  if (Array.isArray(raw.minutes)) {
    const seen = new Set();
    for (const m of raw.minutes) {
      if (Number.isInteger(m) && m >= 0 && m <= 1439 && !seen.has(m)) {
        seen.add(m);
        day.minutes.push(m);
      }
    }
  }
  if (typeof raw.firstAt === 'string') day.firstAt = raw.firstAt;
  if (typeof raw.lastAt === 'string') day.lastAt = raw.lastAt;
  return day;
}

const collator = new Intl.Collator();

// What the pages receive for one day (built on demand, never stored).
export function summarizeDay(key, day = emptyDay()) {
  const date = parseDateKey(key);
  const mouse = { ...day.mouse };
  const mouseTotal = MOUSE_FIELDS.reduce((sum, f) => sum + mouse[f], 0);
  const shortcutTop = Object.entries(day.shortcutMap)
    .map(([combo, count]) => ({ combo, count }))
    .sort((a, b) => b.count - a.count || collator.compare(a.combo, b.combo))
    .slice(0, 10);
  return {
    date: key,
    weekday: date ? WEEKDAYS[date.getDay()] : '',
    monthDay: date ? `${date.getMonth() + 1}/${date.getDate()}` : '',
    mouse,
    mouseTotal,
    wheel: mouse.wheel,
    keyboard: day.keyboard,
    shortcuts: day.shortcuts,
    shortcutTop,
    keyMap: { ...day.keyMap },
    hourly: zeros24().map((_, hour) => {
      const m = day.hourly.mouse[hour];
      const k = day.hourly.keyboard[hour];
      return { hour, mouse: m, keyboard: k, total: m + k };
    }),
    total: mouseTotal + day.keyboard,
    activeMinutes: day.minutes.length,
    firstAt: day.firstAt,
    lastAt: day.lastAt,
  };
}

function hasActivity(day) {
  return day.keyboard > 0 || day.shortcuts > 0 || day.mouse.wheel > 0 || MOUSE_FIELDS.some((f) => day.mouse[f] > 0);
}

export class InputStatsTracker {
  // options: now() -> Date, setTimer(fn, ms) -> handle, clearTimer(handle),
  // platform ("win32" | "darwin"), buildInsights(tracker, query).
  constructor(options = {}) {
    this.now = options.now || (() => new Date());
    this.setTimer = options.setTimer || ((fn, ms) => setTimeout(fn, ms));
    this.clearTimer = options.clearTimer || ((handle) => clearTimeout(handle));
    this.buildInsights = options.buildInsights || null;
    this.available = false;
    this.error = '';
    this.recording = true;
    this.platform = options.platform || 'win32';
    this.days = Object.create(null);
    this.pressedKeys = new Set();
    this.dirty = false;
    this.flushTimer = null;
    this.flush = () => {};
  }

  // Takes the stored file (the "stats" section); `background` is returned
  // for the host, which keeps it.
  load(file, { isWindows = true } = {}) {
    const data = isObject(file) ? file : {};
    this.available = true;
    this.recording = data.recording !== false;
    if (isObject(data.days)) {
      for (const [key, day] of Object.entries(data.days)) {
        if (DATE_KEY.test(key)) this.days[key] = normalizeDay(day);
      }
    }
    return { background: isWindows && data.background === true };
  }

  // The stored file could not be read: nothing is counted or written until it
  // can be, so a damaged file is never overwritten by an empty state.
  fail(message) {
    this.available = false;
    this.error = String(message || '');
  }

  dayFor(date) {
    const key = dateKey(date);
    if (!this.days[key]) this.days[key] = emptyDay();
    return this.days[key];
  }

  handleEvent(name, event) {
    if (!this.available || !this.recording || !event || typeof event !== 'object') return;
    const now = this.now();
    const hour = now.getHours();
    let day = null;
    switch (name) {
      case 'backgroundTap':
        day = this.dayFor(now);
        day.keyboard += 1;
        day.hourly.keyboard[hour] += 1;
        break;
      case 'keydown': {
        const code = event.keycode;
        if (typeof code !== 'number' || !Number.isFinite(code)) return;
        if (this.pressedKeys.has(code)) return;
        this.pressedKeys.add(code);
        if (this.pressedKeys.size > MAX_PRESSED) this.pressedKeys.clear();
        day = this.dayFor(now);
        const keyLabel = keyName(code);
        day.keyMap[keyLabel] = (day.keyMap[keyLabel] || 0) + 1;
        if (!MODIFIERS.has(code)) {
          day.keyboard += 1;
          day.hourly.keyboard[hour] += 1;
          if (event.ctrlKey || event.altKey || event.metaKey) {
            const parts = SHORTCUT_MODIFIERS.filter(([flag]) => event[flag]).map(([, kind]) =>
              modifierName(kind, this.platform),
            );
            parts.push(keyLabel);
            const label = parts.join('+');
            day.shortcuts += 1;
            day.shortcutMap[label] = (day.shortcutMap[label] || 0) + 1;
          }
        }
        break;
      }
      case 'keyup':
        if (typeof event.keycode === 'number') this.pressedKeys.delete(event.keycode);
        return;
      case 'mousedown': {
        day = this.dayFor(now);
        const field = MOUSE_BUTTONS[event.button] || 'other';
        day.mouse[field] += 1;
        day.hourly.mouse[hour] += 1;
        break;
      }
      case 'wheel': {
        const rotation = Math.abs(Number(event.rotation));
        if (!Number.isFinite(rotation) || rotation === 0) return;
        day = this.dayFor(now);
        day.mouse.wheel += rotation;
        break;
      }
      default:
        return;
    }
    const minute = hour * 60 + now.getMinutes();
    if (!day.minutes.includes(minute)) day.minutes.push(minute);
    const iso = now.toISOString();
    if (!day.firstAt) day.firstAt = iso;
    day.lastAt = iso;
    this.dirty = true;
    this.scheduleFlush();
  }

  scheduleFlush() {
    if (this.flushTimer !== null) return;
    this.flushTimer = this.setTimer(() => {
      this.flushTimer = null;
      this.flush();
    }, FLUSH_DELAY_MS);
  }

  pruneDays() {
    const oldest = dateKey(daysBefore(this.now(), RETENTION_DAYS - 1));
    for (const key of Object.keys(this.days)) {
      if (key < oldest) delete this.days[key];
    }
  }

  serialize() {
    this.pruneDays();
    for (const day of Object.values(this.days)) {
      const entries = Object.entries(day.shortcutMap);
      if (entries.length > MAX_SHORTCUTS_PER_DAY) {
        const kept = entries.sort((a, b) => b[1] - a[1]).slice(0, MAX_SHORTCUTS_PER_DAY);
        day.shortcutMap = Object.create(null);
        for (const [label, count] of kept) day.shortcutMap[label] = count;
      }
    }
    const days = {};
    for (const [key, day] of Object.entries(this.days)) days[key] = sortedCopy(day);
    return {
      version: STATS_VERSION,
      updatedAt: this.now().toISOString(),
      recording: this.recording,
      days,
    };
  }

  getDay(key) {
    if (!parseDateKey(key) || !this.days[key]) return null;
    return summarizeDay(key, this.days[key]);
  }

  getState() {
    const now = this.now();
    const todayKey = dateKey(now);
    const week = [];
    for (let i = 6; i >= 0; i -= 1) {
      const key = dateKey(daysBefore(now, i));
      week.push(summarizeDay(key, this.days[key]));
    }
    const availableDays = Object.keys(this.days)
      .filter((key) => hasActivity(this.days[key]))
      .sort()
      .reverse()
      .map((key) => {
        const s = summarizeDay(key, this.days[key]);
        return { date: key, keyboard: s.keyboard, total: s.total };
      });
    if (!availableDays.some((d) => d.date === todayKey)) {
      const s = summarizeDay(todayKey, this.days[todayKey]);
      availableDays.unshift({ date: todayKey, keyboard: s.keyboard, total: s.total });
    }
    const totals = { mouseTotal: 0, wheel: 0, keyboard: 0, shortcuts: 0, total: 0 };
    for (const [key, day] of Object.entries(this.days)) {
      const s = summarizeDay(key, day);
      totals.mouseTotal += s.mouseTotal;
      totals.wheel += s.wheel;
      totals.keyboard += s.keyboard;
      totals.shortcuts += s.shortcuts;
      totals.total += s.total;
    }
    return {
      available: this.available,
      error: this.error,
      recording: this.recording,
      platform: this.platform,
      retentionDays: RETENTION_DAYS,
      today: summarizeDay(todayKey, this.days[todayKey]),
      week,
      availableDays,
      totals,
    };
  }

  getInsights(query) {
    this.pruneDays();
    return this.buildInsights ? this.buildInsights(this, query) : null;
  }

  reset(scope = 'today') {
    if (scope === 'all') this.days = Object.create(null);
    else delete this.days[dateKey(this.now())];
    this.pressedKeys.clear();
    this.dirty = true;
    this.flush();
    return this.getState();
  }

  setRecording(flag) {
    this.recording = Boolean(flag);
    this.pressedKeys.clear();
    this.dirty = true;
    this.flush();
    return this.getState();
  }
}

// ---------------------------------------------------------------------------
// The host side: loading, the save chain, the in-app capture rules, the
// background counts and the five bridge methods. `invoke` is the bridge's.

export async function createStatsService({
  invoke,
  now,
  setTimer,
  clearTimer,
  platform,
  isWindows = true,
  inputOptions = async () => {},
  buildInsights,
  log = (e) => console.error(e),
}) {
  const tracker = new InputStatsTracker({ now, setTimer, clearTimer, platform, buildInsights });
  let background = false;
  try {
    const file = await invoke('settings', { section: 'stats' });
    background = tracker.load(file, { isWindows }).background;
  } catch (error) {
    tracker.fail(error && error.message ? error.message : error);
  }

  let pending = Promise.resolve();
  tracker.flush = () => {
    if (!tracker.available || !tracker.dirty) return pending;
    tracker.dirty = false;
    const data = JSON.parse(JSON.stringify({ ...tracker.serialize(), background }));
    pending = pending
      .catch(() => {})
      .then(() => invoke('settings', { section: 'stats', patch: data }))
      .catch((error) => log(error));
    return pending;
  };

  const view = () => ({ ...tracker.getState(), background });

  return {
    tracker,
    get background() {
      return background;
    },
    get pending() {
      return pending;
    },
    getStats: () => view(),
    getStatsDay: (date) => tracker.getDay(date),
    getInputInsights: (query) => {
      const report = tracker.getInsights(query);
      return { ...(report || {}), retentionDays: RETENTION_DAYS, platform: tracker.platform };
    },
    async resetStats(scope) {
      tracker.reset(scope);
      await pending;
      return view();
    },
    async setStatsRecording(on, includeDesktop = background) {
      await inputOptions(Boolean(on), Boolean(includeDesktop));
      background = Boolean(includeDesktop);
      tracker.setRecording(on);
      await pending;
      return view();
    },
    // The raw-input thread's counts (only while main is not in front).
    backgroundCount(payload) {
      if (!background || !tracker.recording || !isObject(payload)) return;
      if (payload.keyboard) tracker.handleEvent('backgroundTap', {});
      if (payload.wheel) tracker.handleEvent('wheel', { rotation: payload.wheel });
      ['left', 'right', 'middle', 'back', 'forward'].forEach((field, i) => {
        if (payload[field]) tracker.handleEvent('mousedown', { button: i + 1 });
      });
    },
  };
}

const SCAN_BY_CODE = new Map(switches.map((s) => [s.code, s.scan]));
const DOM_BUTTONS = [1, 3, 2, 4, 5];
const PRIVATE_INPUTS = 'input[type=password], input[autocomplete=one-time-code], .login-card input, .modal input';

// Whether a key event's target is a field whose keys are never counted or shown.
export function isPrivateKeyTarget(target) {
  return Boolean(target && typeof target.closest === 'function' && target.closest(PRIVATE_INPUTS));
}

// The tracker's event object for a DOM event, or null when it is not counted.
export function statsEventFromDom(type, event) {
  if (!event || event.repeat) return null;
  if (type === 'keydown' || type === 'keyup') {
    if (type === 'keydown' && isPrivateKeyTarget(event.target)) return null;
    const keycode = SCAN_BY_CODE.get(event.code);
    if (keycode === undefined) return null;
    return {
      keycode,
      ctrlKey: !!event.ctrlKey,
      altKey: !!event.altKey,
      shiftKey: !!event.shiftKey,
      metaKey: !!event.metaKey,
    };
  }
  if (type === 'mousedown') return { button: DOM_BUTTONS[event.button] ?? 0 };
  if (type === 'wheel') return { rotation: Math.sign(event.deltaY || 0) };
  return null;
}
