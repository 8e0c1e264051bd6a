// The shell-fur shaders: the vertex shader grows combed, groomed locks out
// of the skin along each shell's depth; the fragment shader cuts strands out
// of the lock texture and colours them from root to tip. With PICKING the
// fragment writes the ROOT texture coordinate and the surface index instead,
// so an overhanging tip reports the skin it grows from.

export const furVertexShader = /* glsl */ `
attribute float coatDepth;
uniform sampler2D groomMap;
uniform sampler2D groomDirMap;
uniform float region;
uniform float flipNormal;
uniform float shortCoat;
uniform float furLength;
uniform float groomingScale;
uniform float fullness;
uniform float softness;
uniform float curl;
uniform float cheeks;
uniform float chest;
uniform float plume;
uniform float clock;
uniform float motion;
uniform float worldScale;
uniform float mouthOn;
uniform mat4 mouthInverse;
uniform float neckMode;
uniform vec3 neckCentre;
uniform vec3 neckAxis;
uniform vec3 neckFront;
uniform sampler2D surfaceMap;
uniform vec2 surfaceSize;
uniform float surfaceOn;
varying vec2 vUv;
varying float vDepth;
varying float vCoverage;
varying vec3 vViewNormal;
varying vec3 vViewDir;

float sm(float a, float b, float x) { return smoothstep(a, b, x); }

// The coat surface: one texel per (u, v) grid position of the source mesh,
// holding that vertex's position; u wraps, v is clamped.
vec3 surfaceTexel(float i, float j) {
  i = mod(i, surfaceSize.x - 1.0);
  j = clamp(j, 0.0, surfaceSize.y - 1.0);
  return texture2D(surfaceMap, (vec2(i, j) + 0.5) / surfaceSize).xyz;
}

vec3 surfaceAt(vec2 q) {
  vec2 f = vec2(fract(q.x), clamp(q.y, 0.0, 1.0)) * (surfaceSize - 1.0);
  vec2 i = floor(f);
  vec2 t = f - i;
  vec3 a = mix(surfaceTexel(i.x, i.y), surfaceTexel(i.x + 1.0, i.y), t.x);
  vec3 b = mix(surfaceTexel(i.x, i.y + 1.0), surfaceTexel(i.x + 1.0, i.y + 1.0), t.x);
  return mix(a, b, t.y);
}

// A flat lock lies along the skin: from the root's (u, v) it walks len in
// six steps in the direction dir (object space), each step solving the
// surface's (u, v) velocity from its partial derivatives, so it stays on the
// surface even where the direction points into it. Returns the end point
// minus the start, in object space.
vec3 walkSurface(vec2 q, vec3 dir, float len) {
  vec3 start = surfaceAt(q);
  vec3 here = start;
  vec2 texel = 1.0 / (surfaceSize - 1.0);
  float stepLen = len / 6.0;
  for (int k = 0; k < 6; k++) {
    vec3 pu = (surfaceAt(q + vec2(texel.x, 0.0)) - surfaceAt(q - vec2(texel.x, 0.0))) / (2.0 * texel.x);
    vec3 pv = (surfaceAt(q + vec2(0.0, texel.y)) - surfaceAt(q - vec2(0.0, texel.y))) / (2.0 * texel.y);
    vec3 nn = cross(pu, pv);
    float nl = length(nn);
    if (nl < 1e-6) break;
    nn /= nl;
    vec3 d = dir - nn * dot(dir, nn);
    float dl = length(d);
    if (dl < 1e-5) break;
    d *= stepLen / dl;
    float a = dot(pu, pu);
    float b = dot(pu, pv);
    float c = dot(pv, pv);
    float det = a * c - b * b;
    if (abs(det) < 1e-9) break;
    vec2 rhs = vec2(dot(pu, d), dot(pv, d));
    q += vec2(c * rhs.x - b * rhs.y, a * rhs.y - b * rhs.x) / det;
    q.y = clamp(q.y, 0.0, 1.0);
    here = surfaceAt(q);
  }
  return here - start;
}

// How much a point (world space) lies under the worn neckwear: the collar
// round the neck (mode 1), with a bib panel down the chest (mode 2, also
// for the lock's tip), or a snug band with its rolled edge and a narrower
// front panel (mode 3). Distances are in the cat's own units.
float neckCover(vec3 w, float mode, bool tipOnly) {
  vec3 rel = (w - neckCentre) / max(worldScale, 1e-4);
  float along = dot(rel, neckAxis);
  vec3 across = rel - neckAxis * along;
  float radial = length(across);
  float front = dot(across, neckFront);
  float cover = tipOnly ? 0.0 : (1.0 - sm(0.20, 0.44, abs(along))) * (1.0 - sm(0.85, 1.05, radial));
  if (mode > 1.5 && mode < 2.5) cover = max(cover, sm(0.04, 0.32, front) * sm(-1.03, -0.76, along));
  if (mode > 2.5 && !tipOnly) {
    float band = sm(-0.85, -0.57, along) * (1.0 - sm(0.27, 0.46, along)) * (1.0 - sm(1.02, 1.25, radial));
    vec3 side = normalize(cross(neckAxis, neckFront));
    float sideDist = abs(abs(dot(across, side)) - 0.16);
    float panel = sm(0.05, 0.26, front) * sm(-1.56, -1.30, along) * (1.0 - sm(0.53, 0.76, sideDist));
    cover = max(cover, max(band, panel));
  }
  return cover;
}

void main() {
  vec3 p = position;
  vec3 n = normalize(normal) * flipNormal;
  float v = uv.y;
  float amount = 0.0;
  vec3 comb = vec3(0.0, -1.0, 0.0);
  bool isShort = shortCoat > 0.5;
  vec3 d = normalize(p);
  if (region < 0.5) {
    float face = sm(0.25, 0.65, d.z) * (1.0 - sm(0.52, 0.88, length(d.xy * vec2(1.0, 1.3))));
    float jaw = exp(-pow((d.y + 0.25) * 2.0, 2.0)) * sm(0.25, 0.8, abs(d.x));
    if (isShort) {
      amount = mix(0.45 + 0.55 * cheeks, 0.48, sm(0.3, 0.8, d.z));
      comb = normalize(vec3(0.7 * d.x, -0.65, -0.1));
    } else {
      amount = (1.0 - face) * mix(0.45, cheeks * 1.3, jaw);
      comb = normalize(vec3(0.95 * d.x, -0.65, -0.15));
    }
  } else if (region < 1.5) {
    float bib = exp(-pow((p.y - 1.4) * 2.4, 2.0)) * sm(0.0, 0.65, n.z);
    amount = isShort ? 0.45 + 0.55 * chest
      : mix(0.8, chest * 1.25, bib) * sm(0.03, 0.3, p.y) * (1.0 - 0.65 * sm(1.9, 2.4, p.y));
    comb = normalize(vec3(0.2 * n.x, -1.0, 0.2 * bib));
  } else if (region < 2.5) {
    amount = isShort ? (0.4 + 0.6 * plume) * sm(0.0, 0.08, v)
      : plume * sm(0.0, 0.15, v) * (0.75 + 0.25 * sin(3.14159 * v));
  } else if (region < 3.5) {
    amount = isShort ? 0.22 : 0.3 * sm(0.04, 0.22, p.y) * (1.0 - sm(0.48, 0.68, p.y)) * (1.0 - sm(0.3, 0.85, n.z));
  } else if (region < 4.5) {
    amount = isShort ? 0.7 : 0.48 * (1.0 - sm(0.45, 0.8, v));
  } else if (region < 5.5) {
    amount = isShort ? 0.06 : 0.08;
  } else if (region < 6.5) {
    amount = isShort ? 0.45 : 0.22;
  } else {
    amount = isShort ? 0.7 : mix(0.65, 0.18, sm(0.35, 0.75, v));
  }
  vec4 groom = texture2D(groomMap, uv);
  float len = (groom.r * 255.0 * 256.0 + groom.g * 255.0) / 65535.0 * groomingScale;
  float flatLock = groom.a;
  if (region > 2.5 && region < 3.5) {
    float tip = sm(0.40, 0.64, p.y);
    amount += tip * min(0.5, max(0.0, len - 1.0)) * 0.85;
    comb = normalize(mix(comb, vec3(0.0, 1.0, 0.0), tip));
  }
  float coverage = amount * len + max(0.0, len - 1.0) * max(0.0, 0.65 - amount);
  if (region > 5.5 && region < 6.5) coverage *= sm(0.05, 0.45, n.y) * sm(0.0, 0.3, p.y);
  if (region > 6.5) coverage *= 1.0 - sm(0.55, 0.88, v);
  float billow = 0.8 + 0.2 * sin(50.265 * v + sin(37.699 * uv.x));
  float reach = furLength * coverage * billow;
  float presetReach = furLength * amount * billow;
  if (isShort && region < 0.5) {
    reach = mix(reach, min(reach, 0.006 + furLength * max(0.0, len - 1.0) * 0.35), sm(0.25, 0.55, d.z));
  }
  float depth = coatDepth;
  float bend = depth * depth * softness;

  // Displacement in view space, so that scaled parts grow round locks.
  vec4 mv = modelViewMatrix * vec4(p, 1.0);
  vec3 vn = normalize(normalMatrix * n);
  vec3 vc = normalize(mat3(modelViewMatrix) * comb);
  vec3 t = vc - vn * dot(vc, vn);
  vec4 gd = texture2D(groomDirMap, uv);
  vec3 brushed = gd.xyz * 2.0 - 1.0;
  float brushedWeight = gd.a * (1.0 - flatLock);
  vec3 vb = length(brushed) > 0.001 ? normalize(mat3(viewMatrix) * brushed) : vc;
  float sway = sin(1.7 * clock + 3.0 * p.y + p.x) * motion;
  float swayZ = cos(1.3 * clock + 2.0 * p.x) * motion * 0.35;
  vec3 disp;
  if (isShort) {
    float combReach = min(reach, presetReach);
    disp = vn * reach * depth * (0.45 + 0.65 * fullness) * (1.0 - 0.2 * softness)
      + t * combReach * bend * 0.3
      + t * combReach * curl * sin(6.283 * depth + 50.265 * v) * depth * 0.08;
    disp += vec3(sway, 0.0, swayZ) * combReach * bend;
    float extra = max(0.0, reach - combReach);
    disp += (vb - vn) * extra * depth * brushedWeight;
  } else {
    disp = vn * reach * depth * (0.7 + 0.55 * fullness) + vc * reach * bend * 0.9
      + t * reach * curl * sin(6.283 * depth + 50.265 * v) * depth * 0.3;
    disp += vec3(sway, 0.0, swayZ) * reach * bend;
    if (brushedWeight > 0.001) {
      float extra = max(0.0, reach - presetReach);
      disp += (vb - vn) * extra * depth * brushedWeight;
    }
    if (flatLock > 0.0) {
      float lieLen = 0.55 * (1.0 - exp(-reach / 0.55)) * depth;
      vec3 lift = vn * min(0.065, 0.22 * furLength) * (sin(3.14159 * depth) + 0.25 * depth);
      vec3 lie;
      if (surfaceOn > 0.5) {
        // world direction -> object space (the model's rotation and scale)
        vec3 worldDir = length(brushed) > 0.001 ? normalize(brushed) : vec3(0.0, -1.0, 0.0);
        vec3 objDir = normalize(vec3(dot(modelMatrix[0].xyz, worldDir), dot(modelMatrix[1].xyz, worldDir),
          dot(modelMatrix[2].xyz, worldDir)) + vec3(1e-6));
        float objScale = length(modelMatrix[0].xyz);
        vec3 walked = walkSurface(uv, objDir, lieLen * worldScale / max(objScale, 1e-4));
        lie = mat3(modelViewMatrix) * walked / max(worldScale, 1e-4) + lift;
      } else {
        vec3 dir = length(brushed) > 0.001 ? vb : normalize(mat3(viewMatrix) * vec3(0.0, -1.0, 0.0));
        vec3 along = normalize(dir - vn * dot(dir, vn) + vec3(1e-5));
        lie = along * lieLen + lift;
      }
      disp = mix(disp, lie, flatLock);
    }
  }
  disp *= worldScale;
  // Mouth contact: locks whose root or tip falls on the mouth (an ellipse a
  // little above the mouth's origin, in front of the face) lie down, so the
  // muzzle stays readable through nods and turns.
  if (mouthOn > 0.5) {
    vec3 rootW = (modelMatrix * vec4(p, 1.0)).xyz;
    vec3 dispW = vec3(dot(viewMatrix[0].xyz, disp), dot(viewMatrix[1].xyz, disp), dot(viewMatrix[2].xyz, disp));
    vec3 a = (mouthInverse * vec4(rootW, 1.0)).xyz - vec3(0.0, 0.10, 0.0);
    vec3 b = (mouthInverse * vec4(rootW + dispW, 1.0)).xyz - vec3(0.0, 0.10, 0.0);
    float e = min(length(a.xy / vec2(0.28, 0.24)), length(b.xy / vec2(0.28, 0.24)));
    float squeeze = (1.0 - smoothstep(1.0, 1.65, e)) * smoothstep(-0.22, -0.04, max(a.z, b.z));
    float l = length(disp);
    disp = mix(disp, disp * min(1.0, 0.002 / max(l, 1e-5)), squeeze);
  }
  // Neck contact: locks under the worn neckwear are pressed flat under it
  // instead of growing through it.
  if (neckMode > 0.5) {
    vec3 rootW = (modelMatrix * vec4(p, 1.0)).xyz;
    vec3 dispW = vec3(dot(viewMatrix[0].xyz, disp), dot(viewMatrix[1].xyz, disp), dot(viewMatrix[2].xyz, disp));
    float covered = neckCover(rootW, neckMode, false);
    if (neckMode > 1.5 && neckMode < 2.5) covered = max(covered, neckCover(rootW + dispW, neckMode, true));
    float l = length(disp);
    disp = mix(disp, disp * min(1.0, 0.012 / max(l, 1e-5)), clamp(covered, 0.0, 1.0));
  }
  if (region > 6.5) {
    float ankle = sm(0.40, 0.82, v);
    float l = length(disp);
    if (l > 0.035) disp = mix(disp, disp * (0.035 / l), ankle);
  }
  vUv = uv;
  vDepth = depth;
  vCoverage = coverage;
  vViewNormal = vn;
  vViewDir = normalize(-mv.xyz);
  gl_Position = projectionMatrix * vec4(mv.xyz + disp, 1.0);
}
`;

