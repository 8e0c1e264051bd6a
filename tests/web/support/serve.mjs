// Starts the loopback page server: the asset table of this build served with
// the page scheme's rules (build/fernwick_page_server). Each call gets its own
// server on an ephemeral port.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

export function buildDir() {
  return process.env.FW_BUILD_DIR || path.join(root, 'build');
}

// → { origin: "http://127.0.0.1:PORT", url(path), close() }
export async function startPageServer() {
  const binary = path.join(buildDir(), 'fernwick_page_server');
  if (!existsSync(binary)) throw new Error(`${binary} is not built (cmake --build build)`);
  const child = spawn(binary, ['--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  const origin = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('page server did not start: ' + stderr)), 15000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /listening on (http:\/\/\S+)/.exec(out);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`page server exited with ${code}: ${stderr}`));
    });
  });
  child.removeAllListeners('exit');
  return {
    origin,
    url: (p = '/') => origin + (p.startsWith('/') ? p : '/' + p),
    close: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', () => resolve());
        child.kill('SIGTERM');
      }),
  };
}
