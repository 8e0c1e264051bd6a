// Prints why each failed test of the given TAP reports failed: its name, file
// and error with the test's own stack lines, short enough to stand next to the
// summary at the end of a CI log (only the log's tail is kept there).
//
//   node tools/tap_failures/print.mjs report.tap [more.tap ...]
import fs from 'node:fs';

const PER_FAILURE = 1600;
const TOTAL = 7000;

// Each `not ok` with its YAML block, at any depth of subtests.
export function failures(text) {
  const lines = text.split('\n');
  const found = [];
  for (let i = 0; i < lines.length; i += 1) {
    const head = /^(\s*)not ok \d+ - (.*)$/.exec(lines[i]);
    if (!head) continue;
    const indent = head[1];
    const block = [];
    if (lines[i + 1] === `${indent}  ---`) {
      for (let j = i + 2; j < lines.length && lines[j] !== `${indent}  ...`; j += 1) {
        block.push(lines[j].slice(indent.length + 2));
      }
    }
    const entry = { name: head[2].replace(/ # .*$/, ''), fields: fieldsOf(block) };
    // A parent that failed only because a subtest did says nothing new.
    if (entry.fields.failureType !== 'subtestsFailed') found.push(entry);
  }
  return found;
}

// The block's top-level keys; a `|-` value keeps its indented lines.
function fieldsOf(block) {
  const fields = {};
  let key = null;
  for (const line of block) {
    const m = /^([A-Za-z]+): ?(.*)$/.exec(line);
    if (m) {
      key = m[1];
      fields[key] = m[2] === '|-' || m[2] === '|' ? '' : unquote(m[2]);
    } else if (key !== null) {
      fields[key] += (fields[key] ? '\n' : '') + line.replace(/^ {2}/, '');
    }
  }
  return fields;
}

function unquote(value) {
  if (/^'.*'$/.test(value)) return value.slice(1, -1).replace(/''/g, "'");
  return value;
}

export function describe(entry) {
  const { fields } = entry;
  const own = (fields.stack || '')
    .split('\n')
    .filter((line) => line && !/node:internal|node:async_hooks|node_modules/.test(line))
    .slice(0, 6);
  const parts = [`✖ ${entry.name}`];
  if (fields.location) parts.push(`  at ${fields.location}`);
  if (fields.error) parts.push(...fields.error.split('\n').map((line) => `  ${line}`));
  if (fields.expected !== undefined && fields.actual !== undefined && fields.operator) {
    parts.push(`  expected ${fields.expected}, actual ${fields.actual} (${fields.operator})`);
  }
  parts.push(...own.map((line) => `    ${line}`));
  const text = parts.join('\n');
  return text.length > PER_FAILURE ? `${text.slice(0, PER_FAILURE)}\n  …` : text;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  let out = '';
  for (const file of process.argv.slice(2)) {
    if (!fs.existsSync(file)) continue;
    for (const entry of failures(fs.readFileSync(file, 'utf8'))) out += `${describe(entry)}\n`;
  }
  if (out) {
    process.stdout.write('== why the failed tests failed:\n');
    process.stdout.write(out.length > TOTAL ? `${out.slice(0, TOTAL)}\n…\n` : out);
  }
}
