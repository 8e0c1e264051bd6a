#!/usr/bin/env node
// Builds the accessory models the local server double sells: real GLB files
// (glTF 2.0 binary) with the node names and extras the cat engine looks for.
//   node tools/accessorygen/generate.mjs OUT
// writes OUT/<accessory id>.glb for every model below, one model per category
// ("cat.rug.glb"...) for the rest of the catalogue, and two faulty ones used
// by the error tests: "cat.headwear.damaged.glb" (a cut-off file) and
// "cat.keyboard.bare.glb" (a keyboard set without its parts). The output is
// byte-identical on every run and a file is rewritten only when it changes.
//
// The geometry comes from three.js r128 (the engine's own version); the GLB
// container is written here, which keeps the generator free of the browser
// objects the stock exporter expects (FileReader, Blob readers).

import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as THREE from 'three';
import { PHYSICAL_KEY_ROWS, NUMPAD_KEYS } from '../../web/pages/pets/keyboard/keyboard-config.js';

// ---- scene description -> GLB -------------------------------------------------------------
// node: {name, mesh?: {geometry, material}, position?, rotation? (euler xyz), scale?, extras?, children?}
// material: {name, color '#rrggbb', roughness?, metalness?}

function hexToLinear(hex) {
  const c = new THREE.Color(hex);
  c.convertSRGBToLinear();
  return [c.r, c.g, c.b, 1];
}

export function encodeGlb(rootNodes, { extras } = {}) {
  const json = {
    asset: { version: '2.0', generator: 'FernWick accessorygen' },
    scene: 0,
    scenes: [{ nodes: [] }],
    nodes: [],
    meshes: [],
    materials: [],
    accessors: [],
    bufferViews: [],
    buffers: [],
  };
  if (extras) json.scenes[0].extras = extras;
  const chunks = [];
  let offset = 0;
  const materialIndex = new Map();
  const addView = (typed, target) => {
    const bytes = Buffer.from(typed.buffer, typed.byteOffset, typed.byteLength);
    const pad = (4 - (bytes.length % 4)) % 4;
    json.bufferViews.push({ buffer: 0, byteOffset: offset, byteLength: bytes.length, target });
    chunks.push(bytes, Buffer.alloc(pad));
    offset += bytes.length + pad;
    return json.bufferViews.length - 1;
  };
  const material = (m) => {
    if (materialIndex.has(m.name)) return materialIndex.get(m.name);
    json.materials.push({
      name: m.name,
      pbrMetallicRoughness: {
        baseColorFactor: hexToLinear(m.color),
        roughnessFactor: m.roughness ?? 0.8,
        metallicFactor: m.metalness ?? 0,
      },
      ...(m.doubleSided ? { doubleSided: true } : {}),
    });
    materialIndex.set(m.name, json.materials.length - 1);
    return json.materials.length - 1;
  };
  const mesh = (geometry, mat) => {
    const g = geometry.index ? geometry : geometry;
    const pos = g.getAttribute('position');
    const normal = g.getAttribute('normal');
    const positions = Float32Array.from(pos.array);
    const min = [Infinity, Infinity, Infinity];
    const max = [-Infinity, -Infinity, -Infinity];
    for (let i = 0; i < positions.length; i += 3)
      for (let k = 0; k < 3; k += 1) {
        min[k] = Math.min(min[k], positions[i + k]);
        max[k] = Math.max(max[k], positions[i + k]);
      }
    const attributes = {};
    json.accessors.push({
      bufferView: addView(positions, 34962),
      componentType: 5126,
      count: pos.count,
      type: 'VEC3',
      min,
      max,
    });
    attributes.POSITION = json.accessors.length - 1;
    if (normal) {
      json.accessors.push({
        bufferView: addView(Float32Array.from(normal.array), 34962),
        componentType: 5126,
        count: normal.count,
        type: 'VEC3',
      });
      attributes.NORMAL = json.accessors.length - 1;
    }
    const primitive = { attributes, material: material(mat) };
    if (g.index) {
      const index = Uint16Array.from(g.index.array);
      json.accessors.push({
        bufferView: addView(index, 34963),
        componentType: 5123,
        count: index.length,
        type: 'SCALAR',
      });
      primitive.indices = json.accessors.length - 1;
    }
    json.meshes.push({ primitives: [primitive] });
    return json.meshes.length - 1;
  };
  const node = (n) => {
    const out = { name: n.name };
    if (n.mesh) out.mesh = mesh(n.mesh.geometry, n.mesh.material);
    if (n.position) out.translation = n.position;
    if (n.rotation) {
      const q = new THREE.Quaternion().setFromEuler(new THREE.Euler(...n.rotation));
      out.rotation = [q.x, q.y, q.z, q.w];
    }
    if (n.scale) out.scale = n.scale;
    if (n.extras) out.extras = n.extras;
    json.nodes.push(out);
    const index = json.nodes.length - 1;
    if (n.children?.length) out.children = n.children.map(node);
    return index;
  };
  json.scenes[0].nodes = rootNodes.map(node);
  const bin = Buffer.concat(chunks);
  json.buffers.push({ byteLength: bin.length });
  let text = Buffer.from(JSON.stringify(json), 'utf8');
  text = Buffer.concat([text, Buffer.alloc((4 - (text.length % 4)) % 4, 0x20)]);
  const total = 12 + 8 + text.length + 8 + bin.length;
  const header = Buffer.alloc(12);
  header.write('glTF', 0, 'ascii');
  header.writeUInt32LE(2, 4);
  header.writeUInt32LE(total, 8);
  const chunkHeader = (length, type) => {
    const b = Buffer.alloc(8);
    b.writeUInt32LE(length, 0);
    b.write(type, 4, 'ascii');
    return b;
  };
  return Buffer.concat([header, chunkHeader(text.length, 'JSON'), text, chunkHeader(bin.length, 'BIN\0'), bin]);
}

