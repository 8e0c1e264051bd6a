// The pet settings editor's slots for editors of their own modules (the
// keyboard sounds, idle, eyes, touch, long idle, typing anger and the state
// controls): each module is loaded once, its editor made in its slot and
// repainted with the page; a module that fails to load leaves a short note.
// Also where the editors' progress comes from: the desktop pet while it is
// on, else the preview pet.

import { unavailable } from './buddy-layout.js';

const behaviorOf = (e) => (e.getCfg() ? e.getCfg().behavior : null);

function saveBehavior(e, next) {
  return typeof e.persist === 'function'
    ? e.persist(() => e.api().setBuddyV2Behavior(next))
    : Promise.resolve({ refused: true });
}

const withBehavior = (e, key) => (value) => saveBehavior(e, { ...behaviorOf(e), [key]: value });

const desktopOn = (e) => Boolean(e.lastPlayback && e.lastPlayback.enabled);

function idleStatus(e) {
  if (desktopOn(e)) return { source: '桌面小猫', status: e.lastPlayback.status || null };
  const pet = e.getPet();
  let status = null;
  try {
    status = pet && pet.idleActionStatus ? pet.idleActionStatus() : null;
  } catch (error) {
    console.error(error);
  }
  return { source: '预览小猫', status };
}

const TYPING_PAUSES = {
  strikeHungry: '小猫饿坏罢工中，暂不响应敲键盘',
  strikeThirsty: '小猫渴坏罢工中，暂不响应敲键盘',
  strikeTired: '小猫太累罢工休息中，暂不响应敲键盘',
  desktop: '桌面活动中，暂不响应敲键盘',
  drag: '拖动小猫中，暂不响应敲键盘',
};

function typingPause(e) {
  if (!desktopOn(e)) return '桌面小猫尚未运行';
  return TYPING_PAUSES[e.lastPlayback.status?.reason] ?? null;
}

function typingPlayback(e) {
  if (desktopOn(e)) return e.lastPlayback.status?.typingPlayback ?? null;
  const pet = e.getPet();
  try {
    return pet && pet.idleActionStatus ? (pet.idleActionStatus()?.typingPlayback ?? null) : null;
  } catch (_) {
    return null;
  }
}

function eyeStatus(e) {
  if (desktopOn(e) && e.lastPlayback.status) return { source: '桌面', status: e.lastPlayback.status.eyes || null };
  const pet = e.getPet();
  if (!pet || e.getCfg()?.showPreview !== true) return { source: null, status: null };
  let status = null;
  try {
    status = pet.eyeActionStatus ? pet.eyeActionStatus() : null;
  } catch (error) {
    console.error(error);
  }
  return { source: '预览', status };
}

// Plays a state in the preview; turns the preview on first when it is hidden.
async function runPreview(e, id) {
  const cfg = e.getCfg();
  if (cfg && cfg.showPreview !== true) await e.save('showPreview', true);
  const pet = e.getPet();
  if (!pet || typeof pet.demo !== 'function') throw new Error('预览小猫正在加载，请稍后重试。');
  pet.demo(id);
  return { message: id === 'idle' ? '预览小猫已恢复待机。' : '正在预览框播放所选动作。' };
}

function previewOptions(e, options) {
  try {
    e.getPet()?.setOptions?.(options);
  } catch (error) {
    console.error(error);
  }
}

