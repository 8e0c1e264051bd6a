// The cursor client of the main window: every method calls the native
// `cursor` command with {action, data}, and the page-side half of the role
// mapping turns a product's scanned files into one file per cursor role.
import { CURSOR_ROLES, CURSOR_ROLE_DETAILS } from '../utils/cursor-roles.js';
import { isObject } from '../utils/values.js';

// The names a product's files are tried under for one role, in order.
export function roleNameCandidates(description, role) {
  const manifest = isObject(description && description.manifest) ? description.manifest : {};
  const items = Array.isArray(manifest.items) ? manifest.items : [];
  const item = items.find((entry) => isObject(entry) && entry.registry_name === role.registryName);
  const declared = item && typeof item.cur === 'string' ? [item.cur.replace(/\\/g, '/')] : [];
  const direct = [`${role.registryName}.cur`, `${role.registryName}.ani`];
  const custom = Boolean(description && description.custom);
  return custom ? [...direct, ...declared, ...role.candidates] : [...declared, ...direct, ...role.candidates];
}

// role name → the scanned file {name, path} it maps to; roles without a
// match are left out. Names are compared without letter case.
export function mapProductRoles(description) {
  const files = isObject(description && description.files) ? Object.values(description.files) : [];
  const scanned = files.filter((file) => isObject(file) && typeof file.name === 'string');
  const mapped = {};
  for (const role of CURSOR_ROLES) {
    for (const name of roleNameCandidates(description, role)) {
      const wanted = name.toLowerCase();
      const file = scanned.find((f) => f.name.toLowerCase() === wanted);
      if (file) {
        mapped[role.registryName] = file;
        break;
      }
    }
  }
  return mapped;
}

export function systemCursorRows(scheme) {
  const values = isObject(scheme && scheme.values) ? scheme.values : {};
  return CURSOR_ROLES.map(({ registryName }) => ({
    registryName,
    title: CURSOR_ROLE_DETAILS[registryName].title,
    description: CURSOR_ROLE_DETAILS[registryName].description,
    value: typeof values[registryName] === 'string' ? values[registryName] : '',
  }));
}

export function createCursors(invoke) {
  const call = (action, data = {}) => invoke('cursor', { action, data });

  async function getSystemCursors() {
    const scheme = await call('getSystemCursors');
    return { scheme: scheme && typeof scheme.scheme === 'string' ? scheme.scheme : '', rows: systemCursorRows(scheme) };
  }

  const describe = (name) => call('productDetail', { name });

  async function productDetail(name) {
    const description = await describe(name);
    const mapped = mapProductRoles(description);
    const system = description && description.enabled ? await getSystemCursors() : null;
    const current = {};
    if (system) for (const row of system.rows) current[row.registryName] = row.value;
    const items = [];
    // One preview at a time: each reads a whole file on the native side.
    for (const { registryName } of CURSOR_ROLES) {
      const file = mapped[registryName];
      let preview = null;
      if (file) preview = await call('cursorPreview', { path: file.path }).catch(() => null);
      const frames = preview && Array.isArray(preview.frames) ? preview.frames : [];
      items.push({
        registryName,
        title: CURSOR_ROLE_DETAILS[registryName].title,
        description: CURSOR_ROLE_DETAILS[registryName].description,
        cursorPath: file ? String(file.path) : '',
        cursorFilename: file ? file.name : '',
        hasCursor: Boolean(file),
        isActive: Boolean(description && description.enabled && file && current[registryName] === file.path),
        iconDataUrl: typeof frames[0] === 'string' ? frames[0] : '',
        hotspot: preview && isObject(preview.hotspot) ? preview.hotspot : null,
      });
    }
    return { ...description, items };
  }

  return {
    getSystemCursors,
    productDetail,
    getCursorSize: () => call('getCursorSize'),
    setCursorSize: (level) => call('setCursorSize', { level }),
    restoreDefault: () => call('restoreDefault'),
    cursorPreview: (path) => call('cursorPreview', { path }),
    importDialog: (mode) => call('importDialog', { mode }),
    createCustom: (name) => call('createCustom', { name }),
    deleteProducts: (names) => call('deleteProducts', { names }),
    async chooseSystemCursor(role) {
      await call('chooseSystemCursor', { role });
      return getSystemCursors();
    },
    async restoreSystemCursor(role) {
      await call('restoreSystemCursor', { role });
      return getSystemCursors();
    },
    async replaceProductCursor(name, role) {
      await call('replaceProductCursor', { name, role });
      return productDetail(name);
    },
    async applyProductCursor(name, role) {
      const file = mapProductRoles(await describe(name))[role];
      await call('applyProductCursor', { name, files: file ? { [role]: file.name } : {} });
      return productDetail(name);
    },
    async setProductEnabled(name, on) {
      if (!on) return call('disableProduct');
      const mapped = mapProductRoles(await describe(name));
      const files = {};
      for (const { registryName } of CURSOR_ROLES)
        files[registryName] = mapped[registryName] ? mapped[registryName].name : null;
      return call('setProductEnabled', { name, files });
    },
  };
}
