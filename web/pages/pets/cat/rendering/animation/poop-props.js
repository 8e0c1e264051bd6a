// The litter pellets: four charcoal-brown pieces, two long and grooved and
// two short, each with a soft round shadow, drawn with their own light so
// they read the same on every coat and skin. One shared opacity.
//
// createPoopProps(T) -> {group, pieces: [{mesh, shadow, radii, rest}], opacity (uniform), dispose()}

// (x, y, length) radii of each piece.
export const POOP_PIECES = Object.freeze([
  [0.105, 0.08, 0.34],
  [0.1, 0.075, 0.27],
  [0.085, 0.073, 0.12],
  [0.067, 0.06, 0.075],
]);

// The piece's height above the floor when it lies there.
export const restHeight = (heightRadius) => 0.045 + 0.83 * heightRadius;

// The reshaped point of the unit sphere (x, y, z: z along the piece) of
// piece i, in unit radii; a flat underside at -0.83.
export function pelletPoint(i, x, y, z) {
  const long = i < 2;
  const az = Math.min(1, Math.abs(z));
  const radial = Math.hypot(x, y);
  const profile = Math.sqrt(Math.max(0, 1 - az ** (long ? 7 : 2.4)));
  const a = Math.atan2(y, x);
  let scale = radial > 1e-9 ? profile / radial : 0;
  if (long) {
    for (const [centre, depth, width] of [
      [-0.36 + 0.13 * i, 0.19, 0.09],
      [0.31 + 0.1 * i, 0.14, 0.075],
    ])
      scale *= 1 - depth * Math.exp(-(((z - centre) / width) ** 2));
  }
  scale *= 1 + 0.075 * Math.sin(8 * z + i) + 0.035 * Math.sin(3 * a + 13 * z + i) + 0.022 * Math.sin(7 * a - 23 * z);
  let px = x * scale;
  let py = y * scale;
  py += long ? 0.035 * Math.sin((z + 1) * 0.78 * Math.PI) * (1 - z * z) : 0.009 * (1 - z * z);
  if (py < -0.83) py = -0.83;
  return [px, py, z];
}

const pelletVertex = `
varying vec3 vNormalView;
varying vec3 vLocal;
void main() {
  vLocal = position;
  vNormalView = normalize(normalMatrix * normal);
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

const pelletFragment = `
uniform float opacity;
varying vec3 vNormalView;
varying vec3 vLocal;
void main() {
  vec3 n = normalize(vNormalView);
  vec3 l = normalize(vec3(-0.55, 0.85, 1.0));
  float diffuse = max(dot(n, l), 0.0);
  float grain = 0.5 + 0.5 * sin(vLocal.x * 97.0 + 2.0 * sin(vLocal.y * 61.0)) * sin(vLocal.z * 83.0);
  float mottle = 0.5 + 0.5 * sin(vLocal.x * 15.0 + vLocal.z * 19.0) * sin(vLocal.y * 13.0);
  vec3 shadow = vec3(0.055, 0.039, 0.030);
  vec3 lit = vec3(0.27, 0.19, 0.135);
  vec3 colour = mix(shadow, lit, diffuse * (0.82 + 0.18 * mottle)) * (0.9 + 0.1 * grain);
  float highlight = pow(max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0), 9.0);
  colour += vec3(0.065, 0.052, 0.038) * highlight;
  float rim = pow(1.0 - max(n.z, 0.0), 3.0);
  colour += vec3(0.035, 0.026, 0.018) * rim;
  gl_FragColor = vec4(colour, opacity);
}`;

const shadowVertex = `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

const shadowFragment = `
uniform float opacity;
varying vec2 vUv;
void main() {
  vec2 d = (vUv - 0.5) * 2.0;
  float r2 = min(1.0, dot(d, d));
  float a = (1.0 - r2) * (1.0 - r2) * 0.28 * opacity;
  gl_FragColor = vec4(0.07, 0.06, 0.05, a);
}`;

function pelletGeometry(T, i) {
  const [rx, ry, rl] = POOP_PIECES[i];
  const geometry = new T.SphereGeometry(1, 64, 48);
  // the dense rings run along the piece's length
  geometry.rotateX(Math.PI / 2);
  const position = geometry.getAttribute('position');
  for (let k = 0; k < position.count; k += 1) {
    const [x, y, z] = pelletPoint(i, position.getX(k), position.getY(k), position.getZ(k));
    position.setXYZ(k, x * rx, y * ry, z * rl);
  }
  geometry.computeVertexNormals();
  geometry.computeBoundingSphere();
  return geometry;
}

export function createPoopProps(T) {
  const opacity = { value: 1 };
  const material = new T.ShaderMaterial({
    uniforms: { opacity },
    vertexShader: pelletVertex,
    fragmentShader: pelletFragment,
    transparent: true,
  });
  const shadowMaterial = new T.ShaderMaterial({
    uniforms: { opacity },
    vertexShader: shadowVertex,
    fragmentShader: shadowFragment,
    transparent: true,
    depthWrite: false,
  });
  const shadowGeometry = new T.PlaneGeometry(1, 1);
  shadowGeometry.rotateX(-Math.PI / 2);
  const group = new T.Group();
  group.name = 'litter-pellets';
  const pieces = POOP_PIECES.map(([rx, ry, rl], i) => {
    const geometry = pelletGeometry(T, i);
    const mesh = new T.Mesh(geometry, material);
    mesh.name = `litter-pellet-${i}`;
    mesh.renderOrder = 3;
    const shadow = new T.Mesh(shadowGeometry, shadowMaterial);
    shadow.renderOrder = -1;
    shadow.scale.set(3.2 * rx, 1, 2.8 * rl);
    shadow.userData.base = [3.2 * rx, 2.8 * rl];
    group.add(mesh, shadow);
    return { mesh, shadow, geometry, radii: { x: rx, y: ry, length: rl }, rest: restHeight(ry) };
  });
  group.visible = false;
  return {
    group,
    pieces,
    opacity,
    dispose() {
      for (const piece of pieces) piece.geometry.dispose();
      shadowGeometry.dispose();
      material.dispose();
      shadowMaterial.dispose();
      group.parent?.remove(group);
    },
  };
}

// Where pellet i is at the litter action's elapsed time (ms): its drop age
// never runs backwards (`last` is the previous age), it falls over 480 ms
// (at once under reduced motion) and is visible from its drop.
export function pelletDrop(i, elapsed, last = -Infinity, reduced = false) {
  const age = Math.max(last, elapsed - (2200 + 1000 * i));
  const fall = reduced ? 1 : Math.min(1, Math.max(0, age / 480));
  return { age, fall, visible: age >= 0 };
}
