// One program for each side of a basic material, and one for its coat
// texture or none. three.js compiles a program for each material side
// (front, back, double), yet for a MeshBasicMaterial without an environment
// map, drawn on a mesh without skinning, the side's define changes no line
// the shader runs: the faces are culled by GL state, which three sets from
// the material's side at every draw. Likewise a basic material without any
// texture paints what the program of a textured one paints with a 1x1 white
// texture: the texel multiplies the colour by one. Each program is a link
// the page waits for on its first paint (in software GL, at start-up, about
// a tenth of a second each, and more when the machine is busy), so before
// that paint the scene is drawn once into a 1x1 target with those materials
// turned to the front side, and the untextured ones lent the white texture
// in the encoding of the scene's own coat textures: their programs are made
// under that key and kept, since three gives a material another program
// only when its version, lights, output encoding, environment map, fog,
// clipping, instancing or vertex alpha change, never for its side or its
// texture. The sides and textures are put back before anything is drawn to
// the screen; the material's texture uniform keeps the white texture (three
// sets it only from a texture the material has), so the shared program goes
// on painting the plain colour. A material changed later (`needsUpdate`) is
// compiled for its own side and texture as before.
//
// warmSharedPrograms(THREE, renderer, scene, camera, encoding) -> the number of materials shared

// The white texture lent for the first paint, one per renderer and encoding.
const whites = new WeakMap();

function whiteTexture(THREE, renderer, encoding) {
  let byEncoding = whites.get(renderer);
  if (!byEncoding) whites.set(renderer, (byEncoding = new Map()));
  let white = byEncoding.get(encoding);
  if (!white) {
    white = new THREE.DataTexture(new Uint8Array([255, 255, 255, 255]), 1, 1, THREE.RGBAFormat);
    white.encoding = encoding;
    white.needsUpdate = true;
    byEncoding.set(encoding, white);
  }
  return white;
}

// No texture of any kind: the white one then decides the uv transform alone.
const untextured = (material) =>
  !material.map && !material.alphaMap && !material.specularMap && !material.lightMap && !material.aoMap;

// A basic material whose side and texture the first paint may share.
function basic(object, material) {
  return material && material.isMeshBasicMaterial === true && !material.envMap && object.isSkinnedMesh !== true;
}

// `encoding` is the output encoding of the target the first paint draws into,
// so the programs made here are the ones that paint asks for.
export function warmSharedPrograms(THREE, renderer, scene, camera, encoding) {
  const sides = new Map();
  const plain = new Set();
  let coat = null;
  scene.traverseVisible((object) => {
    if (!object.isMesh) return;
    for (const material of Array.isArray(object.material) ? object.material : [object.material]) {
      if (!basic(object, material)) continue;
      if (!coat && material.map) coat = material.map;
      if (material.side !== THREE.FrontSide && !sides.has(material)) sides.set(material, material.side);
      if (untextured(material)) plain.add(material);
    }
  });
  const lent = coat ? [...plain] : [];
  if (sides.size === 0 && lent.length === 0) return 0;
  const white = lent.length ? whiteTexture(THREE, renderer, coat.encoding) : null;
  const target = new THREE.WebGLRenderTarget(1, 1, { depthBuffer: true, stencilBuffer: false });
  target.texture.encoding = encoding;
  const previous = renderer.getRenderTarget();
  try {
    for (const material of sides.keys()) material.side = THREE.FrontSide;
    for (const material of lent) material.map = white;
    renderer.setRenderTarget(target);
    renderer.render(scene, camera);
  } finally {
    for (const [material, side] of sides) material.side = side;
    for (const material of lent) material.map = null;
    renderer.setRenderTarget(previous);
    target.dispose();
  }
  return new Set([...sides.keys(), ...lent]).size;
}
