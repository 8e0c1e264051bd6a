#!/usr/bin/env node
// Paints the built-in winter wallpapers of the snow skin as JPEG files into
// web/pages/desktop-skin/christmas-snow/art/<id>.jpg, on a 2D canvas in
// headless Chromium (/usr/bin/chromium through playwright-core). The drawing
// is seeded, so a run repaints the same scenes. Not part of the build: run it
// by hand after changing a scene and commit the pictures.
//   node tools/wallpapers/paint.mjs
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.join(here, '../../web/pages/desktop-skin/christmas-snow/art');
const IDS = [
  'christmas-square',
  'polar-harbor',
  'frost-bridge',
  'winter-observatory',
  'snow-rail',
  'snow-beacon',
  'snow-castle',
];

function paint(id) {
  const W = 1920;
  const H = 1080;
  const canvas = document.createElement('canvas');
  canvas.width = W;
  canvas.height = H;
  const g = canvas.getContext('2d');
  let seed = [...id].reduce((s, c) => (s * 31 + c.charCodeAt(0)) >>> 0, 17);
  const rnd = () => {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    return seed / 4294967296;
  };
  const sky = g.createLinearGradient(0, 0, 0, H);
  sky.addColorStop(0, '#0b162c');
  sky.addColorStop(0.55, '#162848');
  sky.addColorStop(1, '#233b62');
  g.fillStyle = sky;
  g.fillRect(0, 0, W, H);
  for (let i = 0; i < 420; i += 1) {
    g.globalAlpha = 0.25 + rnd() * 0.7;
    g.fillStyle = '#ffffff';
    g.beginPath();
    g.arc(rnd() * W, rnd() * H * 0.62, rnd() * 1.6 + 0.3, 0, 7);
    g.fill();
  }
  g.globalAlpha = 1;
  const glow = (x, y, r, color) => {
    const grad = g.createRadialGradient(x, y, 0, x, y, r);
    grad.addColorStop(0, color);
    grad.addColorStop(1, 'rgba(0,0,0,0)');
    g.fillStyle = grad;
    g.fillRect(x - r, y - r, 2 * r, 2 * r);
  };
  // moon
  const mx = id === 'snow-beacon' ? 420 : 1560;
  const my = 190;
  glow(mx, my, 260, 'rgba(220,235,255,0.22)');
  g.fillStyle = '#f4f7ff';
  g.beginPath();
  g.arc(mx, my, 62, 0, 7);
  g.fill();
  g.fillStyle = 'rgba(190,205,230,0.5)';
  for (const [dx, dy, r] of [
    [-18, -10, 12],
    [14, 16, 9],
    [20, -22, 6],
  ]) {
    g.beginPath();
    g.arc(mx + dx, my + dy, r, 0, 7);
    g.fill();
  }
  const hills = (base, amp, color, step) => {
    g.fillStyle = color;
    g.beginPath();
    g.moveTo(0, H);
    for (let x = 0; x <= W; x += step)
      g.lineTo(x, base - amp * (0.5 + 0.5 * Math.sin(x / 260 + base) * Math.cos(x / 410)));
    g.lineTo(W, H);
    g.closePath();
    g.fill();
  };
  hills(720, 120, '#2c4470', 20);
  hills(800, 80, '#3d5a88', 20);
  const windowLight = (x, y, w, h) => {
    glow(x + w / 2, y + h / 2, 40, 'rgba(255,200,110,0.35)');
    g.fillStyle = '#ffd27a';
    g.fillRect(x, y, w, h);
  };
  const snowCap = (x, y, w) => {
    g.fillStyle = '#eef5ff';
    g.beginPath();
    g.ellipse(x + w / 2, y, w / 2 + 6, 9, 0, Math.PI, 0);
    g.fill();
  };
  const house = (x, w, h, roof) => {
    const y = 900 - h;
    g.fillStyle = '#1b2a47';
    g.fillRect(x, y, w, h);
    g.fillStyle = roof;
    g.beginPath();
    g.moveTo(x - 14, y);
    g.lineTo(x + w / 2, y - w * 0.45);
    g.lineTo(x + w + 14, y);
    g.fill();
    g.fillStyle = '#eef5ff';
    g.beginPath();
    g.moveTo(x - 14, y);
    g.lineTo(x + w / 2, y - w * 0.45);
    g.lineTo(x + w + 14, y);
    g.lineTo(x + w / 2, y - w * 0.45 + 16);
    g.fill();
    for (let r = 0; r < Math.floor(h / 70); r += 1)
      for (let c = 0; c < Math.floor(w / 60); c += 1) windowLight(x + 18 + c * 60, y + 22 + r * 70, 26, 32);
  };
  const fir = (x, base, s, lights) => {
    g.fillStyle = '#4a3222';
    g.fillRect(x - 10 * s, base - 30 * s, 20 * s, 30 * s);
    for (let k = 0; k < 4; k += 1) {
      const w = (120 - k * 24) * s;
      const y = base - 30 * s - k * 58 * s;
      g.fillStyle = '#1f5b45';
      g.beginPath();
      g.moveTo(x - w, y);
      g.lineTo(x, y - 90 * s);
      g.lineTo(x + w, y);
      g.fill();
      g.fillStyle = '#eef5ff';
      g.beginPath();
      g.moveTo(x - w, y);
      g.quadraticCurveTo(x, y - 22 * s, x + w, y);
      g.quadraticCurveTo(x, y - 10 * s, x - w, y);
      g.fill();
    }
    if (lights) {
      const colors = ['#ff6b6b', '#ffd93d', '#6bcBff', '#ff9ff3'];
      for (let i = 0; i < 38; i += 1) {
        const t = rnd();
        const y = base - 40 * s - t * 250 * s;
        const half = (1 - t) * 110 * s;
        const x2 = x + (rnd() * 2 - 1) * half * 0.85;
        glow(x2, y, 14 * s, 'rgba(255,230,150,0.45)');
        g.fillStyle = colors[i % 4];
        g.beginPath();
        g.arc(x2, y, 4.5 * s, 0, 7);
        g.fill();
      }
      g.fillStyle = '#ffe066';
      g.beginPath();
      for (let k = 0; k < 10; k += 1) {
        const a = -Math.PI / 2 + (k * Math.PI) / 5;
        const r = k % 2 ? 12 * s : 28 * s;
        g.lineTo(x + Math.cos(a) * r, base - 30 * s - 262 * s + Math.sin(a) * r);
      }
      g.fill();
    }
  };
  const ground = (y) => {
    const grad = g.createLinearGradient(0, y, 0, H);
    grad.addColorStop(0, '#dfe9f7');
    grad.addColorStop(1, '#b8cbe4');
    g.fillStyle = grad;
    g.beginPath();
    g.moveTo(0, H);
    for (let x = 0; x <= W; x += 16) g.lineTo(x, y + 14 * Math.sin(x / 190) + 8 * Math.sin(x / 57));
    g.lineTo(W, H);
    g.fill();
  };
  if (id === 'christmas-square') {
    house(90, 260, 300, '#7a2e3a');
    house(400, 220, 240, '#2e4f7a');
    house(1280, 240, 280, '#5a3a7a');
    house(1560, 300, 320, '#7a2e3a');
    ground(890);
    fir(960, 930, 1.6, true);
    for (const x of [700, 1180]) {
      g.fillStyle = '#111a2e';
      g.fillRect(x - 4, 760, 8, 150);
      windowLight(x - 12, 740, 24, 24);
    }
  } else if (id === 'polar-harbor') {
    for (let i = 0; i < 5; i += 1) {
      const grad = g.createLinearGradient(0, 120 + i * 30, 0, 420);
      grad.addColorStop(0, 'rgba(80,255,180,0)');
      grad.addColorStop(0.5, `rgba(90,240,190,${0.12 - i * 0.015})`);
      grad.addColorStop(1, 'rgba(80,255,180,0)');
      g.fillStyle = grad;
      g.beginPath();
      g.moveTo(0, 300);
      for (let x = 0; x <= W; x += 20) g.lineTo(x, 220 + i * 25 + 70 * Math.sin(x / 300 + i));
      g.lineTo(W, 460);
      g.lineTo(0, 460);
      g.fill();
    }
    g.fillStyle = '#1a2f55';
    g.fillRect(0, 780, W, 300);
    for (let i = 0; i < 60; i += 1) {
      g.fillStyle = 'rgba(200,220,255,0.15)';
      g.fillRect(rnd() * W, 800 + rnd() * 260, 40 + rnd() * 90, 3);
    }
    for (const [x, s] of [
      [520, 1],
      [1120, 1.3],
      [1500, 0.8],
    ]) {
      g.fillStyle = '#0f1a30';
      g.beginPath();
      g.moveTo(x - 110 * s, 840);
      g.lineTo(x + 110 * s, 840);
      g.lineTo(x + 80 * s, 880);
      g.lineTo(x - 80 * s, 880);
      g.fill();
      g.fillRect(x - 4 * s, 690, 8 * s, 150);
      windowLight(x - 40 * s, 812, 16 * s, 14 * s);
      windowLight(x + 20 * s, 812, 16 * s, 14 * s);
      snowCap(x - 110 * s, 840, 220 * s);
    }
    for (let i = 0; i < 9; i += 1) {
      g.fillStyle = '#e3edf9';
      g.beginPath();
      g.ellipse(100 + i * 230 + rnd() * 60, 960 + rnd() * 80, 60 + rnd() * 40, 12, 0, 0, 7);
      g.fill();
    }
    ground(1010);
  } else if (id === 'frost-bridge') {
    g.fillStyle = '#9fb7d8';
    g.fillRect(0, 860, W, 220);
    g.fillStyle = '#1b2a47';
    g.beginPath();
    g.moveTo(200, 860);
    g.quadraticCurveTo(960, 440, 1720, 860);
    g.lineTo(1720, 900);
    g.quadraticCurveTo(960, 500, 200, 900);
    g.fill();
    for (let k = 0; k < 12; k += 1) {
      const t = k / 11;
      const x = 200 + t * 1520;
      const y = 860 - 4 * t * (1 - t) * 210;
      g.fillStyle = '#111a2e';
      g.fillRect(x - 3, y - 70, 6, 70);
      windowLight(x - 9, y - 86, 18, 16);
    }
    g.strokeStyle = '#eef5ff';
    g.lineWidth = 10;
    g.beginPath();
    g.moveTo(200, 856);
    g.quadraticCurveTo(960, 436, 1720, 856);
    g.stroke();
    ground(950);
  } else if (id === 'winter-observatory') {
    for (let i = 0; i < 300; i += 1) {
      g.globalAlpha = rnd();
      g.fillStyle = '#cfe0ff';
      g.fillRect(rnd() * W, rnd() * 600, 1.5, 1.5);
    }
    g.globalAlpha = 1;
    hills(860, 160, '#e3edf9', 16);
    g.fillStyle = '#1b2a47';
    g.fillRect(820, 600, 280, 150);
    g.fillStyle = '#c5d3e8';
    g.beginPath();
    g.arc(960, 600, 150, Math.PI, 0);
    g.fill();
    g.fillStyle = '#1b2a47';
    g.save();
    g.translate(960, 600);
    g.rotate(-0.5);
    g.fillRect(-18, -150, 36, 150);
    g.restore();
    windowLight(860, 650, 30, 36);
    windowLight(1030, 650, 30, 36);
    ground(940);
  } else if (id === 'snow-rail') {
    g.fillStyle = '#2c4470';
    g.fillRect(0, 820, W, 60);
    g.fillStyle = '#0f1a30';
    g.fillRect(0, 808, W, 8);
    for (let x = 0; x < W; x += 34) g.fillRect(x, 812, 14, 10);
    const cars = [
      [560, 170],
      [740, 170],
      [920, 170],
      [1100, 220],
    ];
    for (const [x, w] of cars) {
      g.fillStyle = x === 1100 ? '#7a2e3a' : '#2e4f7a';
      g.fillRect(x, 720, w, 86);
      snowCap(x, 720, w);
      for (let k = 0; k < Math.floor(w / 48); k += 1) windowLight(x + 16 + k * 48, 740, 26, 24);
      g.fillStyle = '#0b1222';
      for (const dx of [28, w - 28]) {
        g.beginPath();
        g.arc(x + dx, 808, 14, 0, 7);
        g.fill();
      }
    }
    g.fillStyle = '#0b1222';
    g.fillRect(1290, 670, 30, 60);
    glow(1340, 760, 160, 'rgba(255,230,150,0.35)');
    for (let i = 0; i < 7; i += 1) {
      g.globalAlpha = 0.5 - i * 0.06;
      g.fillStyle = '#dfe9f7';
      g.beginPath();
      g.arc(1300 - i * 60, 640 - i * 22, 26 + i * 8, 0, 7);
      g.fill();
    }
    g.globalAlpha = 1;
    ground(900);
    for (const x of [160, 300, 1600, 1780]) fir(x, 930, 0.8, false);
  } else if (id === 'snow-beacon') {
    g.fillStyle = '#1a2f55';
    g.fillRect(0, 840, W, 240);
    g.fillStyle = '#e3edf9';
    g.beginPath();
    g.moveTo(1100, 1080);
    g.lineTo(1250, 780);
    g.lineTo(1700, 760);
    g.lineTo(1920, 820);
    g.lineTo(1920, 1080);
    g.fill();
    g.fillStyle = '#eef2f8';
    g.beginPath();
    g.moveTo(1420, 770);
    g.lineTo(1470, 380);
    g.lineTo(1530, 380);
    g.lineTo(1580, 770);
    g.fill();
    g.fillStyle = '#c0392b';
    for (const y of [480, 600, 720]) {
      const t = (y - 380) / 390;
      g.fillRect(1470 - 50 * t, y, 60 + 100 * t, 40);
    }
    g.fillStyle = '#1b2a47';
    g.fillRect(1460, 330, 80, 50);
    glow(1500, 355, 120, 'rgba(255,230,150,0.7)');
    g.fillStyle = 'rgba(255,236,170,0.16)';
    g.beginPath();
    g.moveTo(1500, 355);
    g.lineTo(300, 180);
    g.lineTo(300, 420);
    g.fill();
    g.fillStyle = '#eef5ff';
    g.beginPath();
    g.ellipse(1500, 326, 52, 10, 0, Math.PI, 0);
    g.fill();
  } else if (id === 'snow-castle') {
    hills(860, 120, '#e3edf9', 16);
    g.fillStyle = '#24375c';
    g.fillRect(700, 560, 520, 300);
    for (const [x, h] of [
      [640, 420],
      [1160, 420],
      [900, 520],
    ]) {
      g.fillStyle = '#1b2a47';
      g.fillRect(x, 860 - h, 120, h);
      g.fillStyle = '#7a2e3a';
      g.beginPath();
      g.moveTo(x - 14, 860 - h);
      g.lineTo(x + 60, 860 - h - 130);
      g.lineTo(x + 134, 860 - h);
      g.fill();
      g.fillStyle = '#eef5ff';
      g.beginPath();
      g.moveTo(x - 14, 860 - h);
      g.lineTo(x + 60, 860 - h - 130);
      g.lineTo(x + 30, 860 - h - 60);
      g.fill();
      g.fillStyle = '#ffd93d';
      g.fillRect(x + 58, 860 - h - 170, 4, 40);
      g.beginPath();
      g.moveTo(x + 62, 860 - h - 170);
      g.lineTo(x + 100, 860 - h - 158);
      g.lineTo(x + 62, 860 - h - 146);
      g.fill();
      for (let k = 0; k < 3; k += 1) windowLight(x + 46, 860 - h + 40 + k * 90, 28, 40);
    }
    for (let x = 700; x < 1220; x += 52) {
      g.fillStyle = '#24375c';
      g.fillRect(x, 530, 30, 30);
      snowCap(x, 530, 30);
    }
    g.fillStyle = '#0b1222';
    g.beginPath();
    g.moveTo(910, 860);
    g.lineTo(910, 760);
    g.arc(960, 760, 50, Math.PI, 0);
    g.lineTo(1010, 860);
    g.fill();
    ground(900);
  }
  // falling snow painted into the picture
  for (let i = 0; i < 260; i += 1) {
    g.globalAlpha = 0.35 + rnd() * 0.5;
    g.fillStyle = '#ffffff';
    g.beginPath();
    g.arc(rnd() * W, rnd() * H, rnd() * 2.4 + 0.6, 0, 7);
    g.fill();
  }
  g.globalAlpha = 1;
  return canvas.toDataURL('image/jpeg', 0.86);
}

const browser = await chromium.launch({
  executablePath: process.env.FW_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
try {
  const page = await browser.newPage();
  for (const id of IDS) {
    const url = await page.evaluate(paint, id);
    const file = path.join(out, `${id}.jpg`);
    writeFileSync(file, Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
    console.log(file);
  }
} finally {
  await browser.close();
}
