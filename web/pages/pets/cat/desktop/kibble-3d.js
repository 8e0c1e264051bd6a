// Kibble pieces shared by the bowl and the desktop props layer. A classic
// script that installs the global CatKibble3D:
//   createKibbleKit(T) → { shapes, geometries, materials, mesh(shape, tone), dispose() }
//     four extruded, bevelled shapes about one unit across, centred on the
//     origin (an O-ring, a four-lobed clover, a small fish, a freeze-dried
//     cube), and four matte baked-biscuit materials; tone 3 is the pale
//     freeze-dried one.
//   createKibbleMaterial(T, tone) → a new material of that tone (0..3).
(function installKibble3D(global) {
  'use strict';

  const SHAPES = ['ring', 'clover', 'fish', 'cube'];
  const TONES = [0xa8672f, 0x8e5124, 0xbf8547, 0xe3cfa6];
  const EMISSIVE = [0x2a1408, 0x220f05, 0x2e1a0a, 0x3a3020];

  function createKibbleMaterial(T, tone) {
    const index = Math.max(0, Math.min(TONES.length - 1, Math.floor(Number(tone) || 0)));
    return new T.MeshLambertMaterial({ color: TONES[index], emissive: EMISSIVE[index] });
  }

  function ringShape(T) {
    const shape = new T.Shape();
    shape.absarc(0, 0, 0.5, 0, Math.PI * 2, false);
    const hole = new T.Path();
    hole.absarc(0, 0, 0.2, 0, Math.PI * 2, true);
    shape.holes.push(hole);
    return shape;
  }

  function cloverShape(T) {
    const shape = new T.Shape();
    const steps = 64;
    for (let i = 0; i <= steps; i += 1) {
      const a = (i / steps) * Math.PI * 2;
      const r = 0.34 + 0.16 * Math.abs(Math.cos(2 * a));
      const x = Math.cos(a) * r;
      const y = Math.sin(a) * r;
      if (i === 0) shape.moveTo(x, y);
      else shape.lineTo(x, y);
    }
    return shape;
  }

  function fishShape(T) {
    const shape = new T.Shape();
    shape.moveTo(0.5, 0);
    shape.quadraticCurveTo(0.32, 0.3, -0.08, 0.22);
    shape.quadraticCurveTo(-0.22, 0.14, -0.3, 0.04);
    shape.lineTo(-0.5, 0.24);
    shape.lineTo(-0.44, 0);
    shape.lineTo(-0.5, -0.24);
    shape.lineTo(-0.3, -0.04);
    shape.quadraticCurveTo(-0.22, -0.14, -0.08, -0.22);
    shape.quadraticCurveTo(0.32, -0.3, 0.5, 0);
    return shape;
  }

  function cubeShape(T) {
    const shape = new T.Shape();
    const h = 0.34;
    const r = 0.08;
    shape.moveTo(-h + r, -h);
    shape.lineTo(h - r, -h);
    shape.quadraticCurveTo(h, -h, h, -h + r);
    shape.lineTo(h, h - r);
    shape.quadraticCurveTo(h, h, h - r, h);
    shape.lineTo(-h + r, h);
    shape.quadraticCurveTo(-h, h, -h, h - r);
    shape.lineTo(-h, -h + r);
    shape.quadraticCurveTo(-h, -h, -h + r, -h);
    return shape;
  }

  function extrude(T, shape, depth, bevel) {
    const geometry = new T.ExtrudeGeometry(shape, {
      depth,
      bevelEnabled: true,
      bevelThickness: bevel,
      bevelSize: bevel,
      bevelSegments: 2,
      curveSegments: 14,
    });
    geometry.center();
    geometry.computeVertexNormals();
    return geometry;
  }

  function createKibbleKit(T) {
    const geometries = [
      extrude(T, ringShape(T), 0.26, 0.07),
      extrude(T, cloverShape(T), 0.24, 0.07),
      extrude(T, fishShape(T), 0.2, 0.06),
      extrude(T, cubeShape(T), 0.5, 0.06),
    ];
    const materials = TONES.map((_, i) => createKibbleMaterial(T, i));
    return {
      shapes: SHAPES.slice(),
      geometries,
      materials,
      mesh(shape, tone) {
        const s = Math.max(0, Math.min(3, Math.floor(Number(shape) || 0)));
        const t = s === 3 ? 3 : Math.max(0, Math.min(2, Math.floor(Number(tone) || 0)));
        return new T.Mesh(geometries[s], materials[t]);
      },
      dispose() {
        for (const g of geometries) g.dispose();
        for (const m of materials) m.dispose();
      },
    };
  }

  global.CatKibble3D = Object.freeze({ createKibbleKit, createKibbleMaterial, SHAPES, TONES });
})(globalThis);
