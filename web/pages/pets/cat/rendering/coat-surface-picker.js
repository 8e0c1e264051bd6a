// Fur-aware picking: which brush surface and which texture coordinate lie
// under a canvas point. One render into a 1 x 1 scissor of a render target
// the size of the drawing buffer (resized with the canvas), every visible
// mesh drawn with a substitute material: brush surfaces and their shells
// write (u, v, surface index + 1) at the skin's ROOT coordinate, everything
// else is a black blocker of the same face side. Everything the render
// changes is restored, also on error.

import { furVertexShader, furFragmentShader } from './coat-fur-shaders.js';
import { brushSurfaces } from './coat-surface-registry.js';

const skinVertex = /* glsl */ `
varying vec2 vUv;
void main() { vUv = uv; gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0); }
`;
const skinFragment = /* glsl */ `
uniform float pickIndex;
varying vec2 vUv;
void main() { gl_FragColor = vec4(fract(vUv.x), clamp(vUv.y, 0.0, 1.0), (pickIndex + 1.0) / 255.0, 1.0); }
`;

function picker(cat) {
  const THREE = cat.THREE;
  if (!cat.furPicker) {
    cat.furPicker = {
      target: new THREE.WebGLRenderTarget(1, 1, {
        minFilter: THREE.NearestFilter,
        magFilter: THREE.NearestFilter,
        depthBuffer: true,
      }),
      skin: new Map(),
      fur: new Map(),
      blockers: new Map(),
      size: new THREE.Vector2(),
    };
  }
  const p = cat.furPicker;
  // The target follows the drawing buffer, so picks do not drift after a resize.
  cat.renderer.getDrawingBufferSize(p.size);
  const w = Math.max(1, Math.floor(p.size.x));
  const h = Math.max(1, Math.floor(p.size.y));
  if (p.target.width !== w || p.target.height !== h) p.target.setSize(w, h);
  return p;
}

function skinMaterial(cat, p, surface) {
  let m = p.skin.get(surface.index);
  if (!m) {
    m = new cat.THREE.ShaderMaterial({
      uniforms: { pickIndex: { value: surface.index } },
      vertexShader: skinVertex,
      fragmentShader: skinFragment,
      side: surface.mesh.material?.side ?? cat.THREE.FrontSide,
    });
    p.skin.set(surface.index, m);
  }
  return m;
}

function furMaterial(cat, p, fur) {
  let m = p.fur.get(fur.index);
  if (!m) {
    m = new cat.THREE.ShaderMaterial({
      uniforms: fur.uniforms,
      vertexShader: furVertexShader,
      fragmentShader: furFragmentShader,
      defines: { PICKING: 1 },
      side: fur.material.side,
      extensions: { derivatives: true },
    });
    p.fur.set(fur.index, m);
  }
  m.side = fur.material.side;
  return m;
}

function blocker(cat, p, side) {
  let m = p.blockers.get(side);
  if (!m) {
    m = new cat.THREE.MeshBasicMaterial({ color: 0x000000, side });
    p.blockers.set(side, m);
  }
  return m;
}

// u, v in 0..1 over the canvas (v down) -> {part, u, v} or null.
export function pickFurSurface(cat, u, v) {
  if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1) || !cat?.renderer) return null;
  const THREE = cat.THREE;
  const p = picker(cat);
  const surfaces = brushSurfaces(cat);
  const bySource = new Map(surfaces.map((s) => [s.mesh, s]));
  const furByMesh = new Map((cat.furSurfaces ?? []).map((f) => [f.mesh, f]));
  const swapped = [];
  const r = cat.renderer;
  const previous = {
    target: r.getRenderTarget(),
    color: r.getClearColor(new THREE.Color()),
    alpha: r.getClearAlpha(),
    autoClear: r.autoClear,
    scissorTest: r.getScissorTest(),
    scissor: r.getScissor(new THREE.Vector4()),
    after: cat.scene.onAfterRender,
    background: cat.scene.background,
  };
  try {
    cat.scene.traverseVisible((node) => {
      if (!node.isMesh) return;
      const surface = bySource.get(node);
      const fur = furByMesh.get(node);
      let material;
      if (surface) material = skinMaterial(cat, p, surface);
      else if (fur) material = furMaterial(cat, p, fur);
      else material = blocker(cat, p, node.material?.side ?? THREE.FrontSide);
      swapped.push([node, node.material]);
      node.material = material;
    });
    const w = p.target.width;
    const h = p.target.height;
    const x = Math.min(w - 1, Math.floor(u * w));
    const y = Math.min(h - 1, Math.floor((1 - v) * h));
    cat.scene.onAfterRender = () => {};
    cat.scene.background = null;
    p.target.scissor.set(x, y, 1, 1);
    p.target.scissorTest = true;
    r.setRenderTarget(p.target);
    r.setClearColor(0x000000, 0);
    r.autoClear = true;
    r.clear();
    r.render(cat.scene, cat.camera);
    const pixel = new Uint8Array(4);
    r.readRenderTargetPixels(p.target, x, y, 1, 1, pixel);
    const index = pixel[2] - 1;
    if (pixel[3] === 0 || index < 0 || index >= surfaces.length) return null;
    return { part: surfaces[index].part, u: pixel[0] / 255, v: pixel[1] / 255 };
  } finally {
    for (const [node, material] of swapped) node.material = material;
    p.target.scissorTest = false;
    r.setRenderTarget(previous.target);
    r.setClearColor(previous.color, previous.alpha);
    r.autoClear = previous.autoClear;
    r.setScissorTest(previous.scissorTest);
    r.setScissor(previous.scissor);
    cat.scene.onAfterRender = previous.after;
    cat.scene.background = previous.background;
  }
}

export function disposeFurPicker(cat) {
  const p = cat.furPicker;
  if (!p) return;
  p.target.dispose();
  for (const map of [p.skin, p.fur, p.blockers]) {
    for (const m of map.values()) m.dispose();
    map.clear();
  }
  cat.furPicker = null;
}
