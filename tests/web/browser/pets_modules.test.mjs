// Every cat engine data module loads in Chromium as an ES module served from
// the embedded asset table with the page scheme's rules, under the main
// page's content security policy.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readdirSync, statSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startSession } from '../support/browser.mjs';

const web = fileURLToPath(new URL('../../../web/', import.meta.url));

function modules(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return modules(path);
    return name.endsWith('.js') ? ['/' + relative(web, path).split(sep).join('/')] : [];
  });
}

// Classic page scripts and the global each installs.
const CLASSIC = {
  '/pages/pets/cat/desktop/kibble-3d.js': 'CatKibble3D',
  '/pages/pets/cat/rendering/footprint-trail.js': 'createCatFootprintTrail',
  '/pages/pets/plus-page.js': 'setPetPlusPageVisible',
};

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

test('every pets module imports in the browser', async () => {
  const paths = modules(join(web, 'pages/pets'));
  assert.ok(paths.length > 20);
  const view = await session.openPage('/');
  try {
    const results = await view.page.evaluate(
      async ([list, classic]) => {
        const out = {};
        for (const p of list) {
          try {
            const mod = await import(p);
            // A classic script exports nothing and installs its one global.
            if (Object.hasOwn(classic, p)) out[p] = Object.keys(mod).length === 0 && globalThis[classic[p]] ? 1 : 0;
            else out[p] = Object.keys(mod).length;
          } catch (error) {
            out[p] = String(error && error.message);
          }
        }
        return out;
      },
      [paths, CLASSIC],
    );
    const failed = Object.entries(results).filter(([, r]) => typeof r !== 'number' || r === 0);
    assert.deepEqual(failed, []);

    // The modules behave the same in the page as in Node.
    const facts = await view.page.evaluate(async () => {
      const { codeForScan } = await import('/pages/pets/keyboard/input.js');
      const { normalizeWhiskers } = await import('/pages/pets/cat/core/whisker-config.js');
      const { createAppearance } = await import('/pages/pets/cat/core/appearance-config.js');
      return {
        space: codeForScan(57),
        altRight: codeForScan(3640),
        whiskers: normalizeWhiskers({ count: 7.6 }).count,
        layers: createAppearance('silver_fold').layers.length,
      };
    });
    assert.deepEqual(facts, { space: 'Space', altRight: 'AltRight', whiskers: 5, layers: 26 });
  } finally {
    await view.close();
  }
});
