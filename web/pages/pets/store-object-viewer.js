// A lone accessory model on a transparent stage, for accessories no try-on
// pet can wear (the beagle's): centred on its bounding box under a
// hemisphere light, turned, zoomed and panned by the shared preview controls
// through the same operations the cat engine offers. It draws only when the
// view or the stage size changes.
//
// mountObjectViewer(host, THREE, model) → {canvas, setOrbit, setPreviewZoom, setPreviewPan, zoom, view, dispose}
//   model  a loaded accessory model ({root, dispose})

export const FOV_DEG = 35;
export const START_PITCH = 0.2;
const HALF_FOV = (FOV_DEG / 2) * (Math.PI / 180);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// The camera that frames a model of bounding radius `radius` (half the box
// diagonal) on a stage of the given aspect: the distance at which the model
// fits the narrower field of view with a 15 % margin, divided by the zoom.
export function objectCamera({ radius, aspect, zoom = 1, yawDeg = 0, pitch = START_PITCH }) {
  const r = Math.max(0.01, Number.isFinite(radius) ? radius : 0);
  const a = Number.isFinite(aspect) && aspect > 0 ? aspect : 1;
  const z = Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
  const half = Math.atan(Math.tan(HALF_FOV) * Math.min(1, a));
  const distance = ((r / Math.sin(half)) * 1.15) / z;
  const yaw = (yawDeg * Math.PI) / 180;
  return {
    distance,
    near: Math.max(0.001, distance / 1000),
    far: distance + 10 * r,
    position: [
      distance * Math.sin(yaw) * Math.cos(pitch),
      distance * Math.sin(pitch),
      distance * Math.cos(yaw) * Math.cos(pitch),
    ],
  };
}

export function mountObjectViewer(host, THREE, model) {
  const doc = host.ownerDocument;
  const win = doc.defaultView;
  const renderer = new THREE.WebGLRenderer({ antialias: true, alpha: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(Math.min(2, win.devicePixelRatio || 1));
  renderer.setClearColor(0x000000, 0);
  if ('outputEncoding' in renderer && THREE.sRGBEncoding) renderer.outputEncoding = THREE.sRGBEncoding;
  const canvas = renderer.domElement;
  canvas.className = 'store-object-canvas';
  canvas.setAttribute('aria-label', '配件三维预览，右键拖动旋转，滚轮缩放');
  host.append(canvas);

  const scene = new THREE.Scene();
  scene.add(new THREE.HemisphereLight(0xffffff, 0x808080, 1.3));
  const pivot = new THREE.Group();
  scene.add(pivot);
  pivot.add(model.root);
  const box = new THREE.Box3().setFromObject(model.root);
  const centre = box.isEmpty() ? new THREE.Vector3() : box.getCenter(new THREE.Vector3());
  model.root.position.sub(centre);
  const radius = box.isEmpty() ? 0.01 : box.getSize(new THREE.Vector3()).length() / 2;

  const camera = new THREE.PerspectiveCamera(FOV_DEG, 1, 0.01, 100);
  const view = { yaw: 0, zoom: 1, panX: 0, panY: 0 };
  let size = { width: 1, height: 1 };
  let disposed = false;
  let frame = 0;

  function draw() {
    frame = 0;
    if (disposed) return;
    const aspect = size.width / size.height;
    const c = objectCamera({ radius, aspect, zoom: view.zoom, yawDeg: view.yaw });
    camera.aspect = aspect;
    camera.near = c.near;
    camera.far = c.far;
    camera.position.set(...c.position);
    camera.lookAt(0, 0, 0);
    if (view.panX === 0 && view.panY === 0) camera.clearViewOffset();
    else
      camera.setViewOffset(
        size.width,
        size.height,
        -view.panX * size.width,
        -view.panY * size.height,
        size.width,
        size.height,
      );
    camera.updateProjectionMatrix();
    renderer.render(scene, camera);
  }
  const request = () => {
    if (!frame && !disposed) frame = win.requestAnimationFrame(draw);
  };

  function resize() {
    const rect = host.getBoundingClientRect();
    const width = Math.max(1, Math.round(rect.width));
    const height = Math.max(1, Math.round(rect.height));
    if (width === size.width && height === size.height && canvas.width > 1) return;
    size = { width, height };
    renderer.setSize(width, height, false);
    draw();
  }
  const observer = typeof win.ResizeObserver === 'function' ? new win.ResizeObserver(resize) : null;
  observer?.observe(host);
  win.addEventListener('resize', resize);
  resize();

  return {
    canvas,
    setOrbit(yawDeg) {
      view.yaw = clamp(Number.isFinite(yawDeg) ? yawDeg : 0, -180, 180);
      request();
    },
    setPreviewZoom(z) {
      if (Number.isFinite(z) && z > 0) view.zoom = z;
      request();
    },
    setPreviewPan(x, y) {
      view.panX = clamp(Number.isFinite(x) ? x : 0, -2, 2);
      view.panY = clamp(Number.isFinite(y) ? y : 0, -2, 2);
      request();
    },
    zoom: () => view.zoom,
    // where the camera stands, for the frame's status and its tests
    view: () => ({ ...view, radius, distance: camera.position.length() }),
    dispose() {
      if (disposed) return;
      disposed = true;
      if (frame) win.cancelAnimationFrame(frame);
      observer?.disconnect();
      win.removeEventListener('resize', resize);
      pivot.remove(model.root);
      try {
        model.dispose?.();
      } catch {
        /* released */
      }
      renderer.dispose();
      renderer.forceContextLoss?.();
      canvas.remove();
    },
  };
}
