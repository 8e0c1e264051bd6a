// Drives the real FernWick executable for end-to-end tests: a private X
// server (Xvfb, display chosen by the server) with openbox, a temporary home
// and data directory, the DevTools protocol on a free loopback port, and
// chrome-remote-interface to evaluate in the pages of each window (found by
// the label the shell gives them) and to take screenshots under the build
// folder.
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import CDP from 'chrome-remote-interface';
import { owned } from './support/children.mjs';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const BUILD = process.env.FW_BUILD_DIR || path.join(ROOT, 'build');
// FW_APP runs another build of the app (a benchmark's before and after).
export const APP = process.env.FW_APP || path.join(BUILD, 'FernWick');
export const SCREENSHOTS = path.join(BUILD, 'e2e-screenshots');

// The version the build gave the program (CMake's project version, which the
// build hands the compiler), read from the build folder's cache.
export function buildVersion() {
  const cache = fs.readFileSync(path.join(BUILD, 'CMakeCache.txt'), 'utf8');
  const found = /^CMAKE_PROJECT_VERSION:STATIC=(.+)$/m.exec(cache);
  if (!found) throw new Error(`no project version in ${BUILD}/CMakeCache.txt`);
  return found[1].trim();
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The first truthy value of `probe()` (a probe that throws counts as not
// yet), asked every `interval` ms, or fails after `timeout` ms naming `what`.
export async function until(what, probe, { timeout = 30000, interval = 100 } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    await sleep(interval);
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
}

// The text of a page expression that settles with `expression`'s first
// truthy value (it may be a promise), asked every `interval` ms, or fails
// after `timeout` ms naming `what`; for App.evaluate.
export function pagePoll(expression, what, timeout = 45000, interval = 200) {
  return `new Promise((resolve, reject) => {
  const started = Date.now();
  const check = async () => {
    try {
      const value = await (${expression});
      if (value) return resolve(value);
    } catch (_) { /* not yet */ }
    if (Date.now() - started > ${timeout}) return reject(new Error(${JSON.stringify(`timed out: ${what}`)}));
    setTimeout(check, ${interval});
  };
  check();
})`;
}

export async function freePort() {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

function stopProcess(child, signal = 'SIGTERM', grace = 3000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const done = once(child, 'exit').catch(() => {});
  // The signals sent here are kept, so an end by any other is told as a crash.
  child.signalsSent = new Set([...(child.signalsSent || []), signal]);
  try {
    child.kill(signal);
  } catch {}
  const timer = setTimeout(() => {
    child.signalsSent.add('SIGKILL');
    try {
      child.kill('SIGKILL');
    } catch {}
  }, grace);
  return done.finally(() => clearTimeout(timer));
}

const onDisplay = (display, tool, args) =>
  new Promise((resolve) => {
    execFile(tool, args, { env: { ...process.env, DISPLAY: display }, timeout: 10000 }, (error, stdout) =>
      resolve(error ? '' : stdout.trim()),
    );
  });

// The size of the memory file system; a container's is often 64 MiB.
const SHM_BYTES = (() => {
  try {
    const st = fs.statfsSync('/dev/shm');
    return st.blocks * st.bsize;
  } catch {
    return 0;
  }
})();

// The file in which an Xvfb of ours keeps its screen (its -fbdir), by display.
const screenFiles = new Map();

// An X server of our own with a window manager; on request also a
// compositing manager (xcompmgr: translucent windows show what is behind
// them, as on a desktop) and a tray host (trayer, a small panel at the top
// right that reserves no room). The server keeps its screen in a file, which
// grabScreen reads.
export async function startDisplay(options = {}) {
  // A window manager or helper that does not come up, or ends during its
  // start (both seen now and then on a loaded machine), gets a new server
  // before the test gives up.
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await startDisplayOnce(options);
    } catch (error) {
      const helperFailed = /waiting for (openbox|xcompmgr|trayer)|(openbox|xcompmgr|trayer) ended|Xvfb ended/;
      if (attempt >= 3 || !helperFailed.test(error.message)) throw error;
      console.error(
        `[harness] ${error.message}; the load is ${os
          .loadavg()
          .map((l) => l.toFixed(1))
          .join(' ')}; trying a new display`,
      );
    }
  }
}

async function startDisplayOnce({ width = 1920, height = 1080, compositor = false, tray = false } = {}) {
  // In memory where there is room in a memory file system: the server writes
  // the file on every paint.
  const memory = SHM_BYTES > 512 * 1024 * 1024 ? '/dev/shm' : os.tmpdir();
  const fbdir = fs.mkdtempSync(path.join(memory, 'fernwick-screen-'));
  let number = null;
  const xvfb = owned(
    // -noreset: a server whose last client leaves (a probe before openbox is
    // up, the app between two starts) would start over and compile its
    // keymap again, which on a loaded machine fails now and then and ends it.
    spawn(
      'Xvfb',
      ['-displayfd', '3', '-noreset', '-screen', '0', `${width}x${height}x24`, '-fbdir', fbdir, '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] },
    ),
  );
  // Its last words are kept (a pipe nobody reads would stop the server once
  // full) and told if it ends while a test still uses it.
  let xvfbOutput = '';
  xvfb.stderr.setEncoding('utf8');
  xvfb.stderr.on('data', (d) => {
    xvfbOutput = (xvfbOutput + d).slice(-4000);
  });
  xvfb.on('exit', (code, signal) => {
    fs.rmSync(fbdir, { recursive: true, force: true });
    if (xvfb.signalsSent || !number) return;
    console.error(
      `[harness] the X server :${number} ended by itself (${signal || code}) at ${new Date().toISOString()}, load ${os
        .loadavg()
        .map((l) => l.toFixed(1))
        .join(' ')}, ${Math.round(os.freemem() / 2 ** 20)} MiB free; its last output:\n${xvfbOutput}`,
    );
  });
  let text = '';
  xvfb.stdio[3].setEncoding('utf8');
  number = await new Promise((resolve, reject) => {
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}: ${xvfbOutput.slice(-1000)}`)));
  });
  const display = `:${number}`;
  screenFiles.set(display, path.join(fbdir, 'Xvfb_screen0'));
  // The display's programs, with their last words kept for a start that fails.
  const started = [];
  const watched = (tool, args) => {
    const child = owned(
      spawn(tool, args, { env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'ignore', 'pipe'] }),
    );
    child.output = '';
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (d) => {
      child.output = (child.output + d).slice(-2000);
    });
    started.push([tool, child]);
    return child;
  };
  const ended = () =>
    started
      .filter(([, child]) => child.exitCode !== null || child.signalCode !== null)
      .map(([tool, child]) => ` (${tool} ended: ${child.exitCode ?? child.signalCode}) ${child.output}`)
      .join('');
  const wm = watched('openbox', ['--sm-disable']);
  // openbox is up once it owns the root's _NET_SUPPORTING_WM_CHECK; a
  // generous bound, since on a busy machine that can take more than 10 s.
  const helpers = [];
  try {
    await until(
      'openbox',
      () =>
        new Promise((resolve) => {
          execFile(
            'xprop',
            ['-display', display, '-root', '_NET_SUPPORTING_WM_CHECK'],
            { timeout: 5000 },
            (error, stdout) => resolve(!error && /window id/.test(stdout)),
          );
        }),
      { timeout: 60000 },
    );
    const env = { ...process.env, DISPLAY: display };
    if (compositor) {
      helpers.push(watched('xcompmgr', []));
      // It owns the compositing selection through a window of its own name.
      await until('xcompmgr', () => onDisplay(display, 'xdotool', ['search', '--name', '^xcompmgr$']), {
        timeout: 60000,
      });
    }
    if (tray) {
      helpers.push(
        watched('trayer', [
          '--edge',
          'top',
          '--align',
          'right',
          '--widthtype',
          'pixel',
          '--width',
          '96',
          '--height',
          '24',
        ]),
      );
      // Its panel shows once the tray selection is taken.
      await until('trayer', () => onDisplay(display, 'xdotool', ['search', '--onlyvisible', '--class', '^trayer$']), {
        timeout: 60000,
      });
    }
  } catch (error) {
    error.message += ended();
    // Left running, the servers would keep the test file from ending.
    for (const helper of helpers) await stopProcess(helper);
    await stopProcess(wm);
    await stopProcess(xvfb);
    screenFiles.delete(display);
    throw error;
  }
  return {
    display,
    async stop() {
      for (const helper of helpers) await stopProcess(helper);
      await stopProcess(wm);
      await stopProcess(xvfb);
      screenFiles.delete(display);
    },
  };
}

// A temporary home and data directory; files can be put in place first.
export function makeProfile() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'fernwick-e2e-'));
  const profile = {
    root,
    home: path.join(root, 'home'),
    data: path.join(root, 'data'),
    runtime: path.join(root, 'runtime'),
    write(relative, text) {
      const file = path.join(profile.data, relative);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, text);
      return file;
    },
    remove() {
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
  fs.mkdirSync(profile.home, { recursive: true });
  fs.mkdirSync(profile.runtime, { recursive: true, mode: 0o700 });
  return profile;
}

// The environment that puts a FernWick's home and data in `profile`.
const profileEnv = (profile) => ({
  HOME: profile.home,
  XDG_CONFIG_HOME: path.join(profile.home, '.config'),
  XDG_DATA_HOME: path.join(profile.home, '.local', 'share'),
  XDG_CACHE_HOME: path.join(profile.home, '.cache'),
  XDG_RUNTIME_DIR: profile.runtime,
  FERNWICK_DATA_DIR: profile.data,
});

// Starts one FernWick process; `exited` settles with {code, signal}.
export function launch({ display, profile, args = [], env = {}, cdpPort, app = APP }) {
  const child = owned(
    spawn(app, args, {
      cwd: profile.root,
      env: {
        ...process.env,
        DISPLAY: display,
        ...profileEnv(profile),
        ...(cdpPort ? { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${cdpPort}` } : {}),
        // A small memory file system (a container's) is too small for the
        // engine's shared buffers of full-screen windows: it takes /tmp then.
        ...(SHM_BYTES < 1024 * 1024 * 1024 ? { QTWEBENGINE_CHROMIUM_FLAGS: '--disable-dev-shm-usage' } : {}),
        ...env,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    }),
  );
  const proc = { child, stdout: '', stderr: '', cdpPort };
  child.stdout.setEncoding('utf8');
  child.stderr.setEncoding('utf8');
  child.stdout.on('data', (d) => {
    proc.stdout += d;
  });
  let restartsTold = 0;
  child.stderr.on('data', (d) => {
    proc.stderr += d;
    // The program's supervisor started it again after a crash: the crash
    // is told all the same, though the app lives on.
    const restarts = proc.stderr.match(RESTART_LINE) || [];
    // A test that makes the crash itself says so (proc.restartsExpected).
    for (const line of restarts.slice(Math.max(restartsTold, proc.restartsExpected || 0)))
      tell(
        `FernWick (pid ${child.pid}) crashed and was restarted in ${path.basename(process.argv[1] || '')}: ${line}; its last output:\n${proc.stderr.slice(-4000)}`,
      );
    restartsTold = restarts.length;
  });
  // The program itself: the process the supervisor runs, or the one we
  // started when there is no supervisor (FERNWICK_NO_SUPERVISOR, an older build).
  proc.programPid = () => supervisedChild(child.pid) ?? child.pid;
  proc.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  // An end nobody asked for (a crash, an abort) is told on the test's
  // output with the app's last words; every run's output is kept under the
  // build folder.
  proc.exited.then(({ code, signal }) => {
    keepLog(proc);
    // A signal this harness did not send is a crash (or the kernel's
    // out-of-memory killer) even when it lands while a test is stopping the
    // app: a crash that closes the DevTools sockets fails the test, whose
    // end then stops the app before the exit is seen.
    const crashed = signal && !(child.signalsSent && child.signalsSent.has(signal));
    if (crashed || (!proc.stopping && (signal || (code && !proc.awaited)))) {
      const told = `FernWick (pid ${child.pid}) ended by itself (${signal ?? code}) in ${path.basename(process.argv[1] || '')}; its last output:\n${proc.stderr.slice(-4000)}`;
      tell(told);
    }
  });
  return proc;
}

