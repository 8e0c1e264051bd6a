// The main window's cursor-widget controller: the catalogue of built-in
// widget packages, the user's choices (settings section "widget"), the
// effective render settings of the chosen package, and the widget window
// turned on, off or retuned through `display` kind "widget". Its members are
// merged into the main window's controls.
//
// createWidgets(helpers, api, deps): helpers are the main bridge's
// ({get, save, invoke, files}); deps may replace fetchJson(path),
// writeClipboard(text) and now() so that tests drive them exactly.

import { requestAsset } from '../utils/asset-request.js';
import { isObject } from '../utils/values.js';

const ID_PATTERN = /^[a-z0-9-]+$/;
const FILE_PATTERN = /^[\w/-]+\.png$/i;
const POSES = ['active', 'idle', 'click'];
const MODES = ['PENDANT', 'ASCEND', 'FOLLOWER'];
const SECTION_KEYS = ['enabled', 'hidden', 'autoStart'];

export const WIDGET_ERRORS = Object.freeze({
  badId: '挂件 ID 无效',
  badPicture: '挂件图片路径无效',
  missing: '挂件不存在',
  inUse: '请先停止使用挂件',
});

const present = (v) => v !== undefined && v !== null;
const pick = (...values) => values.find(present);

// The stored section with its defaults.
export function readSection(raw) {
  const s = isObject(raw) ? raw : {};
  const section = {
    enabled: typeof s.enabled === 'boolean' ? s.enabled : false,
    hidden: typeof s.hidden === 'boolean' ? s.hidden : false,
    autoStart: typeof s.autoStart === 'boolean' ? s.autoStart : true,
    packageSettings: isObject(s.packageSettings) ? { ...s.packageSettings } : {},
    installed: Array.isArray(s.installed) ? s.installed.filter((id) => typeof id === 'string') : [],
    recycled: Array.isArray(s.recycled) ? s.recycled.filter(isObject) : [],
  };
  if (typeof s.petId === 'string') section.petId = s.petId;
  return section;
}

// A package record from its id and manifest.
export function loadPackage(id, manifest) {
  if (typeof id !== 'string' || !ID_PATTERN.test(id)) throw new Error(WIDGET_ERRORS.badId);
  const m = isObject(manifest) ? manifest : {};
  const cursor = isObject(m.cursor) ? m.cursor : {};
  const given = isObject(cursor.poses) ? cursor.poses : {};
  const poses = {};
  for (const name of POSES) {
    const pose = given[name];
    if (name === 'click' && pose === undefined) continue;
    if (!isObject(pose) || typeof pose.file !== 'string' || !FILE_PATTERN.test(pose.file)) {
      throw new Error(WIDGET_ERRORS.badPicture);
    }
    poses[name] = { ...pose, pivotY: present(pose.pivotY) ? pose.pivotY : 0, src: `/packages/${id}/${pose.file}` };
  }
  const follower = isObject(cursor.follower) ? cursor.follower : {};
  const click = isObject(cursor.leftClick) ? cursor.leftClick : {};
  return {
    id,
    name: typeof m.name === 'string' ? m.name : id,
    version: typeof m.version === 'string' ? m.version : '',
    settings: isObject(m.settings) ? m.settings : {},
    poses,
    preview: poses.active.src,
    behavior: {
      mode: MODES.includes(cursor.mode) ? cursor.mode : 'PENDANT',
      offsetX: pick(follower.offsetX, 28),
      offsetY: pick(follower.offsetY, 36),
      followSpeed: pick(follower.followSpeed, 0.16),
    },
    leftClick: {
      nudge: click.nudge !== false,
      distance: pick(click.distance, 18),
      durationMs: pick(click.durationMs, 220),
    },
  };
}

// What the widget window renders for `pkg` under the section's choices.
export function effectiveSettings(pkg, section, overlay = null) {
  const stored = isObject(section.packageSettings[pkg.id]) ? section.packageSettings[pkg.id] : {};
  const merged = {
    ...pkg.settings,
    ...stored,
    ...(isObject(overlay) ? overlay : {}),
    petId: section.petId,
    enabled: section.enabled,
    hidden: section.hidden,
    autoStart: section.autoStart,
  };
  const mode = present(merged.mode) && merged.mode !== 'auto' ? merged.mode : pick(pkg.behavior.mode, 'PENDANT');
  const entry = isObject(merged.offsets) && isObject(merged.offsets[mode]) ? merged.offsets[mode] : {};
  return {
    ...merged,
    mode,
    behavior: {
      mode,
      offsetX: pick(entry.x, merged.offsetX, pkg.behavior.offsetX),
      offsetY: pick(entry.y, merged.offsetY, pkg.behavior.offsetY),
      followSpeed: pick(merged.followSpeed, pkg.behavior.followSpeed),
    },
    leftClick: {
      nudge: pick(merged.nudge, pkg.leftClick.nudge),
      distance: pick(merged.clickDistance, pkg.leftClick.distance),
      durationMs: pick(merged.clickDurationMs, pkg.leftClick.durationMs),
    },
  };
}

// What the widget window is given for `pkg`: its render settings and its
// pictures, with the package's own widget size, at which its connector
// offsets were measured (the window scales them with the picture).
export function widgetOptions(pkg, section, overlay = null) {
  const assets = { poses: pkg.poses };
  const own = pkg.settings.size;
  if (typeof own === 'number' && Number.isFinite(own) && own > 0) assets.baseSize = own;
  return { settings: effectiveSettings(pkg, section, overlay), assets };
}

