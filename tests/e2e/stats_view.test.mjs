// The statistics view in the real app: a statistics file in the data
// directory is shown by the daily overview and the trend panel, and keys
// typed into the main window reach the view by its next poll.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { makeProfile, pagePoll, startApp, startDisplay } from './harness.mjs';

let display;
let app;

const pad = (n) => String(n).padStart(2, '0');
const dayKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const today = dayKey(new Date());
const hours = (pairs) => {
  const list = new Array(24).fill(0);
  for (const [h, n] of pairs) list[h] = n;
  return list;
};

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  profile.write(
    'config/vossel-stats.json',
    JSON.stringify({
      version: 1,
      recording: true,
      days: {
        [today]: {
          mouse: { left: 40, right: 10, wheel: 50 },
          keyboard: 300,
          shortcuts: 6,
          shortcutMap: { 'Ctrl+S': 6 },
          keyMap: { A: 120, S: 60, CtrlLeft: 6 },
          hourly: { mouse: hours([[0, 50]]), keyboard: hours([[0, 300]]) },
          minutes: [1, 2, 3],
        },
      },
    }),
  );
  app = await startApp({ display: display.display, profile });
  await app.evaluate(
    'main',
    `new Promise((resolve) => {
    const check = () => (document.getElementById('boot-loading') || typeof window.renderStats !== 'function'
      ? setTimeout(check, 100) : resolve(true));
    check();
  })`,
  );
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

const waitFor = (expression, timeout = 45000) => app.evaluate('main', pagePoll(expression, expression, timeout, 100));

test('the stored statistics file is shown by the daily overview and the trend panel', async () => {
  await app.evaluate('main', `document.getElementById('tab-stats').click(), true`);
  await waitFor(`document.querySelectorAll('.stats-metric').length === 5`);
  const shown = await app.evaluate(
    'main',
    `({
    visible: !document.getElementById('stats-section').hidden,
    metrics: [...document.querySelectorAll('.stats-metric strong')].map((n) => n.textContent),
    ranking: [...document.querySelectorAll('.stats-shortcut .stats-combo')].map((n) => n.textContent),
    week: document.querySelectorAll('.stats-day').length,
    hint: document.querySelector('.stats-timeline-hint').textContent,
  })`,
  );
  assert.equal(shown.visible, true);
  assert.deepEqual(shown.metrics, ['350', '50', '300', '6', '50']);
  assert.deepEqual(shown.ranking, ['Ctrl+S']);
  assert.equal(shown.week, 7);
  assert.equal(shown.hint, '今天 · 峰值 00:00-01:00（鼠 50 · 键 300）');
  assert.ok(fs.statSync(await app.screenshot('main', 'stats-daily')).size > 5000);

  await app.evaluate('main', `document.getElementById('stats-tab-trends').click(), true`);
  await waitFor(`document.querySelectorAll('.insights-metric').length === 4`);
  const trends = await app.evaluate(
    'main',
    `({
    tiles: [...document.querySelectorAll('.insights-metric strong')].map((n) => n.textContent),
    caps: document.querySelectorAll('.insights-board .insights-cap').length,
    hotA: document.querySelector('.insights-cap[data-code="A"]').classList.contains('is-hot'),
  })`,
  );
  assert.equal(trends.tiles[0], '300');
  assert.equal(trends.caps, 108);
  assert.equal(trends.hotA, true);
  assert.ok(fs.statSync(await app.screenshot('main', 'stats-trends')).size > 5000);
  await app.evaluate('main', `document.getElementById('stats-tab-daily').click(), true`);
});

test('the tip of a hovered hour goes away when the page scrolls under a still pointer', async () => {
  await app.evaluate('main', `document.getElementById('tab-stats').click(), true`);
  await waitFor(`document.querySelector('.stats-hour[data-hour="0"]')`);
  const at = await app.evaluate(
    'main',
    `(() => { const c = document.querySelector('.stats-hour[data-hour="0"]'); c.scrollIntoView({ block: 'center' });
      const r = c.getBoundingClientRect(); return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + 6) }; })()`,
  );
  const { Input } = await app.client('main');
  await Input.dispatchMouseEvent({ type: 'mouseMoved', x: at.x, y: at.y });
  // the pointer is over the hour (entering it is what shows the tip)
  await app.evaluate(
    'main',
    `document.querySelector('.stats-hour[data-hour="0"]').dispatchEvent(new MouseEvent('mouseenter')), true`,
  );
  await waitFor(`!document.querySelector('.stats-tooltip').hidden`);
  const scrolled = `(() => { let n = document.querySelector('.stats-hour'); while (n && !(n.scrollHeight > n.clientHeight && getComputedStyle(n).overflowY !== 'visible')) n = n.parentElement; return n || document.scrollingElement; })()`;
  const before = await app.evaluate('main', `${scrolled}.scrollTop`);
  // the page scrolls (as a wheel notch would) and takes the chart from under the still pointer
  await app.evaluate('main', `${scrolled}.scrollBy(0, -120), true`);
  await waitFor(`${scrolled}.scrollTop !== ${before}`);
  await waitFor(`document.querySelector('.stats-tooltip').hidden`);
  assert.ok(fs.statSync(await app.screenshot('main', 'stats-scrolled-tip')).size > 5000);
});