// ---- the models ---------------------------------------------------------------------------------
const mat = (name, color, extra = {}) => ({ name, color, ...extra });
const M = (geometry, material) => ({ geometry, material });

// Hat coordinates: the head's frame (head centre at the origin, radius about 0.7).
function treeHat() {
  const felt = mat('hat_felt', '#c0392b');
  const brim = mat('hat_brim', '#f4efe6');
  const bow = mat('hat_bow', '#e8b931', { metalness: 0.3 });
  return [
    {
      name: 'hat-root',
      position: [0, 0.5, -0.05],
      rotation: [-0.18, 0, 0.12],
      children: [
        { name: 'hat-brim', mesh: M(new THREE.TorusGeometry(0.44, 0.1, 10, 32).rotateX(Math.PI / 2), brim) },
        {
          name: 'hat-crown',
          mesh: M(new THREE.ConeGeometry(0.44, 0.95, 28, 1, true).translate(0, 0.47, 0), felt),
          // a string of fairy lights winding up the crown
          extras: { fairyLightPoints: fairyLights() },
        },
        {
          name: 'Hanging_bow',
          position: [0, 0.98, 0],
          children: [
            { name: 'hat-pom', mesh: M(new THREE.SphereGeometry(0.12, 16, 12), brim) },
            { name: 'hat-bow-knot', position: [0, -0.1, 0.08], mesh: M(new THREE.SphereGeometry(0.06, 12, 8), bow) },
          ],
        },
      ],
    },
  ];
}

function fairyLights() {
  const out = [];
  for (let i = 0; i < 7; i += 1) {
    const h = 0.1 + i * 0.11;
    const r = 0.44 * (1 - h / 0.95) + 0.025;
    const a = i * 1.95;
    out.push([+(r * Math.sin(a)).toFixed(4), +h.toFixed(4), +(r * Math.cos(a)).toFixed(4)]);
  }
  return out;
}

