#!/usr/bin/env node
// Synthesises the cat's sound clips (mono 16-bit PCM WAV) into
//   OUT/pages/pets/cat/audio/
// where the asset generator picks them up beside the audio catalogue.
//   node tools/catsounds/generate.mjs OUT
// Every clip is built from a fixed seed, so the output is byte-identical on
// every run and rewritten only when its bytes change.

import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import path from 'node:path';

export function seeded(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// One-pole filters over a sample array.
function lowpass(x, rate, hz) {
  const a = 1 - Math.exp((-2 * Math.PI * hz) / rate);
  let y = 0;
  return x.map((v) => (y += a * (v - y)));
}
function highpass(x, rate, hz) {
  const low = lowpass(x, rate, hz);
  return x.map((v, i) => v - low[i]);
}
function bandpass(x, rate, lo, hi) {
  return lowpass(highpass(x, rate, lo), rate, hi);
}
function noise(n, rnd) {
  return Float64Array.from({ length: n }, () => rnd() * 2 - 1);
}
function normalize(x, peak = 0.8) {
  let m = 0;
  for (const v of x) m = Math.max(m, Math.abs(v));
  return m > 0 ? x.map((v) => (v / m) * peak) : x;
}
const smoothstep = (t) => (t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t));
// Attack-release envelope over [0, dur] seconds.
const env = (t, dur, attack, release) => Math.min(smoothstep(t / attack), smoothstep((dur - t) / release));

// A voiced cat call: harmonics of a pitch contour shaped by two formants.
function voiced(
  rate,
  dur,
  pitchAt,
  rnd,
  {
    breath = 0.15,
    formants = [
      [900, 1],
      [2200, 0.5],
    ],
  } = {},
) {
  const n = Math.round(rate * dur);
  const out = new Float64Array(n);
  let phase = 0;
  const air = bandpass(noise(n, rnd), rate, 1500, 6000);
  for (let i = 0; i < n; i += 1) {
    const t = i / rate;
    const f0 = pitchAt(t / dur) * (1 + 0.01 * Math.sin(2 * Math.PI * 5.5 * t));
    phase += (2 * Math.PI * f0) / rate;
    let v = 0;
    for (let h = 1; h <= 14; h += 1) {
      const f = f0 * h;
      if (f > rate / 2.2) break;
      let g = 0;
      for (const [fc, w] of formants) g += w / (1 + ((f - fc) / (fc * 0.35)) ** 2);
      v += (g / h ** 0.6) * Math.sin(h * phase);
    }
    out[i] = v + breath * air[i];
  }
  return out;
}

