// The named cloth nodes of a wearable swing with the body: the scarf drapes
// and their tails lean and sway with the body and flutter a little; a hat's
// hanging bow settles towards gravity and its fairy lights blink.
//
// createAccessorySwing(root, neck) -> swing(motion)
//   motion: {now, reduced, lean, sway, flutter, tilt, nod, asleep}

const ease = (rate, dt) => 1 - Math.exp(-rate * dt);

export function createAccessorySwing(root, neck) {
  const named = (name) => root.getObjectByName(name) ?? null;
  const parts = neck
    ? {
        drape: named('scarf-drape'),
        left: named('scarf-tail-left'),
        right: named('scarf-tail-right'),
        swing: named('scarf-tree-swing'),
        nordic: named('nordic-drape'),
        crossed: named('Crossed_scarf_ends'),
      }
    : { bow: named('Hanging_bow') };
  const bow = { roll: 0, pitch: 0 };
  let last = null;
  // the hat's fairy-light sprites (halo and core per bulb)
  const bulbs = [];
  if (!neck) root.traverse((node) => node.userData?.accessoryLight && bulbs.push(node));

  return (c) => {
    const dt = last === null ? 0 : Math.min(0.05, Math.max(0, (c.now - last) / 1000));
    last = c.now;
    if (neck) {
      // lean, sway and flutter come from the body (rendering/animation/scarf-drape.js)
      const flutter = Number.isFinite(c.flutter) ? c.flutter : 0;
      parts.drape?.rotation.set(-c.lean, 0, c.sway);
      parts.left?.rotation.set(-0.12 - 0.25 * flutter, 0, -0.18 + 0.9 * flutter);
      parts.right?.rotation.set(-0.12 + 0.2 * flutter, 0, 0.18 - 0.7 * flutter);
      parts.swing?.rotation.set(-0.35 * flutter, 0, 0.5 * flutter);
      parts.nordic?.rotation.set(-c.lean - 0.25 * flutter, 0, c.sway + 0.25 * flutter);
      parts.crossed?.rotation.set(-c.lean, 0, c.sway + 0.3 * flutter);
      return;
    }
    for (const sprite of bulbs) {
      const { index, core } = sprite.userData.accessoryLight;
      const raw = c.reduced ? 0.85 : 0.5 + 0.5 * Math.sin(c.now / 150 + 1.73 * index);
      const blink = raw * raw * (3 - 2 * raw);
      sprite.material.opacity = core ? 0.3 + 0.7 * blink : 0.12 + 0.6 * blink;
      sprite.scale.setScalar(core ? 0.1 + 0.06 * blink : 0.24 + 0.16 * blink);
    }
    if (parts.bow) {
      const settle = c.reduced ? 1 : ease(7, dt);
      bow.roll += (-0.36 * c.tilt - bow.roll) * settle;
      bow.pitch += (-0.18 * c.nod - bow.pitch) * settle;
      parts.bow.rotation.set(bow.pitch, 0, bow.roll);
    }
  };
}