// The knit set's hat: a ribbed beanie with a pom.
function knitHat() {
  const knit = mat('knit_red', '#b8323a');
  const cream = mat('knit_cream', '#f3efe6');
  return [
    {
      name: 'knit-hat-root',
      position: [0, 0.3, -0.04],
      children: [
        {
          name: 'knit-crown',
          mesh: M(new THREE.SphereGeometry(0.8, 32, 14, 0, Math.PI * 2, 0, Math.PI / 2).scale(1.1, 0.82, 0.98), knit),
        },
        {
          name: 'knit-band',
          mesh: M(new THREE.TorusGeometry(0.86, 0.11, 10, 48).rotateX(Math.PI / 2).scale(1.02, 1, 0.92), cream),
        },
        {
          name: 'knit-stripe',
          position: [0, 0.32, 0],
          mesh: M(new THREE.TorusGeometry(0.74, 0.045, 8, 48).rotateX(Math.PI / 2).scale(1.02, 1, 0.92), cream),
        },
        { name: 'knit-pom', position: [0, 0.74, 0], mesh: M(new THREE.SphereGeometry(0.17, 16, 12), cream) },
      ],
    },
  ];
}

// The lucky coin hat: a round red cap with a gold coin on its front, made
// to sit further forward than the head's crown (the engine moves it back).
function luckyCoinHat() {
  const felt = mat('coin_cap_felt', '#c81e2c');
  const gold = mat('coin_gold', '#e9b93a', { metalness: 0.4 });
  return [
    {
      name: 'lucky-coin-hat-root',
      position: [0, 0.42, 0.22],
      children: [
        {
          name: 'coin-cap',
          mesh: M(new THREE.SphereGeometry(0.56, 28, 12, 0, Math.PI * 2, 0, Math.PI / 2).scale(1, 0.7, 0.95), felt),
        },
        {
          name: 'coin-cap-brim',
          mesh: M(new THREE.TorusGeometry(0.56, 0.06, 8, 40).rotateX(Math.PI / 2).scale(1, 1, 0.95), gold),
        },
        {
          name: 'lucky-coin',
          position: [0, 0.2, 0.5],
          rotation: [-0.35, 0, 0],
          mesh: M(new THREE.CylinderGeometry(0.14, 0.14, 0.035, 28).rotateX(Math.PI / 2), gold),
        },
      ],
    },
  ];
}

// The witch's knit hat: a tall bent cone over a knitted band, modelled a
// little small for the head (the engine scales it up).
function witchKnit() {
  const knit = mat('witch_knit', '#4c2a73');
  const band = mat('witch_band', '#f08a24');
  return [
    {
      name: 'witch-knit-root',
      position: [0, 0.3, -0.04],
      children: [
        {
          name: 'witch-cone',
          position: [0, 0.5, -0.05],
          rotation: [-0.25, 0, 0.12],
          mesh: M(new THREE.ConeGeometry(0.55, 1.1, 28), knit),
        },
        {
          name: 'witch-band',
          mesh: M(new THREE.TorusGeometry(0.6, 0.1, 10, 40).rotateX(Math.PI / 2).scale(1.02, 1, 0.92), band),
        },
      ],
    },
  ];
}

// The bib set's hat: a small Santa cap between the ears.
function santaCap() {
  const felt = mat('cap_felt', '#c62f35');
  const fur = mat('cap_fur', '#fbf7ef');
  return [
    {
      name: 'santa-cap-root',
      position: [0.08, 0.6, 0.02],
      rotation: [-0.1, 0, -0.28],
      children: [
        { name: 'cap-brim', mesh: M(new THREE.TorusGeometry(0.34, 0.085, 10, 32).rotateX(Math.PI / 2), fur) },
        { name: 'cap-crown', mesh: M(new THREE.ConeGeometry(0.34, 0.66, 24, 1, true).translate(0, 0.33, 0), felt) },
        { name: 'cap-pom', position: [0, 0.68, 0], mesh: M(new THREE.SphereGeometry(0.1, 14, 10), fur) },
      ],
    },
  ];
}

