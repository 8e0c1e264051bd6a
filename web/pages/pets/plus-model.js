// The pet settings page's logic without the page: what each control shows for
// a pet configuration, which bridge setter a control's new value goes to and
// with which arguments, the options pushed to the preview pet, the page's
// mount epochs (late answers of an older mount are dropped), the one-at-a-time
// save and the playback poll with one request in flight.

import { DEFAULT_BEHAVIOR, normalizeBehavior } from './cat/behavior/cat-behavior.js';
import { DEFAULT_RUG_LAYOUT, RUG_LIMITS, normalizeRugLayout } from './cat/core/rug-config.js';
import { isObject, errorText as baseErrorText } from '../../utils/values.js';

export const PLAYBACK_POLL_MS = 200;
export const DEFAULT_DESKTOP_BACKGROUND = '#e5e7eb';
export const OVERALL_SCALE = Object.freeze({ min: 0.7, max: 3, step: 0.01 });
export const OFFSET_RANGE = Object.freeze({ min: -0.25, max: 0.25, step: 0.01 });
export const RUG_SCALE_RANGE = Object.freeze({ min: RUG_LIMITS.scale[0], max: RUG_LIMITS.scale[1], step: 0.01 });
export const RUG_POSITION_RANGE = Object.freeze({ min: RUG_LIMITS.x[0], max: RUG_LIMITS.x[1], step: 0.05 });

export const SPACE_ACTIONS = Object.freeze([
  { value: 'hand', label: '用手按' },
  { value: 'foot', label: '用脚按' },
  { value: 'tail', label: '用尾巴打' },
]);
export const SPACE_SIDES = Object.freeze([
  { value: 'left', label: '左' },
  { value: 'right', label: '右' },
]);
export const KEYBOARD_LAYOUTS = Object.freeze([
  { value: 'compact', label: '紧凑键盘' },
  { value: 'full', label: '全尺寸数字区' },
]);
export const PET_EFFECT_SHAPES = Object.freeze([
  { value: 'fish', label: '小鱼' },
  { value: 'heart', label: '爱心' },
  { value: 'star', label: '星星' },
  { value: 'none', label: '关闭' },
]);
export const ANGRY_EFFECT_SHAPES = Object.freeze([
  { value: 'steam', label: '蒸汽' },
  { value: 'anger', label: '怒气符号' },
  { value: 'lightning', label: '闪电' },
  { value: 'none', label: '关闭' },
]);

const finite = (v, fallback) => (Number.isFinite(v) ? v : fallback);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
export const errorText = (error) => {
  const text = error === undefined || error === null ? '' : baseErrorText(error);
  return text || '未知错误';
};

export const previewType = (cfg) => (isObject(cfg) && cfg.petType === 'dog' ? 'dog' : 'cat');
export const petName = (type) => (type === 'dog' ? '比格犬' : '小猫');
export const loadingText = (type) => `正在加载${petName(type)}…`;
export const previewTitle = (type) => (type === 'dog' ? '比格犬预览' : '小猫预览');

// "默认" at 0, else the side and the rounded percentage.
export function offsetLabel(value) {
  const v = finite(Number(value), 0);
  const percent = Math.round(Math.abs(v) * 100);
  if (percent === 0) return '默认';
  return `${v < 0 ? '左 ' : '右 '}${percent}%`;
}

// "默认" at 0, else the signed value with two decimals.
export function rugPositionLabel(value) {
  const v = finite(Number(value), 0);
  if (Math.abs(v) < 0.005) return '默认';
  return `${v > 0 ? '+' : '-'}${Math.abs(v).toFixed(2)}`;
}

export const percentLabel = (value) => `${Math.round(finite(Number(value), 1) * 100)}%`;

// Rounds a slider value onto its step inside its range.
export function snap(value, { min, max, step }) {
  const n = clamp(finite(Number(value), 0), min, max);
  const steps = Math.round((n - min) / step);
  const decimals = String(step).includes('.') ? String(step).split('.')[1].length : 0;
  return Number(clamp(min + steps * step, min, max).toFixed(decimals));
}

// The space bar side for a new action: the checked radio, else the stored side, else "right".
export function spaceSideFor(checked, stored) {
  if (checked === 'left' || checked === 'right') return checked;
  if (stored === 'left' || stored === 'right') return stored;
  return 'right';
}

export function rugLayoutOf(cfg) {
  return normalizeRugLayout(isObject(cfg) ? cfg.rugLayout : null);
}

