// The cursor widget's window page over a fake native host: options in through
// "init", the pointer in through "frame", painted poses and rope out; start-up
// failures shown and reported without "ready".
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';
import { ropeEndOnPicture } from '../support/widget-probe.mjs';
import { loadPackage, readSection, widgetOptions } from '../../../web/bridge/widgets.js';
import { pngChunk, concatBytes, PNG_SIGNATURE, MAX_FRAMES } from '../../../web/renderers/widgets/apng.js';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../web');

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

async function optionsFor(id, overlay = null) {
  const pkg = loadPackage(id, JSON.parse(await readFile(path.join(web, 'packages', id, 'widget.json'), 'utf8')));
  const section = readSection({ petId: id, enabled: true });
  return widgetOptions(pkg, section, overlay);
}

function host(options, extra = {}) {
  const seen = { ready: 0, reports: [] };
  const handler = async (name, args) => {
    if (name === 'report') {
      seen.reports.push(args.message);
      return null;
    }
    if (name !== 'overlay') return null;
    if (args.action === 'init') return options;
    if (args.action === 'widget-pointer') {
      if (extra.pointerGate) await extra.pointerGate;
      return { u: 0.5, v: 0.25 };
    }
    if (args.action === 'ready') {
      seen.ready += 1;
      return null;
    }
    throw new Error('未知窗口操作');
  };
  return { seen, handler };
}

const inspect = (view) => view.page.evaluate(() => window.__widgetRenderer.inspect());
// The renderer's state once `ready(state)` holds, or as it is after 15 s.
async function settle(view, ready, ms = 15000) {
  let state = await inspect(view);
  for (const end = Date.now() + ms; !ready(state) && Date.now() < end;) {
    await new Promise((r) => setTimeout(r, 50));
    state = await inspect(view);
  }
  return state;
}
const waitReady = (view, seen) =>
  view.page
    .waitForFunction(() => window.__widgetRenderer?.inspect().started)
    .then(async () => {
      for (let i = 0; i < 50 && seen.ready === 0; i += 1) await new Promise((r) => setTimeout(r, 20));
    });

test('the widget hangs from the pointer, follows frames, takes new settings and paints its rope', async () => {
  const { seen, handler } = host(
    await optionsFor('pond-frog', { mode: 'PENDANT', swing: 2, size: 80, ropeColor: '#ff0000' }),
  );
  const view = await session.openPage('/renderers/widgets/index.html', { label: 'widget', handler });
  try {
    await view.page.setViewportSize({ width: 800, height: 600 });
    await waitReady(view, seen);
    assert.equal(seen.ready, 1);
    assert.deepEqual(seen.reports, []);
    assert.deepEqual(view.errors, []);
    let state = await inspect(view);
    assert.deepEqual(state.frames, { active: 6, idle: 6 });
    assert.deepEqual(state.pointer, { x: 400, y: 150 }, 'the pointer answer in window pixels');
    assert.equal(state.pose, 'active');
    assert.ok(state.body.y > 150, 'hanging below the pointer');
    assert.deepEqual([...view.listening()].sort(), ['frame', 'impact', 'settings']);

    await view.emit('frame', { u: 0.25, v: 0.5 });
    state = await settle(view, (s) => Math.abs(s.body.x - 200) < 40 && s.body.y > 300);
    assert.deepEqual(state.pointer, { x: 200, y: 300 });
    assert.ok(
      Math.abs(state.body.x - 200) < 40 && state.body.y > 300,
      `the body follows the pointer: ${JSON.stringify(state.body)}`,
    );

    // The rope is drawn in its colour somewhere on its canvas.
    const red = await view.page.evaluate(() => {
      const c = document.getElementById('widget-rope');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 100 && d[i] > 180 && d[i + 1] < 60) n += 1;
      return { n, visible: getComputedStyle(c).display !== 'none' };
    });
    assert.ok(red.visible && red.n > 20, `red rope pixels: ${red.n}`);
    // The active pose's canvas shows a painted frame.
    const painted = await view.page.evaluate(() => {
      const c = document.querySelector('.widget-pose.is-current');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 200) n += 1;
      return { pose: c.dataset.pose, n };
    });
    assert.equal(painted.pose, 'active');
    assert.ok(painted.n > 2000, `opaque pixels of the frog: ${painted.n}`);

    await view.emit('settings', {
      ...(await optionsFor('pond-frog')).settings,
      size: 300,
      swing: 7,
      ropeColor: 'red',
      mode: 'FOLLOWER',
      behavior: { mode: 'FOLLOWER', offsetX: 28, offsetY: 36, followSpeed: 0.5 },
    });
    state = await settle(
      view,
      (s) => s.config.size === 160 && Math.abs(s.follower?.x - 228) < 3 && Math.abs(s.follower?.y - 336) < 3,
    );
    assert.equal(state.config.size, 160);
    assert.equal(state.config.swing, 3);
    assert.equal(state.config.ropeColor, '#ff0000', 'an invalid colour keeps the previous one');
    assert.equal(state.mode, 'FOLLOWER');
    assert.equal(state.body, null, 'no rope in follower mode');
    assert.ok(
      Math.abs(state.follower.x - 228) < 3 && Math.abs(state.follower.y - 336) < 3,
      JSON.stringify(state.follower),
    );
    // the rope's element is hidden by the frame after the mode change
    const rope = () => getComputedStyle(document.getElementById('widget-rope')).display;
    await view.page
      .waitForFunction(() => getComputedStyle(document.getElementById('widget-rope')).display === 'none', null, {
        timeout: 15000,
      })
      .catch(() => {});
    assert.equal(await view.page.evaluate(rope), 'none');
  } finally {
    await view.close();
  }
});

