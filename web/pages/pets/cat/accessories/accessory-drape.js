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

// The torso as a stack of elliptical rings, refreshed from the posed body
// mesh: points of a garment inside it are pushed out onto its surface. The
// seated body's rings run up its y axis with z the radial coordinate; the
// walking body's run along z with y radial. Points are in the body mesh's
// local space (`inverse` converts world points).
//
// createTorsoClearance(T) -> {inverse, walking, pawContact, rings, update(body, walking), project(point, snug)}

const TORSO_PAD = 0.045;
const SEATED_ROW = 57; // the seated body's vertices around one row

// One ring per row of `rowLength` vertices, sorted along the axis.
export function torsoRings(array, rowLength, walking) {
  const axis = walking ? 2 : 1;
  const radial = walking ? 1 : 2;
  const rings = [];
  const count = Math.floor(array.length / 3);
  for (let start = 0; start + rowLength <= count; start += rowLength) {
    let along = 0;
    let minX = Infinity;
    let maxX = -Infinity;
    let minR = Infinity;
    let maxR = -Infinity;
    for (let i = start; i < start + rowLength; i += 1) {
      const x = array[i * 3];
      const r = array[i * 3 + radial];
      along += array[i * 3 + axis];
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (r < minR) minR = r;
      if (r > maxR) maxR = r;
    }
    rings.push({
      along: along / rowLength,
      x: (minX + maxX) / 2,
      r: (minR + maxR) / 2,
      rx: (maxX - minX) / 2 + TORSO_PAD,
      rr: (maxR - minR) / 2 + TORSO_PAD,
    });
  }
  return rings.sort((a, b) => a.along - b.along);
}

// Moves `point` ({x, y, z}) out of the rings; true when it moved. With
// `snug` a point outside is drawn onto the surface too.
export function projectOnRings(rings, walking, point, snug = false) {
  if (rings.length < 2) return false;
  const axis = walking ? 'z' : 'y';
  const radial = walking ? 'y' : 'z';
  const a = point[axis];
  if (!(a >= rings[0].along && a <= rings[rings.length - 1].along)) return false;
  let lo = 0;
  let hi = rings.length - 1;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (rings[mid].along <= a) lo = mid;
    else hi = mid;
  }
  const p = rings[lo];
  const q = rings[hi];
  const span = q.along - p.along;
  const t = span > 1e-9 ? (a - p.along) / span : 0;
  const cx = p.x + (q.x - p.x) * t;
  const cr = p.r + (q.r - p.r) * t;
  const rx = p.rx + (q.rx - p.rx) * t;
  const rr = p.rr + (q.rr - p.rr) * t;
  const dx = (point.x - cx) / rx;
  const dr = (point[radial] - cr) / rr;
  const d = Math.hypot(dx, dr);
  if (!snug && d >= 1 - 1e-6) return false;
  if (d < 1e-9) {
    point[radial] = cr + rr;
    return true;
  }
  point.x = cx + (dx / d) * rx;
  point[radial] = cr + (dr / d) * rr;
  return true;
}

export function createTorsoClearance(T) {
  const inverse = new T.Matrix4();
  let rings = [];
  let seen = { array: null, version: -1 };
  const clearance = {
    inverse,
    walking: false,
    pawContact: null,
    get rings() {
      return rings;
    },
    update(body, walking = false) {
      body.updateWorldMatrix(true, false);
      inverse.copy(body.matrixWorld).invert();
      const position = body.geometry.getAttribute('position');
      const flag = Boolean(walking);
      if (position.array === seen.array && position.version === seen.version && flag === clearance.walking) return;
      seen = { array: position.array, version: position.version };
      clearance.walking = flag;
      rings = torsoRings(position.array, body.geometry.userData?.rowLength ?? SEATED_ROW, flag);
    },
    project(point, snug = false) {
      return projectOnRings(rings, clearance.walking, point, snug);
    },
  };
  return clearance;
}
