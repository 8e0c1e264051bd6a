// Every engine data module must load without a DOM, THREE or storage: those
// globals are traps here, so touching one at module top level fails the import.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = fileURLToPath(new URL('../../../../web/pages/pets/', import.meta.url));

function modules(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return modules(path);
    return name.endsWith('.js') ? [path] : [];
  });
}

const touched = [];
for (const name of [
  'document',
  'window',
  'THREE',
  'localStorage',
  'sessionStorage',
  'navigator',
  'requestAnimationFrame',
]) {
  Object.defineProperty(globalThis, name, {
    configurable: true,
    get() {
      touched.push(name);
      throw new Error(`${name} read at module top level`);
    },
  });
}

// Classic page scripts export nothing: each installs its one global instead.
const CLASSIC = {
  'cat/desktop/kibble-3d.js': 'CatKibble3D',
  'cat/rendering/footprint-trail.js': 'createCatFootprintTrail',
  'plus-page.js': 'setPetPlusPageVisible',
};

test('every pets module imports in Node with no DOM, THREE or storage', async (t) => {
  const files = modules(root);
  assert.ok(files.length > 10);
  for (const file of files) {
    const name = relative(root, file);
    await t.test(name, async () => {
      const mod = await import(pathToFileURL(file).href);
      if (Object.hasOwn(CLASSIC, name)) {
        assert.deepEqual(Object.keys(mod), [], 'a classic script exports nothing');
        assert.ok(globalThis[CLASSIC[name]], `the script installs ${CLASSIC[name]}`);
      } else {
        assert.ok(Object.keys(mod).length > 0, 'the module exports something');
      }
    });
  }
  assert.deepEqual(touched, []);
});
