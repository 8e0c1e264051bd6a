// The desktop cat's whiskers as a user sees them (Xvfb, openbox and a
// compositor; a new data directory, the default coat, the drawn halo): read
// from the screen the compositor drew, each side's whiskers are unbroken
// lines, one piece a whisker, and the two sides are mirror images of each
// other, at the window's own size and at 60 %. The crops are written
// enlarged under the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDisplay, pagePoll, grabScreen, until, startWithPet, stopAll } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay({ compositor: true });
  app = await startWithPet(display.display, { enabled: true, petType: 'cat' });
});

after(() => stopAll(app, display));

// The default coat (its fur #111111) and its whisker colours (base and tip),
// as the unlit materials paint them.
const WHISKER_COLOURS = [
  [0xf7, 0xf5, 0xef],
  [0x7d, 0x7a, 0x74],
];
const isWhisker = ([r, g, b]) =>
  WHISKER_COLOURS.some(([R, G, B]) => Math.abs(r - R) <= 6 && Math.abs(g - G) <= 6 && Math.abs(b - B) <= 6);

// The whisker pixels of a screen area: their count and their pieces
// (8-connected), largest first.
function whiskerPieces(grab, area) {
  const { x: x0, y: y0, w, h } = area;
  const on = new Uint8Array(w * h);
  for (let y = 0; y < h; y += 1)
    for (let x = 0; x < w; x += 1) on[y * w + x] = isWhisker(grab.rgb(x0 + x, y0 + y)) ? 1 : 0;
  const pieces = [];
  for (let i = 0; i < on.length; i += 1) {
    if (on[i] !== 1) continue;
    let n = 0;
    const stack = [i];
    on[i] = 2;
    while (stack.length) {
      const k = stack.pop();
      n += 1;
      const kx = k % w;
      const ky = (k - kx) / w;
      for (let dy = -1; dy <= 1; dy += 1)
        for (let dx = -1; dx <= 1; dx += 1) {
          const nx = kx + dx;
          const ny = ky + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || on[ny * w + nx] !== 1) continue;
          on[ny * w + nx] = 2;
          stack.push(ny * w + nx);
        }
    }
    pieces.push(n);
  }
  pieces.sort((a, b) => b - a);
  return { pixels: pieces.reduce((s, n) => s + n, 0), pieces };
}

// The cat at rest facing the screen: no act, the head straight, the pose
// settled; then the screen, with both whisker sets cut out around their boxes.
// The status is read before and after the screen is taken, and a screen is
// kept only when the cat did not move in between and the head's middle shows
// the coat's colour there: what is cut out is the cat the status describes.
const AT_REST = `(() => { const s = window.__petHost.pet.travelStatus();
  if (!s || s.walking || s.desktop || s.act || s.blending || Math.abs(s.headYaw) > 0.02 || !s.whiskerBoxes) return null;
  return { s, x: window.screenX, y: window.screenY, w: window.innerWidth, h: window.innerHeight, dpr: devicePixelRatio }; })()`;
const sameBox = (a, b) => ['left', 'right', 'top', 'bottom'].every((k) => Math.abs(a[k] - b[k]) <= 1.5);
const stayed = (a, b) =>
  a.x === b.x &&
  a.y === b.y &&
  sameBox(a.s.headBox, b.s.headBox) &&
  a.s.whiskerBoxes.every((w, i) => sameBox(w, b.s.whiskerBoxes[i]));

