// The drape of a loaded wearable: scarf ends and the hat's hanging bow swing
// with the body, settle towards gravity and flutter a little.
//
// createAccessoryDrape(T, root, {neck, style}) -> {update(context)}
// context: {now, reduced, lean, sway, tilt, nod, asleep, lying}

const ease = (rate, dt) => 1 - Math.exp(-rate * dt);

export function createAccessoryDrape(T, root, { neck = false } = {}) {
  const named = (name) => root.getObjectByName(name) ?? null;
  const parts = neck
    ? {
        drape: named('scarf-drape'),
        left: named('scarf-tail-left'),
        right: named('scarf-tail-right'),
        swing: named('scarf-tree-swing'),
      }
    : { bow: named('Hanging_bow') };
  const bow = { roll: 0, pitch: 0 };
  let last = null;
  return {
    update(c) {
      const dt = last === null ? 0 : Math.min(0.05, Math.max(0, (c.now - last) / 1000));
      last = c.now;
      if (neck) {
        // lying down the ends rest on the floor side instead of fluttering
        const still = c.reduced || c.asleep;
        const flutter = still ? 0 : 0.08 * Math.sin(c.now / 260) + 0.04 * Math.sin(c.now / 97);
        parts.drape?.rotation.set(-c.lean, 0, c.sway);
        parts.left?.rotation.set(-0.12 - 0.25 * flutter, 0, -0.18 + 0.9 * flutter);
        parts.right?.rotation.set(-0.12 + 0.2 * flutter, 0, 0.18 - 0.7 * flutter);
        parts.swing?.rotation.set(-0.35 * flutter, 0, 0.5 * flutter);
        return;
      }
      if (parts.bow) {
        const settle = c.reduced ? 1 : ease(7, dt);
        bow.roll += (-0.36 * c.tilt - bow.roll) * settle;
        bow.pitch += (-0.18 * c.nod - bow.pitch) * settle;
        parts.bow.rotation.set(bow.pitch, 0, bow.roll);
      }
    },
  };
}
