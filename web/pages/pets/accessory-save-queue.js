// Fitting saves, one accessory at a time: a burst of edits (a slider being
// dragged, a number typed key by key) becomes one write of the last value
// once the edits pause, and a write never starts while another one for the
// same accessory is still running, so saves land in the order they were
// made and the last value always wins. Every caller's promise settles with
// the outcome of the write that carried its value or a later one.
//
// createSaveQueue({write, quietMs, setTimer, clearTimer})
//   → {save(key, ...args), now(key, ...args), busy(key), drop(error)}
//   write(...args)  the real save, returning a promise
//   save            waits for quietMs without a further save of the key
//   now             writes as soon as the running write (if any) is done
//                   (a reset: it replaces whatever was still waiting)
//   drop            forgets every write still waiting (another account took
//                   over); their callers are refused with `error`

export const FIT_SAVE_QUIET_MS = 350;

export function createSaveQueue({
  write,
  quietMs = FIT_SAVE_QUIET_MS,
  setTimer = (fn, ms) => setTimeout(fn, ms),
  clearTimer = (timer) => clearTimeout(timer),
}) {
  const lanes = new Map(); // key -> {pending: {args, waiters} | null, timer, due, running}

  function laneOf(key) {
    let lane = lanes.get(key);
    if (!lane) {
      lane = { pending: null, timer: null, due: false, running: false };
      lanes.set(key, lane);
    }
    return lane;
  }

  function start(key) {
    const lane = lanes.get(key);
    if (!lane || lane.running || !lane.pending || !lane.due) return;
    const { args, waiters } = lane.pending;
    lane.pending = null;
    lane.due = false;
    lane.running = true;
    const settle = (ok, value) => {
      for (const w of waiters) (ok ? w.resolve : w.reject)(value);
    };
    Promise.resolve()
      .then(() => write(...args))
      .then(
        (value) => settle(true, value),
        (error) => settle(false, error),
      )
      .finally(() => {
        lane.running = false;
        if (lane.pending) start(key);
        else if (!lane.timer) lanes.delete(key);
      });
  }

  function enqueue(key, args, immediate) {
    const lane = laneOf(key);
    const waiters = lane.pending ? lane.pending.waiters : [];
    const done = new Promise((resolve, reject) => waiters.push({ resolve, reject }));
    lane.pending = { args, waiters };
    if (lane.timer !== null) clearTimer(lane.timer);
    lane.timer = null;
    lane.due = false;
    if (immediate) {
      lane.due = true;
      start(key);
    } else {
      lane.timer = setTimer(() => {
        lane.timer = null;
        lane.due = true;
        start(key);
      }, quietMs);
    }
    return done;
  }

  return {
    save: (key, ...args) => enqueue(key, args, false),
    now: (key, ...args) => enqueue(key, args, true),
    busy: (key) => {
      const lane = lanes.get(key);
      return Boolean(lane && (lane.running || lane.pending));
    },
    drop(error) {
      for (const [key, lane] of lanes) {
        if (lane.timer !== null) clearTimer(lane.timer);
        lane.timer = null;
        lane.due = false;
        const waiters = lane.pending ? lane.pending.waiters : [];
        lane.pending = null;
        for (const w of waiters) w.reject(error);
        if (!lane.running) lanes.delete(key);
      }
    },
  };
}