// What every control of the page shows: values and availability.
// context: { busy, hasPet }.
export function controlState(cfg, { busy = false, hasPet = false } = {}) {
  const c = isObject(cfg) ? cfg : {};
  const type = previewType(c);
  const dog = type === 'dog';
  const rug = rugLayoutOf(c);
  const showRug = c.showRug === true;
  const spaceAction = SPACE_ACTIONS.some((a) => a.value === c.spaceAction) ? c.spaceAction : 'hand';
  const keyboardOffset = finite(c.keyboardOffset, 0);
  const mouseOffset = finite(c.mouseOffset, 0);
  const effects = normalizeBehavior(c.behavior).effects;
  const loaded = isObject(cfg);
  const off = busy || !loaded;
  return {
    type,
    dog,
    busy: Boolean(busy),
    title: previewTitle(type),
    previewVisible: c.showPreview === true,
    head: {
      showPreview: { checked: c.showPreview === true, disabled: off },
      enabled: { checked: c.enabled === true, disabled: off || !hasPet },
      autoStart: { checked: c.autoStart === true, disabled: off },
    },
    fields: {
      showKeyChips: { checked: c.showKeyChips !== false, disabled: off, hidden: dog },
      maskDigits: { checked: c.maskDigits === true, disabled: off, hidden: dog },
      showWhiskers: { checked: c.showWhiskers !== false, disabled: off, hidden: dog },
      spaceAction: { value: spaceAction, disabled: off, hidden: dog },
      spaceSide: {
        value: c.spaceSide === 'left' ? 'left' : 'right',
        hidden: dog || spaceAction === 'tail',
        disabled: off || spaceAction === 'tail',
      },
      showDesktopBackground: { checked: c.showDesktopBackground === true, disabled: off },
      desktopBackgroundColor: {
        value: typeof c.desktopBackgroundColor === 'string' ? c.desktopBackgroundColor : DEFAULT_DESKTOP_BACKGROUND,
        hidden: c.showDesktopBackground !== true,
        disabled: off,
      },
      keyboardLayout: { value: c.keyboardLayout === 'full' ? 'full' : 'compact', disabled: off },
      keyboardOffset: { value: keyboardOffset, label: offsetLabel(keyboardOffset), disabled: off },
      mouseOffset: { value: mouseOffset, label: offsetLabel(mouseOffset), disabled: off },
      offsetReset: { disabled: off || (keyboardOffset === 0 && mouseOffset === 0) },
      showRug: { checked: showRug, disabled: off, hidden: dog },
      rugStyle: { value: typeof c.rugStyle === 'string' ? c.rugStyle : 'base', disabled: off || !showRug, hidden: dog },
      rugScale: { value: rug.scale, label: percentLabel(rug.scale), disabled: off || !showRug, hidden: dog },
      rugX: { value: rug.x, label: rugPositionLabel(rug.x), disabled: off || !showRug, hidden: dog },
      rugZ: { value: rug.z, label: rugPositionLabel(rug.z), disabled: off || !showRug, hidden: dog },
      rugReset: { disabled: off || !showRug, hidden: dog },
      overallScale: {
        value: clamp(finite(c.overallScale, 1), OVERALL_SCALE.min, OVERALL_SCALE.max),
        label: percentLabel(clamp(finite(c.overallScale, 1), OVERALL_SCALE.min, OVERALL_SCALE.max)),
        disabled: off,
      },
      petEffect: { value: effects.pet, disabled: off },
      angryEffect: { value: effects.angry, disabled: off, hidden: dog },
    },
  };
}

