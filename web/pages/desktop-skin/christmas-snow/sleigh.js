// The sleigh that crosses the winter sky now and then, its golden sparks, and
// the bells that ring with each crossing. Plain state stepped with dt; the
// random source is given.

export const MAX_SPARKS = 160;
export const CROSSING_SECONDS = 9;
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const between = (random, lo, hi) => lo + random() * (hi - lo);

export function createSleigh(random) {
  return { wait: between(random, 10, 22), active: null, sparks: [], t: 0 };
}

export function startSleigh(sleigh, width, height, sizeFactor, random) {
  const dir = random() < 0.7 ? 1 : -1;
  const scale = clamp(height / 760, 0.52, 1.15) * sizeFactor;
  sleigh.active = {
    dir,
    scale,
    x: dir > 0 ? -305 * scale : width + 305 * scale,
    baseY: Math.max(84 * scale, height * between(random, 0.14, 0.28)),
    speed: (width + 370 * scale) / CROSSING_SECONDS,
    phase: random() * Math.PI * 2,
    y: 0,
    rock: 0,
    age: 0,
  };
  sleigh.wait = between(random, 24, 42);
  return sleigh.active;
}

export function removeSleigh(sleigh) {
  sleigh.active = null;
  sleigh.sparks = [];
}

// One step; `onStart` is called when a crossing begins (for the bells).
export function stepSleigh(sleigh, dt, { width, height, config, random, onStart }) {
  sleigh.t += dt;
  if (!config.showSleigh) {
    removeSleigh(sleigh);
    return;
  }
  if (!sleigh.active) {
    sleigh.wait -= dt;
    if (sleigh.wait <= 0) {
      startSleigh(sleigh, width, height, config.sleighSize, random);
      if (onStart) onStart();
    }
  }
  const s = sleigh.active;
  if (s) {
    s.age += dt;
    s.x += s.dir * s.speed * dt;
    s.y = s.baseY + 14 * s.scale * Math.sin(2.1 * sleigh.t + s.phase);
    s.rock = 0.05 * Math.sin(1.7 * sleigh.t + s.phase);
    if (random() < 0.75 && sleigh.sparks.length < MAX_SPARKS) {
      const life = between(random, 0.7, 1.3);
      sleigh.sparks.push({
        x: s.x - s.dir * 40 * s.scale,
        y: s.y + 18 * s.scale,
        life,
        maxLife: life,
        phase: random() * 6.28,
      });
    }
    const gone = s.dir > 0 ? s.x > width + 65 * s.scale : s.x < -65 * s.scale;
    if (gone) sleigh.active = null;
  }
  const kept = [];
  for (const spark of sleigh.sparks) {
    spark.life -= dt;
    spark.y += 10 * dt;
    if (spark.life > 0) kept.push(spark);
  }
  sleigh.sparks = kept;
}

export const sparkSize = (spark) => 7 + 13 * Math.max(0, spark.life / spark.maxLife);

// Six bell notes: MIDI note and start time in seconds.
export const BELL_NOTES = Object.freeze([
  [74, 0],
  [81, 0.18],
  [78, 0.36],
  [83, 0.7],
  [81, 0.88],
  [86, 1.14],
]);
export const midiToHz = (note) => 440 * 2 ** ((note - 69) / 12);

// The bells over one shared audio context; a new ring stops the previous one.
export class SleighBells {
  constructor(createContext = () => new (globalThis.AudioContext || globalThis.webkitAudioContext)()) {
    this.createContext = createContext;
    this.context = null;
    this.voices = [];
  }

  ring() {
    this.stop();
    if (!this.context) {
      try {
        this.context = this.createContext();
      } catch (_) {
        return;
      }
    }
    const ctx = this.context;
    if (ctx.state === 'suspended' && typeof ctx.resume === 'function') ctx.resume().catch(() => {});
    const start = ctx.currentTime + 0.02;
    for (const [note, at] of BELL_NOTES) {
      const f = midiToHz(note);
      for (const [ratio, gain, length] of [
        [1, 0.046, 0.91],
        [2.72, 0.012, 0.28],
        [2.74, 0.01, 0.28],
      ]) {
        const osc = ctx.createOscillator();
        const amp = ctx.createGain();
        osc.type = 'sine';
        osc.frequency.value = f * ratio;
        const t0 = start + at;
        amp.gain.setValueAtTime(0, t0);
        amp.gain.linearRampToValueAtTime(gain, t0 + 0.009);
        amp.gain.exponentialRampToValueAtTime(0.00001, t0 + length);
        osc.connect(amp).connect(ctx.destination);
        osc.start(t0);
        osc.stop(t0 + length + 0.02);
        this.voices.push(osc);
      }
    }
  }

  stop() {
    for (const osc of this.voices) {
      try {
        osc.stop();
      } catch (_) {
        /* already stopped */
      }
    }
    this.voices = [];
  }

  dispose() {
    this.stop();
    if (this.context && typeof this.context.close === 'function') this.context.close().catch(() => {});
    this.context = null;
  }
}