// Neckwear coordinates: the torso's frame (neck anchor (0, 1.85, -0.06)).
function classicScarf() {
  const wool = mat('scarf_wool', '#2f7d5b');
  const stripe = mat('scarf_stripe', '#f2e7c9');
  return [
    {
      name: 'scarf-root',
      extras: { neckAnchor: [0, 1.85, -0.06] },
      children: [
        {
          name: 'scarf-drape',
          position: [0, 1.8, -0.06],
          children: [
            {
              name: 'scarf-ring',
              mesh: M(new THREE.TorusGeometry(0.74, 0.12, 12, 40).rotateX(Math.PI / 2).scale(1, 1, 0.92), wool),
            },
            {
              name: 'scarf-ring-stripe',
              position: [0, 0.0, 0],
              mesh: M(new THREE.TorusGeometry(0.745, 0.05, 8, 40).rotateX(Math.PI / 2).scale(1, 1, 0.92), stripe),
            },
          ],
        },
        {
          name: 'scarf-tail-left',
          position: [-0.22, 1.74, 0.62],
          children: [
            {
              name: 'scarf-tail-left-cloth',
              mesh: M(new THREE.BoxGeometry(0.2, 0.62, 0.06).translate(0, -0.31, 0), wool),
            },
          ],
        },
        {
          name: 'scarf-tail-right',
          position: [0.16, 1.74, 0.64],
          children: [
            {
              name: 'scarf-tail-right-cloth',
              mesh: M(new THREE.BoxGeometry(0.2, 0.5, 0.06).translate(0, -0.25, 0), stripe),
            },
          ],
        },
      ],
    },
  ];
}

// The knit set's scarf: a striped ring and one hanging end, all in the swinging drape node.
function knitScarf() {
  const knit = mat('knit_red', '#b8323a');
  const cream = mat('knit_cream', '#f3efe6');
  const ring = (r, tube) => new THREE.TorusGeometry(r, tube, 12, 40).rotateX(Math.PI / 2).scale(1, 1, 0.92);
  return [
    {
      name: 'knit-scarf-root',
      extras: { neckAnchor: [0, 1.85, -0.06] },
      children: [
        {
          name: 'nordic-drape',
          position: [0, 1.8, -0.06],
          children: [
            { name: 'knit-scarf-ring', mesh: M(ring(0.74, 0.13), knit) },
            { name: 'knit-scarf-stripe', mesh: M(ring(0.75, 0.06), cream) },
            {
              name: 'knit-scarf-end',
              position: [0.24, -0.06, 0.66],
              rotation: [0.08, 0, 0.1],
              mesh: M(new THREE.BoxGeometry(0.24, 0.6, 0.07).translate(0, -0.3, 0), knit),
            },
            {
              name: 'knit-scarf-end-stripe',
              position: [0.24, -0.5, 0.71],
              rotation: [0.08, 0, 0.1],
              mesh: M(new THREE.BoxGeometry(0.25, 0.06, 0.02), cream),
            },
          ],
        },
      ],
    },
  ];
}

// A sheet over a grid of (i, j) cells, each cell in material A or B by
// `pick(i, j)`: returns [geometryA, geometryB]. point(u, v) -> [x, y, z].
function gridSheets(point, cols, rows, pick = () => 0) {
  const out = [[], []];
  for (let i = 0; i < cols; i += 1)
    for (let j = 0; j < rows; j += 1) {
      const p = [
        point(i / cols, j / rows),
        point((i + 1) / cols, j / rows),
        point((i + 1) / cols, (j + 1) / rows),
        point(i / cols, (j + 1) / rows),
      ];
      out[pick(i, j)].push(...p[0], ...p[1], ...p[2], ...p[0], ...p[2], ...p[3]);
    }
  return out.map((list) => {
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.Float32BufferAttribute(list, 3));
    g.computeVertexNormals();
    return g;
  });
}

