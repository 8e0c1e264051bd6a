// The pet window's bridge object, buddyDesktop: reports through `overlay`
// and `utensil`, the relayed events of the brain and the tracking loop, and
// the idle window handler. Loaded right after the bridge script.
(function installPetApi(global) {
  'use strict';
  const fw = global.__FERNWICK__;
  const api = global.buddyDesktop;
  if (!fw || !api || fw.label !== 'pet') return;
  const { invoke, listen } = fw;
  const overlay = (action, value = null) => invoke('overlay', { action, value });
  const utensil = (action, data = null) => invoke('utensil', { action, data });
  const on = (name) => (callback) => listen(name)(callback);

  // Idle window requests wait for the brain's "idle-done" with their token.
  const idleWaits = new Map();
  let idleListening = false;
  function listenIdle() {
    if (idleListening) return;
    idleListening = true;
    listen('idle-done')((payload) => {
      const token = payload && typeof payload === 'object' ? payload.token : undefined;
      const wait = idleWaits.get(token);
      if (!wait) return;
      idleWaits.delete(token);
      if (payload.error) wait.reject(new Error(String(payload.error)));
      else wait.resolve(payload);
    });
  }

  Object.assign(api, {
    getStartupOptions: () => overlay('init'),
    ready: (revision) => overlay('ready', revision),
    visualReady: (revision) => overlay('show', revision),
    failed: (message, revision) => {
      const value = {};
      if (message !== undefined && message !== null) value.message = String(message);
      if (typeof revision === 'number' && Number.isFinite(revision)) value.revision = revision;
      return overlay('failed', value);
    },
    hover: (hit) => overlay('hover', hit === true),
    grab: () => overlay('grab'),
    move: () => overlay('move'),
    release: () => overlay('release'),
    playback: (status) => overlay('playback', status),
    activity: (status) => overlay('activity', status),
    snowSurface: (data) => {
      if (!data) return Promise.resolve(null);
      return overlay('snow-surface', {
        ...data,
        x: global.screenX,
        y: global.screenY,
        width: global.innerWidth,
        height: global.innerHeight,
      });
    },
    foodAnchor: (data) => utensil('anchor', data),
    footprints: (data) => utensil('prints', data),
    footAnchor: (data) => utensil('foot', data),
    followBody: (data) => utensil('follow', data),
    // Resolves once the listener is attached, so "ready" never outruns it.
    onOptions: (callback) => {
      const off = listen('options')(callback);
      return invoke('event.listen', { event: 'options' }).then(
        () => off,
        () => off,
      );
    },
    onCursor: on('cursor'),
    listen: on('input'),
    onTaskOverlay: on('task-overlay'),
    onLifeState: on('life-state'),
    onWindowPose: on('window-pose'),
    onStateAction: on('action'),
    onAccessoryPreview: on('accessory-preview'),
    onSnowEnabled: on('snow-enabled'),
    idleWindowSupported: fw.platform.os === 'windows' || fw.platform.supports('window-play'),
    startIdleWindow: (token, id, seconds) => {
      listenIdle();
      return new Promise((resolve, reject) => {
        idleWaits.set(token, { resolve, reject });
        overlay('idle', { token, id, seconds }).catch((error) => {
          idleWaits.delete(token);
          reject(error);
        });
      });
    },
    cancelIdleWindow: (token) => overlay('idle', { token, cancel: true }),
    accessoryResource: fw.accessoryResource,
  });
})(window);
