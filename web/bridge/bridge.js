// FernWick page bridge. Every page loads this classic script as the first
// element of its body (the build inserts it), so the window's bridge object
// exists before any page script runs.
//
// Contract with the native shell (src/shell/qt):
//
//   At document creation, in the main world, before any page script, the
//   shell injects
//     1. Qt's qwebchannel.js (from :/qtwebchannel/qwebchannel.js), and
//     2. window.__FERNWICK_HOST__ = {
//          label: "main" | "pet" | "food" | ... | "preview-0",
//          platform: { os: "linux" | "windows", features: ["raw-input", ...] },
//        }
//   and registers on the view's QWebChannel (qt.webChannelTransport) one
//   object per web view under the name "fernwickHost" with
//     slot   invoke(int id, QString name, QString argsJson)
//     signal reply(int id, bool ok, QString payload)
//            ok:  payload is the JSON text of the result ("null" when none)
//            !ok: payload is the error text, passed to the page unchanged
//     signal event(QString name, QString payloadJson)
//     signal events(QString joinedJson)
//            several events in one message, [[name, payload], ...] with
//            each payload as a JSON value; the bridge hands them to the
//            listeners one by one, in order, as if each had come alone
//   The caller's label is the label of the view the call came from, never
//   anything the page sends; the injected label only picks the global below.
//
//   Names with a "." are the shell's built-in commands, checked against the
//   window permissions ("Command <name> not allowed by ACL"):
//     event.listen {event}, event.unlisten {event}: the view receives `event`
//       signals only for names it listens to;
//     window.minimize, window.toggle_maximize, window.is_maximized,
//     window.close, window.start_dragging (main window only).
//   Every other name is one of the application's commands.
//
//   Tests replace the channel with a fake transport by giving
//   __FERNWICK_HOST__ a connect(callback) function that hands the callback an
//   object shaped like the channel's fernwickHost proxy
//   ({ invoke(id, name, argsJson), reply: { connect(fn) }, event: { connect(fn) },
//      events: { connect(fn) } (optional) }).
//
// What pages get:
//   window.__FERNWICK__ = { label, platform: { os, features, supports(name) },
//                           invoke, listen, reportError, accessoryResource }
//   and, by label, the window's bridge object (members added by the features
//   that own each page): main → quorvaneApi, pet → buddyDesktop,
//   food/water → catBowl, props → desktopProps, skin/snow → desktopSkinApi,
//   widget → cursorWidget; any other label gets none.
//   Pages gate platform features on __FERNWICK__.platform.supports(name),
//   never on navigator.platform.
//
// A classic script: the block keeps its helpers out of the global scope
// (strict code scopes functions declared in a block); only the globals above
// are published.
'use strict';
{
  const UNAVAILABLE = '原生接口不可用';

  function readPlatform(injected) {
    const platformInfo = injected.platform || {};
    const features = Object.freeze(Array.isArray(platformInfo.features) ? platformInfo.features.map(String) : []);
    return Object.freeze({
      os: typeof platformInfo.os === 'string' ? platformInfo.os : 'unknown',
      features,
      supports: (name) => features.includes(String(name)),
    });
  }

  // --- transport ----------------------------------------------------------
  // One plain object holds the channel's state; the functions below are the
  // steps of it.
  function createTransport(global, injected) {
    return {
      global,
      injected,
      host: null, // the fernwickHost proxy once the channel is up
      failed: null, // the reason when no channel can come up
      queued: [], // calls made before the channel was up
      pending: new Map(), // id → { resolve, reject }
      nextId: 1,
      handlers: new Map(), // event name → Set of callbacks
    };
  }

  function send(t, call) {
    t.pending.set(call.id, call);
    try {
      t.host.invoke(call.id, call.name, call.args);
    } catch (error) {
      t.pending.delete(call.id);
      call.reject(new Error(String((error && error.message) || error)));
    }
  }

  function onReply(t, id, ok, payload) {
    const call = t.pending.get(id);
    if (!call) return;
    t.pending.delete(id);
    if (ok) {
      let value = null;
      try {
        value = payload === '' || payload == null ? null : JSON.parse(payload);
      } catch (error) {
        call.reject(new Error('invalid reply: ' + String(error.message)));
        return;
      }
      call.resolve(value);
    } else {
      call.reject(new Error(String(payload)));
    }
  }

  function dispatch(t, name, payload) {
    const set = t.handlers.get(name);
    if (!set || set.size === 0) return;
    for (const callback of Array.from(set)) {
      try {
        callback(payload);
      } catch (error) {
        console.error('[fernwick bridge] listener of ' + name + ' failed', error);
      }
    }
  }

  function onEvent(t, name, payloadJson) {
    const set = t.handlers.get(name);
    if (!set || set.size === 0) return;
    let payload = null;
    try {
      payload = payloadJson === '' || payloadJson == null ? null : JSON.parse(payloadJson);
    } catch (error) {
      console.error('[fernwick bridge] event ' + name + ' carries invalid JSON');
      return;
    }
    dispatch(t, name, payload);
  }

  // Several events joined in one message: each goes to its listeners as if
  // it had come alone, in order.
  function onEvents(t, joinedJson) {
    let list = null;
    try {
      list = JSON.parse(joinedJson);
    } catch (error) {
      list = null;
    }
    if (!Array.isArray(list)) {
      console.error('[fernwick bridge] joined events carry invalid JSON');
      return;
    }
    for (const entry of list) {
      if (Array.isArray(entry) && typeof entry[0] === 'string')
        dispatch(t, entry[0], entry[1] === undefined ? null : entry[1]);
    }
  }

  function connected(t, proxy) {
    if (t.host || t.failed) return;
    if (!proxy || typeof proxy.invoke !== 'function') {
      fail(t, UNAVAILABLE);
      return;
    }
    t.host = proxy;
    if (proxy.reply && typeof proxy.reply.connect === 'function')
      proxy.reply.connect((id, ok, payload) => onReply(t, id, ok, payload));
    if (proxy.event && typeof proxy.event.connect === 'function')
      proxy.event.connect((name, payloadJson) => onEvent(t, name, payloadJson));
    if (proxy.events && typeof proxy.events.connect === 'function')
      proxy.events.connect((joinedJson) => onEvents(t, joinedJson));
    for (const call of t.queued.splice(0)) send(t, call);
  }

  function fail(t, reason) {
    if (t.host || t.failed) return;
    t.failed = reason;
    for (const call of t.queued.splice(0)) call.reject(new Error(reason));
  }

  // Tries to bring the channel up; false when there is nothing to connect to
  // (yet).
  function tryConnect(t) {
    const { global, injected } = t;
    try {
      if (typeof injected.connect === 'function') {
        injected.connect((proxy) => connected(t, proxy));
        return true;
      }
      const transport = global.qt && global.qt.webChannelTransport;
      if (typeof global.QWebChannel === 'function' && transport) {
        new global.QWebChannel(transport, (channel) => connected(t, channel.objects.fernwickHost));
        return true;
      }
    } catch (error) {
      console.error('[fernwick bridge] channel failed', error);
      fail(t, UNAVAILABLE);
      return true;
    }
    return false;
  }

  // The transport normally exists before any page script; when it does not,
  // give it until the document is parsed, then fail the queued calls.
  function connect(t) {
    if (tryConnect(t)) return;
    const doc = t.global.document;
    if (doc && doc.readyState === 'loading') {
      doc.addEventListener(
        'DOMContentLoaded',
        () => {
          if (!tryConnect(t)) fail(t, UNAVAILABLE);
        },
        { once: true },
      );
    } else {
      fail(t, UNAVAILABLE);
    }
  }

  // --- page interface -----------------------------------------------------
  function invoke(t, command, args) {
    const name = String(command);
    let argsJson;
    try {
      argsJson = JSON.stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(new Error(String(error.message)));
    }
    return new Promise((resolve, reject) => {
      const call = { id: t.nextId++, name, args: argsJson, resolve, reject };
      if (t.host) send(t, call);
      else if (t.failed) reject(new Error(t.failed));
      else t.queued.push(call);
    });
  }

  function subscribe(t, name, callback) {
    let set = t.handlers.get(name);
    if (!set) {
      set = new Set();
      t.handlers.set(name, set);
    }
    const first = set.size === 0;
    set.add(callback);
    if (first) {
      invoke(t, 'event.listen', { event: name }).catch((error) => {
        console.error('[fernwick bridge] cannot listen to ' + name + ': ' + error.message);
      });
    }
    let active = true;
    return function unsubscribe() {
      if (!active) return;
      active = false;
      const current = t.handlers.get(name);
      if (!current) return;
      current.delete(callback);
      if (current.size === 0) {
        t.handlers.delete(name);
        invoke(t, 'event.unlisten', { event: name }).catch(() => {});
      }
    };
  }

  // listen(name) returns a function that subscribes a callback to the
  // event and returns the function that unsubscribes it.
  function listen(t, name) {
    const eventName = String(name);
    return function on(callback) {
      if (typeof callback !== 'function') throw new TypeError('listener must be a function');
      return subscribe(t, eventName, callback);
    };
  }

  // --- accessory resources ----------------------------------------------------
  // The accessory command answers the model as base64 text; pages get the
  // bytes and, outside a shop preview, an object URL the model loader
  // fetches at once (revoked after a minute).
  const MODEL_URL_LIFETIME_MS = 60000;

  function decodeBase64(global, text) {
    const U8 = global.Uint8Array;
    if (typeof U8.fromBase64 === 'function') return U8.fromBase64(text);
    const raw = global.atob(text);
    const bytes = new U8(raw.length);
    for (let i = 0; i < raw.length; i += 1) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  async function accessoryResource(t, code, options = {}) {
    const { global } = t;
    const opts = options && typeof options === 'object' ? options : {};
    const answer = await invoke(t, 'accessory', { code, options: opts });
    const resource = {
      config: answer ? answer.config : undefined,
      modelVersion: answer ? answer.modelVersion : undefined,
      configVersion: answer ? answer.configVersion : undefined,
      bytes: undefined,
      modelURL: undefined,
    };
    if (answer && typeof answer.bytes === 'string') {
      resource.bytes = decodeBase64(global, answer.bytes);
      if (!opts.preview && global.URL && typeof global.URL.createObjectURL === 'function') {
        const url = global.URL.createObjectURL(new global.Blob([resource.bytes], { type: 'model/gltf-binary' }));
        resource.modelURL = url;
        global.setTimeout(() => global.URL.revokeObjectURL(url), MODEL_URL_LIFETIME_MS);
      }
    }
    return resource;
  }

  // --- the window's bridge object -------------------------------------------
  // Each feature adds its members to its window's object; the shared members
  // are made here. `page` is {label, invoke, subscribe, reportError}.
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const utensil = (page, action) => page.invoke('utensil', { action, data: null });

  // The food and water bowls: their own "bowl" messages, the stored bowl
  // on "ready", the drag and the refill.
  function bowlObject(page) {
    return {
      // Resolves with the unsubscribe function once the stored bowl
      // has been passed to fn.
      listen(fn) {
        if (typeof fn !== 'function') throw new TypeError('listener must be a function');
        const off = page.subscribe('bowl', (payload) => {
          if (isObject(payload) && payload.kind === page.label) fn(payload);
        });
        return utensil(page, 'ready').then((stored) => {
          fn(stored);
          return off;
        });
      },
      dragStart: () => utensil(page, 'start'),
      dragMove: () => utensil(page, 'move'),
      dragEnd: () => utensil(page, 'end'),
      refill: () => utensil(page, 'refill'),
    };
  }

  // One props state applied to the layer's listener: piles gone from the
  // food are removed, the others upserted, then the footprints.
  function applyProps(piles, call, props) {
    if (!isObject(props)) return;
    const food = Array.isArray(props.food)
      ? props.food.filter((pile) => isObject(pile) && pile.id !== undefined && pile.id !== null)
      : [];
    const ids = new Set(food.map((pile) => String(pile.id)));
    for (const id of Array.from(piles)) {
      if (ids.has(id)) continue;
      piles.delete(id);
      call('onFoodRemove', id);
    }
    for (const pile of food) {
      piles.add(String(pile.id));
      call('onFoodUpsert', pile);
    }
    if (!props.trail) call('onClearFootprints');
    else if (Array.isArray(props.marks)) for (const mark of props.marks) call('onFootprint', mark);
  }

  // The props layer: the state answered by "ready" first, then every
  // "props" message in order (those that come earlier wait for it).
  function propsObject(page) {
    return {
      listen(api) {
        if (!api || typeof api !== 'object') throw new TypeError('listener must be an object');
        const piles = new Set();
        const call = (name, value) => {
          if (typeof api[name] !== 'function') return;
          try {
            api[name](value);
          } catch (error) {
            console.error('[fernwick bridge] props ' + name + ' failed', error);
          }
        };
        const apply = (props) => applyProps(piles, call, props);
        let ready = false;
        const early = [];
        const off = page.subscribe('props', (payload) => {
          if (ready) apply(payload);
          else early.push(payload);
        });
        const flush = () => {
          ready = true;
          for (const payload of early.splice(0)) apply(payload);
        };
        return utensil(page, 'ready').then(
          (stored) => {
            apply(stored);
            flush();
            return off;
          },
          (error) => {
            flush();
            throw error;
          },
        );
      },
    };
  }

  // The skin and snow layers: the skin options on "init", the apply
  // answer of the skin layer, the desktop's windows for the snow ledges,
  // and the options and pointer events.
  function skinObject(page) {
    const overlay = (action, value = null) => page.invoke('overlay', { action, value });
    const on = (name) => (fn) => {
      if (typeof fn !== 'function') throw new TypeError('listener must be a function');
      return page.subscribe(name, fn);
    };
    return {
      layer: page.label,
      get: () => overlay('init'),
      rendered: (payload) => overlay('rendered', payload),
      surfaces: () => page.invoke('surfaces', {}),
      onChange: on('skin-change'),
      onPointer: on('skin-pointer'),
      reportError: page.reportError,
    };
  }

  // The cursor widget: its options, the pointer asked once, the window
  // shown when the page is ready, and its events.
  function widgetObject(page) {
    const overlay = (action, value) => page.invoke('overlay', value === undefined ? { action } : { action, value });
    const subscribeTo = (name, fn) => {
      if (typeof fn !== 'function') throw new TypeError('listener must be a function');
      return page.subscribe(name, fn);
    };
    return {
      initialize: () => overlay('init'),
      pointer: () => overlay('widget-pointer'),
      ready: () => overlay('ready'),
      reportError: page.reportError,
      onFrame: (fn) => subscribeTo('frame', fn),
      onSettings: (fn) => subscribeTo('settings', fn),
      onImpact: (fn) => subscribeTo('impact', fn),
    };
  }

  const BRIDGE_OBJECTS = {
    main: () => ['quorvaneApi', {}],
    pet: () => ['buddyDesktop', {}],
    food: (page) => ['catBowl', bowlObject(page)],
    water: (page) => ['catBowl', bowlObject(page)],
    props: (page) => ['desktopProps', propsObject(page)],
    skin: (page) => ['desktopSkinApi', skinObject(page)],
    snow: (page) => ['desktopSkinApi', skinObject(page)],
    widget: (page) => ['cursorWidget', widgetObject(page)],
  };

  function installFernwickBridge(global) {
    if (global.__FERNWICK__) return;
    const injected = global.__FERNWICK_HOST__ || {};
    const label = typeof injected.label === 'string' ? injected.label : '';
    const t = createTransport(global, injected);
    const page = {
      label,
      invoke: (command, args) => invoke(t, command, args),
      subscribe: (name, callback) => subscribe(t, name, callback),
      reportError: (message) => invoke(t, 'report', { message: String(message) }),
    };
    const fernwick = Object.freeze({
      label,
      platform: readPlatform(injected),
      invoke: page.invoke,
      listen: (name) => listen(t, name),
      reportError: page.reportError,
      accessoryResource: (code, options) => accessoryResource(t, code, options),
    });
    Object.defineProperty(global, '__FERNWICK__', {
      value: fernwick,
      enumerable: false,
      configurable: false,
      writable: false,
    });
    const make = Object.prototype.hasOwnProperty.call(BRIDGE_OBJECTS, label) ? BRIDGE_OBJECTS[label] : null;
    if (make) {
      const [globalName, object] = make(page);
      global[globalName] = object;
    }
    connect(t);
  }

  installFernwickBridge(window);
}
