// Whiskers: a pool of five per side, each a pivot with a base and a tip tube.
//
// A whisker is thinner than a pixel wherever the cat is drawn small (the
// desktop pet at its own size draws a tip about 0.6 px wide). Without
// multisampling such a tube is rasterised as loose dots, and the halo rings
// each dot: a scribble instead of a line. So the tubes never get thinner on
// screen than MIN_RADIUS_PX; a cat drawn large keeps the modelled radii.

import { MAX_WHISKERS, normalizeWhiskers } from '../core/whisker-config.js';
import { HEAD_R, headFront } from './head-surface.js';

const BASE_RADIUS = 0.009;
const TIP_RADIUS = 0.007;
// The least radius in drawing-buffer pixels: a pentagonal tube this thick
// covers at least one pixel centre in every row or column it crosses.
const MIN_RADIUS_PX = 0.8;
// Radii are rebuilt in steps of this ratio, so that small changes of the
// view (a breath, a nod) never rebuild them.
const RADIUS_STEP = 1.12;

function whiskerGeometry(THREE, from, to, radius) {
  const points = [];
  for (let i = 0; i < 9; i += 1) {
    const t = from + ((to - from) * i) / 8;
    points.push(new THREE.Vector3(0.48 * t, -0.065 * t * t, 0.025 * Math.sin(Math.PI * t)));
  }
  return new THREE.TubeGeometry(new THREE.CatmullRomCurve3(points), 12, radius, 5, false);
}

function whiskerTube(THREE, from, to, radius, material) {
  const mesh = new THREE.Mesh(whiskerGeometry(THREE, from, to, radius), material);
  mesh.userData.whiskerSpan = [from, to];
  mesh.userData.radius = radius;
  mesh.userData.nominalRadius = radius;
  return mesh;
}

export function buildWhiskers() {
  const THREE = this.THREE;
  const group = new THREE.Group();
  const pool = [];
  for (const s of [-1, 1]) {
    for (let i = 0; i < MAX_WHISKERS; i += 1) {
      const pivot = new THREE.Group();
      const base = whiskerTube(THREE, 0, 0.5, BASE_RADIUS, this.M.whisker);
      const tip = whiskerTube(THREE, 0.5, 1, TIP_RADIUS, this.M.whiskerOut);
      pivot.add(base, tip);
      pivot.scale.x = s;
      group.add(pivot);
      pool.push({ side: s, index: i, pivot, tubes: [base, tip] });
    }
  }
  this.head.add(group);
  this.whiskerGroup = group;
  this.whiskerPool = pool;
}

export function applyWhiskers(cat, value, visible) {
  const w = normalizeWhiskers(value, cat.activeSkin);
  cat.whiskerGroup.visible = typeof visible === 'boolean' ? visible : w.visible;
  cat.M.whisker.color.set(w.color);
  cat.M.whiskerOut.color.set(w.tipColor);
  const length = w.length ?? 1;
  const thickness = w.thickness ?? 1;
  for (const { side: s, index: i, pivot } of cat.whiskerPool) {
    pivot.visible = i < w.count;
    const row = i - (w.count - 1) / 2;
    const x = s * 0.42;
    const y = -0.195 - 0.075 * row;
    pivot.position.set(x, y, headFront(HEAD_R, x, y, cat.headPower ?? 2) + 0.01);
    pivot.rotation.set(0, -s * 0.46, s * (-0.02 - 0.18 * row));
    pivot.scale.set(s * 0.88 * length, 0.88 * thickness, 0.88 * thickness);
  }
  cat.whiskerPixelScale = null;
  return w;
}

// Drawing-buffer pixels per world unit at the head, for the camera as it
// stands; null before the first layout.
function pixelsPerUnitAtHead(cat, v) {
  const camera = cat.camera;
  const height = cat.lastSize ? cat.lastSize.height * (cat.lastSize.ratio || 1) : 0;
  if (!camera?.isPerspectiveCamera || !(height > 0)) return null;
  cat.head.getWorldPosition(v);
  const distance = camera.position.distanceTo(v);
  if (!(distance > 0)) return null;
  return (height * (camera.zoom || 1)) / (2 * distance * Math.tan((camera.fov * Math.PI) / 360));
}

// Keeps every shown whisker tube at least MIN_RADIUS_PX thick on screen;
// called before each paint, it rebuilds tubes only when the needed radius
// moves by a whole step.
export function fitWhiskerWidth(cat) {
  if (!cat.whiskerGroup?.visible || !cat.whiskerPool) return false;
  const THREE = cat.THREE;
  const v = (cat.whiskerScratch ??= new THREE.Vector3());
  const ppu = pixelsPerUnitAtHead(cat, v);
  if (!ppu) return false;
  // the world size of one unit of the tubes' cross-section
  cat.whiskerGroup.getWorldScale(v);
  const groupScale = Math.max(1e-6, Math.min(Math.abs(v.y), Math.abs(v.z)));
  const key = Math.round(Math.log(ppu * groupScale) / Math.log(RADIUS_STEP));
  if (key === cat.whiskerPixelScale) return false;
  cat.whiskerPixelScale = key;
  const unitPx = RADIUS_STEP ** key;
  let rebuilt = false;
  for (const { pivot, tubes } of cat.whiskerPool) {
    const cross = Math.max(1e-6, Math.min(Math.abs(pivot.scale.y), Math.abs(pivot.scale.z)));
    for (const tube of tubes) {
      const least = MIN_RADIUS_PX / (unitPx * cross);
      const radius = Math.max(tube.userData.nominalRadius, least);
      if (Math.abs(radius - tube.userData.radius) < 1e-9) continue;
      const [from, to] = tube.userData.whiskerSpan;
      tube.geometry.dispose();
      tube.geometry = whiskerGeometry(THREE, from, to, radius);
      tube.userData.radius = radius;
      rebuilt = true;
    }
  }
  return rebuilt;
}