const CLIPS = {
  'cat-purr-recorded.wav': {
    rate: 44100,
    build(rate, rnd) {
      const dur = 4.8;
      const n = Math.round(rate * dur);
      const base = lowpass(noise(n, rnd), rate, 380);
      return base.map((v, i) => {
        const t = i / rate;
        const breath = 0.55 + 0.45 * Math.sin((2 * Math.PI * t) / 1.6 - 1); // inhale and exhale
        const pulse = (0.5 + 0.5 * Math.sin(2 * Math.PI * 26 * t)) ** 3; // the purr's ~26 Hz flutter
        const hum = Math.sin(2 * Math.PI * 52 * t) * 0.35 + Math.sin(2 * Math.PI * 104 * t) * 0.15;
        return (v * 2.2 + hum) * pulse * breath * env(t, dur, 0.25, 0.25);
      });
    },
  },
  'cat-yawn-recorded.wav': {
    rate: 44100,
    build(rate, rnd) {
      const dur = 6.5;
      const n = Math.round(rate * dur);
      const call = voiced(rate, 2.2, (p) => 620 - 260 * p + 80 * Math.sin(Math.PI * p), rnd, {
        breath: 0.25,
        formants: [
          [800, 1],
          [1800, 0.6],
        ],
      });
      const sigh = bandpass(noise(n, rnd), rate, 300, 2500);
      const out = new Float64Array(n);
      for (let i = 0; i < n; i += 1) {
        const t = i / rate;
        // a long breathy opening, the meow in the middle, and the closing sigh
        out[i] = 0.5 * sigh[i] * (env(t, 2.4, 0.8, 0.6) + 0.7 * env(t - 4.6, 1.9, 0.3, 1.2));
        const j = i - Math.round(rate * 2.0);
        if (j >= 0 && j < call.length) out[i] += call[j] * env(j / rate, 2.2, 0.12, 0.7);
      }
      return out;
    },
  },
  'cat-meow-recorded.wav': {
    rate: 44100,
    build(rate, rnd) {
      const dur = 1.5;
      const x = voiced(rate, dur, (p) => 480 + 380 * Math.sin(Math.PI * Math.min(1, p * 1.4)) - 120 * p, rnd, {
        breath: 0.12,
        formants: [
          [700, 0.8],
          [1500, 1],
          [3000, 0.3],
        ],
      });
      return x.map((v, i) => v * env(i / rate, dur, 0.06, 0.5));
    },
  },
  'cat-lick-recorded.wav': {
    rate: 44100,
    build(rate, rnd) {
      const dur = 3.0;
      const n = Math.round(rate * dur);
      const rasp = bandpass(noise(n, rnd), rate, 1800, 5200);
      const wet = bandpass(noise(n, rnd), rate, 400, 1200);
      return rasp.map((v, i) => {
        const t = i / rate;
        const stroke = (t * 3.4) % 1; // about three licks a second
        const shape = stroke < 0.45 ? Math.sin((Math.PI * stroke) / 0.45) ** 2 : 0;
        return (v * 1.4 + wet[i] * 0.6) * shape * env(t, dur, 0.05, 0.2);
      });
    },
  },
  'cat-sneeze-recorded.wav': {
    rate: 44100,
    build(rate, rnd) {
      const dur = 0.9;
      const n = Math.round(rate * dur);
      const inhale = bandpass(noise(n, rnd), rate, 600, 3000);
      const burst = highpass(noise(n, rnd), rate, 900);
      return inhale.map((v, i) => {
        const t = i / rate;
        const pre = t < 0.42 ? 0.35 * (t / 0.42) ** 2 : 0;
        const sneeze = t >= 0.45 ? Math.exp(-(t - 0.45) * 11) * smoothstep((t - 0.45) / 0.008) : 0;
        const tone = t >= 0.45 ? 0.4 * Math.sin(2 * Math.PI * 850 * t) * Math.exp(-(t - 0.45) * 18) : 0;
        return v * pre + burst[i] * sneeze + tone;
      });
    },
  },
  'cat-hiss-recorded.wav': {
    rate: 44100,
    build(rate, rnd) {
      const dur = 2.3;
      const n = Math.round(rate * dur);
      const hiss = bandpass(noise(n, rnd), rate, 2500, 9000);
      return hiss.map((v, i) => {
        const t = i / rate;
        const flutter = 0.85 + 0.15 * Math.sin(2 * Math.PI * 9 * t);
        return v * flutter * env(t, dur, 0.04, 0.7) * (t < 0.1 ? 1.4 : 1);
      });
    },
  },
  'cat-sleep-recorded.wav': {
    rate: 44100,
    build(rate, rnd) {
      const dur = 4.4;
      const n = Math.round(rate * dur);
      const breath = lowpass(noise(n, rnd), rate, 700);
      return breath.map((v, i) => {
        const t = i / rate;
        const cycle = (t / 2.2) % 1; // slow in and out
        const amp =
          cycle < 0.55 ? Math.sin((Math.PI * cycle) / 0.55) : 0.35 * Math.sin((Math.PI * (cycle - 0.55)) / 0.45);
        const snore =
          cycle < 0.55 ? 0.4 * Math.sin(2 * Math.PI * 38 * t) * (0.5 + 0.5 * Math.sin(2 * Math.PI * 19 * t)) : 0;
        return (v * 2 + snore) * amp * env(t, dur, 0.1, 0.1);
      });
    },
  },
};

