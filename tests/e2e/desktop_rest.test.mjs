// A desktop at rest in the real app: with the stickers, the cursor widget and
// the beagle on and the pointer still, the sticker layer stops asking for
// frames once its stickers lie still and the widget stops stepping its rope,
// while both stay painted on the screen; moving the pointer wakes the widget.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, startDisplay, makeProfile, grabScreen, pagePoll, stopAll, skinProfile } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay({ compositor: true });
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: { enabled: true, petType: 'dog' },
      workshop: {},
      widget: { enabled: true, petId: 'pond-frog', installed: ['pond-frog'] },
    }),
  );
  skinProfile({ config: { activeSkin: 'stickers', background: 'transparent' }, images: {}, enabled: true }, profile);
  app = await startApp({ display: display.display, profile });
});

after(() => stopAll(app, display));

const STICKERS_AT_REST = `(() => {
  const layer = window.__fernwickSkinLayer;
  const s = layer && layer.scene();
  return Boolean(s && s.bodies.length === 18 && s.resting);
})()`;
const WIDGET_AT_REST = `(() => {
  const s = window.__widgetRenderer && window.__widgetRenderer.inspect();
  return Boolean(s && s.started && s.resting && s.pose === 'idle');
})()`;

test('stickers and widget at rest ask for no frame of their own and stay painted; a pointer move wakes the widget', async () => {
  // Away from every sticker (they lie along the bottom of the screen).
  await app.xdotool('mousemove', '700', '300');
  // The pile settles in scene time, which runs at most 32 ms a frame: a page
  // starved to a frame or two a second needs minutes of it.
  await app.evaluate('skin', pagePoll(STICKERS_AT_REST, 'the stickers at rest', 600000, 500), { timeout: 620000 });
  await app.evaluate('widget', pagePoll(WIDGET_AT_REST, 'the widget at rest', 120000, 300), { timeout: 140000 });

  const stickers = await app.evaluate(
    'skin',
    `(() => {
    const s = window.__fernwickSkinLayer.scene();
    return { frame: s.frame, height: s.height, bodies: s.bodies.map((b) => ({ x: b.px, y: b.py, r: b.r })) };
  })()`,
  );
  assert.equal(stickers.frame, 0, 'the sticker layer has no animation frame pending');
  for (const [i, b] of stickers.bodies.entries()) {
    const onFloor = b.y + b.r >= stickers.height - 1;
    const onOther = stickers.bodies.some(
      (o) => o !== b && o.y > b.y && Math.hypot(o.x - b.x, o.y - b.y) <= o.r + b.r + 1,
    );
    assert.ok(onFloor || onOther, `sticker ${i} rests in mid-air: ${JSON.stringify(b)}`);
  }
  // The widget's current pose is painted, hanging below the still pointer.
  const widget = await app.evaluate(
    'widget',
    `(() => {
    const c = document.querySelector('.widget-pose.is-current');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let opaque = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i] > 200) opaque += 1;
    const s = window.__widgetRenderer.inspect();
    return { opaque, pose: c.dataset.pose, body: s.body, pointer: s.pointer };
  })()`,
  );
  assert.equal(widget.pose, 'idle');
  assert.ok(widget.opaque > 2000, `opaque pixels of the resting frog: ${widget.opaque}`);
  assert.ok(widget.body.y > widget.pointer.y, 'it hangs below the pointer');

  // What the screen shows at rest: the stickers along the bottom, the frog, the beagle.
  const screen = await grabScreen(display.display);
  assert.ok(screen.save('desktop-at-rest'));
  let coloured = 0;
  for (let x = 0; x < screen.width; x += 8) {
    const [r, g, b] = screen.rgb(x, screen.height - 40);
    if (Math.max(r, g, b) - Math.min(r, g, b) > 40) coloured += 1;
  }
  assert.ok(coloured > 10, `sticker colours along the bottom of the screen: ${coloured}`);

  await app.xdotool('mousemove', '900', '420');
  await app.evaluate(
    'widget',
    pagePoll(
      `(() => { const s = window.__widgetRenderer.inspect(); return !s.resting && s.pose === 'active' && s.pointer.x === 900; })()`,
      'the widget awake after the move',
      60000,
      100,
    ),
    { timeout: 80000 },
  );
});
