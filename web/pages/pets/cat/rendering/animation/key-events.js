// Key effects handed over by the state machine this frame.

export function consumeKeyEffects(frame) {
  frame.landEvents = this.sm.consumeLandEvents?.() ?? [];
  this.sm.consumeChipReleases?.();
  const particles = this.sm.consumeParticles?.() ?? [];
  if (this.reduceMotion) return;
  for (const p of particles) if (p.kind !== 'zzz') this.particles.push({ ...p, at: frame.now });
  this.particles = this.particles.filter((p) => frame.now - p.at < 900);
}