export const furFragmentShader = /* glsl */ `
uniform sampler2D lockMap;
uniform sampler2D colorMap;
uniform sampler2D rootPaint;
uniform sampler2D tipPaint;
uniform vec3 solidColor;
uniform float mapped;
uniform float shortCoat;
uniform float softness;
uniform float curl;
uniform float gradientStrength;
uniform float rootShade;
uniform float tipShade;
uniform float colorVariation;
uniform float customGradient;
uniform vec3 rootColor;
uniform vec3 tipColor;
uniform float pickIndex;
varying vec2 vUv;
varying float vDepth;
varying float vCoverage;
varying vec3 vViewNormal;
varying vec3 vViewDir;

vec3 shade(vec3 c, float s) {
  return s < 0.0 ? c * (1.0 + 0.8 * s) : mix(c, vec3(1.0), 0.65 * s);
}

void main() {
  if (vCoverage < 0.008) discard;
  float d = vDepth;
  float isShort = shortCoat > 0.5 ? 1.0 : 0.0;
  vec2 luv = vUv + vec2(0.0, d * softness * mix(0.025, 0.004, isShort))
    + curl * vec2(sin(100.531 * vUv.y + 6.283 * d), cos(150.796 * vUv.x + 6.283 * d)) * mix(0.012, 0.002, isShort);
  vec4 lock = texture2D(lockMap, luv);
  float h = lock.r;
  float edge = h - 0.94 * d;
  float w = max(0.018, 1.25 * fwidth(edge));
  float alpha = smoothstep(-w, w, edge);
  alpha *= 1.0 - 0.65 * smoothstep(0.78, 1.0, d);
  alpha *= 0.92 * smoothstep(0.0, 0.10, vCoverage);
#ifdef PICKING
  if (alpha < 0.25) discard;
  gl_FragColor = vec4(fract(vUv.x), clamp(vUv.y, 0.0, 1.0), (pickIndex + 1.0) / 255.0, 1.0);
#else
  if (alpha < 0.008) discard;
  vec3 base = mix(solidColor, texture2D(colorMap, vUv).rgb, mapped);
  float strand = clamp(0.94 * d / max(0.05, h), 0.0, 1.0);
  float tr = smoothstep(0.12, 0.95, strand);
  vec3 rootT = customGradient > 0.5 ? rootColor : shade(base, rootShade);
  vec3 tipT = customGradient > 0.5 ? tipColor : shade(base, tipShade);
  vec3 grad = shade(mix(rootT, tipT, tr), (lock.g - 0.5) * colorVariation * 0.5);
  base = mix(base, grad, gradientStrength);
  vec4 pr = texture2D(rootPaint, vUv);
  vec4 pt = texture2D(tipPaint, vUv);
  base = mix(base, mix(pr.rgb, pt.rgb, tr * pt.a), pr.a);
  vec3 n = normalize(vViewNormal);
  float light = 0.5 + 0.5 * dot(n, normalize(vec3(-0.45, 0.8, 0.7)));
  float rim = pow(1.0 - abs(dot(n, normalize(vViewDir))), 3.0);
  vec3 col;
  if (isShort > 0.5) {
    col = base * (0.86 + 0.08 * sqrt(strand) + 0.06 * light + (lock.b - 0.35) * 0.12 + (lock.g - 0.5) * 0.04)
      + vec3(1.0, 0.97, 0.93) * (0.012 * rim + 0.012 * light * lock.b) * sqrt(d);
  } else {
    float rootLight = 0.72 + 0.22 * sqrt(d) + 0.08 * light;
    float fold = 0.91 + 0.12 * lock.g;
    float detail = (lock.b - 0.5) * 0.022;
    col = base * (rootLight * fold + detail) + vec3(1.0, 0.96, 0.91) * (0.025 * rim + 0.012 * light * d);
  }
  gl_FragColor = vec4(col, alpha);
#endif
}
`;
