// Starts the local stand-in for the maker's API server (build/fernwick_server_double)
// for end-to-end tests and steers it over its /__double/... control paths.
//
//   const api = await startServerDouble();        // 127.0.0.1:10001, prefix /server-api/c
//   await api.fault('/account/info', 'httpError', { status: 404 });
//   const seen = await api.requests();
//   await api.stop();
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { owned } from './children.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

export function serverDoubleBinary() {
  const build = process.env.FW_BUILD_DIR || path.join(root, 'build');
  return path.join(build, 'fernwick_server_double');
}

export async function startServerDouble({ host = '127.0.0.1', port = 10001, prefix = '/server-api/c' } = {}) {
  const child = owned(
    spawn(serverDoubleBinary(), ['--host', host, '--port', String(port), '--prefix', prefix], {
      stdio: ['ignore', 'pipe', 'pipe'],
    }),
  );
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  await new Promise((resolve, reject) => {
    let stdout = '';
    const timer = setTimeout(() => reject(new Error(`server double did not start: ${stderr}`)), 10_000);
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      if (stdout.includes('listening on')) {
        clearTimeout(timer);
        resolve();
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`server double exited (${code}): ${stderr}`));
    });
  });
  const origin = `http://${host}:${port}`;
  const control = async (name, body) => {
    const res = await fetch(
      `${origin}/__double/${name}`,
      body === undefined
        ? {}
        : {
            method: 'POST',
            headers: { 'content-type': 'application/json' },
            body: JSON.stringify(body),
          },
    );
    if (!res.ok) throw new Error(`server double: ${name} answered ${res.status}`);
    return res.json();
  };
  return {
    origin,
    baseUrl: `${origin}${prefix}`,
    requests: () => control('requests'),
    reset: () => control('reset', {}),
    // kind: codeAsText | httpError | emptyBody | notJson | stall | none
    fault: (route, kind, extra = {}) => control('fault', { route, kind, ...extra }),
    // Replaces marketing scenes ({version_update: {payload: {...}}}) and adds
    // release files beside the API ({'0.0.30/latest.json': text}).
    marketing: (scenes) => control('marketing', scenes),
    releases: (files) => control('releases', files),
    // Paces the downloads (products and accessory models): {chunkSize, chunkDelayMs}.
    downloads: (shape) => control('downloads', shape),
    // Adds accessories whose packages hold generated models (owned unless
    // owned: false; the cat's unless petType: 'dog'):
    // [{code, name, category, style, model: 'cat.headwear.tree.glb', materials?, owned?, petType?, description?}]
    accessories: (items) => control('accessories', { items }),
    hold: (route) => control('hold', { route }),
    release: (route) => control('release', { route }),
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', () => resolve());
        child.kill('SIGTERM');
      }),
  };
}
