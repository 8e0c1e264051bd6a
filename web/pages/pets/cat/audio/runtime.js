// The cat's own sounds: the action sound of the playing state and the
// switch sounds of the user's keys.

import { actionSound, normalizeAudio, KEYBOARD_SOUNDS, ACTION_SOUNDS } from './catalog.js';
import { createAudioPlayer } from './player.js';
import { codeForScan } from '../../keyboard/input.js';

function logFailure(error) {
  console.warn(`音效播放失败：${error?.message ?? error}`);
}

export function createPetAudio(getConfig, { player } = {}) {
  const p = player ?? createAudioPlayer();
  const held = new Set();
  let current = null; // {id, text, sound}
  let keyboardText = null;
  let disposed = false;

  const config = () => getConfig() ?? {};
  const settings = () => normalizeAudio(config().behavior?.audio);
  const soundOn = () => config().soundEnabled !== false;
  const play = (file, options) => p.play(file, options).catch(logFailure);

  function stopAction() {
    p.stop('action');
    current = null;
  }

  function keyboardSwitch(s) {
    return KEYBOARD_SOUNDS.find((k) => k.id === s.keyboard.sound) ?? KEYBOARD_SOUNDS[1];
  }

  return {
    playAction(id) {
      if (disposed) return;
      stopAction();
      const s = settings();
      const sound = soundOn() ? actionSound(id, s) : null;
      if (!sound) return;
      const loop = String(id).startsWith('sleep') && sound.loop;
      current = { id, text: JSON.stringify(s.actions[id] ?? null), sound };
      play(sound.file, { channel: 'action', volume: 0.4, loop });
    },
    stopAction,
    input(event) {
      if (disposed || !event) return;
      if (event.type === 'clear') {
        held.clear();
        p.stop('keyboard');
        stopAction();
        return;
      }
      if (event.type !== 'key') return;
      const code = event.code ?? codeForScan(event.scan);
      if (!code) return;
      if (event.down) {
        if (held.has(code)) return;
        held.add(code);
      } else {
        if (!held.has(code)) return;
        held.delete(code);
      }
      const s = settings();
      if (!s.keyboard.enabled || !soundOn()) return;
      const sw = keyboardSwitch(s);
      const rate = code === 'Space' ? 0.86 : code === 'Enter' ? 0.93 : 1;
      play(event.down ? sw.down : sw.up, {
        channel: 'keyboard',
        volume: s.keyboard.volume * (event.down ? 1 : 0.65),
        rate,
        maxDelay: 180,
      });
    },
    sync() {
      if (disposed) return;
      const s = settings();
      if (current && (!soundOn() || JSON.stringify(s.actions[current.id] ?? null) !== current.text)) stopAction();
      const text = JSON.stringify([s.keyboard, soundOn()]);
      if (text !== keyboardText) {
        const first = keyboardText === null;
        keyboardText = text;
        if (!first) p.stop('keyboard');
        if (s.keyboard.enabled && soundOn()) {
          const sw = keyboardSwitch(s);
          p.preload([sw.down, sw.up]);
        }
      }
    },
    update({ sleeping, interrupted } = {}) {
      if (!current) return;
      if (interrupted) stopAction();
      else if (!sleeping && (current.sound.id === 'sleep' || String(current.id).startsWith('sleep'))) stopAction();
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      held.clear();
      if (!player) p.dispose();
      else {
        p.stop('action');
        p.stop('keyboard');
      }
    },
  };
}

export { ACTION_SOUNDS, KEYBOARD_SOUNDS };