// The line the program's supervisor writes when it starts the program again.
export const RESTART_LINE = /FernWick 重新启动[^\n]*/g;

// Waits for a process to end (a zombie counts as ended), killing it after
// `ms` if it is still there. A process whose first thread has ended shows
// as a zombie while its other threads are still ending, with its files
// (its instance socket) still open: it is gone when its last thread is.
// A process is known by its number and its start time: on a busy machine
// the numbers come round again within minutes, and a number that has been
// given to a newer process is not the one waited for.
async function programGone(pid, started, ms = 20000) {
  const running = () => {
    const fields = statFields(pid);
    if (!fields || fields[19] !== started) return false;
    if (fields[0] !== 'Z') return true;
    try {
      return fs.readdirSync(`/proc/${pid}/task`).length > 1;
    } catch {
      return false;
    }
  };
  for (const end = Date.now() + ms; running() && Date.now() < end;) await sleep(100);
  if (!running()) return;
  try {
    process.kill(pid, 'SIGKILL');
  } catch {}
  for (const end = Date.now() + 5000; running() && Date.now() < end;) await sleep(100);
}

// The fields of /proc/<pid>/stat after the command's name (the state
// first), or null once the process is gone.
function statFields(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null;
  }
}

// When a process started (clock ticks after boot), or null.
const startTime = (pid) => statFields(pid)?.[19] ?? null;

