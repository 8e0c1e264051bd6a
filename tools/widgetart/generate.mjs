#!/usr/bin/env node
// Paints the pictures of the built-in cursor widgets (looping animated PNGs,
// no dispose or blend operations) into
//   OUT/packages/<id>/assets/active.png and idle.png
// where the asset generator picks them up beside each package's widget.json.
//   node tools/widgetart/generate.mjs OUT
// The drawing is deterministic, so the output is byte-identical on every run
// and a file is rewritten only when its bytes change.

import { deflateSync } from 'node:zlib';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { PNG_SIGNATURE, pngChunk, concatBytes } = await import(
  pathToFileURL(path.join(here, '../../web/renderers/widgets/apng.js')).href
);

// --- a small antialiased painter over an RGBA buffer ------------------------
class Canvas {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.px = new Float32Array(width * height * 4); // straight alpha, 0..1
  }

  blend(x, y, color, coverage) {
    if (coverage <= 0 || x < 0 || y < 0 || x >= this.width || y >= this.height) return;
    const a = Math.min(1, coverage) * (color[3] ?? 1);
    const i = (y * this.width + x) * 4;
    const da = this.px[i + 3];
    const oa = a + da * (1 - a);
    if (oa <= 0) return;
    for (let c = 0; c < 3; c += 1) {
      this.px[i + c] = ((color[c] / 255) * a + this.px[i + c] * da * (1 - a)) / oa;
    }
    this.px[i + 3] = oa;
  }

  // Fills where dist(x, y) < 0, with a one-pixel soft edge.
  fill(bounds, dist, color) {
    const x0 = Math.max(0, Math.floor(bounds[0] - 2)),
      x1 = Math.min(this.width - 1, Math.ceil(bounds[2] + 2));
    const y0 = Math.max(0, Math.floor(bounds[1] - 2)),
      y1 = Math.min(this.height - 1, Math.ceil(bounds[3] + 2));
    for (let y = y0; y <= y1; y += 1) {
      for (let x = x0; x <= x1; x += 1) {
        const d = dist(x + 0.5, y + 0.5);
        this.blend(x, y, color, 0.5 - d);
      }
    }
  }

  ellipse(cx, cy, rx, ry, color, angle = 0) {
    const cos = Math.cos(angle),
      sin = Math.sin(angle);
    const r = Math.max(rx, ry);
    this.fill(
      [cx - r, cy - r, cx + r, cy + r],
      (x, y) => {
        const dx = x - cx,
          dy = y - cy;
        const u = (dx * cos + dy * sin) / rx,
          v = (-dx * sin + dy * cos) / ry;
        const k = Math.hypot(u, v);
        return (k - 1) * Math.min(rx, ry);
      },
      color,
    );
  }

  circle(cx, cy, r, color) {
    this.ellipse(cx, cy, r, r, color);
  }

  line(ax, ay, bx, by, width, color) {
    const r = width / 2;
    this.fill(
      [Math.min(ax, bx) - r, Math.min(ay, by) - r, Math.max(ax, bx) + r, Math.max(ay, by) + r],
      (x, y) => {
        const vx = bx - ax,
          vy = by - ay;
        const len2 = vx * vx + vy * vy || 1;
        const t = Math.max(0, Math.min(1, ((x - ax) * vx + (y - ay) * vy) / len2));
        return Math.hypot(x - (ax + vx * t), y - (ay + vy * t)) - r;
      },
      color,
    );
  }

  ring(cx, cy, r, width, color) {
    this.fill(
      [cx - r - width, cy - r - width, cx + r + width, cy + r + width],
      (x, y) => Math.abs(Math.hypot(x - cx, y - cy) - r) - width / 2,
      color,
    );
  }

  // An arc of a circle from angle a0 to a1 (radians, clockwise on screen).
  arc(cx, cy, r, a0, a1, width, color) {
    const steps = Math.max(6, Math.ceil((Math.abs(a1 - a0) * r) / 3));
    for (let i = 0; i < steps; i += 1) {
      const s = a0 + (a1 - a0) * (i / steps),
        e = a0 + (a1 - a0) * ((i + 1) / steps);
      this.line(cx + r * Math.cos(s), cy + r * Math.sin(s), cx + r * Math.cos(e), cy + r * Math.sin(e), width, color);
    }
  }

  bytes() {
    const rows = [];
    for (let y = 0; y < this.height; y += 1) {
      const row = new Uint8Array(1 + this.width * 4);
      for (let x = 0; x < this.width; x += 1) {
        const i = (y * this.width + x) * 4;
        for (let c = 0; c < 4; c += 1) row[1 + x * 4 + c] = Math.round(Math.max(0, Math.min(1, this.px[i + c])) * 255);
      }
      rows.push(row);
    }
    return concatBytes(rows);
  }
}

