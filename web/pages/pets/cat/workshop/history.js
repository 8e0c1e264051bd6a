// Undo/redo history of value snapshots. Every value is kept as a deep copy
// (JSON round trip), so callers may keep mutating what they pushed.

function snapshot(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

export const HISTORY_LIMIT = 60;

export function createHistory(initial, limit = HISTORY_LIMIT) {
  const max = Math.max(0, Math.floor(Number(limit) || 0));
  let present = snapshot(initial);
  let presentText = JSON.stringify(present);
  let past = [];
  let future = [];

  function setPresent(value) {
    present = value;
    presentText = JSON.stringify(present);
  }

  return {
    get value() {
      return snapshot(present);
    },
    get canUndo() {
      return past.length > 0;
    },
    get canRedo() {
      return future.length > 0;
    },
    // Makes `value` the present; the same JSON text as the present is not
    // a new step. A new step clears what could be redone.
    push(value) {
      const copy = snapshot(value);
      if (JSON.stringify(copy) === presentText) return false;
      past.push(present);
      if (past.length > max) past = past.slice(past.length - max);
      future = [];
      setPresent(copy);
      return true;
    },
    undo() {
      if (!past.length) return undefined;
      future.push(present);
      setPresent(past.pop());
      return snapshot(present);
    },
    redo() {
      if (!future.length) return undefined;
      past.push(present);
      setPresent(future.pop());
      return snapshot(present);
    },
  };
}
