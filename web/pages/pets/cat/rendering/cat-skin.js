// The coat the renderer wears: setSkin resolves an appearance (or a built-in
// coat by id) into the active coat and applies it everywhere it shows:
// the three painted coat canvases, the region textures, the flat material
// colours, the ears, muzzle, whiskers, halo and shell fur.
// paintCoatSurfaces repaints the canvases in place.

import { createAppearance, resolveAppearance } from '../core/appearance-config.js';
import { isPlainObject } from '../core/values.js';
import { paintCoatBase, paintCoatLayers, paintCoatStrokes, paintBrushPreview } from './coat-texture-compositor.js';
import { paintTattoos, prepareTattoos, tattoosPending } from './coat-decal-compositor.js';
import { applyCoatRegions, paintRegionTextures } from './coat-regions.js';
import { applyLongFur } from './coat-shell-renderer.js';
import { applyHalo, DEFAULT_HALO } from './coat-halo.js';
import { applyHeadShape, headPower, HEAD_R } from './head-surface.js';
import { applyWhiskers } from './cat-whiskers.js';
import { applyEarDrawings } from './ear-shape.js';
import { applyNoseStyle } from './cat-face.js';
import { fitAppearanceAccessories } from '../accessories/appearance-fit.js';
import { now as engineNow } from '../core/clock.js';

const EAR_STYLES = {
  folded: { z: 1.15, x: 0.66, at: [0.48, 0.42, 0.08], scale: [0.76, 0.58, 0.84], inner: false },
  british: { z: 0.24, x: 0, at: [0.44, 0.28, -0.04], scale: [1.02, 1.0, 1.02], inner: true },
  other: { z: 0.23, x: 0, at: [0.44, 0.28, -0.04], scale: [1.06, 1.06, 1.06], inner: true },
};

// The coat a renderer draws for a skin id and an optional appearance: one
// resolution for every place the cat is drawn.
export function resolveSkin(skinId, appearance) {
  if (isPlainObject(appearance)) return resolveAppearance(appearance);
  return resolveAppearance(createAppearance(typeof skinId === 'string' && skinId ? skinId : undefined));
}

export function paintCoatSurfaces(skin = this.activeSkin) {
  const s = skin ?? {};
  const highlight = Number.isInteger(this.workshopLayerHighlight) ? this.workshopLayerHighlight : -1;
  for (const [tex, part] of [
    [this.bodyTex, 'body'],
    [this.headTex, 'head'],
    [this.tailTex, 'tail'],
  ]) {
    if (!tex?.ctx) continue;
    const ctx = tex.ctx;
    paintCoatBase(ctx, s, part);
    paintCoatLayers(ctx, s.coatLayers, part, highlight);
    paintCoatStrokes(ctx, s.coatPaint, part);
    paintTattoos(ctx, s.coatTattoos, part);
    paintBrushPreview(ctx, this.workshopBrush, part);
    ctx.globalAlpha = 1;
    tex.texture.needsUpdate = true;
  }
  if (this.brushSurfaceList || this.headMesh) paintRegionTextures(this, s);
  this.coatPaintCount = (this.coatPaintCount ?? 0) + 1;
}

// Muzzle ellipsoids sample the head texture, so muzzle colours come from the
// editable head layers: their UVs are recomputed once from their positions
// on the head ellipsoid.
function mapMuzzleToHead(cat) {
  if (!cat.muzzle || cat.muzzle.userData.headUv) return;
  cat.muzzle.updateMatrix();
  for (const mesh of cat.muzzle.children) {
    if (!mesh.isMesh) continue;
    mesh.updateMatrix();
    const pos = mesh.geometry.getAttribute('position');
    const uv = mesh.geometry.getAttribute('uv');
    const p = new cat.THREE.Vector3();
    for (let i = 0; i < pos.count; i += 1) {
      p.fromBufferAttribute(pos, i).applyMatrix4(mesh.matrix).applyMatrix4(cat.muzzle.matrix);
      const x = p.x / HEAD_R.x;
      const y = p.y / HEAD_R.y;
      const z = p.z / HEAD_R.z;
      const l = Math.hypot(x, y, z) || 1;
      const u = Math.atan2(z / l, -x / l) / (2 * Math.PI);
      uv.setXY(i, ((u % 1) + 1) % 1, 1 - Math.acos(Math.max(-1, Math.min(1, y / l))) / Math.PI);
    }
    uv.needsUpdate = true;
  }
  cat.muzzle.userData.headUv = true;
  cat.M.muzzle.map = cat.headTex.texture;
  cat.M.muzzle.color.set('#ffffff');
  cat.M.muzzle.needsUpdate = true;
}

