// Toys the cat holds: the tissue box it pulls sheets from, the carrot it
// hugs and the crinkle knot it squeezes (with its synthesised crinkle).

import { smooth } from '../core/math.js';
import { toyLocalPoint, pawFromRest } from './toy-motion.js';

export function createTissuePlay(T, model) {
  const gaze = new T.Vector3(-0.52, 0.6, 1.04);
  const body = { crouch: 0.14, lean: 0.09, shift: -0.08 };
  let loose = null;
  let cycle = 0;
  const sheet = () => model.getObjectByName('tissue-sheet');
  const dropLoose = () => {
    loose?.parent?.remove(loose);
    loose = null;
  };
  return {
    gaze,
    body,
    reset() {
      dropLoose();
      model.position.set(-0.52, 0.218, 1.04);
      model.rotation.set(0, -0.26, 0);
      model.scale.setScalar(1.04);
    },
    // the right paw grips the sheet's tip, the left braces the box
    posePaw(out, side) {
      const c = cycle;
      if (side === 'R') {
        const s = sheet();
        const tip = s ? s.position.y + 0.22 * s.scale.y : 0.52;
        toyLocalPoint(model, 0, tip, 0, out);
        return Boolean(pawFromRest(out, [0.47, 0.16, 0.76], smooth(0.12, 0.64, c) * (1 - smooth(2.02, 2.36, c))));
      }
      toyLocalPoint(model, 0.14, 0.31, 0.06, out);
      return Boolean(pawFromRest(out, [-0.47, 0.16, 0.76], smooth(0, 0.42, c) * (1 - smooth(2.08, 2.62, c))));
    },
    frame(t) {
      const c = t % 4.2;
      cycle = c;
      model.position.set(-0.52, 0.218, 1.04);
      model.rotation.set(0, -0.26, 0);
      model.scale.setScalar(1.04);
      const pull = smooth(0.64, 1.62, c);
      const refill = smooth(2.94, 3.55, c);
      const s = sheet();
      if (s) {
        const tossed = c >= 2.02;
        s.scale.set(1, tossed ? 0.76 * refill || 0.001 : 0.76 + 0.54 * pull, 1);
      }
      // the pulled sheet flies off as a loose copy and fades
      if (c >= 2.02 && c < 4.2 && s && !loose) {
        loose = s.clone();
        loose.traverse((n) => {
          if (n.material) {
            n.material = n.material.clone();
            n.material.transparent = true;
          }
        });
        model.add(loose);
      }
      if (loose) {
        const fly = smooth(2.02, 2.94, c);
        loose.position.set(-0.5 * fly, 0.3 + 0.35 * fly - 0.2 * fly * fly, 0.2 * fly);
        loose.rotation.set(0.8 * fly, 0, 1.2 * fly);
        const fade = 1 - smooth(3.55, 4.2, c);
        loose.traverse((n) => {
          if (n.material) n.material.opacity = fade;
        });
        if (c < 2.02 || fade <= 0.01) dropLoose();
      }
      const settle = smooth(1.62, 2.36, c) * (1 - smooth(3.6, 4.2, c));
      Object.assign(body, { lean: 0.09 + 0.12 * settle, crouch: 0.14 + 0.28 * settle });
      gaze.set(-0.52 + 0.1 * pull, 0.5 + 0.3 * pull, 1.04);
    },
  };
}

export function createCarrotPlay(T, model) {
  const gaze = new T.Vector3(0.12, 1.0, 1.12);
  let embrace = 0;
  return {
    gaze,
    body: { crouch: 0.08, lean: 0.12, shift: 0 },
    reset() {
      model.position.set(0.12, 0.98, 1.12);
      embrace = 0;
    },
    // the paws close around the carrot as the hug tightens
    posePaw(out, side) {
      const sign = side === 'R' ? 1 : -1;
      toyLocalPoint(model, sign * 0.13, 0, 0.08, out);
      return Boolean(pawFromRest(out, [sign * 0.39, 0.38, 0.87], embrace));
    },
    frame(t, reduced) {
      embrace = smooth(0, 1, t / 0.6);
      const snuggle = reduced ? 0 : Math.sin(2.7 * t) * smooth(0.52, 1.3, t);
      model.position.set(0.12, 0.98 + 0.09 * embrace + 0.025 * snuggle, 1.12);
      model.rotation.set(0.09, -0.06, -0.22 + 0.07 * snuggle);
      model.scale.setScalar(1.03);
      gaze.set(0.12, model.position.y + 0.1, 1.12);
    },
  };
}

// 0.12 s of gated white noise through a 2,400 Hz band-pass.
export function playCrinkle(context) {
  if (!context) return;
  try {
    const n = Math.floor(context.sampleRate * 0.12);
    const buffer = context.createBuffer(1, n, context.sampleRate);
    const data = buffer.getChannelData(0);
    for (let i = 0; i < n; i += 1) {
      const gate = Math.sin(0.17 * i) > 0.2 ? 1 : 0.2;
      data[i] = (Math.random() * 2 - 1) * Math.exp((-5 * i) / n) * gate;
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    const filter = context.createBiquadFilter();
    filter.type = 'bandpass';
    filter.frequency.value = 2400;
    filter.Q.value = 0.7;
    const gain = context.createGain();
    gain.gain.value = 0.07;
    source.connect(filter).connect(gain).connect(context.destination);
    source.start();
  } catch {
    /* a sound that cannot play is skipped */
  }
}

export function createCrinklePlay(T, model, { audio = () => null } = {}) {
  const gaze = new T.Vector3(0, 1.1, 1.2);
  let beat = -1;
  let context = null;
  return {
    gaze,
    body: { crouch: 0.06, lean: 0.1, shift: 0 },
    get beats() {
      return beat + 1;
    },
    start() {
      beat = -1;
      try {
        context ??= audio();
        context?.resume?.();
      } catch {
        context = null;
      }
    },
    reset() {
      model.position.set(0, 1.02, 1.2);
      beat = -1;
    },
    // both paws hold the knot's sides and ride its squeeze
    posePaw(out, side) {
      toyLocalPoint(model, (side === 'R' ? 1 : -1) * 0.2, 0, 0.03, out);
      return true;
    },
    frame(t, reduced) {
      const s = reduced ? 0 : Math.max(0, Math.sin(5 * t)) ** 2;
      model.position.set(0, 1.02 + 0.025 * s, 1.2);
      model.rotation.set(0.03, -0.12, -0.35);
      model.scale.set(1 + 0.04 * s, 1 - 0.13 * s, 1 + 0.05 * s);
      const index = Math.floor((5 * t) / Math.PI);
      if (s > 0.75 && index !== beat) {
        beat = index;
        playCrinkle(context);
      }
    },
    dispose() {
      try {
        context?.close?.();
      } catch {
        /* closed already */
      }
      context = null;
    },
  };
}
