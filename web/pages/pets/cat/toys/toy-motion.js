// The clock of one toy play: it waits (toy hidden) until the model has
// arrived, then runs for the requested duration from the first visible
// frame. The duration decides how long the play lasts, never its speed.
//
// createToyPlayback(slot, frame, reset) -> {playing, start(duration), stop(), update(now, reduced), shiftClock(delta)}
// frame(elapsedSeconds, reduced, elapsedMs, remainingSeconds); reset() puts the toy back.

export const TOY_PLAY_MS = 6000;

export function createToyPlayback(slot, frame, reset) {
  let pending = false;
  let started = null;
  let duration = TOY_PLAY_MS;
  const hide = () => {
    slot.visible = false;
  };
  const api = {
    get playing() {
      return pending && started !== null;
    },
    get pending() {
      return pending;
    },
    start(d = TOY_PLAY_MS) {
      api.stop();
      duration = Number.isFinite(d) && d > 0 ? d : TOY_PLAY_MS;
      pending = true;
      slot.userData.retryAccessory?.();
    },
    stop() {
      pending = false;
      started = null;
      hide();
      reset?.();
    },
    update(now, reduced) {
      if (!pending) return false;
      if (slot.children.length === 0) {
        if (slot.userData.loadError) {
          api.stop();
          return false;
        }
        hide();
        started = null;
        return true;
      }
      if (started === null) started = now;
      const elapsed = now - started;
      if (elapsed >= duration) {
        api.stop();
        return false;
      }
      slot.visible = true;
      frame(elapsed / 1000, Boolean(reduced), elapsed, (duration - elapsed) / 1000);
      return true;
    },
    shiftClock(delta) {
      if (started !== null && Number.isFinite(delta)) started += delta;
    },
  };
  return api;
}

// A point in the node's frame, in world space.
export function toyWorldPoint(node, point) {
  node.updateWorldMatrix(true, false);
  return point.clone().applyMatrix4(node.matrixWorld);
}

// A point given in the toy's own frame, in the frame the toy is placed in (the cat's).
export function toyLocalPoint(model, x, y, z, out) {
  model.updateMatrix();
  return out.set(x, y, z).applyMatrix4(model.matrix);
}

// A paw lerped from its rest (x, y, z) towards the point already in `out` by weight w.
export function pawFromRest(out, rest, w) {
  return out.set(rest[0] + (out.x - rest[0]) * w, rest[1] + (out.y - rest[1]) * w, rest[2] + (out.z - rest[2]) * w);
}
