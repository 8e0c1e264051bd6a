// Ends a desktop petting reaction once the pointer leaves the petted region
// or moves beyond a small dead zone.

const DEAD_ZONE_PX = 2;

// pet: the pet interface (interacting/pettingActive, hoveringHappy, pressing, stopPetting);
// getSize() -> {width, height} in pixels; points are {u, v} in 0..1.
export function createDesktopPetCancel(pet, getSize) {
  let anchor = null;
  let was = { petting: false, happy: false, pressing: false };
  const petting = () => Boolean(pet.pettingActive);
  const current = () => ({ petting: petting(), happy: Boolean(pet.hoveringHappy), pressing: Boolean(pet.pressing) });
  const stop = () => Boolean(pet.stopPetting?.({ mouseMoved: true }));
  const moved = (point) => {
    if (!anchor || !point) return false;
    const size = getSize?.() ?? { width: 0, height: 0 };
    return Math.abs((point.u - anchor.u) * size.width) + Math.abs((point.v - anchor.v) * size.height) > DEAD_ZONE_PX;
  };
  return {
    started(point) {
      was = current();
      anchor = point ? { u: point.u, v: point.v } : null;
    },
    moved(point) {
      const now = current();
      if (!now.petting) {
        anchor = null;
        was = now;
        return false;
      }
      if (now.happy || now.pressing) {
        anchor = point ? { u: point.u, v: point.v } : anchor;
        was = now;
        return false;
      }
      if ((was.happy && !now.happy) || moved(point)) {
        was = now;
        anchor = null;
        return stop();
      }
      if (!anchor && point) anchor = { u: point.u, v: point.v };
      was = now;
      return false;
    },
    left() {
      const now = current();
      if (now.petting && (was.happy || !now.pressing)) {
        was = now;
        return stop();
      }
      return false;
    },
    sync(point) {
      const now = current();
      if ((now.petting && !was.petting) || now.pressing || was.pressing)
        anchor = point ? { u: point.u, v: point.v } : anchor;
      if (!now.petting) anchor = null;
      was = now;
    },
  };
}
