#!/usr/bin/env node
// Reports every circle among the quoted includes of the native sources.
// A header and the source beside it (x.h, x.cpp) count as one unit, so a
// circle is a unit that reaches itself again through the includes of others.
// Usage: node tools/include_cycles/check.mjs [root=src]
// Exit code 0 when there is no circle, 1 otherwise.
import { readdirSync, readFileSync, existsSync } from 'node:fs';
import { join, relative, dirname, extname, resolve } from 'node:path';

const root = resolve(process.argv[2] ?? 'src');
const sourceExtensions = new Set(['.h', '.hpp', '.cpp', '.cc']);

function listSources(dir) {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...listSources(path));
    else if (sourceExtensions.has(extname(entry.name))) out.push(path);
  }
  return out;
}

const unitOf = (file) => relative(root, file).replace(/\.(h|hpp|cpp|cc)$/, '');

// Quoted includes resolve beside the including file first, then from the root.
function resolveInclude(from, name) {
  for (const base of [dirname(from), root]) {
    const candidate = join(base, name);
    if (existsSync(candidate)) return candidate;
  }
  return null;
}

const edges = new Map();
for (const file of listSources(root)) {
  const from = unitOf(file);
  if (!edges.has(from)) edges.set(from, new Set());
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const match = /^\s*#\s*include\s+"([^"]+)"/.exec(line);
    if (!match) continue;
    const target = resolveInclude(file, match[1]);
    if (!target || !target.startsWith(root)) continue;
    const to = unitOf(target);
    if (to !== from) edges.get(from).add(to);
  }
}

// Tarjan's strongly connected components: every component of more than one
// unit is a circle.
let index = 0;
const indexOf = new Map();
const low = new Map();
const stack = [];
const onStack = new Set();
const circles = [];
function visit(unit) {
  indexOf.set(unit, index);
  low.set(unit, index);
  index += 1;
  stack.push(unit);
  onStack.add(unit);
  for (const next of edges.get(unit) ?? []) {
    if (!indexOf.has(next)) {
      visit(next);
      low.set(unit, Math.min(low.get(unit), low.get(next)));
    } else if (onStack.has(next)) {
      low.set(unit, Math.min(low.get(unit), indexOf.get(next)));
    }
  }
  if (low.get(unit) === indexOf.get(unit)) {
    const component = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      component.push(member);
    } while (member !== unit);
    if (component.length > 1) circles.push(component.sort());
  }
}
for (const unit of [...edges.keys()].sort()) if (!indexOf.has(unit)) visit(unit);

if (circles.length === 0) {
  console.log(`include-cycles: ok, ${edges.size} units under ${relative(process.cwd(), root) || '.'}`);
  process.exit(0);
}
for (const component of circles) {
  const members = new Set(component);
  console.log(`include-cycles: circle among ${component.join(', ')}`);
  for (const unit of component) {
    const inside = [...edges.get(unit)].filter((to) => members.has(to));
    console.log(`  ${unit} -> ${inside.join(', ')}`);
  }
}
process.exit(1);