// The one child of a supervising FernWick process, or null.
export function supervisedChild(pid) {
  try {
    const children = fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
    if (children.length !== 1) return null;
    const exe = fs.readlinkSync(`/proc/${children[0]}/exe`);
    return exe === fs.readlinkSync(`/proc/${pid}/exe`) ? Number(children[0]) : null;
  } catch {
    return null;
  }
}

// Told on the test's output, and gathered for the end of the test run,
// where a reader of the last lines finds it.
function tell(text) {
  console.error(text);
  try {
    fs.mkdirSync(path.join(BUILD, 'reports'), { recursive: true });
    fs.appendFileSync(path.join(BUILD, 'reports', 'e2e-unexpected-ends.log'), `${text.slice(-1500)}\n\n`);
  } catch {}
}

export const LOGS = path.join(BUILD, 'e2e-logs');

function keepLog(proc) {
  try {
    fs.mkdirSync(LOGS, { recursive: true });
    const name = `${path.basename(process.argv[1] || 'test', '.test.mjs')}-${proc.child.pid}.log`;
    fs.writeFileSync(path.join(LOGS, name), `${proc.stdout}\n--- stderr ---\n${proc.stderr}`);
  } catch {}
}

export class App {
  constructor({ display, profile, proc, ownDisplay, keepProfile }) {
    Object.assign(this, { display, profile, proc, ownDisplay, keepProfile });
    this.port = proc.cdpPort;
    this.clients = new Map(); // target id -> { client, label }
    this.lost = []; // sockets the app closed: { label, at }
  }

