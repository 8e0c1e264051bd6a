// The halo drawn by the renderer itself: the scene is painted into a target
// of the drawing buffer's size and copied onto the canvas by one pass that
// adds the same outline the canvas's four chained 1 px drop shadows give
// (right, left, down, up, each tinting the silhouette of everything before
// it). A CSS filter on a WebGL canvas makes the page compositor render the
// canvas into a chain of intermediate surfaces on every frame; in software
// GL that cost more than the cat itself, while this pass reads nine texels a
// pixel.
//
// createHaloPass(THREE) -> {color, enabled, render(renderer, scene, camera), dispose()}

const vertexShader = /* glsl */ `
void main() { gl_Position = vec4(position.xy, 0.0, 1.0); }
`;

// Premultiplied colour; a(dx, dy) is the alpha dx pixels right and dy pixels
// down (page direction) of this one, 0 outside the picture. Each step is
// "the picture over its silhouette in the halo colour, moved by one pixel".
const fragmentShader = /* glsl */ `
uniform sampler2D source;
uniform vec2 texel;
uniform vec3 halo;
float a(float dx, float dy) {
  vec2 p = (gl_FragCoord.xy + vec2(dx, -dy)) * texel;
  if (p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0) return 0.0;
  return texture2D(source, p).a;
}
float over(float top, float below) { return top + (1.0 - top) * below; }
// After the right and the left shadow, in row dy.
float row(float dy, out float a1) {
  float l = a(-1.0, dy);
  float c = a(0.0, dy);
  float r = a(1.0, dy);
  a1 = over(c, l);
  return over(a1, over(r, c));
}
void main() {
  vec4 c0 = texture2D(source, gl_FragCoord.xy * texel);
  float ignored;
  float a1;
  float up = row(-1.0, ignored);
  float here = row(0.0, a1);
  float down = row(1.0, ignored);
  float l = a(-1.0, 0.0);
  float r = a(1.0, 0.0);
  vec3 c = c0.rgb + (1.0 - c0.a) * halo * l;
  c += (1.0 - a1) * halo * over(r, c0.a);
  c += (1.0 - here) * halo * up;
  float a3 = over(here, up);
  c += (1.0 - a3) * halo * over(down, here);
  gl_FragColor = vec4(c, over(a3, over(down, here)));
}
`;

export function createHaloPass(THREE) {
  const target = new THREE.WebGLRenderTarget(1, 1, {
    minFilter: THREE.NearestFilter,
    magFilter: THREE.NearestFilter,
    format: THREE.RGBAFormat,
    // With a stencil the depth buffer has 24 bits like the canvas's (a depth
    // buffer alone has 16, and the decals laid on with polygon offsets fight).
    depthBuffer: true,
    stencilBuffer: true,
  });
  target.texture.generateMipmaps = false;
  const size = new THREE.Vector2();
  const color = new THREE.Color('#efe9dc');
  const material = new THREE.ShaderMaterial({
    uniforms: { source: { value: target.texture }, texel: { value: new THREE.Vector2(1, 1) }, halo: { value: color } },
    vertexShader,
    fragmentShader,
    depthTest: false,
    depthWrite: false,
    blending: THREE.NoBlending,
  });
  // The copy writes every pixel, so the canvas needs no clear of its own;
  // over earlier paints (autoClear off) it is laid on with premultiplied "over".
  const over = { blending: THREE.CustomBlending, blendSrc: THREE.OneFactor, blendDst: THREE.OneMinusSrcAlphaFactor };
  const quad = new THREE.Mesh(new THREE.PlaneGeometry(2, 2), material);
  quad.frustumCulled = false;
  const copyScene = new THREE.Scene();
  copyScene.add(quad);
  const copyCamera = new THREE.OrthographicCamera(-1, 1, 1, -1, 0, 1);

  return {
    color,
    enabled: true,
    render(renderer, scene, camera) {
      renderer.getDrawingBufferSize(size);
      const w = Math.max(1, Math.floor(size.x));
      const h = Math.max(1, Math.floor(size.y));
      if (target.width !== w || target.height !== h) target.setSize(w, h);
      material.uniforms.texel.value.set(1 / w, 1 / h);
      const auto = renderer.autoClear;
      const previous = renderer.getRenderTarget();
      renderer.setRenderTarget(target);
      if (!auto) renderer.clear();
      renderer.render(scene, camera);
      renderer.setRenderTarget(previous);
      if (auto) {
        material.blending = THREE.NoBlending;
      } else {
        Object.assign(material, over);
      }
      renderer.autoClear = false;
      try {
        renderer.render(copyScene, copyCamera);
      } finally {
        renderer.autoClear = auto;
      }
    },
    dispose() {
      target.dispose();
      material.dispose();
      quad.geometry.dispose();
    },
  };
}