const hex = (h, a = 1) => [parseInt(h.slice(1, 3), 16), parseInt(h.slice(3, 5), 16), parseInt(h.slice(5, 7), 16), a];
const INK = hex('#2b2118');
const WHITE = hex('#ffffff');
const BLUSH = hex('#ff8fa3', 0.55);

function eyes(c, x1, x2, y, r, closed, look = 0) {
  for (const x of [x1, x2]) {
    if (closed) {
      c.arc(x, y - r * 0.2, r * 0.9, Math.PI * 0.15, Math.PI * 0.85, Math.max(2, r * 0.35), INK);
    } else {
      c.circle(x, y, r, WHITE);
      c.circle(x + look * r * 0.25, y + r * 0.1, r * 0.62, INK);
      c.circle(x + look * r * 0.25 - r * 0.22, y - r * 0.18, r * 0.2, WHITE);
    }
  }
}

function hook(c, x, y) {
  // The little loop the rope ties into.
  c.ring(x, y, 7, 4, hex('#5b4636'));
}

// --- the five figures; t runs 0..1 over the loop ---------------------------
const FIGURES = {
  'pond-frog': {
    width: 256,
    height: 290,
    frames: 6,
    delay: [3, 10],
    draw(c, t, idle) {
      const bob = idle ? Math.sin(t * Math.PI * 2) * 2 : Math.sin(t * Math.PI * 2) * 6;
      const px = 137,
        py = idle ? 67 : 73;
      hook(c, px, py);
      const cy = 175 + bob;
      const green = hex('#5cb85c'),
        dark = hex('#3d8b3d'),
        belly = hex('#c8ecb0');
      const kick = idle ? 0 : Math.sin(t * Math.PI * 2) * 0.5;
      // legs
      c.ellipse(px - 62, cy + 58, 34, 16, dark, 0.5 + kick);
      c.ellipse(px + 62, cy + 58, 34, 16, dark, -0.5 - kick);
      c.ellipse(px - 82, cy + 82 + kick * 12, 20, 9, green);
      c.ellipse(px + 82, cy + 82 + kick * 12, 20, 9, green);
      // body and head
      c.line(px, py + 6, px, cy - 60, 5, hex('#5b4636'));
      c.ellipse(px, cy + 20, 70, 58, green);
      c.ellipse(px, cy + 32, 46, 36, belly);
      c.ellipse(px, cy - 34, 78, 50, green);
      // arms
      c.ellipse(px - 56, cy + 30, 12, 26, dark, 0.3 - kick * 0.6);
      c.ellipse(px + 56, cy + 30, 12, 26, dark, -0.3 + kick * 0.6);
      // eye bumps
      c.circle(px - 40, cy - 74, 26, green);
      c.circle(px + 40, cy - 74, 26, green);
      eyes(c, px - 40, px + 40, cy - 74, 17, idle, Math.sin(t * Math.PI * 2));
      c.ellipse(px - 52, cy - 30, 12, 7, BLUSH);
      c.ellipse(px + 52, cy - 30, 12, 7, BLUSH);
      if (idle) c.line(px - 14, cy - 26, px + 14, cy - 26, 4, INK);
      else c.arc(px, cy - 40, 22, Math.PI * 0.2, Math.PI * 0.8, 5, INK);
    },
  },

  'poo-pal': {
    width: 256,
    height: 477,
    frames: 8,
    delay: [3, 10],
    draw(c, t, idle) {
      const px = 128,
        py = idle ? 4 : 49;
      const squash = Math.sin(t * Math.PI * 2) * (idle ? 0.02 : 0.06);
      hook(c, px, py + 8);
      const base = 420;
      const brown = hex('#8b5a2b'),
        light = hex('#a86f3a');
      c.line(px, py + 14, px, 150, 5, hex('#5b4636'));
      const tiers = [
        [base - 60, 118, 62],
        [base - 160, 92, 52],
        [base - 245, 64, 42],
        [base - 300, 30, 30],
      ];
      tiers.forEach(([y, rx, ry], i) => {
        const w = rx * (1 + squash * (i % 2 ? -1 : 1));
        c.ellipse(px, y, w, ry * (1 - squash), brown);
        c.ellipse(px - w * 0.3, y - ry * 0.35, w * 0.45, ry * 0.3, light);
      });
      eyes(c, px - 38, px + 38, base - 170, 18, idle, Math.sin(t * Math.PI * 2));
      c.ellipse(px - 66, base - 130, 14, 8, BLUSH);
      c.ellipse(px + 66, base - 130, 14, 8, BLUSH);
      if (idle) c.ellipse(px, base - 118, 10, 7, INK);
      else c.arc(px, base - 140, 26, Math.PI * 0.2, Math.PI * 0.8, 6, INK);
    },
  },

  'honey-bee': {
    width: 222,
    height: 205,
    frames: 8,
    delay: [1, 10],
    draw(c, t, idle) {
      const px = 128,
        py = idle ? 4 : 49;
      hook(c, px, py + 8);
      const flap = idle ? 0.15 * Math.sin(t * Math.PI * 2) : Math.sin(t * Math.PI * 4) * 0.6;
      const cy = 128 + (idle ? 0 : Math.sin(t * Math.PI * 2) * 3);
      c.line(px, py + 14, px, cy - 40, 4, hex('#5b4636'));
      const wing = hex('#dff3ff', 0.85);
      c.ellipse(px - 34, cy - 46, 30, 18, wing, -0.6 - flap);
      c.ellipse(px + 34, cy - 46, 30, 18, wing, 0.6 + flap);
      c.ellipse(px, cy, 62, 46, hex('#ffc93c'));
      for (const dx of [-26, 4, 34]) c.ellipse(px + dx, cy, 9, 42 - Math.abs(dx) * 0.4, INK);
      c.ellipse(px + 64, cy + 4, 10, 6, INK);
      c.circle(px - 50, cy - 6, 30, hex('#ffc93c'));
      eyes(c, px - 62, px - 40, cy - 10, 8, idle);
      c.line(px - 58, cy - 34, px - 70, cy - 58, 3, INK);
      c.circle(px - 70, cy - 58, 4, INK);
      c.line(px - 44, cy - 34, px - 40, cy - 60, 3, INK);
      c.circle(px - 40, cy - 60, 4, INK);
    },
  },

  'sunny-doll': {
    width: 222,
    height: 301,
    frames: 8,
    delay: [3, 10],
    draw(c, t, idle) {
      const px = 128,
        py = idle ? 4 : 49;
      hook(c, px, py + 8);
      const sway = Math.sin(t * Math.PI * 2) * (idle ? 0.03 : 0.1);
      const cy = 120;
      c.line(px, py + 14, px, cy - 50, 4, hex('#5b4636'));
      const cloth = hex('#f7f7fb');
      // skirt
      for (let i = -3; i <= 3; i += 1) {
        c.ellipse(px + i * 18 + sway * 60, cy + 110, 22, 70, cloth, i * 0.12 + sway);
      }
      c.line(px - 40, cy + 52, px + 40, cy + 52, 8, hex('#ef4444'));
      c.circle(px, cy, 62, cloth);
      eyes(c, px - 22, px + 22, cy - 4, 9, idle);
      c.ellipse(px - 36, cy + 16, 10, 6, BLUSH);
      c.ellipse(px + 36, cy + 16, 10, 6, BLUSH);
      c.arc(px, cy + 4, 14, Math.PI * 0.2, Math.PI * 0.8, 4, INK);
    },
  },

  'brave-roach': {
    width: 192,
    height: 270,
    frames: 8,
    delay: [3, 10],
    draw(c, t, idle) {
      const px = 128,
        py = idle ? 4 : 49;
      hook(c, px, py + 8);
      const wiggle = Math.sin(t * Math.PI * 2) * (idle ? 0.05 : 0.3);
      const cx = 100,
        cy = 160;
      c.line(px, py + 14, cx + 8, cy - 80, 4, hex('#5b4636'));
      const shell = hex('#7a4a26'),
        dark = hex('#4a2a14');
      for (const side of [-1, 1]) {
        for (let i = 0; i < 3; i += 1) {
          const y = cy - 20 + i * 34;
          const a = side * (0.35 + i * 0.1) + wiggle * (i % 2 ? 1 : -1);
          c.line(cx + side * 30, y, cx + side * 30 + Math.sin(a) * 40 * side, y + Math.cos(a) * 24, 5, dark);
        }
      }
      c.ellipse(cx, cy + 20, 50, 82, shell);
      c.line(cx, cy - 50, cx, cy + 98, 3, dark);
      c.circle(cx, cy - 70, 34, hex('#8b5a2b'));
      c.line(cx - 14, cy - 98, cx - 40 - wiggle * 20, cy - 150, 3, dark);
      c.line(cx + 14, cy - 98, cx + 40 + wiggle * 20, cy - 150, 3, dark);
      eyes(c, cx - 13, cx + 13, cy - 74, 9, idle, Math.sin(t * Math.PI * 2));
      // a tiny headband: the brave one
      c.line(cx - 32, cy - 90, cx + 32, cy - 90, 6, hex('#ef4444'));
    },
  },
};

