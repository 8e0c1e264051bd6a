// Coat surfaces: the three coat canvases painted from the active coat, and
// the face colours that follow it.

import { resolveCatCoat, BUILTIN_CAT_COATS } from '../core/appearance-config.js';
import { applyHeadShape, headPower } from './head-surface.js';
import { applyWhiskers } from './cat-whiskers.js';

function paintCanvas(ctx, base, shade) {
  const { width: w, height: h } = ctx.canvas;
  ctx.fillStyle = base;
  ctx.fillRect(0, 0, w, h);
  if (shade) {
    const g = ctx.createLinearGradient(0, 0, 0, h);
    g.addColorStop(0, 'rgba(255,255,255,0.05)');
    g.addColorStop(1, 'rgba(0,0,0,0.06)');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, w, h);
  }
}

export function paintCoatSurfaces() {
  const coat = this.activeSkin ?? {};
  for (const [tex, part] of [[this.bodyTex, 'body'], [this.headTex, 'head'], [this.tailTex, 'tail']]) {
    if (!tex?.ctx) continue;
    paintCanvas(tex.ctx, coat.fur ?? '#111111', part !== 'tail');
    if (part === 'body' && coat.patch && coat.pattern !== 'solid') {
      // A light chest bib for patterned coats.
      tex.ctx.fillStyle = coat.patch;
      tex.ctx.beginPath();
      tex.ctx.ellipse(64, 96, 40, 96, 0, 0, Math.PI * 2);
      tex.ctx.fill();
    }
    tex.texture.needsUpdate = true;
  }
}

export function setSkin(id, appearance) {
  const coat = resolveCatCoat(id || appearance?.template) ?? resolveCatCoat('midnight_cat') ?? BUILTIN_CAT_COATS[0];
  this.activeSkin = { ...coat, ...(appearance?.coat && typeof appearance.coat === 'object' ? appearance.coat : {}) };
  const c = this.activeSkin;
  const M = this.M;
  M.fur.color.set(c.fur ?? '#111111');
  M.ear.color.set(c.fur ?? '#111111');
  M.paw.color.set(c.paw ?? c.fur ?? '#111111');
  M.line.color.set(c.halo ?? '#6d6b65');
  M.earInner.color.set(c.earInner ?? '#9e959a');
  M.nose.color.set(c.noseColor ?? '#ffffff');
  M.eyeHole.color.set(c.pupilColor ?? '#111111');
  M.lid.color.set(c.shutColor ?? '#111111');
  if (c.stripe) M.stripe.color.set(c.stripe);
  for (const eye of this.eyes ?? []) eye.iris.color.set(c.eyeColor ?? '#ffffff');
  if (c.hitColor) this.keyHitColor.set(c.hitColor);
  if (this.muzzle) this.muzzle.visible = Boolean(c.hasMuzzle);
  for (const s of this.stripes ?? []) s.visible = c.pattern === 'silver_tabby_bi';
  if (this.headMesh) applyHeadShape(this, headPower(c.headStyle));
  this.paintCoatSurfaces();
  if (this.whiskerGroup) applyWhiskers(this, appearance?.whiskers, this.config.showWhiskers);
  this.layoutFace?.(this.lid ?? 0);
  return this.activeSkin;
}