// The bib set's bib, modelled the way the bib fitting expects it: a cord
// from the panel's corners (the seam at z 0.31) round the neck, rising
// towards the bow at the back, and a rounded front panel whose neckline
// dips at the front, with a fur trim along it.
function santaBib() {
  const felt = mat('bib_felt', '#c62f35', { doubleSided: true });
  const fur = mat('bib_fur', '#fbf7ef');
  const seam = 0.31;
  const cordAt = (a) => {
    const z = -0.055 + 0.695 * Math.cos(a);
    const u = Math.min(1, Math.max(0, (seam - z) / 1.06));
    return new THREE.Vector3(0.8 * Math.sin(a), 1.716 + 0.164 * (1 - (1 - u) ** 2), z);
  };
  const a0 = Math.acos((seam + 0.055) / 0.695);
  const cordPoints = [];
  for (let i = 0; i <= 32; i += 1) cordPoints.push(cordAt(a0 + ((Math.PI * 2 - 2 * a0) * i) / 32));
  const cord = new THREE.TubeGeometry(new THREE.CatmullRomCurve3(cordPoints), 64, 0.03, 8, false);
  // the panel: across s in [-1, 1], down the row t in [0, 1]
  const panelAt = (s, t) => {
    const width = 0.76 + 0.09 * t;
    const x = s * width * 0.9;
    const front = Math.sqrt(Math.max(0.08, 1 - (x / width) ** 2));
    const y = 1.78 - 0.19 * front - t * (0.22 + 0.24 * front);
    const z = -0.055 + (0.695 + 0.18 * t) * Math.sqrt(Math.max(0.08, 1 - (x / (0.8 + 0.09 * t)) ** 2)) + 0.03;
    return [x, y, z];
  };
  const [panel] = gridSheets((u, v) => panelAt(2 * u - 1, v), 18, 8);
  const neckline = [];
  for (let i = 0; i <= 18; i += 1) neckline.push(new THREE.Vector3(...panelAt((2 * i) / 18 - 1, 0)));
  const trim = new THREE.TubeGeometry(new THREE.CatmullRomCurve3(neckline), 36, 0.035, 8, false);
  const bow = (side) =>
    new THREE.TorusGeometry(0.06, 0.022, 8, 16).rotateY(Math.PI / 2).translate(0.07 * side, 1.88, -0.76);
  return [
    {
      name: 'santa-bib-root',
      extras: { neckAnchor: [0, 1.68, -0.055] },
      children: [
        { name: 'bib-cord', mesh: M(cord, fur) },
        { name: 'bib-bow-left', mesh: M(bow(-1), fur) },
        { name: 'bib-bow-right', mesh: M(bow(1), fur) },
        { name: 'bib-panel', mesh: M(panel, felt) },
        { name: 'bib-trim', mesh: M(trim, fur) },
      ],
    },
  ];
}

// The houndstooth scarf: a checked band snug round the neck (its profile's
// cloth surface) and two ends hanging from the front hem down the chest.
function houndstoothScarf() {
  const dark = mat('houndstooth_dark', '#22253a', { doubleSided: true });
  const cream = mat('houndstooth_cream', '#efe4cc', { doubleSided: true });
  const p = {
    top: 1.91,
    frontDrop: 0.15,
    centerZ: -0.07,
    innerX: 0.704,
    innerZ: 0.626,
    drop: 0.26,
    frontLength: 0.075,
  };
  const bandAt = (u, v) => {
    const a = u * Math.PI * 2;
    const front = (1 + Math.cos(a)) / 2;
    const t = v;
    return [
      (p.innerX + 0.065 * t + 0.03) * Math.sin(a),
      p.top - p.frontDrop * front - t * (p.drop + p.frontLength * front),
      p.centerZ + (p.innerZ + 0.065 * t + 0.03) * Math.cos(a),
    ];
  };
  const check = (i, j) => (i + j) % 2;
  const [bandDark, bandCream] = gridSheets(bandAt, 48, 4, check);
  // ends: from just above the hem (y 1.50) down the chest
  const endAt = (x0, x1, bottom) => (u, v) => {
    const y = 1.5 - v * (1.5 - bottom);
    return [x0 + u * (x1 - x0), y, 0.66 + 0.12 * (1.5 - y)];
  };
  const [leftDark, leftCream] = gridSheets(endAt(-0.2, -0.04, 0.95), 3, 8, check);
  const [rightDark, rightCream] = gridSheets(endAt(0.03, 0.19, 1.05), 3, 7, check);
  return [
    {
      name: 'houndstooth-root',
      extras: { neckAnchor: [0, 1.835, -0.07] },
      children: [
        { name: 'houndstooth-band-dark', mesh: M(bandDark, dark) },
        { name: 'houndstooth-band-cream', mesh: M(bandCream, cream) },
        { name: 'houndstooth-end-left-dark', mesh: M(leftDark, dark) },
        { name: 'houndstooth-end-left-cream', mesh: M(leftCream, cream) },
        { name: 'houndstooth-end-right-dark', mesh: M(rightDark, dark) },
        { name: 'houndstooth-end-right-cream', mesh: M(rightCream, cream) },
      ],
    },
  ];
}

