// The food bowl, water bowl and desktop props pages in Chromium (SwiftShader)
// with the fake native host beneath the real bridge: what each page takes
// from "ready" and from its events, the drag and refill calls, and that the
// canvas paints without page errors.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

const until = async (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 30000 });

// Painted (mostly opaque) pixels of the page's canvas after a frame drawn now.
const paintedPixels = (page, global, id) =>
  page.evaluate(
    ([g, canvasId]) => {
      window[g].paintNow();
      const source = document.getElementById(canvasId);
      const c = document.createElement('canvas');
      c.width = source.width;
      c.height = source.height;
      const ctx = c.getContext('2d');
      ctx.drawImage(source, 0, 0);
      const d = ctx.getImageData(0, 0, c.width, c.height).data;
      let opaque = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 160) opaque += 1;
      return opaque;
    },
    [global, id],
  );

async function openBowl(kind, stored) {
  const view = await session.openPage(`/pages/pets/cat/desktop/bowl.html?kind=${kind}`, {
    label: kind,
    handler: async (name, args) => (name === 'utensil' && args.action === 'ready' ? stored : null),
  });
  await view.page.setViewportSize({ width: 104, height: 94 });
  await until(view.page, () => window.__bowlPage && window.__bowlPage.painted > 0);
  return view;
}

const utensilCalls = (view) => view.calls.filter((c) => c.name === 'utensil').map((c) => c.args);

test('bowl pages: "ready" gives the stored bowl, only this kind\'s "bowl" messages count, and the bowl paints', async () => {
  const cases = [
    { kind: 'food', other: 'water', tooltip: '猫碗（2 / 4 份）· 拖动移动，双击加猫粮', shown: 53 },
    { kind: 'water', other: 'food', tooltip: '水碗（2 / 4 份）· 拖动移动，双击加水', shown: 0 },
  ];
  for (const { kind, other, tooltip, shown } of cases) {
    const view = await openBowl(kind, { kind, visible: true, amount: 2, capacity: 4, x: 5, y: 6 });
    try {
      const { page } = view;
      assert.equal(await page.title(), '小猫餐碗');
      await until(page, () => window.__bowlPage.state.amount === 2);
      // The listener is attached before "ready" is asked.
      const listenAt = view.calls.findIndex((c) => c.name === 'event.listen' && c.args.event === 'bowl');
      const readyAt = view.calls.findIndex((c) => c.name === 'utensil' && c.args.action === 'ready');
      assert.ok(listenAt >= 0 && listenAt < readyAt, kind);
      assert.deepEqual(view.calls[readyAt].args, { action: 'ready', data: null });

      assert.equal(await view.emit('bowl', { kind: other, amount: 4, capacity: 4, consumeProgress: 0.9 }), true);
      assert.equal(await view.emit('bowl', { kind, consumeProgress: 0.5, consuming: true }), true);
      await until(page, () => window.__bowlPage.state.consuming === true);
      const state = await page.evaluate(() => window.__bowlPage.state);
      assert.deepEqual([state.amount, state.consumeProgress], [2, 0.5], `${kind}: the other bowl's message is ignored`);
      assert.equal(await page.evaluate(() => document.getElementById('bowl-canvas').title), tooltip);
      // Counted on a frame painted now: the scheduled one may not have come yet.
      const kibble = await page.evaluate(() => {
        window.__bowlPage.paintNow();
        return window.__bowlPage.shownKibble;
      });
      assert.equal(kibble, shown, `${kind}: 1.5 of 4 portions`);
      assert.ok((await paintedPixels(page, '__bowlPage', 'bowl-canvas')) > 800, `${kind} paints a bowl`);
      assert.deepEqual(view.errors.map(String), []);
    } finally {
      await view.close();
    }
  }
});

