// Polls the application windows for window play: one `surfaces` call at a
// time, every 120 ms while watched; answers that arrive after the watch was
// stopped are dropped.
//
// createSurfaceWatcher({list, intervalMs, setInterval, clearInterval})
//   → watch(onList, onError) → stop()

export const SURFACE_POLL_MS = 120;

export function createSurfaceWatcher(options) {
  const { list } = options;
  const intervalMs = options.intervalMs ?? SURFACE_POLL_MS;
  const setTicker = options.setInterval || ((fn, ms) => setInterval(fn, ms));
  const clearTicker = options.clearInterval || ((h) => clearInterval(h));

  return function watch(onList, onError = () => {}) {
    let stopped = false;
    let inFlight = false;
    const poll = () => {
      if (stopped || inFlight) return;
      inFlight = true;
      let call;
      try {
        call = Promise.resolve(list());
      } catch (error) {
        call = Promise.reject(error);
      }
      call.then(
        (rows) => {
          inFlight = false;
          if (!stopped) onList(Array.isArray(rows) ? rows : []);
        },
        (error) => {
          inFlight = false;
          if (!stopped) onError(error);
        },
      );
    };
    const timer = setTicker(poll, intervalMs);
    poll();
    return () => {
      if (stopped) return;
      stopped = true;
      clearTicker(timer);
    };
  };
}
