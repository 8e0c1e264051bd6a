// Small mesh builders used by the cat's assemblies.

export function addEllipsoid(THREE, parent, material, dimensions, position, segments = 28) {
  const geometry = new THREE.SphereGeometry(1, segments, Math.ceil(0.7 * segments));
  const mesh = new THREE.Mesh(geometry, material);
  mesh.scale.set(dimensions[0], dimensions[1], dimensions[2]);
  if (position) mesh.position.set(position[0], position[1], position[2]);
  parent?.add(mesh);
  return mesh;
}