// Where the pet window is on the screen, as the X server has it: the page's
// own screenX and the app's table can both lag behind the window manager's
// move on a starved machine, the compositor draws where the server says.
async function petWindowOnScreen() {
  const ids = (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick pet$')).split('\n').filter(Boolean);
  if (ids.length !== 1) return null;
  const shell = await app.xdotool('getwindowgeometry', '--shell', ids[0]);
  const value = (key) => Number((new RegExp(`^${key}=(-?\\d+)$`, 'm').exec(shell) || [])[1]);
  return { x: value('X'), y: value('Y'), w: value('WIDTH'), h: value('HEIGHT') };
}

async function lookAtWhiskers(name) {
  await app.evaluate('pet', pagePoll(AT_REST, 'the cat at rest, facing the screen', 90000), { timeout: 100000 });
  // why the last screen was not taken, for a wait that ends without one
  let why = '';
  const { at, grab } = await until(
    'the cat at rest on the screen',
    async () => {
      const placed = async () => {
        const [status, pet] = [await app.evaluate('pet', AT_REST), await petWindowOnScreen()];
        if (!status) why = 'the cat not at rest';
        else if (!pet) why = 'no single pet window on the screen';
        else if (pet.w !== status.w || pet.h !== status.h)
          why = `the window ${pet.w}x${pet.h} on the screen, ${status.w}x${status.h} in its page`;
        else return { ...status, x: pet.x, y: pet.y };
        return null;
      };
      const first = await placed();
      if (!first) return null;
      const g = await grabScreen(app.display);
      const then = await placed();
      if (!then) return null;
      if (!stayed(first, then)) {
        why = `moved while the screen was taken: ${JSON.stringify([first.x, first.y, first.s.headBox])} then ${JSON.stringify([then.x, then.y, then.s.headBox])}`;
        return null;
      }
      // the screen shows that cat once the head's middle has the coat's colour
      const head = first.s.headBox;
      const mid = [
        Math.round(first.x + (head.left + head.right) / 2),
        Math.round(first.y + head.top + (head.bottom - head.top) * 0.3),
      ];
      const colour = g.rgb(...mid);
      if (colour.every((c) => Math.abs(c - 0x11) <= 4)) return { at: first, grab: g };
      why = `the head's middle at ${mid} shows ${colour}, the window at ${first.x},${first.y}`;
      return null;
    },
    { timeout: 120000, interval: 250 },
  ).catch((error) => {
    error.message += ` (${why})`;
    throw error;
  });
  grab.save(`whiskers-${name}-window`, { x: at.x, y: at.y, w: at.w, h: at.h });
  const sides = at.s.whiskerBoxes.map((box, i) => {
    const margin = 6;
    const area = {
      x: Math.floor(at.x + box.left) - margin,
      y: Math.floor(at.y + box.top) - margin,
      w: Math.ceil(box.right - box.left) + 2 * margin,
      h: Math.ceil(box.bottom - box.top) + 2 * margin,
    };
    // the cat's right side is on the screen's left
    const side = i === 0 ? 'screen-left' : 'screen-right';
    grab.save(`whiskers-${name}-${side}`, area, 8);
    return { side, area, ...whiskerPieces(grab, area) };
  });
  return { at, sides };
}

// At 60 % the three whiskers of a side lie a pixel or two apart at their
// roots, and whether two of them touch there depends on where the pixel grid
// falls on that side: the sides are compared by their pixels, not by how many
// pieces their roots make.
function assertWhiskerLines({ at, sides }, count, { samePieces = true } = {}) {
  const said = JSON.stringify(sides.map(({ side, pixels, pieces }) => ({ side, pixels, pieces })));
  assert.equal(at.dpr, 1, 'the display draws at one device pixel a CSS pixel');
  for (const { side, pixels, pieces } of sides) {
    assert.ok(pixels >= count * 12, `${side}: whiskers drawn (${said})`);
    // one piece a whisker at most (whiskers may meet at their roots)
    assert.ok(pieces.length <= count, `${side}: the whiskers are broken into ${pieces.length} pieces (${said})`);
  }
  const [left, right] = sides;
  if (samePieces) assert.equal(left.pieces.length, right.pieces.length, `both sides alike (${said})`);
  assert.ok(
    Math.abs(left.pixels - right.pixels) <= 0.15 * Math.max(left.pixels, right.pixels),
    `both sides alike (${said})`,
  );
}

test('at the window’s own size both sets of whiskers are unbroken lines, mirror images of each other', async () => {
  assertWhiskerLines(await lookAtWhiskers('default'), 3);
});

test('at 60 % the whiskers stay unbroken lines on both sides', async () => {
  await app.evaluate('main', 'window.quorvaneApi.setBuddyV2Size(0.6).then(() => true)');
  await app.evaluate(
    'pet',
    pagePoll('window.innerWidth < 300 && window.__petHost.pet.travelStatus().width < 300', 'the smaller window', 60000),
    { timeout: 70000 },
  );
  assertWhiskerLines(await lookAtWhiskers('small'), 3, { samePieces: false });
});