  get exited() {
    return this.proc.exited;
  }
  get stderr() {
    return this.proc.stderr;
  }

  // The page targets with their window labels.
  async windows() {
    const targets = (await CDP.List({ port: this.port })).filter((t) => t.type === 'page');
    const out = [];
    for (const target of targets) {
      // A window that opens or closes while it is listed (the props layer
      // comes and goes with what it draws) is left out of this listing.
      try {
        let entry = this.clients.get(target.id);
        if (!entry) {
          const client = await CDP({ port: this.port, target });
          await client.Runtime.enable();
          entry = { client, label: null };
          this.clients.set(target.id, entry);
          client.on('disconnect', () => {
            this.clients.delete(target.id);
            // Our own close aside, a page leaves its socket when its window
            // closes, or when the whole app goes.
            if (!this.closing) this.lost.push({ label: entry.label, at: new Date().toISOString() });
          });
        }
        if (!entry.label) {
          const { result } = await entry.client.Runtime.evaluate({
            expression: 'window.__FERNWICK_HOST__ ? window.__FERNWICK_HOST__.label : null',
            returnByValue: true,
          });
          entry.label = result.value;
        }
        out.push({ id: target.id, url: target.url, label: entry.label, client: entry.client });
      } catch (error) {
        if (!/WebSocket|closed|No target|ECONNREFUSED/i.test(String(error?.message))) throw error;
        this.clients.delete(target.id);
      }
    }
    return out;
  }

