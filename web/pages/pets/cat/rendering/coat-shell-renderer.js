// Shell fur: every brush surface gets an instanced stack of translucent
// shells (32 for head, body and tail, 12 for the small regions) sharing the
// surface's own vertex attributes, so the fur follows every deformation.
// applyLongFur sets the shells up from the coat's fur settings (hidden when
// fur is off); updateLongFur keeps normals, clock and motion current each
// painted frame (with the mouth's frame for the long coat's mouth contact,
// the worn neckwear's neck contact, and the head's and body's coat surface
// for the flat locks);
// disposeLongFur frees them.

import { normalizeFur, groomScale, groomPixels, groomDirectionPixels } from '../core/coat-grooming-data.js';
import { brushSurfaces, REGION } from './coat-surface-registry.js';
import { regionTexture } from './coat-regions.js';
import { buildTuftHeightPixels } from './coat-tuft-texture.js';
import { buildShortCoatPixels } from './coat-short-texture.js';
import { gradientPaintPixels } from './coat-gradient-paint.js';
import { lockClass } from './coat-lock-hash.js';
import { furVertexShader, furFragmentShader } from './coat-fur-shaders.js';
import { applyHalo } from './coat-halo.js';

export { furVertexShader, furFragmentShader };

const lockTextures = new WeakMap(); // THREE -> Map(style:class -> texture)

function dataTexture(THREE, data, size, { repeat = true, mipmaps = false } = {}) {
  const texture = new THREE.DataTexture(data, size, size, THREE.RGBAFormat);
  texture.wrapS = repeat ? THREE.RepeatWrapping : THREE.ClampToEdgeWrapping;
  texture.wrapT = repeat ? THREE.RepeatWrapping : THREE.ClampToEdgeWrapping;
  texture.magFilter = THREE.LinearFilter;
  texture.minFilter = mipmaps ? THREE.LinearMipmapLinearFilter : THREE.LinearFilter;
  texture.generateMipmaps = mipmaps;
  texture.needsUpdate = true;
  return texture;
}

// The procedural lock texture of a style and region class, shared by every
// renderer of the page.
export function lockTexture(THREE, style, part) {
  let map = lockTextures.get(THREE);
  if (!map) {
    map = new Map();
    lockTextures.set(THREE, map);
  }
  const kind = lockClass(part);
  const key = `${style}:${kind}`;
  if (!map.has(key)) {
    const pixels = style === 'short' ? buildShortCoatPixels(kind, 512) : buildTuftHeightPixels(kind, 256);
    map.set(key, dataTexture(THREE, pixels, style === 'short' ? 512 : 256, { mipmaps: true }));
  }
  return map.get(key);
}

function hexToColor(THREE, hex) {
  return new THREE.Color(typeof hex === 'string' ? hex : '#ffffff');
}

function ensureNormals(geometry) {
  if (!geometry.getAttribute('normal')) geometry.computeVertexNormals();
}

// +1 when the surface's normals point away from its centre, else -1.
function outwardSign(geometry) {
  const pos = geometry.getAttribute('position');
  const nor = geometry.getAttribute('normal');
  if (!pos || !nor) return 1;
  geometry.computeBoundingBox();
  const c = geometry.boundingBox.getCenter(new geometry.boundingBox.min.constructor());
  let sum = 0;
  const step = Math.max(1, Math.floor(pos.count / 400));
  for (let i = 0; i < pos.count; i += step) {
    sum += (pos.getX(i) - c.x) * nor.getX(i) + (pos.getY(i) - c.y) * nor.getY(i) + (pos.getZ(i) - c.z) * nor.getZ(i);
  }
  return sum < 0 ? -1 : 1;
}

function bindSource(fur) {
  const src = fur.source.geometry;
  ensureNormals(src);
  const g = fur.geometry;
  g.setIndex(src.index);
  for (const name of ['position', 'normal', 'uv']) g.setAttribute(name, src.getAttribute(name));
  fur.sourceGeometry = src;
  fur.positionVersion = src.getAttribute('position').version;
  const sign = outwardSign(src);
  fur.uniforms.flipNormal.value = sign;
  fur.material.side = sign < 0 ? fur.THREE.BackSide : fur.THREE.FrontSide;
}

