// Time the cat spends happy, angry and typing along with the user.

const METRICS = ['happy', 'angry', 'angryTyping', 'normalTyping'];
const MAX_GAP_MS = 2000;

export function activityFlags(flags, { pet = false, windowPerched = false } = {}) {
  const f = flags ?? {};
  const awake = !f.asleep && !f.dragging && !windowPerched;
  const happy = awake && Boolean(pet || f.happy);
  const angry = awake && !happy && Boolean(f.angry);
  const typing = awake && !happy && Boolean(f.typing);
  return { happy, angry, angryTyping: angry && typing, normalTyping: typing && !angry };
}

export function normalizeActivityStats(value) {
  const v = value && typeof value === 'object' ? value : {};
  return Object.fromEntries(METRICS.map((m) => [m, Number.isFinite(v[m]) && v[m] >= 0 ? v[m] : 0]));
}

export function createActivityStats(initial) {
  const totals = normalizeActivityStats(initial);
  let previous = null; // {flags, at}

  function accumulate(now) {
    if (!previous) return;
    const elapsed = now - previous.at;
    if (!(elapsed > 0 && elapsed <= MAX_GAP_MS)) return;
    for (const m of METRICS) if (previous.flags[m]) totals[m] += elapsed;
  }

  return {
    sample(flags, now) {
      accumulate(now);
      previous = { flags: { ...flags }, at: now };
    },
    stop(now) {
      accumulate(now);
      previous = null;
    },
    snapshot() {
      return { ...totals };
    },
  };
}
