// No import circle among the page modules: a circle makes the load order
// decide which module sees the other half-initialised.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { staticSpecifiers, importGraph, cycles, moduleFiles } from './module-graph.mjs';

const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../../web');

test('import specifiers: static imports and re-exports, never comments, strings or import()', () => {
  const cases = [
    ["import { a } from './a.js';", ['./a.js']],
    ['import a, { b as c } from "../b.js";\nimport * as d from \'/d.js\';', ['../b.js', '/d.js']],
    ["import {\n  a,\n  b,\n} from './multi.js';", ['./multi.js']],
    ["import './side-effect.js';", ['./side-effect.js']],
    ["export { a } from './a.js';\nexport * from './b.js';", ['./a.js', './b.js']],
    ["// import { a } from './commented.js';\n/* import './block.js'; */", []],
    ['const s = "import x from \'./in-string.js\'";', []],
    ["const t = `\nimport x from './in-template.js';\n`;", []],
    ["const m = await import('./lazy.js');", []],
    ['export function f() {}\nexport const g = 1;', []],
  ];
  for (const [source, expected] of cases) assert.deepEqual(staticSpecifiers(source), expected, source);
});

test('circles are found, through relative and absolute paths', () => {
  const files = (entries) => new Map(Object.entries(entries));
  const cases = [
    [{ 'a.js': "import './b.js';", 'b.js': "import './c.js';", 'c.js': '' }, []],
    [{ 'a.js': "import './b.js';", 'b.js': "import { a } from './a.js';" }, [['a.js', 'b.js']]],
    [{ 'x/a.js': "import '../y/b.js';", 'y/b.js': "export { z } from '/x/a.js';" }, [['x/a.js', 'y/b.js']]],
    [{ 'a.js': "import './a.js';" }, [['a.js']]],
    [
      {
        'a.js': "import 'three';",
        'b.js': "const m = import('./a.js');\nimport './c.js';",
        'c.js': "import './b.js';",
      },
      [['b.js', 'c.js']],
    ],
  ];
  for (const [entries, expected] of cases)
    assert.deepEqual(cycles(importGraph(files(entries))), expected, JSON.stringify(entries));
});

test('no import circle among the modules under web/', () => {
  const graph = importGraph(moduleFiles(WEB));
  assert.ok(graph.size > 100, 'the page modules were read');
  const missing = [];
  for (const [file, targets] of graph)
    for (const t of targets) if (!t.startsWith('vendor/') && !graph.has(t)) missing.push(`${file} → ${t}`);
  assert.deepEqual(missing, [], 'every imported module exists');
  assert.deepEqual(cycles(graph), []);
});
