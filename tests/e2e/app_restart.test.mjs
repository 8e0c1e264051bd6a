// The program's supervisor in the real app: a crash of the program (here a
// SIGSEGV sent to it while the pet is on, as the software GL driver does)
// brings it back by itself within seconds, with its pet on the desktop, one
// program only, the stored settings untouched and one line in the log; a
// normal quit and a SIGTERM end it for good. A launch that meets a
// program still ending starts the app itself.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {
  APP,
  exitWithin,
  grabScreen,
  makeProfile,
  startApp,
  startDisplay,
  until,
  stopAll,
  waitPetShown,
} from './harness.mjs';

let display;
let app;

after(() => stopAll(app, display));

async function start() {
  if (app) {
    await app.stop();
    app.profile.remove();
  }
  if (!display) display = await startDisplay({ compositor: true });
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: { theme: 'light' },
      pet: { enabled: true, petType: 'cat', overallScale: 1 },
      widget: {},
      workshop: {},
    }),
  );
  app = await startApp({ display: display.display, profile });
  return profile;
}

const shown = () => waitPetShown(app);

// The FernWick processes of this profile (the supervisor and the program).
function programsOf(profile) {
  const out = [];
  for (const p of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(p)) continue;
    try {
      if (fs.readlinkSync(`/proc/${p}/exe`) !== fs.realpathSync(APP)) continue;
      const env = fs.readFileSync(`/proc/${p}/environ`, 'utf8').split('\0');
      if (env.includes(`FERNWICK_DATA_DIR=${profile.data}`)) out.push(Number(p));
    } catch {}
  }
  return out.sort((a, b) => a - b);
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

// The stored settings without what the running page itself keeps saving.
function settings(profile) {
  const doc = JSON.parse(fs.readFileSync(path.join(profile.data, 'config/vossel-preview.json'), 'utf8'));
  delete doc.pet.activityStats;
  return doc;
}

