// Moving through a tab list by keyboard: the arrow keys along the list's
// orientation step to the next or previous tab (wrapping round), Home and
// End go to the first and last.

const STEPS = {
  vertical: { ArrowDown: 1, ArrowUp: -1 },
  horizontal: { ArrowRight: 1, ArrowLeft: -1 },
};

// The id to select after `key` among `ids`, or null when the key does not move.
export function tabAfterKey(ids, current, key, orientation = 'horizontal') {
  if (!ids.length) return null;
  if (key === 'Home') return ids[0];
  if (key === 'End') return ids[ids.length - 1];
  const step = STEPS[orientation][key];
  if (!step) return null;
  const i = ids.indexOf(current);
  return ids[(i + step + ids.length) % ids.length];
}
