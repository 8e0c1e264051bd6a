// Drives build/fernwick_mcp_harness: the native endpoint and command layer
// with this process playing the main window's page (invoke and events).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';

export const HARNESS = resolve(
  process.env.FW_BUILD_DIR || resolve(import.meta.dirname, '../../../../build'),
  'fernwick_mcp_harness',
);
export const harnessBuilt = existsSync(HARNESS);

export async function startHarness({ port = 0 } = {}) {
  const dataDir = mkdtempSync(join(tmpdir(), 'fernwick-mcp-'));
  const child = spawn(HARNESS, [dataDir, String(port)], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = new Map();
  const listeners = new Map();
  let nextId = 1;
  let ready;
  const readyPromise = new Promise((r) => (ready = r));
  lines.on('line', (line) => {
    const message = JSON.parse(line);
    if (message.ready) ready();
    else if (message.reply !== undefined) {
      const call = waiting.get(message.reply);
      waiting.delete(message.reply);
      if (message.ok) call.resolve(message.value);
      else call.reject(new Error(message.error));
    } else if (message.event) {
      for (const callback of listeners.get(message.event) || []) callback(message.payload);
    }
  });
  await readyPromise;
  const invoke = (command, args = {}) =>
    new Promise((resolvePromise, reject) => {
      const id = nextId++;
      waiting.set(id, { resolve: resolvePromise, reject });
      child.stdin.write(JSON.stringify({ id, command, args }) + '\n');
    });
  const event = (name, callback) => {
    if (!listeners.has(name)) listeners.set(name, new Set());
    listeners.get(name).add(callback);
    return () => listeners.get(name).delete(callback);
  };
  async function stop() {
    const exited = new Promise((r) => child.once('exit', r));
    child.stdin.end();
    await exited;
    rmSync(dataDir, { recursive: true, force: true });
  }
  return { dataDir, invoke, event, stop };
}