function createFurSurface(cat, surface) {
  const THREE = cat.THREE;
  const count = surface.region <= REGION.tail ? 32 : 12;
  const geometry = new THREE.InstancedBufferGeometry();
  const depths = new Float32Array(count);
  for (let i = 0; i < count; i += 1) depths[i] = (i + 0.5) / count;
  geometry.setAttribute('coatDepth', new THREE.InstancedBufferAttribute(depths, 1));
  geometry.instanceCount = count;
  const blank = dataTexture(THREE, new Uint8Array(4), 1);
  const uniforms = {
    groomMap: { value: null },
    groomDirMap: { value: null },
    lockMap: { value: null },
    colorMap: { value: blank },
    rootPaint: { value: blank },
    tipPaint: { value: blank },
    region: { value: surface.region },
    flipNormal: { value: 1 },
    shortCoat: { value: 0 },
    furLength: { value: 0.25 },
    groomingScale: { value: 1.5 },
    fullness: { value: 0.72 },
    softness: { value: 0.65 },
    curl: { value: 0 },
    cheeks: { value: 1 },
    chest: { value: 1.2 },
    plume: { value: 1.25 },
    clock: { value: 0 },
    motion: { value: 0 },
    worldScale: { value: 1 },
    solidColor: { value: new THREE.Color('#ffffff') },
    mapped: { value: 1 },
    gradientStrength: { value: 0 },
    rootShade: { value: -0.18 },
    tipShade: { value: 0.28 },
    colorVariation: { value: 0.3 },
    customGradient: { value: 0 },
    rootColor: { value: new THREE.Color('#625b55') },
    tipColor: { value: new THREE.Color('#e4ded4') },
    pickIndex: { value: surface.index ?? 0 },
    mouthOn: { value: 0 },
    mouthInverse: { value: new THREE.Matrix4() },
    neckMode: { value: 0 },
    neckCentre: { value: new THREE.Vector3() },
    neckAxis: { value: new THREE.Vector3(0, 1, 0) },
    neckFront: { value: new THREE.Vector3(0, 0, 1) },
    surfaceMap: { value: blank },
    surfaceSize: { value: new THREE.Vector2(2, 2) },
    surfaceOn: { value: 0 },
  };
  const material = new THREE.ShaderMaterial({
    uniforms,
    vertexShader: furVertexShader,
    fragmentShader: furFragmentShader,
    transparent: true,
    depthWrite: false,
    extensions: { derivatives: true },
  });
  const mesh = new THREE.Mesh(geometry, material);
  mesh.frustumCulled = false;
  mesh.renderOrder = (surface.mesh.renderOrder ?? 0) + 0.1;
  mesh.raycast = () => {};
  mesh.userData.furShell = true;
  surface.mesh.add(mesh);
  const grooming = dataTexture(THREE, new Uint8Array(64 * 64 * 4), 64);
  grooming.wrapT = THREE.ClampToEdgeWrapping;
  const direction = dataTexture(THREE, new Uint8Array(64 * 64 * 4), 64, { repeat: false });
  direction.wrapS = THREE.RepeatWrapping;
  uniforms.groomMap.value = grooming;
  uniforms.groomDirMap.value = direction;
  const fur = {
    THREE,
    source: surface.mesh,
    part: surface.part,
    region: surface.region,
    index: surface.index,
    geometry,
    material,
    uniforms,
    mesh,
    grooming,
    direction,
    blank,
    painted: null,
    paintKey: null,
    groomKey: null,
    style: null,
    sourceGeometry: null,
    positionVersion: -1,
  };
  if (surface.region <= REGION.body) fur.surface = createCoatSurface(THREE, surface.mesh.geometry);
  if (fur.surface) {
    uniforms.surfaceMap.value = fur.surface.texture;
    uniforms.surfaceSize.value.set(fur.surface.columns, fur.surface.rows);
    uniforms.surfaceOn.value = 1;
  }
  bindSource(fur);
  return fur;
}

