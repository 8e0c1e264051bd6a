// A stand-in for the settings command's workshop section that applies the
// native revision rule: a write names the revision it read; the stored
// revision then advances by one.
export function createRevisionStore(initial = {}) {
  let stored = { version: 1, draft: {}, works: [], ...JSON.parse(JSON.stringify(initial)), _revision: '0' };
  let writes = 0;
  return {
    get stored() {
      return JSON.parse(JSON.stringify(stored));
    },
    get writes() {
      return writes;
    },
    // Someone else (the MCP tools) writes.
    writeElsewhere(change) {
      stored = { ...stored, ...JSON.parse(JSON.stringify(change)), _revision: String(Number(stored._revision) + 1) };
      return this.stored;
    },
    async getCatWorkshop() {
      return this.stored;
    },
    async saveCatWorkshop(value, revision) {
      if (revision !== stored._revision) throw new Error('草稿已被其他编辑更新，请重新读取。');
      writes += 1;
      stored = { ...JSON.parse(JSON.stringify(value)), _revision: String(Number(revision) + 1) };
      return this.stored;
    },
  };
}

// Timers under the test's control.
export function createFakeClock() {
  let now = 0;
  let nextId = 1;
  const timers = new Map();
  return {
    setTimer(fn, ms) {
      const id = nextId++;
      timers.set(id, { at: now + ms, fn });
      return id;
    },
    clearTimer(id) {
      timers.delete(id);
    },
    get pending() {
      return timers.size;
    },
    // Advances the clock, firing due timers in order.
    advance(ms) {
      const until = now + ms;
      for (;;) {
        let due = null;
        for (const [id, timer] of timers) if (timer.at <= until && (!due || timer.at < due[1].at)) due = [id, timer];
        if (!due) break;
        timers.delete(due[0]);
        now = due[1].at;
        due[1].fn();
      }
      now = until;
    },
  };
}

export const flush = () => new Promise((resolve) => setImmediate(resolve));
