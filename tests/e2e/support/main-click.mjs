// A left click of the real pointer (xdotool) on an element of the main
// window, once the element is shown; the element is scrolled into view first.
import { pagePoll } from '../harness.mjs';

export async function clickInMain(app, selector) {
  const at = await app.evaluate(
    'main',
    pagePoll(
      `(() => { const el = document.querySelector(${JSON.stringify(selector)});
        if (!el || !el.getClientRects().length) return null;
        el.scrollIntoView({ block: 'center' }); const r = el.getBoundingClientRect();
        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }; })()`,
      selector,
    ),
    { timeout: 60000 },
  );
  const [id] = (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick$')).split('\n');
  const [, wx, wy] = /Position: (-?\d+),(-?\d+)/.exec(await app.xdotool('getwindowgeometry', id)).map(Number);
  await app.xdotool('mousemove', String(wx + at.x), String(wy + at.y));
  await app.xdotool('click', '1');
}
