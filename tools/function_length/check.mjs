#!/usr/bin/env node
// Lists the C++ functions under a folder whose bodies run longer than a
// limit, longest first: node tools/function_length/check.mjs [root=src] [limit=150]
// A function is a brace block opened at namespace or class level by a line
// that reads like a definition (a parameter list, not a type, namespace or
// control statement); lambdas and blocks inside count towards it.
import { readdirSync, readFileSync } from 'node:fs';
import { join, extname, relative } from 'node:path';

const root = process.argv[2] ?? 'src';
const limit = Number(process.argv[3] ?? 150);

function listSources(dir) {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...listSources(path));
    else if (['.cpp', '.h', '.cc', '.hpp'].includes(extname(entry.name))) out.push(path);
  }
  return out;
}

// The text with comments, string and character literals blanked out (line
// breaks kept), so that braces inside them do not count.
function codeOnly(text) {
  let out = '';
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    const next = text[i + 1];
    if (c === '/' && next === '/') {
      while (i < text.length && text[i] !== '\n') i += 1;
      out += '\n';
    } else if (c === '/' && next === '*') {
      i += 2;
      while (i < text.length && !(text[i] === '*' && text[i + 1] === '/')) {
        if (text[i] === '\n') out += '\n';
        i += 1;
      }
      i += 1;
    } else if (c === 'R' && next === '"') {
      const open = text.indexOf('(', i);
      const delimiter = text.slice(i + 2, open);
      const close = text.indexOf(`)${delimiter}"`, open);
      for (const ch of text.slice(i, close + delimiter.length + 2)) if (ch === '\n') out += '\n';
      out += '""';
      i = close + delimiter.length + 1;
    } else if (c === '"' || (c === "'" && !/[0-9A-Fa-f]/.test(text[i - 1] ?? ''))) {
      i += 1;
      while (i < text.length && text[i] !== c) {
        if (text[i] === '\\') i += 1;
        i += 1;
      }
      out += '""';
    } else {
      out += c;
    }
  }
  return out;
}

const notAFunction =
  /^\s*(namespace|struct|class|enum|union|extern|if|for|while|switch|do|else|try|catch)\b|=\s*\{?\s*$|=\s*\[/;

const found = [];
for (const file of listSources(root)) {
  const lines = codeOnly(readFileSync(file, 'utf8')).split('\n');
  let depth = 0;
  const open = []; // {depth, line, name, isFunction}
  let header = '';
  lines.forEach((line, index) => {
    for (const ch of line) {
      if (ch === '{') {
        const scope = open.at(-1);
        const insideFunction = open.some((o) => o.isFunction);
        const isFunction =
          !insideFunction &&
          /\)\s*(const|override|final|noexcept|mutable|->[^{]*|:[^{]*)*\s*$/.test(header.trim()) &&
          !notAFunction.test(header.trim());
        open.push({
          depth,
          line: index + 1,
          name: header.trim().replace(/\s+/g, ' ').slice(0, 100),
          isFunction,
          scope,
        });
        depth += 1;
        header = '';
      } else if (ch === '}') {
        depth -= 1;
        const block = open.pop();
        if (block?.isFunction) {
          const length = index + 1 - block.line + 1;
          if (length > limit)
            found.push({ file: relative(process.cwd(), file), line: block.line, length, name: block.name });
        }
        header = '';
      } else if (ch === ';') {
        header = '';
      } else {
        header += ch;
      }
    }
    header += ' ';
  });
}

found.sort((a, b) => b.length - a.length);
for (const f of found) console.log(`${f.length}\t${f.file}:${f.line}\t${f.name}`);
console.log(`function-length: ${found.length} function(s) over ${limit} lines under ${root}`);
process.exit(found.length ? 1 : 0);