// The coat surface of a gridded mesh (the head and the seated body): the
// distinct u and v values of its texture coordinates index a float texture
// of one texel per grid position; rewriteCoatSurface copies the mesh's
// current vertices into it. Null for a mesh whose UVs are not a grid.
function createCoatSurface(THREE, geometry) {
  const uv = geometry.getAttribute('uv');
  if (!uv) return null;
  const key = (x) => Math.round(x * 10000);
  // u values that run down the grid (a sphere's pole rows carry shifted u
  // values of their own: their vertices take the nearest column)
  const rowsOf = new Map();
  const vs = new Set();
  for (let i = 0; i < uv.count; i += 1) {
    const u = key(uv.getX(i));
    const v = key(uv.getY(i));
    vs.add(v);
    if (!rowsOf.has(u)) rowsOf.set(u, new Set());
    rowsOf.get(u).add(v);
  }
  const us = [...rowsOf].filter(([, rowSet]) => rowSet.size >= 3).map(([u]) => u);
  const columns = us.length;
  const rows = vs.size;
  if (columns < 3 || rows < 3 || columns * rows > 65536) return null;
  us.sort((a, b) => a - b);
  const column = (u) => {
    let lo = 0;
    let hi = columns - 1;
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (us[mid] <= u) lo = mid;
      else hi = mid;
    }
    return Math.abs(us[hi] - u) < Math.abs(us[lo] - u) ? hi : lo;
  };
  const vIndex = new Map([...vs].sort((a, b) => a - b).map((v, i) => [v, i]));
  const texel = new Int32Array(uv.count);
  for (let i = 0; i < uv.count; i += 1) texel[i] = vIndex.get(key(uv.getY(i))) * columns + column(key(uv.getX(i)));
  const data = new Float32Array(columns * rows * 4);
  const texture = new THREE.DataTexture(data, columns, rows, THREE.RGBAFormat, THREE.FloatType);
  texture.magFilter = THREE.NearestFilter;
  texture.minFilter = THREE.NearestFilter;
  texture.generateMipmaps = false;
  const surface = { texture, columns, rows, texel, data };
  rewriteCoatSurface(surface, geometry);
  return surface;
}

function rewriteCoatSurface(surface, geometry) {
  const pos = geometry.getAttribute('position');
  const { texel, data } = surface;
  const n = Math.min(pos.count, texel.length);
  for (let i = 0; i < n; i += 1) {
    const t = texel[i] * 4;
    data[t] = pos.getX(i);
    data[t + 1] = pos.getY(i);
    data[t + 2] = pos.getZ(i);
    data[t + 3] = 1;
  }
  surface.texture.needsUpdate = true;
}

// The fur's neck contact for the worn neckwear (null: none): mode 3 for a
// snug band, 2 under a bib front, 1 for other neckwear.
function neckContactUniforms(contact) {
  if (!contact) return { mode: 0 };
  const mode = contact.scarf ? 3 : contact.bibFront ? 2 : 1;
  return { mode, centre: contact.centre, axis: contact.axis, front: contact.bibFront ?? null };
}

function groomingKey(fur, part) {
  const maps = ['groomBase', 'groomFlowBase', 'groomLockBase', 'groomDirectionBase'].map((k) => fur[k]?.[part] ?? null);
  return JSON.stringify([maps, (fur.groom ?? []).filter((d) => d.part === part), groomScale(fur)]);
}

function setFromSettings(cat, fur, settings, skin) {
  const THREE = cat.THREE;
  const u = fur.uniforms;
  const style = settings.style === 'short' ? 'short' : 'long';
  if (fur.style !== style) {
    u.lockMap.value = lockTexture(THREE, style, fur.part);
    fur.style = style;
  }
  const short = style === 'short';
  const gradient = settings.gradient ?? {};
  u.shortCoat.value = short ? 1 : 0;
  u.groomingScale.value = groomScale(settings);
  u.furLength.value = (settings.length ?? 0.85) * (short ? 0.13 : 0.29);
  u.fullness.value = settings.fullness ?? 0.72;
  u.softness.value = settings.softness ?? 0.65;
  u.curl.value = settings.curl ?? 0;
  u.gradientStrength.value = short || gradient.mode === 'custom' ? (gradient.strength ?? 0.65) : 0;
  u.rootShade.value = gradient.rootShade ?? -0.18;
  u.tipShade.value = gradient.tipShade ?? 0.28;
  u.colorVariation.value = gradient.variation ?? 0.3;
  u.customGradient.value = gradient.mode === 'custom' ? 1 : 0;
  u.rootColor.value.copy(hexToColor(THREE, gradient.rootColor));
  u.tipColor.value.copy(hexToColor(THREE, gradient.tipColor));
  u.cheeks.value = settings.cheeks ?? 1;
  u.chest.value = settings.chest ?? 1.2;
  u.plume.value = settings.tail ?? 1.25;
  const map = regionTexture(cat, { mesh: fur.source, part: fur.part, region: fur.region });
  u.colorMap.value = map ?? fur.blank;
  u.mapped.value = map ? 1 : 0;
  const color = fur.source.material?.color;
  if (color) u.solidColor.value.copy(color);
  else u.solidColor.value.copy(hexToColor(THREE, skin?.fur));
  const strokes = (settings.gradientPaint ?? []).filter((s) => s.part === fur.part);
  const paintKey = JSON.stringify(strokes);
  if (paintKey !== fur.paintKey) {
    fur.paintKey = paintKey;
    fur.painted?.root.dispose();
    fur.painted?.tip.dispose();
    fur.painted = null;
    if (strokes.length) {
      const { root, tip } = gradientPaintPixels(strokes, fur.part, 256);
      fur.painted = { root: dataTexture(THREE, root, 256), tip: dataTexture(THREE, tip, 256) };
    }
    u.rootPaint.value = fur.painted?.root ?? fur.blank;
    u.tipPaint.value = fur.painted?.tip ?? fur.blank;
  }
  const part = fur.part;
  const key = groomingKey(settings, part);
  if (key !== fur.groomKey) {
    fur.groomKey = key;
    fur.grooming.image.data.set(groomPixels(settings, part, 64));
    fur.grooming.needsUpdate = true;
    fur.direction.image.data.set(groomDirectionPixels(settings, part));
    fur.direction.needsUpdate = true;
  }
}