// A control's new value → [bridge member, arguments]. `ui` carries what the
// page shows besides the configuration (the checked side radio).
export function saveCall(field, value, cfg, ui = {}) {
  const c = isObject(cfg) ? cfg : {};
  const rug = rugLayoutOf(c);
  const bool = Boolean(value);
  switch (field) {
    case 'enabled':
      return ['showBuddyV2', [bool]];
    case 'autoStart':
      return ['setBuddyV2AutoStart', [bool]];
    case 'showPreview':
      return ['setBuddyV2ShowPreview', [bool]];
    case 'showKeyChips':
      return ['setBuddyV2ShowKeyChips', [bool]];
    case 'maskDigits':
      return ['setBuddyV2MaskDigits', [bool]];
    case 'showWhiskers':
      return ['setBuddyV2ShowWhiskers', [bool]];
    case 'spaceAction':
      return ['setBuddyV2Space', [value, spaceSideFor(ui.checkedSide, c.spaceSide)]];
    case 'spaceSide':
      return ['setBuddyV2Space', [c.spaceAction || 'hand', value]];
    case 'showDesktopBackground':
      return [
        'setBuddyV2DesktopBackground',
        [bool, typeof c.desktopBackgroundColor === 'string' ? c.desktopBackgroundColor : DEFAULT_DESKTOP_BACKGROUND],
      ];
    case 'desktopBackgroundColor':
      return ['setBuddyV2DesktopBackground', [c.showDesktopBackground === true, String(value)]];
    case 'keyboardLayout':
      return ['setBuddyV2KeyboardLayout', [value === 'full' ? 'full' : 'compact']];
    case 'keyboardOffset':
      return ['setBuddyV2KeyboardOffset', [snap(value, OFFSET_RANGE)]];
    case 'mouseOffset':
      return ['setBuddyV2MouseOffset', [snap(value, OFFSET_RANGE)]];
    case 'showRug':
      return ['setBuddyV2Rug', [bool, c.rugStyle || 'base', rug]];
    case 'rugStyle':
      return ['setBuddyV2Rug', [c.showRug === true, String(value), rug]];
    case 'rugScale':
      return [
        'setBuddyV2Rug',
        [c.showRug === true, c.rugStyle || 'base', { ...rug, scale: snap(value, RUG_SCALE_RANGE) }],
      ];
    case 'rugX':
      return [
        'setBuddyV2Rug',
        [c.showRug === true, c.rugStyle || 'base', { ...rug, x: snap(value, RUG_POSITION_RANGE) }],
      ];
    case 'rugZ':
      return [
        'setBuddyV2Rug',
        [c.showRug === true, c.rugStyle || 'base', { ...rug, z: snap(value, RUG_POSITION_RANGE) }],
      ];
    case 'rugReset':
      return ['setBuddyV2Rug', [c.showRug === true, c.rugStyle || 'base', { ...DEFAULT_RUG_LAYOUT }]];
    case 'overallScale':
      return ['setBuddyV2Size', [snap(value, OVERALL_SCALE), c.tailScale]];
    case 'eye':
      return ['setBuddyV2Eye', [value.state, value.sequence]];
    case 'petEffect':
      return ['setBuddyV2Behavior', [behaviorWithEffects(c.behavior, { pet: value })]];
    case 'angryEffect':
      return ['setBuddyV2Behavior', [behaviorWithEffects(c.behavior, { angry: value })]];
    default:
      throw new Error(`未知设置：${field}`);
  }
}

// The behaviour with the effects merged over the defaults' effects.
export function behaviorWithEffects(behavior, patch) {
  const current = normalizeBehavior(behavior);
  return { ...current, effects: { ...DEFAULT_BEHAVIOR.effects, ...current.effects, ...patch } };
}

// The options the preview pet is given for a configuration. The overall
// scale stays with the desktop window: the preview keeps its framing.
export function previewOptions(cfg) {
  const c = isObject(cfg) ? cfg : {};
  return {
    externalKeyboardAudio: c.enabled === true,
    spaceAction: c.spaceAction,
    spaceSide: c.spaceSide,
    keyboardOffset: finite(c.keyboardOffset, 0),
    mouseOffset: finite(c.mouseOffset, 0),
    eyeState: c.eyeState,
    mouthStyle: typeof c.mouthStyle === 'string' ? c.mouthStyle : 'smile',
    mouthPosition: c.mouthPosition,
    mouthColor: c.mouthColor,
    appearance: c.appearance,
    eyeSequence: c.eyeSequence,
    catMat: c.catMat,
    showRug: c.showRug === true,
    rugStyle: c.rugStyle,
    rugLayout: c.rugLayout,
    tailScale: c.tailScale,
    tailShape: c.tailShape,
    maskDigits: c.maskDigits === true,
    showKeyChips: c.showKeyChips !== false,
    showWhiskers: c.showWhiskers !== false,
    santaHat: c.showSantaHat !== false,
    hatStyle: c.hatStyle,
    keyboardLayout: c.keyboardLayout === 'full' ? 'full' : 'compact',
    keyboardStyle: typeof c.keyboardStyle === 'string' ? c.keyboardStyle : 'classic',
    neckwearStyle: typeof c.neckwearStyle === 'string' ? c.neckwearStyle : 'classic',
    behavior: c.behavior,
  };
}

// Mount epochs: every mount and unmount starts a new one; a token taken
// before an await is current only while the page is open in that epoch.
export function createEpochs() {
  let epoch = 0;
  let open = false;
  return {
    get epoch() {
      return epoch;
    },
    get open() {
      return open;
    },
    mount() {
      open = true;
      epoch += 1;
      return epoch;
    },
    unmount() {
      open = false;
      epoch += 1;
      return epoch;
    },
    token: () => epoch,
    isCurrent: (token) => open && token === epoch,
  };
}