function headphones() {
  const main = mat('hp_main', '#6fa382');
  const cushion = mat('hp_cushion', '#2a2927');
  const band = new THREE.TorusGeometry(0.9, 0.05, 8, 32, Math.PI);
  return [
    {
      name: 'headphones-root',
      children: [
        { name: 'headphones-band', position: [0, -0.04, 0], mesh: M(band, main) },
        ...[-1, 1].map((s) => ({
          name: s < 0 ? 'headphones-cup-left' : 'headphones-cup-right',
          position: [s * 0.9, -0.06, 0],
          rotation: [0, 0, Math.PI / 2],
          children: [
            { name: `cup-shell-${s < 0 ? 'l' : 'r'}`, mesh: M(new THREE.CylinderGeometry(0.21, 0.21, 0.1, 24), main) },
            {
              name: `cup-cushion-${s < 0 ? 'l' : 'r'}`,
              position: [0, -s * 0.05, 0],
              mesh: M(new THREE.CylinderGeometry(0.19, 0.19, 0.05, 24), cushion),
            },
          ],
        })),
      ],
    },
  ];
}

// Keyboard set: the chassis, the mouse and one cap per desk key.
function keyboardSet(withParts) {
  const board = mat('board_shell', '#334155');
  const caps = mat('key_caps', '#e2e8f0');
  const mouse = mat('mouse_shell', '#e2e8f0');
  const keys = [];
  if (withParts) {
    let z = -0.4;
    for (const row of PHYSICAL_KEY_ROWS) {
      let x = -1.5;
      for (const key of row) {
        keys.push({
          name: `key-${key.code}`,
          position: [x + key.w * 0.1, 0.05, z],
          mesh: M(new THREE.BoxGeometry(key.w * 0.18 - 0.03, 0.05, 0.15).translate(0, 0.025, 0), caps),
          extras: { keyTop: true },
        });
        x += key.w * 0.2;
      }
      z += 0.2;
    }
    for (const key of NUMPAD_KEYS)
      keys.push({
        name: `key-${key.code}`,
        position: [1.6 + key.col * 0.2, 0.05, -0.4 + key.row * 0.2],
        mesh: M(new THREE.BoxGeometry(key.w * 0.18 - 0.03, 0.05, key.h * 0.18 - 0.03).translate(0, 0.025, 0), caps),
        extras: { keyTop: true },
      });
  }
  return [
    {
      name: 'keyboard-root',
      children: [
        {
          name: withParts ? 'board-main' : 'board-shell',
          mesh: M(new THREE.BoxGeometry(2.9, 0.1, 1.1).translate(0, 0.05, 0), board),
        },
        ...(withParts
          ? [{ name: 'board-numpad', position: [1.9, 0, 0], mesh: M(new THREE.BoxGeometry(0.9, 0.1, 1.2), board) }]
          : []),
        ...keys,
        ...(withParts
          ? [
              {
                name: 'desk-mouse',
                position: [2.8, 0.06, 0],
                children: [
                  { name: 'mouse-body', mesh: M(new THREE.SphereGeometry(0.2, 16, 10).scale(0.8, 0.4, 1.1), mouse) },
                  {
                    name: 'mouse-button-left',
                    position: [-0.06, 0.07, -0.12],
                    extras: { mouseButton: 0 },
                    mesh: M(new THREE.BoxGeometry(0.1, 0.02, 0.12), board),
                  },
                  {
                    name: 'mouse-button-right',
                    position: [0.06, 0.07, -0.12],
                    extras: { mouseButton: 1 },
                    mesh: M(new THREE.BoxGeometry(0.1, 0.02, 0.12), board),
                  },
                ],
              },
            ]
          : []),
      ],
    },
  ];
}

// Toys, in the toy's own frame (resting on y = 0).
function ball() {
  const yarn = mat('ball_yarn', '#ef4444');
  const wrap = mat('ball_wrap', '#fde68a');
  return [
    {
      name: 'ball-root',
      children: [
        {
          name: 'ball-tilt',
          position: [0, 0.16, 0],
          children: [
            { name: 'ball-core', mesh: M(new THREE.SphereGeometry(0.16, 24, 16), yarn) },
            { name: 'ball-band', mesh: M(new THREE.TorusGeometry(0.162, 0.018, 8, 32), wrap) },
          ],
        },
      ],
    },
  ];
}

