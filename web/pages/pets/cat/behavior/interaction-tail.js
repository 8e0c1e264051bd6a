// The tail strokes of a touch rule: played in order, repeated or held.

const TAIL_FIELDS = ['tailAct', 'tailActStartAt', 'tailActUntil', 'tailTapKey', 'tailTapFired', 'tailPokeUntil'];

export function createInteractionTail(controller) {
  const c = controller;
  let rule = null;
  let index = 0;
  let strokeEnd = 0;
  let holdStart = 0;
  let lastFrame = null;
  let done = true;

  const tails = () => (rule && Array.isArray(rule.tail) ? rule.tail : []);

  function playStroke(i, now) {
    index = i;
    c.triggerTailAct(tails()[i], now);
    strokeEnd = c.tailActUntil;
    holdStart = now + 0.55 * (strokeEnd - now);
  }

  return {
    reset() {
      rule = null;
      index = 0;
      done = true;
      lastFrame = null;
    },
    start(nextRule, now) {
      rule = nextRule ?? null;
      index = 0;
      lastFrame = now;
      done = tails().length === 0;
      if (!done) playStroke(0, now);
    },
    snapshot() {
      return {
        fields: Object.fromEntries(TAIL_FIELDS.map((k) => [k, c[k]])),
        rule,
        index,
        strokeEnd,
        holdStart,
        done,
      };
    },
    restore(state) {
      if (!state) return;
      for (const k of TAIL_FIELDS) c[k] = state.fields[k];
      ({ rule, index, strokeEnd, holdStart, done } = state);
    },
    update(now, active) {
      if (!rule || done) {
        lastFrame = now;
        return;
      }
      const repeat = rule.tailRepeat ?? rule.repeat;
      const gap = Number.isFinite(rule.tailGapMs) ? rule.tailGapMs : Number.isFinite(rule.gapMs) ? rule.gapMs : 0;
      const list = tails();
      if (repeat === 'hold' && index === list.length - 1 && active && now > holdStart && lastFrame !== null) {
        const delta = now - lastFrame;
        c.tailActStartAt += delta;
        c.tailActUntil += delta;
        strokeEnd += delta;
      }
      if (now >= strokeEnd + gap) {
        if (index + 1 < list.length) playStroke(index + 1, now);
        else if (active && repeat === 'whileActive') playStroke(0, now);
        else done = true;
      }
      lastFrame = now;
    },
    get active() {
      return Boolean(rule) && !done;
    },
  };
}
