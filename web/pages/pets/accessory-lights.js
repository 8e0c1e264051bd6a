// Fairy-light glow of accessory models: glTF keeps the bulb positions (the
// node extra `fairyLightPoints`), the glow sprites are rebuilt here.
//
// installAccessoryLights(THREE, root) -> number of bulbs; applyAccessoryLights(root, lights)
// (validated first); updateAccessoryLights(root, now, reduced) blinks them.

const HEX = /^#[0-9a-fA-F]{6}$/;
let sharedTexture = null;

function glowTexture(THREE) {
  if (sharedTexture) return sharedTexture;
  const doc = globalThis.document;
  if (!doc) return null;
  const canvas = doc.createElement('canvas');
  canvas.width = 64;
  canvas.height = 64;
  const ctx = canvas.getContext('2d');
  const g = ctx.createRadialGradient(32, 32, 0, 32, 32, 32);
  g.addColorStop(0, 'rgba(255,255,255,1)');
  g.addColorStop(0.35, 'rgba(255,255,255,0.55)');
  g.addColorStop(1, 'rgba(255,255,255,0)');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, 64, 64);
  sharedTexture = new THREE.CanvasTexture(canvas);
  return sharedTexture;
}

export function installAccessoryLights(THREE, root) {
  const bulbs = [];
  root.traverse((node) => {
    const points = node.userData?.fairyLightPoints;
    if (Array.isArray(points)) bulbs.push([node, points]);
  });
  let index = 0;
  for (const [node, points] of bulbs) {
    for (const p of points) {
      if (!Array.isArray(p) || p.length < 3 || !p.every(Number.isFinite)) continue;
      for (const [name, scale, order] of [
        ['灯晕', 0.3, 20],
        ['灯芯', 0.13, 21],
      ]) {
        const material = new THREE.SpriteMaterial({
          map: glowTexture(THREE),
          color: '#ffcc55',
          transparent: true,
          // Light adds to what lies behind it, and its own cover to the
          // alpha: over the transparent canvas (a pop-up's page, the
          // desktop) the pixel stays a valid premultiplied one instead of
          // a colour brighter than its alpha, which the compositor turns
          // into blue and cyan specks.
          blending: THREE.CustomBlending,
          blendEquation: THREE.AddEquation,
          blendSrc: THREE.SrcAlphaFactor,
          blendDst: THREE.OneFactor,
          blendSrcAlpha: THREE.OneFactor,
          blendDstAlpha: THREE.OneFactor,
          // The bulbs on the far side of the hat are hidden by it.
          depthTest: true,
          depthWrite: false,
        });
        const sprite = new THREE.Sprite(material);
        sprite.name = name;
        sprite.position.set(p[0], p[1], p[2]);
        sprite.scale.setScalar(scale);
        sprite.renderOrder = order;
        sprite.userData.accessoryLight = { index, core: name === '灯芯' };
        node.add(sprite);
      }
      index += 1;
    }
  }
  return index;
}

export function validateAccessoryLights(lights) {
  if (lights === undefined || lights === null) return;
  if (
    typeof lights !== 'object' ||
    typeof lights.enabled !== 'boolean' ||
    (lights.color !== undefined && !HEX.test(lights.color))
  ) {
    throw new Error('无效的灯光配置');
  }
}

export function applyAccessoryLights(root, lights) {
  if (lights === undefined || lights === null) return;
  validateAccessoryLights(lights);
  root.traverse((node) => {
    if (!node.userData?.accessoryLight) return;
    node.visible = lights.enabled;
    if (lights.color) node.material.color.set(lights.color);
  });
}

const smoothstep = (x) => {
  const t = Math.max(0, Math.min(1, x));
  return t * t * (3 - 2 * t);
};

export function updateAccessoryLights(root, now, reduced) {
  root.traverse((node) => {
    const light = node.userData?.accessoryLight;
    if (!light) return;
    const raw = reduced ? 0.85 : 0.5 + 0.5 * Math.sin(now / 150 + 1.73 * light.index);
    const blink = smoothstep(raw);
    node.material.opacity = light.core ? 0.3 + 0.7 * blink : 0.12 + 0.6 * blink;
  });
}
