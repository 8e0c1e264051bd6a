// The import graph of the page modules under web/: which module a static
// import or re-export of each file loads. Bare names (page libraries under
// /vendor/) and dynamic import() calls are left out: only static imports
// are resolved before a module runs, so only they can form a circle.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

// Comments and the insides of template literals hide nothing that is an
// import; strings are kept since specifiers are strings.
function stripComments(source) {
  let out = '';
  let i = 0;
  while (i < source.length) {
    const ch = source[i];
    const next = source[i + 1];
    if (ch === '/' && next === '/') {
      while (i < source.length && source[i] !== '\n') i += 1;
    } else if (ch === '/' && next === '*') {
      const end = source.indexOf('*/', i + 2);
      i = end < 0 ? source.length : end + 2;
    } else if (ch === "'" || ch === '"' || ch === '`') {
      let j = i + 1;
      while (j < source.length && source[j] !== ch) j += source[j] === '\\' ? 2 : 1;
      out += ch === '`' ? '``' : source.slice(i, j + 1);
      i = j + 1;
    } else {
      out += ch;
      i += 1;
    }
  }
  return out;
}

const STATIC = /(?:^|[;\n}])\s*(?:import|export)\s+(?:[\w*\s{},$]*?\s+from\s+)?(['"])([^'"\n]+)\1/g;

// The specifiers a module's static imports and re-exports name.
export function staticSpecifiers(source) {
  const code = stripComments(source);
  const found = [];
  for (const m of code.matchAll(STATIC)) found.push(m[2]);
  return found;
}

// The file a specifier names, relative to web/, or null for a bare name.
export function resolveSpecifier(from, specifier) {
  if (specifier.startsWith('/')) return path.posix.normalize(specifier.slice(1));
  if (specifier.startsWith('./') || specifier.startsWith('../'))
    return path.posix.normalize(path.posix.join(path.posix.dirname(from), specifier));
  return null;
}

// files: Map of path (relative to web/) → source. → Map path → [paths].
export function importGraph(files) {
  const graph = new Map();
  for (const [file, source] of files) {
    const edges = [];
    for (const spec of staticSpecifiers(source)) {
      const target = resolveSpecifier(file, spec);
      if (target !== null) edges.push(target);
    }
    graph.set(file, edges);
  }
  return graph;
}

// Every circle, as the list of modules in one strongly connected group
// (a module importing itself counts).
export function cycles(graph) {
  let index = 0;
  const stack = [];
  const onStack = new Set();
  const meta = new Map();
  const groups = [];
  const visit = (v) => {
    meta.set(v, { index, low: index });
    index += 1;
    stack.push(v);
    onStack.add(v);
    for (const w of graph.get(v) || []) {
      if (!graph.has(w)) continue;
      if (!meta.has(w)) {
        visit(w);
        meta.get(v).low = Math.min(meta.get(v).low, meta.get(w).low);
      } else if (onStack.has(w)) {
        meta.get(v).low = Math.min(meta.get(v).low, meta.get(w).index);
      }
    }
    if (meta.get(v).low === meta.get(v).index) {
      const group = [];
      let w;
      do {
        w = stack.pop();
        onStack.delete(w);
        group.push(w);
      } while (w !== v);
      if (group.length > 1 || (graph.get(v) || []).includes(v)) groups.push(group.sort());
    }
  };
  for (const v of graph.keys()) if (!meta.has(v)) visit(v);
  return groups;
}

// The JavaScript files of a folder, relative to it, without vendor/.
export function moduleFiles(root) {
  const files = new Map();
  const walk = (dir) => {
    for (const entry of readdirSync(path.join(root, dir), { withFileTypes: true })) {
      const rel = dir ? `${dir}/${entry.name}` : entry.name;
      if (entry.isDirectory()) {
        if (entry.name !== 'vendor' && entry.name !== 'node_modules') walk(rel);
      } else if (/\.m?js$/.test(entry.name)) {
        files.set(rel, readFileSync(path.join(root, rel), 'utf8'));
      }
    }
  };
  walk('');
  return files;
}