function tumbler() {
  const body = mat('tumbler_body', '#f8fafc');
  const face = mat('tumbler_face', '#f97316');
  const plume = mat('tumbler_plume', '#0ea5e9');
  return [
    {
      name: 'tumbler-root',
      children: [
        {
          name: 'tumbler-base',
          position: [0, 0, 0],
          mesh: M(
            new THREE.SphereGeometry(0.23, 24, 14, 0, Math.PI * 2, Math.PI / 2, Math.PI / 2).translate(0, 0.23, 0),
            face,
          ),
        },
        {
          name: 'tumbler-body',
          mesh: M(new THREE.SphereGeometry(0.19, 20, 14).scale(1, 1.15, 1).translate(0, 0.36, 0), body),
        },
        {
          name: 'Multicolour_feather_tuft',
          position: [0, 0.58, 0],
          children: [
            {
              name: 'feather-a',
              rotation: [0, 0, 0.35],
              mesh: M(new THREE.ConeGeometry(0.04, 0.3, 8).translate(0, 0.15, 0), plume),
            },
            {
              name: 'feather-b',
              rotation: [0, 0, -0.35],
              mesh: M(new THREE.ConeGeometry(0.04, 0.28, 8).translate(0, 0.14, 0), face),
            },
          ],
        },
      ],
    },
  ];
}

// A rubber duck sitting on the floor, its top about 0.2 up.
function duck() {
  const rubber = mat('duck_rubber', '#facc15');
  const beak = mat('duck_beak', '#f97316');
  const eye = mat('duck_eye', '#1f2937');
  return [
    {
      name: 'duck-root',
      children: [
        {
          name: 'duck-body',
          mesh: M(new THREE.SphereGeometry(0.16, 20, 14).scale(1.1, 0.72, 1.25).translate(0, 0.1, 0), rubber),
        },
        { name: 'duck-head', mesh: M(new THREE.SphereGeometry(0.085, 16, 12).translate(0, 0.2, 0.1), rubber) },
        {
          name: 'duck-beak',
          mesh: M(new THREE.ConeGeometry(0.03, 0.07, 10).rotateX(Math.PI / 2).translate(0, 0.19, 0.2), beak),
        },
        ...[-1, 1].map((s) => ({
          name: `duck-eye-${s < 0 ? 'l' : 'r'}`,
          mesh: M(new THREE.SphereGeometry(0.013, 8, 6).translate(s * 0.04, 0.225, 0.165), eye),
        })),
      ],
    },
  ];
}

function tissueBox() {
  const box = mat('tissue_box', '#a78bfa');
  const sheet = mat('tissue_paper', '#ffffff');
  return [
    {
      name: 'tissue-root',
      children: [
        { name: 'tissue-box', mesh: M(new THREE.BoxGeometry(0.56, 0.3, 0.36).translate(0, 0.15, 0), box) },
        {
          name: 'tissue-sheet',
          position: [0, 0.3, 0],
          children: [
            {
              name: 'tissue-sheet-paper',
              mesh: M(new THREE.ConeGeometry(0.09, 0.22, 4, 1).translate(0, 0.11, 0), sheet),
            },
          ],
        },
      ],
    },
  ];
}

// A cardboard box standing open: four walls, a floor and two flaps folded out.
function cardboardBox() {
  const board = mat('box_board', '#c98a4b');
  const inside = mat('box_inside', '#a86f3a');
  const wall = (name, w, h, d, at, material, rotation) => ({
    name,
    position: at,
    ...(rotation ? { rotation } : {}),
    mesh: M(new THREE.BoxGeometry(w, h, d), material),
  });
  return [
    {
      name: 'box-root',
      children: [
        wall('box-floor', 0.6, 0.02, 0.44, [0, 0.01, 0], inside),
        wall('box-front', 0.6, 0.36, 0.02, [0, 0.18, 0.21], board),
        wall('box-back', 0.6, 0.36, 0.02, [0, 0.18, -0.21], board),
        wall('box-left', 0.02, 0.36, 0.44, [-0.29, 0.18, 0], board),
        wall('box-right', 0.02, 0.36, 0.44, [0.29, 0.18, 0], board),
        wall('box-flap-front', 0.6, 0.02, 0.2, [0, 0.4, 0.3], board, [0.7, 0, 0]),
        wall('box-flap-back', 0.6, 0.02, 0.2, [0, 0.4, -0.3], board, [-0.7, 0, 0]),
      ],
    },
  ];
}