function encodeApng(width, height, frames, delay) {
  const ihdr = new Uint8Array(13);
  const dv = new DataView(ihdr.buffer);
  dv.setUint32(0, width);
  dv.setUint32(4, height);
  ihdr.set([8, 6, 0, 0, 0], 8);
  const actl = new Uint8Array(8);
  new DataView(actl.buffer).setUint32(0, frames.length); // plays 0: forever
  const parts = [PNG_SIGNATURE, pngChunk('IHDR', ihdr), pngChunk('acTL', actl)];
  let seq = 0;
  frames.forEach((raw, i) => {
    const fctl = new Uint8Array(26);
    const f = new DataView(fctl.buffer);
    f.setUint32(0, seq++);
    f.setUint32(4, width);
    f.setUint32(8, height);
    f.setUint16(20, delay[0]);
    f.setUint16(22, delay[1]);
    parts.push(pngChunk('fcTL', fctl));
    const data = deflateSync(raw, { level: 9 });
    if (i === 0) {
      parts.push(pngChunk('IDAT', data));
    } else {
      const fdat = new Uint8Array(4 + data.length);
      new DataView(fdat.buffer).setUint32(0, seq++);
      fdat.set(data, 4);
      parts.push(pngChunk('fdAT', fdat));
    }
  });
  parts.push(pngChunk('IEND'));
  return concatBytes(parts);
}

export function paint(id, pose) {
  const figure = FIGURES[id];
  const frames = [];
  for (let i = 0; i < figure.frames; i += 1) {
    const c = new Canvas(figure.width, figure.height);
    figure.draw(c, i / figure.frames, pose === 'idle');
    frames.push(c.bytes());
  }
  return encodeApng(figure.width, figure.height, frames, figure.delay);
}

export const WIDGET_IDS = Object.keys(FIGURES);

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out) {
    console.error('usage: generate.mjs OUT');
    process.exit(2);
  }
  for (const id of WIDGET_IDS) {
    const dir = path.join(out, 'packages', id, 'assets');
    mkdirSync(dir, { recursive: true });
    for (const pose of ['active', 'idle']) {
      const file = path.join(dir, `${pose}.png`);
      const bytes = paint(id, pose);
      if (existsSync(file) && Buffer.compare(readFileSync(file), Buffer.from(bytes)) === 0) continue;
      writeFileSync(file, bytes);
    }
  }
}
