// One program for each side of a basic material. three.js compiles a program
// for each material side (front, back, double), yet for a MeshBasicMaterial
// without an environment map, drawn on a mesh without skinning, the side's
// define changes no line the shader runs: the faces are culled by GL state,
// which three sets from the material's side at every draw. Each program is a
// link the page waits for on its first paint (in software GL, at start-up,
// about a tenth of a second each), so before that paint the scene is drawn
// once into a 1x1 target with those materials turned to the front side:
// their programs are made under the front side's key and kept, since three
// gives a material another program only when its version, lights, output
// encoding, environment map, fog, clipping, instancing or vertex alpha
// change, never for its side. The sides are put back before anything is
// drawn to the screen; a material changed later (`needsUpdate`) is compiled
// for its own side as before.
//
// warmSharedPrograms(THREE, renderer, scene, camera, encoding) -> the number of materials shared

function shareable(THREE, object, material) {
  return (
    material &&
    material.isMeshBasicMaterial === true &&
    !material.envMap &&
    material.side !== THREE.FrontSide &&
    object.isSkinnedMesh !== true
  );
}

// `encoding` is the output encoding of the target the first paint draws into,
// so the programs made here are the ones that paint asks for.
export function warmSharedPrograms(THREE, renderer, scene, camera, encoding) {
  const sides = new Map();
  scene.traverseVisible((object) => {
    if (!object.isMesh) return;
    for (const material of Array.isArray(object.material) ? object.material : [object.material]) {
      if (shareable(THREE, object, material) && !sides.has(material)) sides.set(material, material.side);
    }
  });
  if (sides.size === 0) return 0;
  const target = new THREE.WebGLRenderTarget(1, 1, { depthBuffer: true, stencilBuffer: false });
  target.texture.encoding = encoding;
  const previous = renderer.getRenderTarget();
  try {
    for (const material of sides.keys()) material.side = THREE.FrontSide;
    renderer.setRenderTarget(target);
    renderer.render(scene, camera);
  } finally {
    for (const [material, side] of sides) material.side = side;
    renderer.setRenderTarget(previous);
    target.dispose();
  }
  return sides.size;
}
