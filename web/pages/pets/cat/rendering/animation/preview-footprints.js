// Footprints in a preview: while a desktop action plays as a demo, the
// prints the cat's planted paws leave are drawn under it on the preview's
// own canvas, in a scene of their own over the canvas's pixels, and fade
// like the prints on the desktop.
//
// createPreviewFootprints(cat, takeContacts) -> {sample(), draw(render), size, dispose()}
// takeContacts: the footprint contacts of the cat (marks in the canvas's
// client pixels); render: paints the cat's scene.

import '../footprint-trail.js';

export function createPreviewFootprints(cat, takeContacts, now = () => Date.now()) {
  const T = cat.THREE;
  let scene = null;
  let camera = null;
  let trail = null;
  let token = null;

  const ensure = () => {
    if (trail) return trail;
    const make = globalThis.createCatFootprintTrail;
    if (typeof make !== 'function') return null;
    scene = new T.Scene();
    camera = new T.OrthographicCamera(0, 1, 1, 0, -500, 500);
    camera.position.set(0, 0, 220);
    scene.add(new T.HemisphereLight(0xfffaf2, 0xbba898, 0.82));
    const sun = new T.DirectionalLight(0xfffdf8, 0.65);
    sun.position.set(-160, 260, 340);
    scene.add(sun);
    trail = make(T, scene, { now });
    return trail;
  };

  const size = () => {
    const rect = cat.canvas?.getBoundingClientRect?.();
    return {
      width: rect?.width || cat.lastSize?.width || 1,
      height: rect?.height || cat.lastSize?.height || 1,
    };
  };

  const wanted = () => Boolean(cat.desktopDemo && cat.windowPose?.footprints && !cat.sm?.dragging);

  return {
    // After a painted frame: the new marks of the demo, stamped now.
    sample() {
      if (!wanted()) return 0;
      const contacts = takeContacts();
      if (!contacts || !Array.isArray(contacts.marks)) return 0;
      const prints = ensure();
      if (!prints) return 0;
      const at = now();
      let added = 0;
      for (const mark of contacts.marks) if (prints.add({ ...mark, at })) added += 1;
      return added;
    },
    // Paints the prints first and the cat's scene over them.
    draw(render) {
      const wp = cat.windowPose;
      if (trail && (!wanted() || wp.footprintToken !== token)) trail.clear();
      token = wanted() ? wp.footprintToken : null;
      // The canvas's box is read only while there is a trail.
      const { width, height } = trail ? size() : {};
      if (!trail || !trail.update(now(), height) || !cat.renderer) {
        render();
        return;
      }
      camera.right = width;
      camera.top = height;
      camera.updateProjectionMatrix();
      const renderer = cat.renderer;
      const auto = renderer.autoClear;
      renderer.autoClear = true;
      renderer.render(scene, camera);
      renderer.clearDepth();
      renderer.autoClear = false;
      try {
        render();
      } finally {
        renderer.autoClear = auto;
      }
    },
    get size() {
      return trail ? trail.size : 0;
    },
    get prints() {
      return trail ? trail.prints : [];
    },
    dispose() {
      trail?.dispose();
      trail = null;
      scene = null;
    },
  };
}