function applyEars(cat, c) {
  const style = EAR_STYLES[c.earStyle] ?? EAR_STYLES.other;
  const size = Number.isFinite(c.earSize) ? c.earSize : 1;
  cat.earBaseRotation = { z: style.z, x: style.x };
  for (const ear of cat.ears ?? []) {
    ear.group.position.set(ear.side * style.at[0], style.at[1], style.at[2]);
    ear.group.rotation.z = -ear.side * style.z;
    ear.group.rotation.x = style.x;
    ear.group.scale.set(style.scale[0] * size, style.scale[1] * size, style.scale[2] * size);
    ear.inner.visible = style.inner;
  }
  applyEarDrawings(cat, c);
}

export function setSkin(skinId, appearance = null) {
  const c = resolveSkin(skinId, appearance);
  this.activeSkin = c;
  this.config.skin = c.id;
  const M = this.M;
  // 1. coat surfaces
  this.paintCoatSurfaces(c);
  // 2. flat colours and the coat regions
  M.fur.color.set(c.fur ?? '#111111');
  M.ear.color.set(c.fur ?? '#111111');
  M.earInner.color.set(c.earInner ?? c.fur ?? '#9e959a');
  M.paw.color.set(c.paw ?? c.fur ?? '#111111');
  applyCoatRegions(this, c);
  // 3. muzzle
  mapMuzzleToHead(this);
  // 4. face and key colours
  M.line.color.set(c.line ?? '#6d6b65');
  M.eyeRing.color.set(c.eyeColor ?? '#ffffff');
  for (const eye of this.eyes ?? [])
    eye.iris.color.set((eye.side < 0 ? c.eyeLeft : c.eyeRight) ?? c.eyeColor ?? '#ffffff');
  M.eyeShut.color.set(c.shutColor ?? '#ffffff');
  M.eyeHole.color.set(c.pupilColor ?? '#111111');
  M.lid.color.set(c.fur ?? '#111111');
  M.nose.color.set(c.noseColor ?? '#ffffff');
  if (c.stripe) M.stripe.color.set(c.stripe);
  if (c.whiskerColor) M.whisker.color.set(c.whiskerColor);
  if (c.whiskerOut) M.whiskerOut.color.set(c.whiskerOut);
  this.keyHitColor?.set(c.hitColor ?? '#ffd166');
  // 5. desk palette
  this.applyDeskPalette?.();
  // 6. halo
  applyHalo(this, c.halo ?? DEFAULT_HALO);
  // 7. head shape (the head pass applies headScale every frame)
  if (this.headMesh) applyHeadShape(this, headPower(c.headStyle, c.headProfile));
  // 8. ears
  applyEars(this, c);
  // 9. muzzle, whiskers, forehead stripes
  if (this.muzzle) this.muzzle.visible = Boolean(c.hasMuzzle) && c.baseMarkingsVersion !== 1;
  if (this.whiskerGroup)
    applyWhiskers(this, c.whiskers, isPlainObject(appearance) ? undefined : this.config.showWhiskers);
  for (const s of this.stripes ?? []) s.visible = c.pattern === 'silver_tabby_bi' && c.baseMarkingsVersion !== 1;
  applyNoseStyle(this, c);
  this.layoutFace(this.lid ?? 0);
  // 10. headphones fitted to the head, the hat put on again (the ears the
  // coat just set follow the hat), and the shell fur (the region textures
  // were painted with the coat)
  fitAppearanceAccessories(this, c);
  if (this.hatGroup) this.setSantaHat(this.config.santaHat, this.config.hatStyle);
  applyLongFur(this, c);
  // Tattoo pictures that are still loading show with the next paint.
  if (tattoosPending(c.coatTattoos)) {
    prepareTattoos(c.coatTattoos).then(
      () => {
        if (!this.disposed && this.activeSkin === c) {
          this.paintCoatSurfaces(c);
          if (this.paused) this.renderFrame?.(engineNow(), true);
        }
      },
      (error) => console.warn(error),
    );
  }
  return c;
}
