#!/usr/bin/env node
// Lists the functions of the page modules longer than a limit (150 lines
// unless given), longest first:
//   node tools/jscheck/long-functions.mjs [--limit N] [DIR...]
// The default folder is web/ without vendor/. A light scanner, not a parser:
// it skips strings, template texts, comments and regular expressions, and
// counts a brace block as a function body when it follows `=>` or the
// parameter list of a function, method or accessor.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const KEYWORDS = new Set([
  'if',
  'for',
  'while',
  'switch',
  'catch',
  'with',
  'return',
  'typeof',
  'await',
  'yield',
  'in',
  'of',
  'new',
  'delete',
  'void',
]);
const REGEX_AFTER = new Set([
  '(',
  ',',
  '=',
  ':',
  '[',
  '!',
  '&',
  '|',
  '?',
  '{',
  '}',
  ';',
  '+',
  '-',
  '*',
  '%',
  '<',
  '>',
  '~',
  '^',
  '',
]);

// → [{ name, line, lines }] for every function body in the source.
export function functionSpans(source) {
  const spans = [];
  const tokens = []; // significant tokens: { t, line }
  const braces = []; // open braces: { fn, name, line }
  const parens = []; // open parens: index of the token before it
  const templateDepth = [];
  let line = 1;
  let i = 0;
  const last = () => (tokens.length ? tokens[tokens.length - 1].t : '');
  const push = (t) => tokens.push({ t, line });

  const openBrace = () => {
    const prev = tokens[tokens.length - 1];
    let fn = false;
    let name = '(anonymous)';
    if (prev && prev.t === '=>') {
      fn = true;
      const before = tokens[prev.paren ?? -1];
      const arrowName = tokens.length >= 2 ? tokens[tokens.length - 2] : null;
      if (arrowName && /^[\w$]+$/.test(arrowName.t) && tokens[tokens.length - 3]?.t === '=')
        name = tokens[tokens.length - 4]?.t ?? name;
      else if (prev.named) name = prev.named;
      void before;
    } else if (prev && prev.t === ')' && prev.openAt !== undefined) {
      const head = tokens[prev.openAt - 1];
      if (head && /^[\w$]+$/.test(head.t) && !KEYWORDS.has(head.t)) {
        fn = true;
        name =
          head.t === 'function'
            ? tokens[prev.openAt - 2]?.t === '='
              ? tokens[prev.openAt - 3]?.t
              : '(anonymous)'
            : head.t;
      }
    }
    braces.push({ fn, name, line });
    push('{');
  };

  while (i < source.length) {
    const ch = source[i];
    const next = source[i + 1];
    if (ch === '\n') {
      line += 1;
      i += 1;
      continue;
    }
    if (/\s/.test(ch)) {
      i += 1;
      continue;
    }
    if (ch === '/' && next === '/') {
      while (i < source.length && source[i] !== '\n') i += 1;
      continue;
    }
    if (ch === '/' && next === '*') {
      const end = source.indexOf('*/', i + 2);
      const stop = end < 0 ? source.length : end + 2;
      for (let k = i; k < stop; k += 1) if (source[k] === '\n') line += 1;
      i = stop;
      continue;
    }
    if (ch === "'" || ch === '"') {
      let j = i + 1;
      while (j < source.length && source[j] !== ch && source[j] !== '\n') j += source[j] === '\\' ? 2 : 1;
      push('str');
      i = j + 1;
      continue;
    }
    if (
      ch === '`' ||
      (ch === '}' && templateDepth.length && templateDepth[templateDepth.length - 1] === braces.length)
    ) {
      if (ch === '}') templateDepth.pop();
      let j = i + 1;
      while (j < source.length && source[j] !== '`') {
        if (source[j] === '\\') {
          j += 2;
          continue;
        }
        if (source[j] === '\n') line += 1;
        if (source[j] === '$' && source[j + 1] === '{') break;
        j += 1;
      }
      if (source[j] === '$') {
        templateDepth.push(braces.length);
        i = j + 2;
      } else {
        push('str');
        i = j + 1;
      }
      continue;
    }
    if (ch === '/' && (REGEX_AFTER.has(last()) || KEYWORDS.has(last()))) {
      let j = i + 1;
      let inClass = false;
      while (j < source.length && source[j] !== '\n') {
        if (source[j] === '\\') {
          j += 2;
          continue;
        }
        if (source[j] === '[') inClass = true;
        else if (source[j] === ']') inClass = false;
        else if (source[j] === '/' && !inClass) break;
        j += 1;
      }
      j += 1;
      while (/[a-z]/.test(source[j] || '')) j += 1;
      push('re');
      i = j;
      continue;
    }
    if (/[\w$]/.test(ch)) {
      let j = i;
      while (j < source.length && /[\w$]/.test(source[j])) j += 1;
      push(source.slice(i, j));
      i = j;
      continue;
    }
    if (ch === '=' && next === '>') {
      push('=>');
      i += 2;
      continue;
    }
    if (ch === '(') {
      parens.push(tokens.length);
      push('(');
      i += 1;
      continue;
    }
    if (ch === ')') {
      const openAt = parens.pop();
      push(')');
      tokens[tokens.length - 1].openAt = openAt;
      i += 1;
      continue;
    }
    if (ch === '{') {
      openBrace();
      i += 1;
      continue;
    }
    if (ch === '}') {
      const open = braces.pop();
      if (open && open.fn) spans.push({ name: open.name, line: open.line, lines: line - open.line + 1 });
      push('}');
      i += 1;
      continue;
    }
    push(ch);
    i += 1;
  }
  return spans;
}

function jsFiles(root) {
  const out = [];
  const walk = (p) => {
    if (statSync(p).isDirectory()) {
      for (const e of readdirSync(p)) if (e !== 'vendor' && e !== 'node_modules') walk(path.join(p, e));
    } else if (/\.m?js$/.test(p)) out.push(p);
  };
  walk(root);
  return out;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let limit = 150;
  const dirs = [];
  for (let k = 0; k < args.length; k += 1) {
    if (args[k] === '--limit') limit = Number(args[++k]);
    else dirs.push(args[k]);
  }
  const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
  if (!dirs.length) dirs.push(path.join(repo, 'web'));
  const rows = [];
  for (const dir of dirs) {
    for (const file of jsFiles(dir)) {
      for (const s of functionSpans(readFileSync(file, 'utf8'))) {
        if (s.lines > limit) rows.push({ ...s, file: path.relative(repo, file) });
      }
    }
  }
  rows.sort((a, b) => b.lines - a.lines);
  for (const r of rows) console.log(`${String(r.lines).padStart(5)}  ${r.file}:${r.line}  ${r.name}`);
  process.exitCode = rows.length ? 1 : 0;
}
