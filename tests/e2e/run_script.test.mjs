// FernWick started as a user without a display starts it: `bash scripts/run`
// makes a virtual X server with a window manager and a compositor, so the
// pet window's empty area shows the window behind it, as on a desktop,
// instead of an opaque black box.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import { once } from 'node:events';
import { startRunScript, makeProfile, grabScreen } from './harness.mjs';

let app;
let behind;
// Another X server's socket on the first display number free of locks, with
// no lock file beside it, as a server whose abstract socket a network
// namespace hides looks from inside it. (X servers of other namespaces on
// this machine replace and remove the socket files of their numbers as they
// come and go: the socket is put back whenever it is gone.)
let taken;
let others = [];
let holding;

function holdSocket() {
  const file = `/tmp/.X11-unix/X${taken}`;
  if (fs.existsSync(file)) return;
  const server = net.createServer();
  server.on('error', () => {});
  server.listen(file, () => {
    server.inode = fs.statSync(file, { throwIfNoEntry: false })?.ino;
  });
  others.push(server);
}

// Closing a server removes its socket file: only a file that is still ours.
function dropSockets() {
  const file = `/tmp/.X11-unix/X${taken}`;
  for (const server of others) {
    if (server.listening && fs.statSync(file, { throwIfNoEntry: false })?.ino === server.inode) server.close();
    else server.unref();
  }
}

before(async () => {
  fs.mkdirSync('/tmp/.X11-unix', { recursive: true });
  for (let n = 0; n < 1000 && taken === undefined; n += 1) if (!fs.existsSync(`/tmp/.X${n}-lock`)) taken = n;
  holdSocket();
  holding = setInterval(holdSocket, 20);
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({ app: {}, pet: { enabled: true, petType: 'cat' }, widget: {}, workshop: {} }),
  );
  app = await startRunScript({ profile }).finally(() => clearInterval(holding));
});

after(async () => {
  if (behind) behind.kill();
  if (app) await app.stop();
  clearInterval(holding);
  dropSockets();
});

test('the virtual X server takes a display number no other server uses, and holds its lock', async () => {
  const number = Number(app.display.slice(1));
  assert.notEqual(number, taken, `the display of another server's socket (/tmp/.X11-unix/X${taken})`);
  const lock = fs.readFileSync(`/tmp/.X${number}-lock`, 'utf8');
  assert.match(lock, /^ {0,9}\d{1,10}\n$/, 'a lock file as X writes it');
  const pid = Number(lock.trim());
  assert.match(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'), /^Xvfb\0/, 'the lock names the X server');
});

const geometry = async (id) => {
  const out = await app.xdotool('getwindowgeometry', id);
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(out);
  const [, w, h] = /Geometry: (\d+)x(\d+)/.exec(out);
  return { x: Number(x), y: Number(y), w: Number(w), h: Number(h) };
};

const until = async (what, probe, timeout = 60000) => {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe().catch(() => null);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
};

// The screen is read as the script's X server keeps it (the picture the
// script's hint names), which is what the compositor drew.
test('the pet window shows the window behind it through its empty area, and the cat on it', async () => {
  // The hint names the picture of the screen that this test reads.
  assert.match(app.proc.stderr, /cp \S+\/Xvfb_screen0 fernwick\.xwd/);
  // Another application's window under the pet's corner of the screen.
  behind = spawn('xmessage', ['-bg', '#c03090', '-geometry', '1100x800-0-0', 'behind the pet'], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  const other = await until('the window behind', () => app.xdotool('search', '--onlyvisible', '--class', 'Xmessage'));

  await app.evaluate(
    'pet',
    `new Promise((resolve, reject) => {
    const started = Date.now();
    const check = () => {
      if (document.querySelector('canvas') && document.visibilityState === 'visible') return resolve(true);
      if (Date.now() - started > 60000) return reject(new Error('no cat canvas in the pet window'));
      setTimeout(check, 200);
    };
    check();
  })`,
    { timeout: 90000 },
  );
  const petId = await until('the pet window on screen', async () => {
    const ids = (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick pet$')).split('\n').filter(Boolean);
    return ids[0];
  });
  const pet = await geometry(petId);
  const under = await geometry(other.split('\n')[0]);
  assert.ok(
    under.x < pet.x && under.y < pet.y,
    `the other window lies under the pet (${JSON.stringify({ pet, under })})`,
  );

  // The compositor has drawn the pet over the other window once a pixel of
  // the pet's empty corner shows that window's colour.
  // (The reference point lies left of the pet, clear of the other window's
  // dark left strip and its text.)
  const reference = (screen) => screen.rgb(Math.round((under.x + pet.x) / 2), pet.y + 10);
  const corner = (screen) => screen.rgb(pet.x + 6, pet.y + 6);
  const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 8);
  const colour = [0xc0, 0x30, 0x90];
  // The share of the pet window's pixels that are not the other window's
  // colour: the cat and its things. A black box would be all of them, an
  // empty window none.
  const drawn = (screen) => {
    let other = 0,
      all = 0;
    for (let y = pet.y; y < pet.y + pet.h; y += 4)
      for (let x = pet.x; x < pet.x + pet.w; x += 4) {
        all++;
        if (!near(screen.rgb(x, y), colour)) other++;
      }
    return other / all;
  };
  const shows = (s) => {
    const share = drawn(s);
    return near(reference(s), colour) && near(corner(s), colour) && share > 0.03 && share < 0.7;
  };
  const area = { x: pet.x - 40, y: pet.y - 40, w: pet.w + 80, h: pet.h + 80 };
  const screen = await until(
    'the pet composited over the other window',
    async () => {
      const s = await grabScreen(app.display);
      return shows(s) ? s : null;
    },
    30000,
  ).catch(async (error) => {
    const s = await grabScreen(app.display);
    s.save('run-script-pet-over-window', area);
    throw new Error(
      `${error.message}: corner ${corner(s)}, window behind ${reference(s)}, drawn ${drawn(s).toFixed(3)}`,
    );
  });
  screen.save('run-script-pet-over-window', area);
});
