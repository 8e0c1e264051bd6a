// Window play and desktop trips in the real app: with another application's
// window in front, the state panel's "jump" moves the pet window so that the
// cat's paws stand on that window's top edge, and closing that window sends
// the cat home; a run takes the pet window over the desktop and back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { startApp, startDisplay, petProfile, stopAll, until } from './harness.mjs';

let display;
let app;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

before(async () => {
  display = await startDisplay();
  app = await startApp({ display: display.display, profile: petProfile({ enabled: true, petType: 'cat' }) });
});

after(() => stopAll(app, display));

// What the pet says and where its window is, for a failure to report.
async function petReport() {
  try {
    const message = await app.evaluate('main', 'window.quorvaneApi.getBuddyV2().then((pet) => pet.message)');
    const answer = await app.invoke('main', 'table', { action: 'layout', data: null });
    return `${message} / pet at ${JSON.stringify(answer.value && answer.value.pet)}`;
  } catch (error) {
    return `no report: ${error.message}`;
  }
}

// until() of the harness, whose failure also says where the pet is.
async function untilReported(what, probe) {
  try {
    return await until(what, probe);
  } catch (error) {
    throw new Error(`${error.message} (${await petReport()})`);
  }
}

test('the cat jumps onto the top edge of the window in front and comes home when it closes', async () => {
  await app.evaluate(
    'pet',
    `new Promise((resolve, reject) => {
    const started = Date.now();
    const check = () => {
      if (document.querySelector('canvas') && document.visibilityState === 'visible' && window.buddyDesktop) return resolve(true);
      if (Date.now() - started > 45000) return reject(new Error('no cat in the pet window'));
      setTimeout(check, 200);
    };
    check();
  })`,
    { timeout: 60000 },
  );
  const home = await until('the pet window', async () => (await app.layout()).pet);

  const other = spawn('xmessage', ['-name', 'playground', '-geometry', '640x240+300+460', 'a window to sit on'], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  try {
    const id = await app.xdotool('search', '--sync', '--limit', '1', '--classname', '^playground$');
    await app.xdotool('windowactivate', '--sync', id);
    // The window's row as the desktop lists it now: the window manager frames
    // and places a new window a moment after it is mapped, later on a busy
    // machine.
    const rowNow = async () => {
      const listed = await app.surfaces();
      return { row: listed.find((s) => s.id === id), front: listed[0] && listed[0].id === id };
    };
    const { execFile } = await import('node:child_process');
    const framed = () =>
      new Promise((resolve) =>
        execFile(
          'xprop',
          ['-id', id, '_NET_FRAME_EXTENTS'],
          { env: { ...process.env, DISPLAY: app.display } },
          (e, out) => resolve(!e && /= \d/.test(out)),
        ),
      );
    await until('the window manager to frame the window', framed);
    const shown = await until('the window listed in front', async () => {
      const { row, front } = await rowNow();
      return row && front ? row : null;
    });
    assert.ok(shown);

    const answer = await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("jump")');
    assert.deepEqual(answer, { message: '正在寻找可落脚的窗口上沿…' });
    // The pet page reports where the cat's sole is in its window; the paws
    // stand on the window's top edge there.
    const foot = await app.evaluate('pet', 'window.__petHost.pet.footAnchor()');
    assert.ok(foot && foot.v > 0.2 && foot.v < 1 && foot.stridePixels > 4, JSON.stringify(foot));
    let row = null;
    const seated = await untilReported('the cat on the window top', async () => {
      const pet = (await app.layout()).pet;
      ({ row } = await rowNow());
      return pet && row && Math.abs(pet.y + foot.v * pet.height - row.y) <= 2 ? pet : null;
    });
    const paw = seated.x + 0.5 * seated.width;
    assert.ok(paw >= row.x && paw <= row.x + row.width, `paws at ${paw} over ${JSON.stringify(row)}`);
    // The X server agrees on where the pet window is.
    const petIds = (await app.xdotool('search', '--onlyvisible', '--class', 'FernWick')).split('\n').filter(Boolean);
    const geometries = [];
    for (const petId of petIds) geometries.push(await app.xdotool('getwindowgeometry', petId));
    assert.ok(
      geometries.some((g) => g.includes(`Position: ${seated.x},${seated.y}`) && /Geometry: 420x360/.test(g)),
      geometries.join(' | '),
    );
    await app.screenshot('pet', 'window-play-seated');
    other.kill();

    // The window is gone: the cat jumps back to where it was.
    const back = await untilReported('the cat back home', async () => {
      const pet = (await app.layout()).pet;
      return pet && Math.abs(pet.x - home.x) <= 1 && Math.abs(pet.y - home.y) <= 1 ? pet : null;
    });
    assert.ok(back);
  } finally {
    other.kill();
  }
  const message = await app.evaluate('main', 'window.quorvaneApi.getBuddyV2().then((pet) => pet.message)');
  assert.equal(message, '目标窗口已关闭、被遮挡或没有可落脚空间，小猫返回桌面。');
});

test('a run from the state panel takes the pet window over the desktop and back home', async () => {
  const home = await until('the pet window', async () => (await app.layout()).pet);
  const answer = await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("desktopRun")');
  assert.deepEqual(answer, { message: '小猫正在桌面奔跑，拖动小猫可中断。' });
  const away = await untilReported('the window on its way', async () => {
    const pet = (await app.layout()).pet;
    return pet && Math.hypot(pet.x - home.x, pet.y - home.y) > 40 ? pet : null;
  });
  const { workArea } = (await app.layout()).displays[0];
  assert.ok(
    away.x >= workArea.x &&
      away.y >= workArea.y &&
      away.x + away.width <= workArea.x + workArea.width &&
      away.y + away.height <= workArea.y + workArea.height,
    JSON.stringify(away),
  );
  await untilReported(
    'the end of the run',
    async () =>
      (await app.evaluate('main', 'window.quorvaneApi.getBuddyV2().then((pet) => pet.message)')) ===
      '桌面活动结束，小猫回到原位。',
  );
  // the run's last move lands a moment after its end is told
  const back = await until('the window back home', async () => {
    const pet = (await app.layout()).pet;
    return pet && pet.x === home.x && pet.y === home.y ? pet : null;
  }).catch(async (error) => {
    const pet = (await app.layout()).pet;
    throw new Error(`${error.message}: at ${pet && pet.x},${pet && pet.y}, home ${home.x},${home.y}`);
  });
  assert.deepEqual({ x: back.x, y: back.y }, { x: home.x, y: home.y });
});
