// Reading animated PNGs for the cursor widget: the chunks of a picture, its
// frames (each turned into a stand-alone PNG that the browser can decode),
// and the bytes of a data URL. No DOM here; the page composes the frames.
//
// Input signatures and CRCs are not checked: the pictures come from our own
// packages or from the user's own configuration. What a picture may cost is
// bounded all the same (an imported configuration is any file): the number of
// frames, each side, the frames' own PNGs together and the composed canvases
// together; past a bound the picture is refused with a PictureLimitError.

export const PNG_SIGNATURE = Uint8Array.of(137, 80, 78, 71, 13, 10, 26, 10);

export const MAX_FRAMES = 1024;
export const MAX_SIDE = 4096;
export const MAX_FRAME_BYTES = 32 * 1024 * 1024;
export const MAX_COMPOSED_BYTES = 128 * 1024 * 1024;

export class PictureLimitError extends Error {}

function checkSide(width, height) {
  if (width > MAX_SIDE || height > MAX_SIDE) throw new PictureLimitError(`图片尺寸超过 ${MAX_SIDE} × ${MAX_SIDE}`);
}

// The page keeps one RGBA canvas of the pose's size per frame.
export function checkComposedSize(width, height, frames) {
  checkSide(width, height);
  if (width * height * 4 * frames > MAX_COMPOSED_BYTES) {
    throw new PictureLimitError(`解码后超过 ${MAX_COMPOSED_BYTES / (1 << 20)} MB`);
  }
}

let crcTable = null;
function table() {
  if (crcTable) return crcTable;
  crcTable = new Uint32Array(256);
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }
  return crcTable;
}

export function crc32(bytes, start = 0, end = bytes.length) {
  const t = table();
  let c = 0xffffffff;
  for (let i = start; i < end; i += 1) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const u32 = (b, at) => ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
const u16 = (b, at) => (b[at] << 8) | b[at + 1];

function putU32(out, at, value) {
  out[at] = (value >>> 24) & 0xff;
  out[at + 1] = (value >>> 16) & 0xff;
  out[at + 2] = (value >>> 8) & 0xff;
  out[at + 3] = value & 0xff;
}

// One chunk: length, type, data and the CRC-32 of type and data.
export function pngChunk(type, data = new Uint8Array(0)) {
  const out = new Uint8Array(12 + data.length);
  putU32(out, 0, data.length);
  for (let i = 0; i < 4; i += 1) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  putU32(out, 8 + data.length, crc32(out, 4, 8 + data.length));
  return out;
}

export function concatBytes(parts) {
  const total = parts.reduce((n, p) => n + p.length, 0);
  const out = new Uint8Array(total);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

// The chunks from byte 8 on, up to IEND or until fewer than 8 bytes remain.
export function readChunks(bytes) {
  const chunks = [];
  let at = 8;
  while (bytes.length - at >= 8) {
    const length = u32(bytes, at);
    const type = String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]);
    const data = bytes.subarray(at + 8, Math.min(bytes.length, at + 8 + length));
    chunks.push({ type, data });
    at += 12 + length;
    if (type === 'IEND') break;
  }
  return chunks;
}

