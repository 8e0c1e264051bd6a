// Eye expressions, the custom expression sequence and the player that steps
// through it on the renderer's clock.

import { clamp, roundTo } from '../core/math.js';
import { isPlainObject, isFiniteNumber } from '../core/values.js';

export const EYE_EXPRESSIONS = Object.freeze(
  [
    ['normal', '正常'],
    ['relaxed', '放松'],
    ['happy', '开心'],
    ['curious', '好奇'],
    ['excited', '兴奋'],
    ['alert', '警觉'],
    ['fearful', '害怕'],
    ['sleepy', '困倦'],
    ['hunting', '狩猎'],
    ['angry', '生气'],
  ].map(([id, label]) => Object.freeze({ id, label })),
);

const EXPRESSION_IDS = EYE_EXPRESSIONS.map((e) => e.id);
export const EYE_MODES = Object.freeze(['auto', ...EXPRESSION_IDS, 'custom']);

export const DEFAULT_EYE_SEQUENCE = Object.freeze({
  order: Object.freeze(['normal', 'relaxed', 'happy']),
  durations: Object.freeze({ normal: 3, relaxed: 2, happy: 2 }),
});

const STEP = /^[a-z]+(~[0-9a-f-]+)?$/;
const stepExpression = (step) => step.split('~')[0];

function seconds(value, fallback) {
  return roundTo(clamp(isFiniteNumber(value) ? value : fallback, 1, 60), 1);
}

export function normalizeEyeSequence(value) {
  const v = isPlainObject(value) ? value : {};
  const source = Array.isArray(v.order) ? v.order : DEFAULT_EYE_SEQUENCE.order;
  const order = [];
  for (const step of source) {
    if (typeof step !== 'string' || !STEP.test(step) || !EXPRESSION_IDS.includes(stepExpression(step))) continue;
    if (!order.includes(step)) order.push(step);
  }
  const saved = isPlainObject(v.durations) ? v.durations : {};
  const durations = {};
  for (const key of [...EXPRESSION_IDS, ...order]) {
    if (Object.hasOwn(durations, key)) continue;
    const fallback = DEFAULT_EYE_SEQUENCE.durations[stepExpression(key)] ?? 2;
    durations[key] = seconds(Object.hasOwn(saved, key) ? saved[key] : undefined, fallback);
  }
  return { order, durations };
}

export function createEyePlayer(options) {
  let mode = 'auto';
  let steps = null; // [{step, expression, end}] with cumulative end times in ms
  let total = 0;
  let signature = null;
  let startAt = null;
  let pausedAt = null;
  let last = null;

  function compile(sequence) {
    const seq = normalizeEyeSequence(sequence);
    let end = 0;
    const out = seq.order.map((step) => {
      end += Math.round(seq.durations[step] * 1000);
      return { step, expression: stepExpression(step), seconds: seq.durations[step], end };
    });
    return { steps: out, total: end, signature: JSON.stringify(out.map((s) => [s.step, s.seconds])) };
  }

  function restart() {
    startAt = null;
    pausedAt = null;
    last = null;
  }

  const player = {
    setOptions(opts) {
      const o = isPlainObject(opts) ? opts : {};
      let changed = false;
      if (EYE_MODES.includes(o.eyeState) && o.eyeState !== mode) {
        mode = o.eyeState;
        changed = true;
      }
      if (o.eyeSequence !== undefined || steps === null) {
        const c = compile(o.eyeSequence);
        if (c.signature !== signature) {
          steps = c.steps;
          total = c.total;
          signature = c.signature;
          changed = true;
        }
      }
      if (changed) restart();
      return changed;
    },
    update(now, paused) {
      if (mode !== 'custom') return mode;
      if (!steps || !steps.length || total <= 0) return 'auto';
      if (startAt === null) startAt = now;
      if (paused) {
        if (pausedAt === null) pausedAt = now;
        last = { now, paused: true };
        return 'auto';
      }
      if (pausedAt !== null) {
        startAt += now - pausedAt;
        pausedAt = null;
      }
      last = { now, paused: false };
      return currentStep(now).expression;
    },
    status() {
      if (!steps || !steps.length) return {};
      if (!last) return { next: steps[0].step, signature };
      const at = last.paused && pausedAt !== null ? pausedAt : last.now;
      const index = stepIndex(at);
      const step = steps[index];
      const elapsed = (((at - startAt) % total) + total) % total;
      const stepStart = index === 0 ? 0 : steps[index - 1].end;
      const durationMs = step.end - stepStart;
      const remainingMs = step.end - elapsed;
      return {
        current: step.step,
        next: steps.length > 1 ? steps[(index + 1) % steps.length].step : null,
        paused: last.paused,
        elapsedMs: elapsed - stepStart,
        durationMs,
        remainingMs,
        progress: durationMs > 0 ? clamp((elapsed - stepStart) / durationMs, 0, 1) : 1,
        signature,
      };
    },
  };

  function stepIndex(now) {
    const elapsed = (((now - startAt) % total) + total) % total;
    const i = steps.findIndex((s) => elapsed < s.end);
    return i < 0 ? steps.length - 1 : i;
  }
  function currentStep(now) {
    return steps[stepIndex(now)];
  }

  player.setOptions(options);
  return player;
}
