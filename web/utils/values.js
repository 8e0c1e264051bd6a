// Small value helpers every page module shares.

// A non-null object that is not an array: a record read from JSON, a message
// payload or an options bag.
export function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// The text to show or log for a thrown value: an error's message, else the
// value itself as text.
export function errorText(error) {
  return error && error.message !== undefined ? String(error.message) : String(error);
}

// The text of a failure shown to the user: the error's message, else the
// thrown value itself, else `fallback` when neither says anything.
export function messageOf(error, fallback = '操作失败') {
  return String((error && error.message) || error || fallback);
}

// A deep copy of a JSON value (undefined stays undefined).
export function copy(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

// value held to lo..hi (NaN stays NaN).
export function clamp(value, lo, hi) {
  return value < lo ? lo : value > hi ? hi : value;
}

// Smoothstep of v between the edges a and b (a step at a when they meet).
export function smooth(a, b, v) {
  if (a === b) return v < a ? 0 : 1;
  const t = clamp((v - a) / (b - a), 0, 1);
  return t * t * (3 - 2 * t);
}

// A copy with the members of every object in ascending key order, as the
// native side keeps them (JSON objects of the native core are ordered maps).
export function sortedCopy(value) {
  if (Array.isArray(value)) return value.map(sortedCopy);
  if (!isObject(value)) return value;
  const out = {};
  for (const key of Object.keys(value).sort()) out[key] = sortedCopy(value[key]);
  return out;
}