// Switch clicks: a body resonance, a bright tick and (for tactile and clicky
// switches) a second transient.
function keySound(rate, { dur, body, tick, decay, click, level }, rnd) {
  const n = Math.round(rate * dur);
  const air = highpass(noise(n, rnd), rate, tick);
  return Float64Array.from({ length: n }, (_, i) => {
    const t = i / rate;
    let v = Math.sin(2 * Math.PI * body * t) * Math.exp(-t * decay) + air[i] * Math.exp(-t * decay * 2.5) * 0.9;
    if (click) {
      const t2 = t - click;
      if (t2 > 0) v += 0.8 * (Math.sin(2 * Math.PI * body * 1.9 * t2) + air[i]) * Math.exp(-t2 * decay * 2);
    }
    return v * level * smoothstep(t / 0.0008) * smoothstep((dur - t) / 0.01);
  });
}
const SWITCHES = {
  blue: {
    down: { dur: 0.09, body: 2600, tick: 4500, decay: 90, click: 0.012, level: 1 },
    up: { dur: 0.08, body: 3100, tick: 5200, decay: 120, click: 0.006, level: 0.8 },
  },
  brown: {
    down: { dur: 0.09, body: 1500, tick: 3000, decay: 70, click: 0.02, level: 0.9 },
    up: { dur: 0.08, body: 1800, tick: 3400, decay: 95, click: 0, level: 0.75 },
  },
  red: {
    down: { dur: 0.1, body: 720, tick: 1800, decay: 55, click: 0, level: 1 },
    up: { dur: 0.08, body: 880, tick: 2200, decay: 80, click: 0, level: 0.7 },
  },
};
for (const [id, dirs] of Object.entries(SWITCHES)) {
  for (const [dir, spec] of Object.entries(dirs)) {
    CLIPS[`keyboard-${id}-${dir}.wav`] = { rate: 44100, build: (rate, rnd) => keySound(rate, spec, rnd) };
  }
}

// The life sounds are mono at 24 kHz.
Object.assign(CLIPS, {
  'eat-recorded.wav': {
    rate: 24000,
    build(rate, rnd) {
      const dur = 2.4;
      const n = Math.round(rate * dur);
      const crunch = bandpass(noise(n, rnd), rate, 800, 5000);
      const r2 = seeded(99);
      const bites = Array.from({ length: 9 }, (_, k) => 0.12 + k * 0.25 + r2() * 0.05);
      return crunch.map((v, i) => {
        const t = i / rate;
        let a = 0;
        for (const b of bites)
          if (t >= b) a += Math.exp(-(t - b) * 30) * (0.6 + 0.4 * Math.sin(2 * Math.PI * 70 * (t - b)));
        return v * a;
      });
    },
  },
  'bury-recorded.wav': {
    rate: 24000,
    build(rate, rnd) {
      const dur = 2.6;
      const n = Math.round(rate * dur);
      const sand = bandpass(noise(n, rnd), rate, 300, 3500);
      return sand.map((v, i) => {
        const t = i / rate;
        const stroke = (t * 2.3) % 1; // paw strokes through litter
        return v * (stroke < 0.6 ? Math.sin((Math.PI * stroke) / 0.6) : 0) * env(t, dur, 0.05, 0.3);
      });
    },
  },
  'poop.wav': {
    rate: 24000,
    build(rate, rnd) {
      const dur = 0.7;
      const n = Math.round(rate * dur);
      const thud = lowpass(noise(n, rnd), rate, 500);
      return thud.map((v, i) => {
        const t = i / rate;
        const f = 180 - 110 * Math.min(1, t / 0.25);
        return (Math.sin(2 * Math.PI * f * t) + 0.5 * v) * Math.exp(-t * 7) * smoothstep(t / 0.004);
      });
    },
  },
});

export const CLIP_NAMES = Object.freeze(Object.keys(CLIPS));

export function wavBytes(samples, rate) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((v, i) => data.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(v * 32767))), i * 2));
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVE', 8, 'ascii');
  header.write('fmt ', 12, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

export function buildClip(name) {
  const clip = CLIPS[name];
  let seed = 17;
  for (const ch of name) seed = (Math.imul(seed, 31) + ch.charCodeAt(0)) >>> 0;
  return wavBytes(normalize(clip.build(clip.rate, seeded(seed))), clip.rate);
}

function main() {
  const out = process.argv[2];
  if (!out) {
    console.error('usage: generate.mjs OUT');
    process.exit(2);
  }
  const dir = path.join(out, 'pages/pets/cat/audio');
  mkdirSync(dir, { recursive: true });
  for (const name of CLIP_NAMES) {
    const bytes = buildClip(name);
    const file = path.join(dir, name);
    if (existsSync(file) && readFileSync(file).equals(bytes)) continue;
    writeFileSync(file, bytes);
  }
}

if (import.meta.url === `file://${process.argv[1]}`) main();
