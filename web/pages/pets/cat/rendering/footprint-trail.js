// The cat's fading footprint trail, shared by the desktop props layer and the
// in-page previews. A classic script: it installs the global constructor
// createCatFootprintTrail(T, scene, options) where T is the three.js
// namespace and scene the scene the prints are drawn in.
//
// A mark is a print's 2D frame in client pixels (y down):
//   { x, y, xx, xy, yx, yy, at? }  — the centre, the print's local x and y
//   axes, and the wall-clock time it was stamped (ms; the time of `add`
//   when absent).
// Each print is five translucent pads (a main pad and four toes) in a group
// whose matrix maps print units onto the mark's frame, y turned up.
//
// options.now: the wall clock (Date.now by default), used by `add` only.
(function installCatFootprintTrail(global) {
  'use strict';

  const LIFE_MS = 3000;
  const FULL_MS = 900;
  const FADE_MS = 2100;
  const MAX_PRINTS = 120;
  const BASE_OPACITY = 0.45;
  const MARK_FIELDS = ['x', 'y', 'xx', 'xy', 'yx', 'yy'];
  const TOES = [
    [-5, 2, 0.45],
    [-2, 5, 0.15],
    [2, 5, -0.15],
    [5, 2, -0.45],
  ];

  // Opacity of a print of the given age: full for 0.9 s, then fading over 2.1 s.
  function footprintOpacity(age) {
    return BASE_OPACITY * Math.max(0, 1 - Math.max(0, age - FULL_MS) / FADE_MS);
  }

  // The mark as stored, or null when it cannot be drawn.
  function readMark(mark, now) {
    if (!mark || typeof mark !== 'object') return null;
    const out = {};
    for (const key of MARK_FIELDS) {
      const value = mark[key];
      if (typeof value !== 'number' || !Number.isFinite(value)) return null;
      out[key] = value;
    }
    if (mark.at === undefined || mark.at === null) out.at = now;
    else if (typeof mark.at === 'number' && Number.isFinite(mark.at)) out.at = mark.at;
    else return null;
    if (now - out.at > LIFE_MS) return null;
    return out;
  }

  function createCatFootprintTrail(T, scene, options) {
    const clock = options && typeof options.now === 'function' ? options.now : () => Date.now();
    const pad = new T.SphereGeometry(1, 14, 10);
    const prints = []; // { group, material, mark }, oldest first

    function makePrint(mark) {
      const material = new T.MeshPhongMaterial({
        color: 0x6d617c,
        specular: 0x9e92ad,
        shininess: 12,
        transparent: true,
        opacity: 0.46,
        depthWrite: false,
        side: T.DoubleSide,
      });
      const group = new T.Group();
      group.matrixAutoUpdate = false;
      const main = new T.Mesh(pad, material);
      main.scale.set(4.5, 3.8, 1.1);
      main.position.set(0, -3, 0.6);
      group.add(main);
      for (const [x, y, turn] of TOES) {
        const toe = new T.Mesh(pad, material);
        toe.scale.set(1.85, 2.55, 0.9);
        toe.position.set(x, y, 0.45);
        toe.rotation.z = turn;
        group.add(toe);
      }
      group.renderOrder = 2;
      return { group, material, mark };
    }

    function drop(print) {
      if (print.group.parent) print.group.parent.remove(print.group);
      print.material.dispose();
    }

    function add(mark) {
      const read = readMark(mark, clock());
      if (!read) return false;
      const print = makePrint(read);
      prints.push(print);
      scene.add(print.group);
      while (prints.length > MAX_PRINTS) drop(prints.shift());
      return true;
    }

    // Fades and places the prints for the frame at `now` in a view of
    // `viewHeight` pixels; true while prints remain.
    function update(now, viewHeight) {
      for (let i = prints.length - 1; i >= 0; i -= 1) {
        const print = prints[i];
        const age = now - print.mark.at;
        if (age > LIFE_MS) {
          drop(print);
          prints.splice(i, 1);
          continue;
        }
        const m = print.mark;
        print.material.opacity = footprintOpacity(Math.max(0, age));
        print.group.matrix.set(m.xx, -m.yx, 0, m.x, -m.xy, m.yy, 0, viewHeight - m.y, 0, 0, 1, 0, 0, 0, 0, 1);
        print.group.matrixWorldNeedsUpdate = true;
      }
      return prints.length > 0;
    }

    function clear() {
      for (const print of prints.splice(0)) drop(print);
    }

    function dispose() {
      clear();
      pad.dispose();
    }

    return {
      add,
      update,
      clear,
      dispose,
      get size() {
        return prints.length;
      },
      get prints() {
        return prints.map((p) => ({
          mark: { ...p.mark },
          opacity: p.material.opacity,
          matrix: p.group.matrix.elements.slice(),
        }));
      },
    };
  }

  createCatFootprintTrail.opacityAt = footprintOpacity;
  createCatFootprintTrail.LIFE_MS = LIFE_MS;
  createCatFootprintTrail.MAX_PRINTS = MAX_PRINTS;
  global.createCatFootprintTrail = createCatFootprintTrail;
})(globalThis);
