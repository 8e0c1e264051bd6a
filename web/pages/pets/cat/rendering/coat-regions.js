// The coat's small regions (ears, inner ears, arms, paw pads, walking hind
// legs): each part gets, on first use, its own 256 x 256 repeating canvas
// texture and a private clone of its mesh's material, repainted in place on
// every coat change: the region's colour, then the part's colour strokes,
// tattoos and the workshop brush.

import { brushSurfaces, REGION } from './coat-surface-registry.js';
import { paintCoatStrokes, paintBrushPreview } from './coat-texture-compositor.js';
import { paintTattoos } from './coat-decal-compositor.js';

const SIZE = 256;

// The colour a region part is filled with.
export function regionColor(skin, part) {
  const s = skin ?? {};
  if (typeof s[part] === 'string') return s[part];
  if (part.startsWith('earInner')) return s.earInner ?? s.fur ?? '#111111';
  if (part.startsWith('paw')) return s.paw ?? s.fur ?? '#111111';
  return s.fur ?? '#111111';
}

function regionKey(surface) {
  return surface.region === REGION.walkLeg ? 'walkLeg' : surface.part;
}

function ensureRegion(cat, surface) {
  const THREE = cat.THREE;
  cat.coatRegions ??= new Map();
  const key = regionKey(surface);
  let entry = cat.coatRegions.get(key);
  if (!entry) {
    const doc = cat.host?.ownerDocument ?? globalThis.document;
    const canvas = doc.createElement('canvas');
    canvas.width = SIZE;
    canvas.height = SIZE;
    const texture = new THREE.CanvasTexture(canvas);
    texture.wrapS = THREE.RepeatWrapping;
    const material = surface.mesh.material.clone();
    material.map = texture;
    material.color.set('#ffffff');
    entry = { key, part: surface.part, canvas, ctx: canvas.getContext('2d'), texture, material, meshes: new Set() };
    cat.coatRegions.set(key, entry);
  }
  if (!entry.meshes.has(surface.mesh)) {
    entry.meshes.add(surface.mesh);
    surface.mesh.material = entry.material;
  }
  return entry;
}

function regionSurfaces(cat) {
  return brushSurfaces(cat).filter((s) => s.region >= REGION.earOuter);
}

// Tints each region's material with the side's colour until its texture is
// painted; a painted texture carries the colour itself and shows on white.
export function applyCoatRegions(cat, skin) {
  for (const surface of regionSurfaces(cat)) {
    const entry = ensureRegion(cat, surface);
    entry.material.color.set(
      entry.painted ? '#ffffff' : regionColor(skin, surface.region === REGION.walkLeg ? 'fur' : surface.part),
    );
  }
}

export function paintRegionTextures(cat, skin) {
  const brush = cat.workshopBrush ?? null;
  const painted = new Set();
  for (const surface of regionSurfaces(cat)) {
    const entry = ensureRegion(cat, surface);
    if (painted.has(entry)) continue;
    painted.add(entry);
    const { ctx } = entry;
    ctx.globalAlpha = 1;
    if (entry.key === 'walkLeg') {
      // The walking legs share the body's colour but not its texture space.
      ctx.fillStyle = skin?.fur ?? '#111111';
      ctx.fillRect(0, 0, SIZE, SIZE);
    } else {
      ctx.fillStyle = regionColor(skin, entry.part);
      ctx.fillRect(0, 0, SIZE, SIZE);
      paintCoatStrokes(ctx, skin?.coatPaint, entry.part);
      paintTattoos(ctx, skin?.coatTattoos, entry.part);
      paintBrushPreview(ctx, brush, entry.part);
    }
    entry.material.color.set('#ffffff');
    entry.painted = true;
    entry.texture.needsUpdate = true;
  }
}

// The region texture (or main coat texture) a part is drawn with.
export function regionTexture(cat, surface) {
  if (surface.region === REGION.head) return cat.headTex?.texture ?? null;
  if (surface.region === REGION.body) return cat.bodyTex?.texture ?? null;
  if (surface.region === REGION.tail) return cat.tailTex?.texture ?? null;
  return ensureRegion(cat, surface).texture;
}

export function disposeCoatRegions(cat) {
  for (const entry of cat.coatRegions?.values() ?? []) {
    entry.texture.dispose();
    entry.material.dispose();
  }
  cat.coatRegions?.clear();
}
