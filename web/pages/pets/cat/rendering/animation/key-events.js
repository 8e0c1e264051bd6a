// Second pass: the key landings and releases the state machine reports this
// frame become lit keys and key chips, and its particle kinds are spawned.

export function consumeKeyEffects(frame) {
  const sm = this.sm;
  const lands = sm.consumeLandEvents?.() ?? [];
  const releases = sm.consumeChipReleases?.() ?? [];
  const particles = sm.consumeParticles?.() ?? [];
  frame.landEvents = lands;
  const privacy = Boolean(this.config.privacyMode);
  for (const e of lands) {
    if (privacy || !e.code) continue;
    const key = this.findDeskKey(e.code);
    if (key) {
      key.glow = 1;
      key.down = this.isDeskKeyPressed(key);
    }
    this.spawnKeyChip(e.code, e.label, frame.now);
  }
  for (const e of releases) {
    const key = this.findDeskKey(e.code);
    if (key && !this.isDeskKeyPressed(key)) key.down = false;
    this.releaseKeyChips(e.code, frame.now);
  }
  for (const p of particles) if (p.kind !== 'zzz') this.spawnParticle(p.kind);
}
