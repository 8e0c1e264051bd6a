// The floor's scene: `draws` spheres with `triangles` triangles between
// them, lit and shaded, in a ring, one group breathing a little. Used by the
// floor program's pet window (scene.html) and by cat-frame.mjs, which paints
// it beside the seated cat in one page.
window.makeFloorScene = function makeFloorScene(THREE, triangles, draws) {
  const scene = new THREE.Scene();
  scene.add(new THREE.HemisphereLight(0xffffff, 0x444444, 0.8));
  const sun = new THREE.DirectionalLight(0xffffff, 0.7);
  sun.position.set(2, 4, 3);
  scene.add(sun);
  // A sphere of w x h segments has 2 w (h - 1) triangles.
  const perMesh = triangles / draws;
  const h = Math.max(3, Math.round(Math.sqrt(perMesh / 4)));
  const w = Math.max(3, Math.round(perMesh / (2 * (h - 1))));
  const geometry = new THREE.SphereGeometry(0.18, w, h);
  const group = new THREE.Group();
  for (let i = 0; i < draws; i += 1) {
    const color = new THREE.Color().setHSL((i * 0.07) % 1, 0.5, 0.6);
    const mesh = new THREE.Mesh(geometry, new THREE.MeshLambertMaterial({ color }));
    const a = (i / draws) * Math.PI * 2;
    mesh.position.set(Math.cos(a) * 1.1, Math.sin(a * 3) * 0.5, Math.sin(a) * 0.6);
    group.add(mesh);
  }
  scene.add(group);
  return {
    scene,
    triangles: draws * 2 * w * (h - 1),
    draws,
    breathe(now) {
      group.scale.y = 1 + Math.sin(now / 900) * 0.01;
    },
  };
};