  async client(label, { timeout = 30000 } = {}) {
    // A page already connected under this label is asked directly: each
    // listing is answered by the app's UI thread, which a busy machine can
    // keep from answering for a long while.
    const known = [...this.clients.values()].filter((entry) => entry.label === label);
    if (known.length === 1) return known[0].client;
    const found = await until(
      `the window ${label}`,
      async () => (await this.windows()).find((w) => w.label === label),
      { timeout },
    );
    return found.client;
  }

  // Evaluates an expression (awaiting a promise) in the page of `label`.
  async evaluate(label, expression, { timeout } = {}) {
    const client = await this.client(label, { timeout });
    const { result, exceptionDetails } = await client.Runtime.evaluate({
      expression,
      awaitPromise: true,
      returnByValue: true,
    });
    if (exceptionDetails) {
      throw new Error(exceptionDetails.exception?.description || exceptionDetails.text);
    }
    return result.value;
  }

  // Calls a command from the page of `label`: {ok: true, value} or {ok: false, error}.
  invoke(label, command, args) {
    return this.evaluate(
      label,
      `__FERNWICK__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args ?? {})})
      .then((value) => ({ ok: true, value }), (e) => ({ ok: false, error: e.message }))`,
    );
  }

  // Where the app's windows lie (the pet, its bowls, ...), as the main page's
  // layout table holds them; a refused call fails the test.
  async layout() {
    const answer = await this.invoke('main', 'table', { action: 'layout', data: null });
    assert.equal(answer.ok, true, answer.error);
    return answer.value;
  }

  // The top-level windows on the screen, front first, as the app lists them.
  async surfaces() {
    const answer = await this.invoke('main', 'surfaces', {});
    assert.equal(answer.ok, true, answer.error);
    return answer.value;
  }

  // Waits until the page of `label` has loaded and its bridge is there.
  async ready(label = 'main', { timeout = 60000 } = {}) {
    await until(
      `${label} to load`,
      () =>
        this.evaluate(label, 'document.readyState === "complete" && typeof window.__FERNWICK__ === "object"', {
          timeout,
        }),
      { timeout },
    );
  }

  async screenshot(label, name) {
    const client = await this.client(label);
    const { data } = await client.Page.captureScreenshot({ format: 'png' });
    fs.mkdirSync(SCREENSHOTS, { recursive: true });
    const file = path.join(SCREENSHOTS, `${name}.png`);
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
    return file;
  }