test('under a still pointer the widget rests: only its pose animates, the rope stays drawn; a move wakes it', async () => {
  const { seen, handler } = host(await optionsFor('pond-frog', { mode: 'PENDANT', size: 80, ropeColor: '#ff0000' }));
  const view = await session.openPage('/renderers/widgets/index.html', { label: 'widget', handler });
  const ropePixels = () =>
    view.page.evaluate(() => {
      const c = document.getElementById('widget-rope');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 100 && d[i] > 180 && d[i + 1] < 60) n += 1;
      return n;
    });
  try {
    await view.page.setViewportSize({ width: 800, height: 600 });
    await waitReady(view, seen);
    const restingIdle = () => {
      const s = window.__widgetRenderer.inspect();
      return s.resting && s.pose === 'idle';
    };
    await view.page.waitForFunction(restingIdle, null, { timeout: 60000 });
    const still = await inspect(view);
    assert.ok(still.body.y > 150, 'it rests hanging below the pointer');
    assert.ok((await ropePixels()) > 20, 'the rope stays drawn');
    // The idle pose goes on to its next picture while the rope is left as it is.
    await view.page.waitForFunction(
      (shown) => {
        const s = window.__widgetRenderer.inspect();
        return s.resting && s.shown !== shown;
      },
      still.shown,
      { timeout: 30000 },
    );
    const later = await inspect(view);
    assert.deepEqual(later.body, still.body, 'the rope is not stepped while it rests');
    assert.ok(
      later.animationFrames - still.animationFrames <= 3,
      `frames run between two pictures of the pose: ${later.animationFrames - still.animationFrames}`,
    );

    // A pointer move wakes it; it follows and comes to rest again below the new point.
    await view.emit('frame', { u: 0.25, v: 0.5 });
    await view.page.waitForFunction(
      () => {
        const s = window.__widgetRenderer.inspect();
        return !s.resting && s.pose === 'active';
      },
      null,
      { timeout: 15000 },
    );
    const moved = await settle(view, (s) => s.resting && Math.abs(s.body.x - 200) < 40 && s.body.y > 300, 60000);
    assert.ok(moved.resting && Math.abs(moved.body.x - 200) < 40 && moved.body.y > 300, JSON.stringify(moved.body));
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('a kick that arrives while the widget is starting takes effect once the rope exists', async () => {
  let release;
  const gate = new Promise((r) => {
    release = r;
  });
  const { seen, handler } = host(await optionsFor('honey-bee'), { pointerGate: gate });
  const view = await session.openPage('/renderers/widgets/index.html', { label: 'widget', handler });
  try {
    await view.page.waitForFunction(() => window.__widgetRenderer !== undefined);
    for (let i = 0; i < 100 && !view.listening().has('impact'); i += 1) await new Promise((r) => setTimeout(r, 20));
    assert.equal(await view.emit('impact', { kick: true }), true);
    await view.page.waitForFunction(() => window.__widgetRenderer.inspect().pendingKick);
    release();
    await waitReady(view, seen);
    const state = await inspect(view);
    assert.equal(state.pendingKick, false);
    assert.equal(state.kicks, 1, 'the kept kick is fired once the rope exists');
    assert.notEqual(state.body, null);
    assert.equal(seen.ready, 1);
  } finally {
    await view.close();
  }
});

test('start-up failures are shown in the error box and reported, and the window is never made ready', async () => {
  const good = await optionsFor('pond-frog');
  // An animation of one frame more than a picture may have, as a data URL.
  const be32 = (n) => Uint8Array.of((n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255);
  const frames = MAX_FRAMES + 1;
  const crowded = concatBytes([
    PNG_SIGNATURE,
    pngChunk('IHDR', concatBytes([be32(2), be32(2), Uint8Array.of(8, 6, 0, 0, 0)])),
    pngChunk('acTL', concatBytes([be32(frames), be32(0)])),
    ...Array.from({ length: frames }, (_, i) =>
      pngChunk('fcTL', concatBytes([be32(i), be32(2), be32(2), be32(0), be32(0), Uint8Array.of(0, 1, 0, 10, 0, 0)])),
    ),
    pngChunk('IEND'),
  ]);
  const crowdedUrl = `data:image/png;base64,${Buffer.from(crowded).toString('base64')}`;
  const cases = [
    [
      {
        ...good,
        assets: { poses: { ...good.assets.poses, active: { ...good.assets.poses.active, src: crowdedUrl } } },
      },
      `角色图片加载失败：active（动画帧数超过 ${MAX_FRAMES}）`,
    ],
    [
      {
        ...good,
        assets: {
          poses: {
            ...good.assets.poses,
            idle: { ...good.assets.poses.idle, src: '/packages/pond-frog/assets/missing.png' },
          },
        },
      },
      '角色图片加载失败：idle',
    ],
    [
      {
        ...good,
        assets: {
          poses: { ...good.assets.poses, active: { ...good.assets.poses.active, src: 'data:image/png;base64' } },
        },
      },
      '角色图片加载失败：active',
    ],
  ];
  for (const [options, message] of cases) {
    const { seen, handler } = host(options);
    const view = await session.openPage('/renderers/widgets/index.html', { label: 'widget', handler });
    try {
      await view.page.waitForSelector('#widget-error:not([hidden])');
      assert.equal(await view.page.textContent('#widget-error'), message);
      for (let i = 0; i < 50 && seen.reports.length === 0; i += 1) await new Promise((r) => setTimeout(r, 20));
      assert.deepEqual(seen.reports, [message]);
      assert.equal(seen.ready, 0);
    } finally {
      await view.close();
    }
  }
});

// The first value a condition answers within a generous bound, or null.
const seenWithin = (view, condition, arg) =>
  view.page
    .waitForFunction(condition, arg, { timeout: 30000 })
    .then((handle) => handle.jsonValue())
    .catch(() => null);

test('switching from hanging to rising moves the picture above the pointer, kept below the top edge', async () => {
  const options = await optionsFor('sunny-doll', { size: 100, length: 90, offscreen: false });
  const { seen, handler } = host(options);
  const view = await session.openPage('/renderers/widgets/index.html', { label: 'widget', handler });
  try {
    await view.page.setViewportSize({ width: 800, height: 600 });
    await waitReady(view, seen);
    await view.emit('frame', { u: 0.5, v: 0.9 });
    const rising = await optionsFor('sunny-doll', {
      size: 100,
      length: 90,
      offscreen: false,
      mode: 'ASCEND',
      offsets: { ASCEND: { x: 0, y: 10 } },
    });
    assert.deepEqual(rising.settings.behavior, { mode: 'ASCEND', offsetX: 0, offsetY: 10, followSpeed: 0.16 });
    // Sampled every frame from before the change, and once right after the
    // renderer has taken the settings (its listener runs first): on a busy
    // machine one frame can last longer than the whole move.
    await view.page.evaluate(() => {
      window.__sawTransition = false;
      const look = () => {
        if (window.__widgetRenderer.inspect().transition) window.__sawTransition = true;
      };
      window.cursorWidget.onSettings(look);
      const sample = () => {
        look();
        if (!window.__sawTransition) requestAnimationFrame(sample);
      };
      sample();
    });
    await view.emit('settings', rising.settings);
    const animated = await view.page
      .waitForFunction(() => window.__sawTransition, null, { timeout: 20000 })
      .then(() => true)
      .catch(() => false);
    assert.equal(animated, true, 'a change of side is animated');
    await view.page.waitForFunction(() => !window.__widgetRenderer.inspect().transition, null, { timeout: 20000 });
    // The rope settles at its own pace; a busy machine only makes it slower.
    // Each wait answers with the frame it saw: the picture keeps swinging
    // between that frame and a later look.
    const risenY = await seenWithin(
      view,
      () => {
        const y = window.__widgetRenderer.inspect().body.y;
        return y < 540 - 60 ? { y } : null;
      },
      null,
    );
    const state = await inspect(view);
    assert.equal(state.mode, 'ASCEND');
    assert.ok(risenY, `rising above the pointer: ${state.body.y}`);

    // At the top edge the picture stays inside the window.
    await view.emit('frame', { u: 0.5, v: 0 });
    const top = 6 + 10 + 50 + 10;
    const attached = await seenWithin(
      view,
      (bound) => {
        const s = window.__widgetRenderer.inspect();
        const y = s.body.y + 50 * Math.cos(s.body.angle);
        return y >= bound - 1 && y < bound + 40 ? { y } : null;
      },
      top,
    );
    const last = await inspect(view);
    assert.ok(attached, `attachment at ${last.body.y + 50 * Math.cos(last.body.angle)}, top bound ${top}`);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('the rope ends on the picture at its attach point at every size', async () => {
  const cases = [
    ['poo-pal', 'PENDANT', 0.25, 82],
    ['pond-frog', 'PENDANT', 0.25, 50],
    ['honey-bee', 'ASCEND', 0.8, 140],
  ];
  const sizes = [24, 32, 48, 64, 100, 130, 160];
  for (const [id, mode, v, own] of cases) {
    const settingsAt = async (size) => (await optionsFor(id, { mode, size, swing: 1 })).settings;
    const { seen, handler } = host({ ...(await optionsFor(id, { mode, size: own, swing: 1 })) });
    const view = await session.openPage('/renderers/widgets/index.html', { label: 'widget', handler });
    try {
      await view.page.setViewportSize({ width: 700, height: 760 });
      await waitReady(view, seen);
      await view.emit('frame', { u: 0.5, v });
      const at = {};
      for (const size of [own, ...sizes]) {
        await view.emit('settings', await settingsAt(size));
        at[size] = await view.page
          .waitForFunction(ropeEndOnPicture, size, { timeout: 30000, polling: 'raf' })
          .then((h) => h.jsonValue());
      }
      const base = at[own];
      assert.ok(base.alpha > 0, `${id} at its own size: the rope ends on the picture ${JSON.stringify(base)}`);
      for (const size of sizes) {
        const end = at[size];
        const where = `${id} ${mode} size ${size}: ${JSON.stringify(end)} (own size ${JSON.stringify(base)})`;
        assert.ok(end.u >= 0 && end.u <= 1 && end.v >= 0 && end.v <= 1, `the rope ends inside the picture: ${where}`);
        assert.ok(end.alpha > 0, `the rope ends on the painted figure: ${where}`);
        // the same spot of the picture as at the package's own size, within a pixel and a half
        assert.ok(Math.abs(end.u - base.u) * end.box.w <= 1.5, `same spot across: ${where}`);
        assert.ok(Math.abs(end.v - base.v) * end.box.h <= 1.5, `same spot down: ${where}`);
      }
      assert.deepEqual(seen.reports, []);
      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  }
});