export function applyLongFur(cat, skin) {
  const settings = normalizeFur(skin?.furSettings);
  cat.furSettings = settings;
  if (!settings.enabled) {
    for (const fur of cat.furSurfaces ?? []) fur.mesh.visible = false;
    return false;
  }
  if (!cat.furSurfaces) cat.furSurfaces = brushSurfaces(cat).map((s) => createFurSurface(cat, s));
  for (const fur of cat.furSurfaces) {
    fur.mesh.visible = true;
    setFromSettings(cat, fur, settings, skin);
  }
  // A hard outline would turn translucent fibres into a rim.
  applyHalo(cat, null);
  updateLongFur(cat, 0);
  return true;
}

export function updateLongFur(cat, now) {
  if (!cat.furSettings?.enabled || !cat.furSurfaces) return;
  const drag = Math.abs(cat.dragSwing ?? 0);
  const pet = Math.abs(cat.petSpringPos ?? 0);
  const motion = cat.reduceMotion ? 0 : Math.min(0.12, 0.08 * drag + 0.06 * pet);
  const scale = cat.cat?.getWorldScale ? cat.cat.getWorldScale(new cat.THREE.Vector3()).x : 1;
  const mouth = cat.mouth?.group;
  const mouthContact = Boolean(mouth) && cat.furSettings.style !== 'short';
  if (mouthContact) {
    mouth.updateWorldMatrix(true, false);
    (cat.mouthInverse ??= new cat.THREE.Matrix4()).copy(mouth.matrixWorld).invert();
  }
  const neck = neckContactUniforms(cat.neckFurContact);
  for (const fur of cat.furSurfaces) {
    const onFace = mouthContact && fur.region <= REGION.body;
    fur.uniforms.mouthOn.value = onFace ? 1 : 0;
    if (onFace) fur.uniforms.mouthInverse.value.copy(cat.mouthInverse);
    const src = fur.source.geometry;
    const rebound = src !== fur.sourceGeometry;
    if (rebound) bindSource(fur);
    const pos = src.getAttribute('position');
    if (rebound || pos.version !== fur.positionVersion) {
      fur.positionVersion = pos.version;
      src.computeVertexNormals();
      if (fur.geometry.getAttribute('normal') !== src.getAttribute('normal'))
        fur.geometry.setAttribute('normal', src.getAttribute('normal'));
      if (fur.surface) rewriteCoatSurface(fur.surface, src);
    }
    const u = fur.uniforms;
    u.neckMode.value = neck.mode;
    if (neck.mode) {
      u.neckCentre.value.copy(neck.centre);
      u.neckAxis.value.copy(neck.axis).normalize();
      if (neck.front) u.neckFront.value.copy(neck.front).normalize();
    }
    fur.uniforms.clock.value = now / 1000;
    fur.uniforms.motion.value = motion;
    fur.uniforms.worldScale.value = Math.abs(scale) || 1;
  }
}

export function disposeLongFur(cat) {
  for (const fur of cat.furSurfaces ?? []) {
    fur.mesh.parent?.remove(fur.mesh);
    fur.material.dispose();
    fur.grooming.dispose();
    fur.direction.dispose();
    fur.blank.dispose();
    fur.surface?.texture.dispose();
    fur.painted?.root.dispose();
    fur.painted?.tip.dispose();
  }
  cat.furSurfaces = null;
}