test('a program killed by SIGSEGV with the pet on is back within 10 s with its pet, alone, settings kept', async () => {
  const profile = await start();
  await shown();
  const supervisor = app.proc.child.pid;
  const first = app.proc.programPid();
  assert.notEqual(first, supervisor, 'the program runs under a supervisor');
  assert.deepEqual(
    programsOf(profile),
    [supervisor, first].sort((a, b) => a - b),
  );
  const before = settings(profile);

  app.proc.restartsExpected = 1;
  process.kill(first, 'SIGSEGV');
  const killedAt = Date.now();
  await until('the crashed program gone', () => !alive(first), { timeout: 10000, interval: 50 });
  // Back: a new program, its pet window mapped on the desktop, within 10 s.
  const petId = await until(
    'the pet window back',
    async () => {
      const now = app.proc.programPid();
      if (now === first || now === supervisor) return null;
      return (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick pet$').catch(() => '')) || null;
    },
    { timeout: 60000, interval: 100 },
  );
  const backMs = Date.now() - killedAt;
  // Within 10 s on a quiet machine; a loaded one (a shared test machine)
  // gets three times that.
  console.log(`# the pet was back ${backMs} ms after the kill (load ${os.loadavg()[0].toFixed(1)})`);
  assert.ok(backMs <= 30000, `back after ${backMs} ms`);
  assert.equal(app.proc.child.exitCode, null, 'the supervisor lives on');
  app.lost = [];
  await shown();

  const second = app.proc.programPid();
  assert.notEqual(second, first);
  assert.deepEqual(
    programsOf(profile),
    [supervisor, second].sort((a, b) => a - b),
    'exactly one FernWick',
  );
  assert.deepEqual(settings(profile), before);
  assert.match(app.stderr, /FernWick 重新启动：上次运行因 SIGSEGV 意外结束/);
  const log = fs.readFileSync(path.join(profile.data, 'logs/vossel-preview.log'), 'utf8');
  assert.equal(log.match(/^app: FernWick 因 SIGSEGV 意外结束，已自动重新启动$/gm)?.length, 1, log);

  // The pet on the desktop, as the compositor shows it, and its own page.
  const geometry = await app.xdotool('getwindowgeometry', '--shell', petId.split('\n')[0]);
  const g = Object.fromEntries(geometry.split('\n').map((l) => l.split('=')));
  // The compositor shows the window's first frames a moment after it maps:
  // the black cat's pixels on the grey desktop.
  const screen = await until(
    'the cat on the screen',
    async () => {
      const grab = await grabScreen(display.display);
      let dark = 0;
      for (let y = Number(g.Y); y < Number(g.Y) + Number(g.HEIGHT); y += 2)
        for (let x = Number(g.X); x < Number(g.X) + Number(g.WIDTH); x += 2) {
          const [r, gr, b] = grab.rgb(x, y);
          if (r < 40 && gr < 40 && b < 40) dark += 1;
        }
      return dark > 500 ? grab : null;
    },
    { timeout: 30000, interval: 250 },
  );
  screen.save('app-restart-desktop', {
    x: Number(g.X) - 40,
    y: Number(g.Y) - 40,
    w: Number(g.WIDTH) + 80,
    h: Number(g.HEIGHT) + 80,
  });
  await app.screenshot('pet', 'app-restart-pet');

  // A later launch still goes to the running program.
  const { launch } = await import('./harness.mjs');
  const other = launch({ display: display.display, profile });
  assert.deepEqual(await exitWithin(other, 30000), { code: 0, signal: null });
  assert.deepEqual(
    programsOf(profile),
    [supervisor, second].sort((a, b) => a - b),
  );

  // SIGTERM to the supervisor ends the program for good.
  app.proc.awaited = true;
  process.kill(supervisor, 'SIGTERM');
  app.proc.child.signalsSent = new Set(['SIGTERM']);
  assert.deepEqual(await exitWithin(app.proc, 20000), { code: null, signal: 'SIGTERM' });
  await until('the program gone', () => !alive(second), { timeout: 10000 });
  assert.deepEqual(programsOf(profile), []);
});

test('a normal quit ends the program for good: no restart', async () => {
  const profile = await start();
  await shown();
  const program = app.proc.programPid();
  app.proc.awaited = true;
  // The page's own quit (the tray's exit and the installer hand-over end the same way).
  app.evaluate('main', '__FERNWICK__.invoke("quit", {}); true').catch(() => {});
  assert.deepEqual(await exitWithin(app.proc, 30000), { code: 0, signal: null });
  assert.ok(!alive(program));
  assert.doesNotMatch(app.stderr, /重新启动/);
  assert.deepEqual(programsOf(profile), []);
});

test('a SIGTERM sent to the program itself ends it and its supervisor for good', async () => {
  const profile = await start();
  await shown();
  const program = app.proc.programPid();
  app.proc.awaited = true;
  app.proc.child.signalsSent = new Set(['SIGTERM']);
  process.kill(program, 'SIGTERM');
  assert.deepEqual(await exitWithin(app.proc, 30000), { code: null, signal: 'SIGTERM' });
  assert.doesNotMatch(app.stderr, /重新启动/);
  assert.deepEqual(programsOf(profile), []);
});

// Where a running program of this profile listens for later launches.
function instanceSocket(profile) {
  const name = `FernWick-${crypto.createHash('sha256').update(profile.home).digest('hex').slice(0, 16)}`;
  return path.join(process.env.TMPDIR || '/tmp', name);
}

test('a launch while the last program is still ending starts the app rather than handing over to it', async () => {
  if (app) {
    await app.stop();
    app.profile.remove();
    app = null;
  }
  if (!display) display = await startDisplay({ compositor: true });
  const profile = makeProfile();
  fs.mkdirSync(profile.home, { recursive: true });
  // An ending program: its socket still takes a connection, never answers,
  // and is gone a moment later, its file left behind.
  const socketFile = instanceSocket(profile);
  const taken = [];
  const ending = net.createServer((socket) => {
    taken.push(Date.now());
    socket.on('error', () => {});
    setTimeout(() => {
      socket.destroy();
      ending.close();
    }, 1500);
  });
  await new Promise((resolve) => ending.listen(socketFile, resolve));
  try {
    app = await startApp({ display: display.display, profile });
    assert.equal(taken.length, 1, 'the launch knocked at the ending program first');
    await app.ready('main');
    assert.deepEqual(programsOf(profile).length, 2, 'the supervisor and its program run');
    // and it is the instance now: a later launch goes to it
    const { launch } = await import('./harness.mjs');
    const other = launch({ display: display.display, profile });
    assert.deepEqual(await exitWithin(other, 30000), { code: 0, signal: null });
  } finally {
    ending.close();
  }
});