  // The X11 tool on this app's display.
  // A search walks every window on the display, and one that goes away
  // meanwhile (a pop-up, the pet window opened at start) ends it with
  // BadWindow: the search is made again.
  async xdotool(...args) {
    const once = () =>
      new Promise((resolve, reject) =>
        execFile('xdotool', args, { env: { ...process.env, DISPLAY: this.display } }, (error, stdout) =>
          error ? reject(error) : resolve(stdout.trim()),
        ),
      );
    for (let i = 0; ; i += 1) {
      try {
        return await once();
      } catch (error) {
        if (args[0] !== 'search' || i >= 4 || !/BadWindow/.test(String(error && error.message))) throw error;
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    }
  }

  async closeClients() {
    this.closing = true;
    for (const { client } of this.clients.values()) {
      try {
        await client.close();
      } catch {}
    }
    this.clients.clear();
    this.closing = false;
  }

  async stop() {
    await this.closeClients();
    // The main page's socket closed by the app, with no test waiting for
    // its end: give the exit a moment to be seen, so that a crash is told as
    // one, and say what became of the app.
    if (!this.proc.awaited && this.lost.some((l) => l.label === 'main')) {
      const child = this.proc.child;
      let timer;
      await Promise.race([this.proc.exited, new Promise((resolve) => (timer = setTimeout(resolve, 5000)))]);
      clearTimeout(timer);
      const ended = child.exitCode !== null || child.signalCode !== null;
      tell(
        `DevTools sockets closed by FernWick (pid ${child.pid}) in ${path.basename(process.argv[1] || '')}: ` +
          `${JSON.stringify(this.lost)}; the app ${ended ? `ended (${child.signalCode ?? child.exitCode})` : 'still runs'}; ` +
          `its last output:\n${this.proc.stderr.slice(-3000)}`,
      );
    }
    this.proc.stopping = true;
    const program = this.proc.programPid();
    const programStarted = startTime(program);
    await stopProcess(this.proc.child);
    // On a slow machine the supervisor can be killed before its program has
    // ended: a start right after would find that program still holding the
    // instance, hand over to it and end.
    if (program !== this.proc.child.pid && programStarted) await programGone(program, programStarted);
    if (this.ownDisplay) await this.ownDisplay.stop();
    if (!this.keepProfile) this.profile.remove();
  }
}

// The usual start: a display, a profile, the app, its main page loaded.
export async function startApp({ args = [], env = {}, profile, display, waitFor = 'main', app: binary } = {}) {
  const ownDisplay = display ? null : await startDisplay();
  const disp = display || ownDisplay.display;
  const prof = profile || makeProfile();
  const cdpPort = await freePort();
  const proc = launch({ display: disp, profile: prof, args, env, cdpPort, ...(binary ? { app: binary } : {}) });
  const app = new App({ display: disp, profile: prof, proc, ownDisplay, keepProfile: !!profile });
  if (waitFor) {
    try {
      await Promise.race([
        app.ready(waitFor),
        proc.exited.then(({ code, signal }) => {
          throw new Error(`FernWick ended early (${code ?? signal}): ${proc.stderr.slice(-2000)}`);
        }),
      ]);
    } catch (error) {
      await app.stop();
      throw error;
    }
  }
  return app;
}

// A fresh profile whose stored settings hold the pet section `pet`; its
// `settingsFile` is where the app keeps them.
export function petProfile(pet) {
  const profile = makeProfile();
  profile.settingsFile = profile.write(
    'config/vossel-preview.json',
    JSON.stringify({ app: {}, pet, widget: {}, workshop: {} }),
  );
  return profile;
}

// A profile whose stored desktop skin document is `skin` (its
// `skinFile` is where the app keeps it): a fresh one, or `profile`.
export function skinProfile(skin, profile = makeProfile()) {
  profile.skinFile = profile.write('config/vossel-skin.json', JSON.stringify(skin));
  return profile;
}

// A pet's life with the food bowl out and empty, the cat half fed.
export const LIFE_WITH_EMPTY_BOWL = {
  config: { enabled: true, foodBowlEnabled: true },
  satiety: 50,
  bowls: { food: { amount: 0 } },
};

// A pet window whose cat is drawn and shown.
export const CAT_SHOWN =
  'window.__petHost && window.__petHost.pet && document.querySelector("canvas") && document.visibilityState === "visible"';

// The pet page's own word that its cat is shown, in a visible page.
export const waitPetShown = (app, timeout = 90000) =>
  app.evaluate(
    'pet',
    pagePoll(
      `window.__petHost && window.__petHost.state.shown && document.visibilityState === 'visible'`,
      'the cat shown',
      timeout,
    ),
    { timeout: timeout + 10000 },
  );

// The start of the pet tests: the app on `display` over a fresh profile whose
// stored settings hold the pet section `pet`, once the cat is drawn in its
// shown pet window (waited for up to `timeout` ms).
export async function startWithPet(display, pet, { timeout = 90000 } = {}) {
  const profile = petProfile(pet);
  const app = await startApp({ display, profile });
  try {
    await app.evaluate('pet', pagePoll(CAT_SHOWN, 'the cat in the pet window', timeout), { timeout: timeout + 30000 });
  } catch (error) {
    await app.stop();
    profile.remove();
    throw error;
  }
  return app;
}

// The end of a file's tests: the app, its display and its profile, each
// when it was started.
export async function stopAll(app, display) {
  if (app) await app.stop();
  if (display) await display.stop();
  if (app) app.profile.remove();
}

// Resolves with the exit of a process within `ms`, or rejects.
export async function exitWithin(proc, ms) {
  // A test that waits for the end expects it, and checks its exit code
  // itself; only a signal is still told as a crash.
  proc.awaited = true;
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no exit within ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([proc.exited, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

// Starts FernWick the way a user without a display does: `bash scripts/run`,
// which makes its own virtual X server, window manager and compositor. The
// app's profile and DevTools port are ours; `display` settles with the X
// display the script announced. stop() ends the script's whole process group.
export async function startRunScript({ profile = makeProfile(), env = {} } = {}) {
  const cdpPort = await freePort();
  const childEnv = {
    ...process.env,
    ...profileEnv(profile),
    FW_BUILD_DIR: BUILD,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${cdpPort}`,
    ...env,
  };
  delete childEnv.DISPLAY;
  const child = owned(
    spawn('bash', [path.join(ROOT, 'scripts', 'run')], {
      cwd: profile.root,
      env: childEnv,
      stdio: ['ignore', 'pipe', 'pipe'],
      detached: true,
    }),
    { group: true },
  );
  const proc = { child, stdout: '', stderr: '', cdpPort };
  child.stdout.setEncoding('utf8');
  child.stderr.setEncoding('utf8');
  child.stdout.on('data', (d) => {
    proc.stdout += d;
  });
  child.stderr.on('data', (d) => {
    proc.stderr += d;
  });
  proc.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  let ended = null;
  proc.exited.then(({ code }) => {
    ended = code;
  });
  // Setup and the build come first: a generous bound, ended early when the script ends.
  const display = await new Promise((resolve, reject) => {
    const check = () => {
      const found = (/virtual X server (:\d+)/.exec(proc.stderr) || [])[1];
      if (found) return resolve(found);
      if (ended !== null) return reject(new Error(`scripts/run ended (${ended}): ${proc.stderr.slice(-2000)}`));
      setTimeout(check, 200);
    };
    check();
  });
  // The script names the file in which its X server keeps the screen.
  const screenFile = (/cp (\S+\/Xvfb_screen0) /.exec(proc.stderr) || [])[1];
  if (screenFile) screenFiles.set(display, screenFile);
  const app = new App({ display, profile, proc, ownDisplay: null, keepProfile: true });
  app.stop = async () => {
    await app.closeClients();
    if (child.exitCode === null && child.signalCode === null) {
      const done = once(child, 'exit').catch(() => {});
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch {}
      const timer = setTimeout(() => {
        try {
          process.kill(-child.pid, 'SIGKILL');
        } catch {}
      }, 5000);
      await done;
      clearTimeout(timer);
    }
    // The script's helpers share its group; none outlives it.
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {}
    if (screenFile) {
      screenFiles.delete(display);
      fs.rmSync(path.dirname(screenFile), { recursive: true, force: true });
    }
    profile.remove();
  };
  try {
    await Promise.race([
      app.ready('main'),
      proc.exited.then(({ code }) => {
        throw new Error(`scripts/run ended early (${code}): ${proc.stderr.slice(-2000)}`);
      }),
    ]);
  } catch (error) {
    await app.stop();
    throw error;
  }
  return app;
}

// For page snippets: `pixels(url)` in the page, an image's RGBA pixels
// (ImageData) once it has loaded.
export const PAGE_PIXELS = `const pixels = (url) => new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => {
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      resolve(g.getImageData(0, 0, c.width, c.height));
    };
    img.onerror = reject;
    img.src = url;
  });`;

// A PNG of 8-bit rows, each row a filter byte (0) and then its pixels:
// `kind` 'rgb' (3 bytes a pixel) or 'rgba' (4).
export function encodePng(width, height, rows, kind = 'rgba') {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, kind === 'rgb' ? 2 : 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from('89504e470d0a1a0a', 'hex'),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The screen as the X server shows it: width, height and the RGB of a point.
// Read from the file in which our Xvfb keeps its screen, which holds what the
// compositor drew. A grab of the root window (xwd -root) is not that: where
// a translucent window lies it gives the window's own pixels, so the pet's
// empty area reads black over any window behind it; it is used only for a
// display we did not start.
export async function grabScreen(display) {
  const kept = screenFiles.get(display);
  const data = kept
    ? fs.readFileSync(kept)
    : await new Promise((resolve, reject) =>
        execFile(
          'xwd',
          ['-root', '-silent'],
          { env: { ...process.env, DISPLAY: display }, encoding: 'buffer', maxBuffer: 64 * 1024 * 1024 },
          (error, stdout) => (error ? reject(error) : resolve(stdout)),
        ),
      );
  const field = (i) => data.readUInt32BE(i * 4);
  const headerSize = field(0),
    width = field(4),
    height = field(5),
    byteOrder = field(7);
  const bitsPerPixel = field(11),
    bytesPerLine = field(12),
    colours = field(19);
  if (bitsPerPixel !== 32 && bitsPerPixel !== 24) throw new Error(`xwd: ${bitsPerPixel} bits per pixel`);
  const bytes = bitsPerPixel / 8;
  const pixels = headerSize + colours * 12;
  const rgb = (x, y) => {
    const at = pixels + y * bytesPerLine + x * bytes;
    const v = byteOrder === 0 ? data.readUIntLE(at, bytes) : data.readUIntBE(at, bytes);
    return [(v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff];
  };
  return {
    width,
    height,
    rgb,
    // Writes a part of the screen as a PNG under the screenshot folder,
    // each pixel enlarged to zoom × zoom.
    save(name, area = {}, zoom = 1) {
      const x = Math.max(0, area.x ?? 0),
        y = Math.max(0, area.y ?? 0);
      const w = Math.min(width, (area.x ?? 0) + (area.w ?? width)) - x;
      const h = Math.min(height, (area.y ?? 0) + (area.h ?? height)) - y;
      const rows = [];
      for (let row = y; row < y + h; row++) {
        const line = Buffer.alloc(1 + w * zoom * 3);
        for (let col = 0; col < w * zoom; col++) line.set(rgb(Math.floor(col / zoom) + x, row), 1 + col * 3);
        for (let i = 0; i < zoom; i++) rows.push(line);
      }
      fs.mkdirSync(SCREENSHOTS, { recursive: true });
      const file = path.join(SCREENSHOTS, `${name}.png`);
      fs.writeFileSync(file, encodePng(w * zoom, h * zoom, rows, 'rgb'));
      return file;
    },
  };
}

// Keeps every core busy with one spinning shell of normal priority per core
// (load exposes races in window management and timing); stop() ends them.
export function busyCores(count = os.availableParallelism()) {
  const spinners = Array.from({ length: count }, () =>
    owned(spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' })),
  );
  return {
    async stop() {
      await Promise.all(spinners.map((child) => stopProcess(child, 'SIGKILL', 1000)));
    },
  };
}

// The X11 facts of one display: the window manager's stacking order (bottom
// first) and a window's _NET_WM_STATE atoms.
export function x11(display) {
  const run = (tool, args) =>
    new Promise((resolve, reject) =>
      execFile(tool, args, { env: { ...process.env, DISPLAY: display } }, (error, stdout) =>
        error ? reject(error) : resolve(stdout),
      ),
    );
  return {
    async stacking() {
      const out = await run('xprop', ['-root', '_NET_CLIENT_LIST_STACKING']);
      return (out.match(/0x[0-9a-f]+/g) || []).map((h) => parseInt(h, 16));
    },
    async states(id) {
      const out = await run('xprop', ['-id', String(id), '_NET_WM_STATE']).catch(() => '');
      return (out.split('=')[1] || '')
        .split(',')
        .map((s) => s.trim())
        .filter(Boolean);
    },
    async find(...args) {
      const out = await run('xdotool', ['search', ...args]).catch(() => '');
      return out.split('\n').filter(Boolean).map(Number);
    },
  };
}
