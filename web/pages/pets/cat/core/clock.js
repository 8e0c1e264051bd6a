// The engine's clock: the page's monotonic time in milliseconds, or the wall
// clock where there is no performance timer.

export const now = () => globalThis.performance?.now?.() ?? Date.now();
