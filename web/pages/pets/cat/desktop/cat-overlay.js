// The pet window's page: mounts the cat (or the beagle) into #cat-host,
// prepares the whole outfit while the window is hidden and asks to be shown
// only when a complete frame can be drawn, takes the mouse only while the
// cursor is over the pet, drags the window by the pet, forwards the relayed
// input and control messages to the pet interface and reports back to the
// brain in the main window.

const REPORT_MS = 200;
const BODY_MS = 80;
const TAP_RELEASE_MS = 65;
const TAP_KEYS = ['KeyF', 'KeyJ'];
const RUNTIME_ONLY = ['enabled', 'startupRevision', 'longIdlePlayback'];

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const errorText = (error) => (error && error.message !== undefined ? String(error.message) : String(error));

export function optionsKey(options) {
  const rest = { ...options };
  for (const key of RUNTIME_ONLY) delete rest[key];
  return JSON.stringify(rest);
}

// env: { win, doc, api, loadEngine(isDog), loadAudio(), loadCancel(), now(), setTimeout, setInterval, clearInterval }
export function createPetHost(env) {
  const { win, doc, api } = env;
  const now = env.now || (() => win.performance.now());
  const later = env.setTimeout || ((fn, ms) => win.setTimeout(fn, ms));
  const every = env.setInterval || ((fn, ms) => win.setInterval(fn, ms));
  const stopEvery = env.clearInterval || ((id) => win.clearInterval(id));
  const isDog = new URLSearchParams(win.location.search).get('petType') === 'dog';
  const host = doc.getElementById('cat-host');

  const s = {
    isDog,
    snowEnabled: false,
    revision: -1,
    startupRevision: null,
    active: false,
    shown: false,
    preparation: 0,
    outfitReady: null,
    optionsKey: null,
    point: null,
    hit: false,
    pointer: null,
    bodySentAt: -Infinity,
    tapSide: 0,
  };
  let pet = null;
  let audio = null;
  let cancel = null;
  let reportTimer = null;
  let disposed = false;
  const unsubscribe = [];

  const audioInput = (event) => { try { audio && audio.input && audio.input(event); } catch (e) { console.error(e); } };
  const clearAudio = () => audioInput({ type: 'clear' });
  const syncAudio = () => { try { audio && audio.sync && audio.sync(); } catch (e) { console.error(e); } };
  const report = (promise) => { if (promise && promise.catch) promise.catch(() => {}); };

  // --- click-through: the page's hit state and the window's input state move together
  function setHit(next) {
    if (next === s.hit) return;
    s.hit = next;
    report(api.hover(next));
    if (isDog && pet && pet.canvas) pet.canvas.style.cursor = next ? 'grab' : 'default';
  }

  function updateHover() {
    if (!pet || s.pointer !== null) return;
    if (pet.interacting) {
      setHit(true);
      return;
    }
    const p = s.point;
    const over = Boolean(p) && Boolean(isDog ? pet.hitDog && pet.hitDog(p.u, p.v) : pet.hitCat && pet.hitCat(p.u, p.v));
    setHit(over);
  }

  // --- drag -----------------------------------------------------------------------
  function startDrag(pointerId) {
    s.pointer = pointerId ?? 1;
    try { pet.canvas.setPointerCapture(s.pointer); } catch (_) { /* a synthetic pointer */ }
    report(api.grab());
    pet.setDrag(true);
  }

  function endDrag() {
    if (s.pointer === null) return;
    const id = s.pointer;
    s.pointer = null;
    report(api.release());
    if (pet) pet.setDrag(false);
    try { if (pet && pet.canvas.hasPointerCapture(id)) pet.canvas.releasePointerCapture(id); } catch (_) { /* gone */ }
    updateHover();
  }

  function canvasPoint(event) {
    const rect = pet.canvas.getBoundingClientRect();
    if (!(rect.width > 0 && rect.height > 0)) return null;
    return { u: (event.clientX - rect.left) / rect.width, v: (event.clientY - rect.top) / rect.height };
  }

  function pointAt(point) {
    s.point = point;
    if (s.shown && point) {
      if (pet.trackPointer) pet.trackPointer(point.u, point.v);
      if (s.pointer === null) {
        if (pet.hoverPet) pet.hoverPet(point.u, point.v);
        if (cancel) cancel.moved(point);
      }
    }
    updateHover();
  }

  // --- reports ------------------------------------------------------------------------
  function startReports() {
    if (reportTimer !== null) return;
    reportTimer = every(() => {
      if (!s.shown || !pet) return;
      try {
        const status = pet.idleActionStatus ? pet.idleActionStatus() : {};
        report(api.playback({ ...(status || {}), eyes: pet.eyeActionStatus ? pet.eyeActionStatus() ?? null : null }));
        const foot = pet.footAnchor ? pet.footAnchor() : null;
        if (foot) report(api.footAnchor(foot));
        if (!isDog && pet.activityStatus) report(api.activity(pet.activityStatus()));
      } catch (error) {
        console.error(error);
      }
    }, REPORT_MS);
  }

  function stopReports() {
    if (reportTimer !== null) stopEvery(reportTimer);
    reportTimer = null;
  }

  function afterFrame() {
    if (!s.shown || !pet) return;
    if (cancel) cancel.sync(s.point);
    updateHover();
    const anchor = pet.foodAnchor ? pet.foodAnchor() : null;
    if (anchor) report(api.foodAnchor(anchor));
    const prints = pet.takeFootprints ? pet.takeFootprints() : null;
    if (prints && (!Array.isArray(prints) || prints.length)) report(api.footprints(prints));
    const t = now();
    if (t - s.bodySentAt >= BODY_MS) {
      s.bodySentAt = t;
      const body = pet.followBody ? pet.followBody() : null;
      if (body) report(api.followBody(body));
      if (s.snowEnabled && pet.snowSurface) report(api.snowSurface(pet.snowSurface()));
    }
  }

  // --- outfit and the show handshake ------------------------------------------------------
  async function prepareOutfit() {
    const number = ++s.preparation;
    const stale = () => number !== s.preparation || disposed;
    try {
      if (!s.outfitReady) s.outfitReady = Promise.resolve(pet.waitForAccessories(undefined, { visibleOnly: true }));
      try {
        await s.outfitReady;
      } catch (error) {
        // One accessory that cannot load: the pet is shown without it.
        s.outfitReady = null;
        if (stale()) return;
        console.error('桌宠配件加载失败：' + errorText(error));
        report(api.reportError('桌宠配件加载失败：' + errorText(error)));
      }
      if (stale()) return;
      pet.renderNow();
      if (!s.active) return;
      const answer = await api.visualReady(s.revision);
      if (stale() || !s.active) return;
      if (answer !== true) return; // null or false: the revision moved on, wait for the next options
      s.shown = true;
      pet.setDesktopPaused(false);
      syncAudio();
      updateHover();
      startReports();
    } catch (error) {
      if (stale()) return;
      s.outfitReady = null;
      s.optionsKey = null;
      console.error('桌宠整套外观加载失败', error);
      if (s.active) report(api.failed(errorText(error), s.revision));
    }
  }

  function syncOptions(options) {
    if (!isObject(options) || !pet) return;
    const revision = Number.isFinite(options.startupRevision) ? options.startupRevision : 0;
    if (revision <= s.revision) return;
    if ((options.petType === 'dog') !== isDog) return;
    s.revision = revision;
    s.active = options.enabled === true;
    if (audio && audio.options) audio.options(options);
    syncAudio();
    const key = optionsKey(options);
    if (key !== s.optionsKey) {
      s.optionsKey = key;
      s.outfitReady = null;
      if (isDog || revision !== s.startupRevision) pet.setOptions({ ...options, overallScale: 1 });
    }
    doc.body.style.background = options.showDesktopBackground && typeof options.desktopBackgroundColor === 'string'
      ? options.desktopBackgroundColor : 'transparent';
    if (!s.active) {
      s.shown = false;
      stopReports();
      endDrag();
      s.point = null;
      setHit(false);
      clearAudio();
    }
    if (!s.shown) {
      pet.setDesktopPaused(true);
      prepareOutfit();
    } else {
      syncAudio();
      updateHover();
    }
  }

  // --- relayed input ------------------------------------------------------------------------
  function onInput(event) {
    if (!s.shown || !isObject(event) || !pet) return;
    if (event.type === 'tap') {
      if (pet.windowInteracting || pet.holdingSign) return;
      const code = TAP_KEYS[s.tapSide];
      s.tapSide = 1 - s.tapSide;
      const press = { type: 'key', code, down: true, anonymous: true };
      audioInput(press);
      pet.activity(press);
      later(() => {
        if (disposed) return;
        const release = { ...press, down: false };
        audioInput(release);
        pet.activity(release);
      }, TAP_RELEASE_MS);
      return;
    }
    if (!pet.holdingSign) audioInput(event);
    if (pet.windowInteracting) return;
    const leftUp = event.type === 'button' && event.button === 1 && event.down === false;
    if (leftUp && s.pointer !== null) {
      endDrag();
      return;
    }
    if ((event.type === 'button' || event.type === 'move') && (pet.interacting || (s.hit && pet.interactionEnabled))) {
      if (leftUp && pet.endInteraction) pet.endInteraction();
      return;
    }
    pet.activity(event);
  }

  function wireCanvas() {
    const canvas = pet.canvas;
    if (pet.setDragHandler) pet.setDragHandler((event) => { if (s.shown && s.pointer === null) startDrag(event.pointerId); });
    canvas.addEventListener('pointermove', (event) => {
      if (s.pointer !== null && event.pointerId === s.pointer) {
        if (!(event.buttons & 1)) endDrag();
        else report(api.move());
        return;
      }
      if (s.active) pointAt(canvasPoint(event));
    });
    canvas.addEventListener('pointerleave', () => {
      if (s.pointer !== null) return;
      s.point = null;
      if (cancel && cancel.left) cancel.left();
      updateHover();
    });
    canvas.addEventListener('pointerdown', (event) => {
      if (event.button !== 0 || !event.isPrimary || !s.shown || s.pointer !== null) return;
      const point = canvasPoint(event);
      const over = point && (isDog ? pet.hitDog && pet.hitDog(point.u, point.v) : pet.hitCat && pet.hitCat(point.u, point.v));
      if (!over) return;
      if (event.ctrlKey && event.altKey && pet.feeding) return;
      // A press on one of the cat's parts belongs to the petting surface
      // first; it hands the press to the drag once it has moved far enough.
      if (pet.pressing) return;
      startDrag(event.pointerId);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      canvas.addEventListener(type, (event) => { if (event.pointerId === s.pointer) endDrag(); });
    }
    win.addEventListener('blur', () => endDrag());
  }

  function wireControls() {
    const add = (off) => { if (typeof off === 'function') unsubscribe.push(off); };
    add(api.onCursor((value) => {
      if (!s.active || !isObject(value)) return;
      const point = Number.isFinite(value.u) && Number.isFinite(value.v) ? { u: value.u, v: value.v } : null;
      pointAt(point);
    }));
    add(api.listen(onInput));
    // The beagle has no window poses, life states, task overlay or demos.
    add(api.onWindowPose((pose) => pet.setWindowPose && pet.setWindowPose(pose)));
    add(api.onLifeState((value) => pet.setLifeState && pet.setLifeState(value)));
    add(api.onTaskOverlay((value) => {
      const alert = isObject(value) && isObject(value.alert) && typeof value.alert.text === 'string' && value.alert.text;
      if (!isDog && alert && !pet.holdingSign) clearAudio();
      if (pet.setTaskOverlay) pet.setTaskOverlay(value);
    }));
    add(api.onStateAction((id) => {
      if (pet.setDemoLoop) {
        pet.setDemoLoop(false, 'tail');
        pet.setDemoLoop(false, 'idle');
      }
      if (pet.demo) pet.demo(id);
      if (cancel) {
        if (id === 'pet') cancel.started(s.point);
        else cancel.sync(s.point);
      }
    }));
  }

  async function start() {
    try {
      if (!isDog) unsubscribe.push(api.onSnowEnabled((on) => { s.snowEnabled = on === true; }));
      const [mount, options, audioModule, cancelModule] = await Promise.all([
        env.loadEngine(isDog),
        api.getStartupOptions(),
        env.loadAudio ? env.loadAudio().catch((e) => { console.error(e); return null; }) : null,
        env.loadCancel ? env.loadCancel().catch((e) => { console.error(e); return null; }) : null,
      ]);
      if (disposed) return;
      const startup = isObject(options) ? options : {};
      s.startupRevision = Number.isFinite(startup.startupRevision) ? startup.startupRevision : 0;
      if (audioModule && audioModule.createPetAudio) {
        try {
          let current = startup;
          audio = audioModule.createPetAudio(() => current);
          audio.options = (next) => { current = next; };
        } catch (error) {
          console.error(error);
        }
      }
      const name = isDog ? '比格犬' : '小猫';
      doc.title = '键盘蕨友 · ' + name;
      host.setAttribute('aria-label', name);
      unsubscribe.push(api.onAccessoryPreview((configs) => {
        for (const config of Array.isArray(configs) ? configs : [configs]) {
          try {
            if (pet && pet.applyAccessoryPreview) pet.applyAccessoryPreview(config);
          } catch (error) {
            console.error('桌面配件同步失败：' + errorText(error));
          }
        }
      }));
      pet = mount(host, () => report(api.failed(undefined, s.revision)), afterFrame,
        { ...startup, overallScale: 1, externalKeyboardAudio: true });
      if (cancelModule && cancelModule.createDesktopPetCancel) {
        cancel = cancelModule.createDesktopPetCancel(pet, () => ({ width: pet.canvas.clientWidth, height: pet.canvas.clientHeight }));
      }
      if (api.idleWindowSupported && pet.setIdleWindowHandler) {
        pet.setIdleWindowHandler({ start: api.startIdleWindow, cancel: api.cancelIdleWindow });
      }
      if (pet.setInteractionDragHandler) {
        pet.setInteractionDragHandler((event) => {
          setHit(true);
          startDrag(event && event.pointerId);
          report(api.move());
        });
      }
      wireCanvas();
      wireControls();
      syncOptions(startup);
      const off = await api.onOptions((next) => {
        try {
          syncOptions(next);
        } catch (error) {
          console.error(error);
          report(api.failed(errorText(error), s.revision));
        }
      });
      if (typeof off === 'function') unsubscribe.push(off);
      await api.ready(s.revision);
    } catch (error) {
      console.error('桌宠启动失败', error);
      // The real reason, and the revision, so a stale page cannot close the current pet.
      const revision = s.revision >= 0 ? s.revision : s.startupRevision;
      report(api.failed(errorText(error), revision === null ? undefined : revision));
    }
  }

  function dispose() {
    if (disposed) return;
    s.preparation += 1;
    stopReports();
    endDrag();
    disposed = true;
    for (const off of unsubscribe.splice(0)) { try { off(); } catch (_) { /* gone */ } }
    try { if (audio && audio.dispose) audio.dispose(); } catch (_) { /* gone */ }
    try { if (pet) pet.dispose(); } catch (_) { /* gone */ }
  }

  return { start, dispose, state: s, get pet() { return pet; } };
}

// The page itself: started only inside the pet window, whose bridge object exists.
export function startPetPage(win) {
  const doc = win.document;
  const petHost = createPetHost({
    win,
    doc,
    api: { ...win.buddyDesktop, reportError: (text) => win.__FERNWICK__.reportError(text) },
    loadEngine: async (dog) => {
      if (dog) return (await import('../../dog/entry.js')).loadDogSource();
      return (await import('../entry.js')).loadCatSource();
    },
    loadAudio: () => import('../audio/runtime.js'),
    loadCancel: () => import('../interaction/desktop-pet-cancel.js'),
  });
  win.addEventListener('pagehide', () => petHost.dispose());
  win.__petHost = petHost;
  petHost.start();
  return petHost;
}

if (globalThis.buddyDesktop) startPetPage(globalThis);