// → { width, height, animated, frames: [{ x, y, width, height, delay, dispose, blend, png }] }
// A still picture is one frame with an infinite delay.
export function parseApng(bytes) {
  const chunks = readChunks(bytes);
  const header = chunks.find((c) => c.type === 'IHDR');
  if (!header || header.data.length < 13) throw new Error('PNG 缺少 IHDR');
  const ihdr = header.data;
  const width = u32(ihdr, 0);
  const height = u32(ihdr, 4);
  checkSide(width, height);
  const palette = chunks.find((c) => c.type === 'PLTE') || null;
  const transparency = chunks.find((c) => c.type === 'tRNS') || null;
  const animated = chunks.some((c) => c.type === 'acTL');

  const frames = [];
  if (!animated) {
    const data = chunks.filter((c) => c.type === 'IDAT').map((c) => c.data);
    frames.push({ x: 0, y: 0, width, height, delay: Infinity, dispose: 0, blend: 0, data });
  } else {
    let current = null;
    for (const chunk of chunks) {
      const d = chunk.data;
      if (chunk.type === 'fcTL' && d.length >= 26) {
        if (frames.length === MAX_FRAMES) throw new PictureLimitError(`动画帧数超过 ${MAX_FRAMES}`);
        checkSide(u32(d, 4), u32(d, 8));
        const num = u16(d, 20);
        const den = u16(d, 22) || 100;
        current = {
          width: u32(d, 4),
          height: u32(d, 8),
          x: u32(d, 12),
          y: u32(d, 16),
          delay: Math.max(1, Math.round((num / den) * 1000)),
          dispose: d[24],
          blend: d[25],
          data: [],
        };
        frames.push(current);
      } else if (chunk.type === 'IDAT') {
        // Only the first frame owns the default image; an IDAT before any
        // frame control is the hidden default image and is not shown.
        if (current && frames.length === 1) current.data.push(d);
      } else if (chunk.type === 'fdAT') {
        if (current && d.length >= 4) current.data.push(d.subarray(4));
      }
    }
  }

  // Every frame's PNG repeats the header and the palette chunks.
  const shared =
    8 + 25 + 12 + (palette ? 12 + palette.data.length : 0) + (transparency ? 12 + transparency.data.length : 0);
  let total = 0;
  for (const frame of frames) {
    total += shared + 12 + frame.data.reduce((n, d) => n + d.length, 0);
    if (total > MAX_FRAME_BYTES) throw new PictureLimitError(`动画数据超过 ${MAX_FRAME_BYTES / (1 << 20)} MB`);
  }

  for (const frame of frames) {
    const head = new Uint8Array(13);
    putU32(head, 0, frame.width);
    putU32(head, 4, frame.height);
    head.set(ihdr.subarray(8, 13), 8);
    const parts = [PNG_SIGNATURE, pngChunk('IHDR', head)];
    if (palette) parts.push(pngChunk('PLTE', palette.data));
    if (transparency) parts.push(pngChunk('tRNS', transparency.data));
    parts.push(pngChunk('IDAT', concatBytes(frame.data)), pngChunk('IEND'));
    frame.png = concatBytes(parts);
    delete frame.data;
  }
  return { width, height, animated, frames };
}

// The bytes of a data URL (base64 or percent-encoded text).
export function dataUrlBytes(url) {
  const text = String(url);
  const comma = text.indexOf(',');
  if (comma < 0) throw new Error('图片数据无效');
  const meta = text.slice(0, comma);
  const body = text.slice(comma + 1);
  if (/;base64$/i.test(meta)) {
    const binary = atob(body.replace(/\s+/g, ''));
    const out = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) out[i] = binary.charCodeAt(i);
    return out;
  }
  // Percent escapes are raw bytes; other characters are UTF-8 text.
  const out = [];
  const encoder = new TextEncoder();
  for (let i = 0; i < body.length; i += 1) {
    if (body[i] === '%' && /^[0-9a-f]{2}$/i.test(body.slice(i + 1, i + 3))) {
      out.push(parseInt(body.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      const code = body.codePointAt(i);
      if (code > 0xffff) i += 1;
      for (const b of encoder.encode(String.fromCodePoint(code))) out.push(b);
    }
  }
  return Uint8Array.from(out);
}

// Playback timeline: each frame's cumulative end time and the total.
export function timeline(delays) {
  const ends = [];
  let total = 0;
  for (const d of delays) {
    total += d;
    ends.push(total);
  }
  return { ends, total };
}

// The frame on show at `elapsed` ms (looping); a still picture shows frame 0.
export function frameAt(line, elapsed) {
  if (!(line.total > 0) || !Number.isFinite(line.total)) return 0;
  const t = ((elapsed % line.total) + line.total) % line.total;
  for (let i = 0; i < line.ends.length; i += 1) if (line.ends[i] > t) return i;
  return line.ends.length - 1;
}