// A rug on the desk floor: a rounded slab with a lighter inlay.
function rug() {
  const top = mat('rug_top', '#c5af94');
  const edge = mat('rug_edge', '#8c7a66');
  const slab = (w, d, r, h) => {
    const s = new THREE.Shape();
    s.moveTo(-w / 2 + r, -d / 2);
    s.lineTo(w / 2 - r, -d / 2);
    s.quadraticCurveTo(w / 2, -d / 2, w / 2, -d / 2 + r);
    s.lineTo(w / 2, d / 2 - r);
    s.quadraticCurveTo(w / 2, d / 2, w / 2 - r, d / 2);
    s.lineTo(-w / 2 + r, d / 2);
    s.quadraticCurveTo(-w / 2, d / 2, -w / 2, d / 2 - r);
    s.lineTo(-w / 2, -d / 2 + r);
    s.quadraticCurveTo(-w / 2, -d / 2, -w / 2 + r, -d / 2);
    return new THREE.ExtrudeGeometry(s, { depth: h, bevelEnabled: false, curveSegments: 6 }).rotateX(-Math.PI / 2);
  };
  return [
    {
      name: 'rug-root',
      children: [
        { name: 'rug-edge', position: [0, -0.09, 0], mesh: M(slab(6.1, 4.1, 0.48, 0.03), edge) },
        { name: 'rug-inlay', position: [0, -0.06, 0], mesh: M(slab(5.7, 3.7, 0.4, 0.03), top) },
      ],
    },
  ];
}

export const MODELS = Object.freeze({
  // whole categories: the server double dresses these in each item's colour
  'cat.headwear': () => treeHat(),
  'cat.neckwear': () => classicScarf(),
  'cat.keyboard': () => keyboardSet(true),
  'cat.rug': () => rug(),
  'cat.headwear.tree': () => treeHat(),
  'cat.neckwear.classic': () => classicScarf(),
  'cat.headwear.headphones': () => headphones(),
  'cat.headwear.christmasKnit': () => knitHat(),
  'cat.neckwear.christmasKnit': () => knitScarf(),
  'cat.headwear.santaBib': () => santaCap(),
  'cat.headwear.luckyCoinHat': () => luckyCoinHat(),
  'cat.headwear.witchKnit': () => witchKnit(),
  'cat.neckwear.santaBib': () => santaBib(),
  'cat.neckwear.houndstooth': () => houndstoothScarf(),
  'cat.keyboard.classic': () => keyboardSet(true),
  'cat.keyboard.bare': () => keyboardSet(false),
  'cat.toy.ball': () => ball(),
  'cat.toy.tumbler': () => tumbler(),
  'cat.toy.tissue': () => tissueBox(),
  'cat.toy.duck': () => duck(),
  'cat.toy.box': () => cardboardBox(),
});

export function buildModels() {
  const out = {};
  for (const [id, make] of Object.entries(MODELS))
    out[`${id}.glb`] = encodeGlb(make(), { extras: { accessoryId: id } });
  // A download cut off in the middle of its binary chunk.
  const whole = out['cat.headwear.tree.glb'];
  out['cat.headwear.damaged.glb'] = whole.subarray(0, Math.floor(whole.length * 0.6));
  return out;
}

function main() {
  const target = process.argv[2];
  if (!target) {
    console.error('usage: generate.mjs OUT');
    process.exit(2);
  }
  mkdirSync(target, { recursive: true });
  for (const [name, bytes] of Object.entries(buildModels())) {
    const file = path.join(target, name);
    if (existsSync(file) && Buffer.compare(readFileSync(file), bytes) === 0) continue;
    writeFileSync(file, bytes);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