// The one path by which the page saves. hooks:
//   epochs                 the page's epochs
//   getCfg(), setCfg(cfg)  the page's configuration
//   read()                 the stored configuration (getBuddyV2)
//   lock()                 locks the page, returns the unlock function
//   ensureResource(item)   readies an accessory's model package
//   afterSave(prev, next)  re-mounts the preview when the pet type changed
//   waitNeckwear(style)    resolves once the preview wears it
//   refresh()              apply and paint
//   report(message, toast) logs (and toasts) an error
//   onBusy(flag)
export function createSaver(hooks) {
  // Busy belongs to the mount that started the save: a re-opened page is
  // not held up by a request of its previous mount.
  let busyEpoch = null;
  const isBusy = () => busyEpoch !== null && hooks.epochs.isCurrent(busyEpoch);
  let heldUnlock = null;
  const unlockOnce = (fn) => {
    if (!fn || heldUnlock !== fn) return;
    heldUnlock = null;
    try {
      fn();
    } catch {
      /* the page may have been torn down */
    }
  };
  // options: item (a catalogue accessory whose model is made ready first),
  // neckwear (the style the preview must put on), wardrobe (a wardrobe
  // save: its errors are also toasts).
  async function persist(request, { neckwear, item, wardrobe = false } = {}) {
    if (isBusy() || !hooks.epochs.open) return { refused: true };
    const token = hooks.epochs.token();
    const current = () => hooks.epochs.isCurrent(token);
    busyEpoch = token;
    hooks.onBusy?.(true);
    let unlock = null;
    let stage = 'save';
    let result = { ok: true };
    try {
      unlock = hooks.lock?.() ?? null;
      heldUnlock = unlock;
      if (item && item.productId && !item.free && item.style && item.style !== 'none') {
        stage = 'resource';
        await hooks.ensureResource(item);
        stage = 'save';
      }
      const next = await request();
      if (current()) {
        const prev = hooks.getCfg();
        if (isObject(next)) hooks.setCfg(next);
        await hooks.afterSave?.(prev, hooks.getCfg());
        if (neckwear !== undefined && current()) {
          stage = 'neckwear';
          await hooks.waitNeckwear?.(neckwear);
        }
      }
    } catch (error) {
      result = { ok: false, error };
      if (current()) {
        const prefix = stage === 'resource' ? '配件资源加载失败' : stage === 'neckwear' ? '围饰加载失败' : '保存失败';
        const message = `${prefix}：${errorText(error)}`;
        result.message = message;
        hooks.report?.(message, Boolean(item) || neckwear !== undefined || wardrobe === true);
      }
    } finally {
      if (current()) {
        try {
          const stored = await hooks.read();
          if (current() && isObject(stored)) hooks.setCfg(stored);
        } catch (error) {
          hooks.report?.(`保存失败：${errorText(error)}`, false);
        }
      }
      if (busyEpoch === token) busyEpoch = null;
      if (current()) {
        hooks.onBusy?.(false);
        hooks.refresh?.();
      }
      unlockOnce(unlock);
    }
    return result;
  }
  // release(): unlocks at once (the page closes while a save runs).
  return {
    persist,
    release: () => unlockOnce(heldUnlock),
    get busy() {
      return isBusy();
    },
  };
}

// Asks for the desktop pet's playback every PLAYBACK_POLL_MS with at most one
// request in flight; answers of an older epoch are dropped.
export function createPlaybackPoller({
  fetch,
  epochs,
  onResult,
  onError,
  setInterval: every = setInterval,
  clearInterval: stop = clearInterval,
}) {
  let timer = null;
  let inFlight = false;
  function tick() {
    if (inFlight) return;
    const token = epochs.token();
    inFlight = true;
    Promise.resolve()
      .then(fetch)
      .then(
        (answer) => {
          if (epochs.isCurrent(token)) onResult(answer);
        },
        (error) => {
          if (epochs.isCurrent(token)) onError?.(error);
        },
      )
      .finally(() => {
        inFlight = false;
      });
  }
  return {
    start() {
      if (timer !== null) return;
      timer = every(tick, PLAYBACK_POLL_MS);
    },
    stop() {
      if (timer !== null) stop(timer);
      timer = null;
    },
    get running() {
      return timer !== null;
    },
    get inFlight() {
      return inFlight;
    },
  };
}
