// The petting surface with real pointer events in Chromium: a short drag
// pets, a longer one hands the press to the window drag, and the canvas
// cursor has a single owner.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';

let session;
let view;
before(async () => {
  session = await startSession();
  view = await session.openPage('/');
  await view.page.evaluate(async () => {
    const [{ CatBehaviorController }, { installPetting }, { installGrabCursor }] = await Promise.all([
      import('/pages/pets/cat/behavior/cat-state.js'),
      import('/pages/pets/cat/interaction/petting.js'),
      import('/pages/pets/cat/interaction/grab-cursor.js'),
    ]);
    const canvas = document.createElement('canvas');
    canvas.width = 400;
    canvas.height = 300;
    canvas.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:300px;z-index:2147483647;touch-action:none';
    document.documentElement.append(canvas);
    const controller = new CatBehaviorController({
      behavior: { touchRules: { head: { click: 'happy', hover: 'happy' } } },
    });
    const log = { reactions: [], drags: [], cursors: [] };
    // The head fills the upper half of the canvas in this fixture.
    const hitTest = (x, y) => (x >= 0 && x < 400 && y >= 0 && y < 150 ? 'head' : null);
    const petting = installPetting({}, controller, canvas, {
      hitTest,
      manageCursor: false,
      playReaction: (now, mood, rule) => log.reactions.push({ mood, rule }),
    });
    petting.setDragHandler((event, origin) =>
      log.drags.push({ dx: event.clientX - origin.x, dy: event.clientY - origin.y }),
    );
    const removeCursor = installGrabCursor(canvas);
    const second = installGrabCursor(canvas);
    for (const type of ['pointerdown', 'pointermove', 'pointerup']) {
      canvas.addEventListener(type, () => log.cursors.push(`${type}:${canvas.style.cursor}`));
    }
    window.__petting = { canvas, controller, petting, log, removeCursor, second };
  });
});
after(async () => {
  await view?.close();
  await session?.close();
});

const state = () =>
  view.page.evaluate(() => {
    const { log, petting, canvas } = window.__petting;
    return {
      reactions: log.reactions.length,
      drags: log.drags,
      pressing: petting.pressing,
      cursor: canvas.style.cursor,
    };
  });

async function dragBy(dx) {
  const { mouse } = view.page;
  await mouse.move(100, 60);
  await mouse.down();
  await mouse.move(100 + dx, 60, { steps: 4 });
  const during = await state();
  await mouse.up();
  return during;
}

test('a 13-pixel drag pets the cat and moves no window', async () => {
  const before = await state();
  const during = await dragBy(13);
  const afterUp = await state();
  assert.equal(during.pressing, true);
  assert.deepEqual(during.drags, []);
  assert.equal(afterUp.reactions, before.reactions + 1, 'one click reaction');
  assert.equal(afterUp.pressing, false);
});

test('a 14-pixel drag hands the press to the window drag', async () => {
  const during = await dragBy(14);
  assert.equal(during.pressing, false, 'the surface let go of the press');
  assert.equal(during.drags.length, 1);
  assert.ok(during.drags[0].dx >= 14);
});

test('the canvas cursor has one owner: grab at rest, grabbing while pressed, restored on removal', async () => {
  assert.equal((await state()).cursor, 'grab');
  const { mouse } = view.page;
  await mouse.move(50, 250);
  await mouse.down();
  assert.equal((await state()).cursor, 'grabbing');
  await mouse.up();
  assert.equal((await state()).cursor, 'grab');
  const restored = await view.page.evaluate(() => {
    const p = window.__petting;
    p.second();
    const afterSecond = p.canvas.style.cursor;
    p.removeCursor();
    return { afterSecond, afterRemove: p.canvas.style.cursor };
  });
  assert.deepEqual(
    restored,
    { afterSecond: 'grab', afterRemove: '' },
    'a second install is not an owner; removal restores',
  );
  assert.deepEqual(
    view.errors.filter((e) => /petting|interaction|behavior/.test(String(e.stack))),
    [],
  );
});