const defaultFetchJson = (path) => requestAsset(path, 'json');

export async function createWidgets(helpers, api = null, deps = {}) {
  const fetchJson = deps.fetchJson || defaultFetchJson;
  const writeClipboard = deps.writeClipboard || ((text) => navigator.clipboard.writeText(text));
  const now = deps.now || (() => Date.now());
  const invoke = helpers.invoke;
  const files = helpers.files || ((action, data) => invoke('files', { action, data }));

  let section = readSection(await helpers.get('widget'));
  const catalogue = await fetchJson('/widgets.json');
  if (!Array.isArray(catalogue)) throw new Error('/widgets.json: not a list');
  const packages = await Promise.all(
    catalogue.map(async (id) => {
      if (typeof id !== 'string' || !ID_PATTERN.test(id)) throw new Error(WIDGET_ERRORS.badId);
      return loadPackage(id, await fetchJson(`/packages/${id}/widget.json`));
    }),
  );
  const byId = new Map(packages.map((p) => [p.id, p]));
  let running = false;

  const chosen = () => (present(section.petId) ? byId.get(section.petId) || null : null);
  const settingsOf = (overlay = null) => {
    const pkg = chosen();
    return pkg ? effectiveSettings(pkg, section, overlay) : null;
  };

  function snapshot() {
    const inUse = section.enabled ? section.petId : undefined;
    return {
      settings: settingsOf(),
      status: { running },
      packages: packages.map((p) => ({ ...p, installed: section.installed.includes(p.id) || p.id === inUse })),
    };
  }

  // One change at a time, in order; a failed one does not block the next.
  let queue = Promise.resolve();
  function serial(step) {
    const run = queue.then(step);
    queue = run.catch(() => {});
    return run;
  }

  async function synchronise({ persist = true, overlay = null } = {}) {
    const pkg = chosen();
    const on = Boolean(pkg) && section.enabled && !section.hidden;
    const options = pkg ? widgetOptions(pkg, section, overlay) : { settings: null, assets: { poses: {} } };
    await invoke('display', { kind: 'widget', enabled: on, options });
    running = on;
    if (persist) await helpers.save('widget', { ...section });
    return snapshot();
  }

  function install(id) {
    if (!byId.has(id)) throw new Error(WIDGET_ERRORS.missing);
    const installed = section.installed.includes(id) ? section.installed : [...section.installed, id];
    section = { ...section, installed, recycled: section.recycled.filter((r) => r.id !== id) };
  }

  const members = {
    restore: () =>
      serial(async () => {
        if (!section.autoStart || !chosen()) return snapshot();
        return synchronise({ persist: false });
      }),
    getWidgets: () => serial(async () => snapshot()),
    installWidget: (id) =>
      serial(async () => {
        install(id);
        return synchronise();
      }),
    useWidget: (id) =>
      serial(async () => {
        install(id);
        section = { ...section, petId: id, enabled: true, hidden: false };
        return synchronise();
      }),
    removeWidget: (id) =>
      serial(async () => {
        const pkg = byId.get(id);
        if (!pkg || (id === section.petId && section.enabled)) throw new Error(WIDGET_ERRORS.inUse);
        section = {
          ...section,
          installed: section.installed.filter((x) => x !== id),
          recycled: [...section.recycled, { id, type: 'widget', name: pkg.name, deletedAt: now(), restorable: true }],
        };
        return synchronise();
      }),
    listRecycle: () => serial(async () => section.recycled.map((r) => ({ ...r }))),
    restoreRecycle: (id) =>
      serial(async () => {
        install(id);
        return synchronise();
      }),
    purgeRecycle: (id) =>
      serial(async () => {
        const packageSettings = { ...section.packageSettings };
        delete packageSettings[id];
        section = { ...section, packageSettings, recycled: section.recycled.filter((r) => r.id !== id) };
        return synchronise();
      }),
    updateWidgets: (patch) =>
      serial(async () => {
        const given = isObject(patch) ? patch : {};
        const next = { ...section };
        const own = {};
        for (const [key, value] of Object.entries(given)) {
          if (SECTION_KEYS.includes(key)) next[key] = value === true;
          else own[key] = value;
        }
        if (Object.keys(own).length > 0 && present(next.petId)) {
          const current = isObject(next.packageSettings[next.petId]) ? next.packageSettings[next.petId] : {};
          next.packageSettings = { ...next.packageSettings, [next.petId]: { ...current, ...own } };
        }
        section = next;
        return synchronise();
      }),
    tuneWidgets: (values) =>
      serial(async () => synchronise({ persist: false, overlay: isObject(values) ? values : null })),
    resetWidgets: () =>
      serial(async () => {
        if (present(section.petId)) {
          const packageSettings = { ...section.packageSettings };
          delete packageSettings[section.petId];
          section = { ...section, packageSettings };
        }
        return synchronise();
      }),
    copyWidgetConfig: () =>
      serial(async () => {
        await writeClipboard(JSON.stringify(settingsOf(), null, 2));
        return true;
      }),
    exportWidgetConfig: () => serial(async () => files('exportWidget', settingsOf())),
    kickWidget: () => invoke('pet_control', { action: 'kick' }),
  };
  void api;
  return members;
}