// The behaviour editors: their module, how each is made and repainted.
function behaviorSlots(e) {
  const getBehavior = () => behaviorOf(e);
  const save = (next) => saveBehavior(e, next);
  return {
    idle: {
      module: './idle-editor.js',
      create: (m, slot) =>
        m.createIdleEditor(slot, {
          getBehavior,
          save,
          getStatus: () => idleStatus(e),
          isDesktop: () => desktopOn(e),
        }),
      paint: (editor) => editor.paint?.(e.busyNow),
      progress: (editor) => editor.paintProgress?.(),
    },
    touch: {
      module: './touch-editor.js',
      create: (m, slot) => m.createTouchEditor(slot, { getBehavior, save, effectFields: e.effectFields }),
      paint: (editor) => editor.paint?.(e.busyNow),
    },
    longIdle: {
      module: './long-idle-editor.js',
      create: (m, slot) =>
        m.createLongIdleEditor(slot, {
          getBehavior,
          save,
          getPlayback: () =>
            e.getCfg()?.enabled && e.getCfg().longIdlePlayback ? e.getCfg().longIdlePlayback : { phase: 'stopped' },
        }),
      paint: (editor) => {
        editor.paint?.(e.busyNow);
        editor.paintPlayback?.();
      },
    },
    typing: {
      module: './typing-anger-editor.js',
      create: (m, slot) =>
        m.createTypingAngerEditor(slot, {
          getBehavior,
          save,
          getPauseReason: () => typingPause(e),
          getPlayback: () => typingPlayback(e),
        }),
      paint: (editor) => {
        editor.paint?.(e.busyNow);
        editor.paintStatus?.();
      },
    },
  };
}

// Every slot's module, how its editor is made and repainted.
export function slotModules(e) {
  const { getCfg } = e;
  const isBusy = () => e.busyNow;
  return {
    audio: {
      module: './audio-settings.js',
      create: (m, slot) =>
        m.createAudioSettings(slot, { kind: 'keyboard', getConfig: getCfg, isBusy, save: withBehavior(e, 'audio') }),
      paint: (editor) => editor.sync?.(null, true),
    },
    eye: {
      module: './eye-editor.js',
      create: (m, slot) =>
        m.createEyeEditor(slot, {
          getConfig: getCfg,
          save: (state, sequence) => e.save('eye', { state, sequence }),
          preview: (options) => previewOptions(e, options),
          getStatus: () => eyeStatus(e),
        }),
      paint: (editor) => editor.paint?.(e.busyNow),
      progress: (editor) => editor.paintProgress?.(),
    },
    ...behaviorSlots(e),
    state: {
      module: './state-controls.js',
      create: (m, slot) =>
        m.createStateControls(slot, {
          getConfig: getCfg,
          isBusy,
          save: withBehavior(e, 'stateControls'),
          saveAudio: withBehavior(e, 'audio'),
          run: (id, category) => e.api().runBuddyV2State(id, category),
          runPreview: (id) => runPreview(e, id),
          petMessage: async () => (await e.api().getBuddyV2())?.message,
        }),
      paint: (editor) => editor.sync?.(),
      progress: (editor) => editor.follow?.(),
    },
  };
}

export function repaintEditors(e) {
  if (!e.getCfg()) return;
  for (const entry of e.editors) {
    if (!entry.editor) continue;
    try {
      entry.spec.paint(entry.editor);
    } catch (error) {
      console.error(error);
    }
  }
}

// A slot for the editor `id`, filled once its module has loaded.
export function moduleSlot(e, className, id) {
  const slot = e.node('div', className);
  slot.dataset.editor = id || '';
  const spec = id && e.slots[id];
  if (!spec) {
    slot.append(unavailable(e.doc));
    return slot;
  }
  const entry = { slot, spec, editor: null };
  e.editors.push(entry);
  import(spec.module)
    .then((m) => {
      entry.editor = spec.create(m, slot);
      repaintEditors(e);
    })
    .catch((error) => {
      console.error(error);
      slot.replaceChildren(unavailable(e.doc));
    });
  return slot;
}

// The desktop pet's playback answer reaches the editors' progress.
export function showPlayback(e, answer) {
  e.lastPlayback = answer;
  for (const entry of e.editors) {
    if (!entry.editor) continue;
    try {
      if (entry.spec.progress) entry.spec.progress(entry.editor);
      else if (typeof entry.editor.paintStatus === 'function') entry.editor.paintStatus();
    } catch (error) {
      console.error(error);
    }
  }
}