test('keys typed into the main window are counted and shown by the next poll', async () => {
  const id = await app.xdotool('search', '--sync', '--onlyvisible', '--limit', '1', '--name', '^FernWick$');
  await app.xdotool('windowactivate', '--sync', id.split('\n')[0]);
  // Without a session the login prompt opens once at start (after the
  // update check, later on a busy machine) with the focus in its code boxes,
  // whose keys are private and never counted.
  await waitFor('window.autoLoginShown === true && modal && document.querySelector(".auth-code-box")', 60000);
  await app.evaluate('main', 'closeModal(); true');
  await waitFor('document.hasFocus()');
  await app.xdotool('type', '--delay', '60', 'aaa');
  await waitFor(`document.querySelector('.stats-metric[data-metric="keyboard"] strong').textContent === '303'`);
});

// After the keys test: the login prompt of the start is closed by then.
test('the key ranking names the stored left Ctrl as the shortcut list does', async () => {
  await app.evaluate('main', `document.getElementById('stats-tab-daily').click(), true`);
  const combo = await app.evaluate('main', `document.querySelector('.stats-shortcut .stats-combo').textContent`);
  await app.evaluate('main', `document.getElementById('stats-tab-trends').click(), true`);
  const ranked = await app.evaluate(
    'main',
    pagePoll(
      `(() => { const list = document.querySelector('.insights-ranking'); if (!list.querySelector('.insights-rank')) return null;
      list.scrollIntoView({ block: 'center' });
      return [...list.querySelectorAll('.insights-rank .stats-keycap')].map((n) => n.textContent); })()`,
      'the key ranking',
    ),
  );
  assert.equal(combo, 'Ctrl+S');
  assert.deepEqual(ranked, ['A', 'S', 'Ctrl']);
  assert.ok(fs.statSync(await app.screenshot('main', 'stats-top-keys')).size > 5000);
});

test('one wheel notch scrolls the statistics page by three lines', async () => {
  await app.evaluate('main', `document.getElementById('stats-tab-daily').click(), true`);
  const workspace = `document.getElementById('workspace')`;
  const at = await app.evaluate(
    'main',
    `(() => { ${workspace}.scrollTop = 0; const r = document.querySelector('.stats-metric').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2),
        room: ${workspace}.scrollHeight - ${workspace}.clientHeight }; })()`,
  );
  assert.ok(at.room > 120, `the page has room to scroll (${at.room} px)`);
  await app.evaluate(
    'main',
    `window.__notches = []; addEventListener('wheel', (e) => window.__notches.push(e.deltaY), { capture: true }); true`,
  );
  const [id] = (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick$')).split('\n');
  const [, wx, wy] = /Position: (-?\d+),(-?\d+)/.exec(await app.xdotool('getwindowgeometry', id)).map(Number);
  await app.xdotool('mousemove', String(wx + at.x), String(wy + at.y));
  await waitFor(`document.querySelector('.stats-metric:hover') !== null`);
  await app.xdotool('click', '5');
  await waitFor(`window.__notches.length === 1 && ${workspace}.scrollTop > 0`);
  // The scroll has ended when two reads a frame apart agree.
  const { top, delta } = await app.evaluate(
    'main',
    pagePoll(
      `new Promise((resolve) => { const a = ${workspace}.scrollTop; requestAnimationFrame(() => requestAnimationFrame(() =>
        resolve(${workspace}.scrollTop === a ? { top: a, delta: window.__notches[0] } : null))); })`,
      'the scroll to settle',
    ),
  );
  // A notch is the toolkit's three lines of 20 px, and the page scrolls all of it.
  assert.equal(delta, 60, 'the notch reaches the page as three lines');
  assert.equal(top, delta, 'the page scrolls by the whole notch');
  // The notch is counted, and the poll that shows it redraws the view where it was scrolled to.
  await waitFor(`document.querySelector('.stats-metric[data-metric="wheel"] strong').textContent === '51'`);
  assert.equal(await app.evaluate('main', `${workspace}.scrollTop`), top, 'the redraw keeps the scroll');
  assert.ok(fs.statSync(await app.screenshot('main', 'stats-wheel-notch')).size > 5000);
});