test('bowl drag and refill: press, moves and release call start, move and end; a double click refills', async () => {
  const view = await openBowl('food', null);
  try {
    const { page } = view;
    await page.mouse.move(50, 50);
    await page.mouse.down();
    await page.mouse.move(60, 55);
    await page.mouse.move(70, 60);
    await page.mouse.up();
    for (const end = Date.now() + 15000; !utensilCalls(view).some((a) => a.action === 'end') && Date.now() < end;)
      await new Promise((r) => setTimeout(r, 20));
    const actions = utensilCalls(view).map((a) => a.action);
    assert.deepEqual(actions.filter((a) => a !== 'move').slice(0, 3), ['ready', 'start', 'end']);
    assert.ok(actions.includes('move'));
    assert.ok(actions.indexOf('move') > actions.indexOf('start') && actions.indexOf('move') < actions.indexOf('end'));
    assert.ok(
      utensilCalls(view).every((a) => a.data === null),
      'no drag arguments are sent',
    );
    view.calls.length = 0;
    await page.mouse.dblclick(50, 50);
    for (const end = Date.now() + 15000; !utensilCalls(view).some((a) => a.action === 'refill') && Date.now() < end;)
      await new Promise((r) => setTimeout(r, 20));
    assert.equal(utensilCalls(view).filter((a) => a.action === 'refill').length, 1);
    assert.deepEqual(view.errors.map(String), []);
  } finally {
    await view.close();
  }
});

test('props page: events before the "ready" answer are applied after it, in order; trail false clears', async () => {
  let answerReady;
  const ready = new Promise((resolve) => {
    answerReady = resolve;
  });
  const view = await session.openPage('/pages/pets/cat/desktop/desktop-props.html', {
    label: 'props',
    handler: async (name, args) => (name === 'utensil' && args.action === 'ready' ? ready : null),
  });
  try {
    const { page } = view;
    assert.equal(await page.title(), '桌面 3D 道具层');
    await until(page, () => window.__propsPage !== undefined);
    for (let i = 0; i < 100 && !view.listening().has('props'); i += 1) await new Promise((r) => setTimeout(r, 20));
    // An empty layer holds no WebGL context (a full-screen drawing buffer).
    assert.equal(await page.evaluate(() => window.__propsPage.hasScene), false);
    const at = Date.now();
    const mark = (x) => ({ x, y: 300, xx: 1, xy: 0, yx: 0, yy: 1, at });
    const pile = (id, progress = 0) => ({ id, x: 400, y: 500, scale: 1, progress, at });
    await view.emit('props', { food: [pile('a'), pile('b')], trail: true, marks: [mark(1)] });
    await view.emit('props', { food: [pile('b')], trail: false, marks: null });
    await view.emit('props', { food: [pile('b', 0.5), pile('c')], trail: true, marks: [mark(2), mark(3)] });
    assert.deepEqual(
      await page.evaluate(() => [window.__propsPage.piles.length, window.__propsPage.prints]),
      [0, 0],
      'nothing is applied before the state',
    );
    answerReady({ food: [pile('a')], trail: true, marks: [mark(0)] });
    await until(page, () => window.__propsPage.piles.length === 2);
    const facts = await page.evaluate(() => ({ piles: window.__propsPage.piles, prints: window.__propsPage.prints }));
    assert.equal(await page.evaluate(() => window.__propsPage.hasScene), true);
    assert.deepEqual(facts.piles, [
      { id: 'b', progress: 0.5, shown: 11 },
      { id: 'c', progress: 0, shown: 22 },
    ]);
    assert.equal(facts.prints, 2, 'the clear came after the first marks and before the last ones');

    // Later messages apply at once: a pile gone from `food` disappears.
    await view.emit('props', { food: [pile('c')], trail: true, marks: [mark(4)] });
    await until(page, () => window.__propsPage.piles.length === 1);
    assert.equal(await page.evaluate(() => window.__propsPage.prints), 3);
    assert.ok((await paintedPixels(page, '__propsPage', 'props-canvas')) > 150, 'the pile and prints paint');
    await view.emit('props', { food: [], trail: false });
    await until(page, () => window.__propsPage.piles.length === 0 && window.__propsPage.prints === 0);
    assert.equal(
      await page.evaluate(() => getComputedStyle(document.getElementById('props-canvas')).pointerEvents),
      'none',
    );
    assert.deepEqual(view.errors.map(String), []);
  } finally {
    await view.close();
  }
});
