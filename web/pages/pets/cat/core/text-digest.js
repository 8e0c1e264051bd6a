// A short digest of a text, used to key caches whose natural key (a whole
// appearance with its tattoo pictures) can be megabytes long: SHA-256 in
// hex where the page has Web Crypto, else two independent 32-bit FNV-1a
// hashes and the length.

function fnv1a(text, seed) {
  let h = seed >>> 0;
  for (let i = 0; i < text.length; i += 1) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h.toString(16).padStart(8, '0');
}

export function textDigestSync(text) {
  const s = String(text);
  return `fnv:${fnv1a(s, 2166136261)}${fnv1a(s, 0x9747b28c)}:${s.length}`;
}

export async function textDigest(text) {
  const subtle = globalThis.crypto?.subtle;
  if (subtle && typeof TextEncoder === 'function') {
    try {
      const hash = await subtle.digest('SHA-256', new TextEncoder().encode(String(text)));
      return 'sha256:' + Array.from(new Uint8Array(hash), (b) => b.toString(16).padStart(2, '0')).join('');
    } catch {
      // Fall through to the portable digest.
    }
  }
  return textDigestSync(text);
}
