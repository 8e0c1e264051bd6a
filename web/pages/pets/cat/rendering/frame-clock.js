// The renderer's two clocks: the logic step that advances on every animation
// frame, and the paint clock that decides whether a frame is drawn.

const TOLERANCE_MS = 0.5;

export function createFrameClock(now) {
  return {
    advancedAt: now,
    drawnAt: null,
    advance(t) {
      const step = (t - this.advancedAt) / 1000;
      this.advancedAt = t;
      return Math.min(0.05, Math.max(0.001, Number.isFinite(step) ? step : 0.001));
    },
    // Animation-frame stamps can fall a fraction short of a display frame;
    // the tolerance keeps a 30 fps limit at 30 on a 60 Hz display.
    due(t, interval) {
      return this.drawnAt === null || t - this.drawnAt >= interval - TOLERANCE_MS;
    },
    draw(t) {
      const last = this.drawnAt ?? t - 1000 / 60;
      let realDt = (t - last) / 1000;
      if (!Number.isFinite(realDt)) realDt = 0.001;
      realDt = Math.min(1, Math.max(0.001, realDt));
      this.drawnAt = t;
      const dt = Math.min(0.08, realDt);
      return { now: t, realDt, dt, ease: (rate) => 1 - Math.exp(-dt * rate) };
    },
  };
}
