// Bridge operations of the main window around the workshop section and the
// cat configuration file. `settings(section, patch?)` and `files(action,
// data?)` are the main window's command helpers.

import { normalizeWorkshop } from '../pages/pets/cat/core/appearance-config.js';
import { createCatConfig, parseCatConfig } from '../pages/pets/cat/core/work-config.js';

export function createWorkshopStore({ settings, files }) {
  return {
    // The normalised section with the stored revision.
    async getCatWorkshop() {
      const stored = (await settings('workshop')) || {};
      return { ...normalizeWorkshop(stored), _revision: stored._revision };
    },
    // Writes the normalised section based on `revision`; answers the stored
    // section with its new revision (storage refuses a stale revision).
    async saveCatWorkshop(value, revision) {
      const stored = await settings('workshop', { ...normalizeWorkshop(value), _revision: revision });
      return { ...normalizeWorkshop(stored), _revision: stored && stored._revision };
    },
    async exportCatConfig(work) {
      return files('exportCat', createCatConfig(work));
    },
    async importCatConfig() {
      const text = await files('importCat');
      if (text === null || text === undefined) return { canceled: true };
      return { canceled: false, work: parseCatConfig(typeof text === 'string' ? text : JSON.stringify(text)) };
    },
  };
}
