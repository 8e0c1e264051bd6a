// An update check that fails shows its failure where the user asked for it:
// a click on "软件更新" while the start-up check still waits for the server
// shows "检查中…" and then that check's failure; a click with the server gone
// (its port closed) says so in the page's words, and libcurl's own English
// reaches only the log.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { startApp, pagePoll, until as waitFor } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

const ROUTE = '/desktop-marketing/active';
let api;
let app;

before(async () => {
  api = await startServerDouble();
  await api.fault(ROUTE, 'httpError', { status: 503, message: '网络不可用' });
  // The page's marketing request and the start-up check both wait.
  await api.hold(ROUTE);
  await api.hold(ROUTE);
  app = await startApp({ args: ['--api-env', 'local'] });
});

after(async () => {
  if (app) await app.stop();
  if (api) await api.stop();
});

const main = (expression) => app.evaluate('main', expression);
const until = (expression, what) => main(pagePoll(expression, what));

test("a click during the start-up check shows that check's failure; so does a click without the server", async () => {
  await until('document.getElementById("check-update") && !document.getElementById("boot-loading")', 'the update row');
  await until('typeof updateCheckBusy !== "undefined" && updateCheckBusy', 'the start-up check under way');
  await main('document.getElementById("check-update").click(), true');
  assert.deepEqual(
    await main(`(() => { const b = document.getElementById('check-update'); return [b.textContent, b.disabled]; })()`),
    ['检查中…', true],
  );
  await api.release(ROUTE);
  await api.release(ROUTE);
  const toast = await until(
    `(() => { const t = document.getElementById('toast'); return t && !t.hidden && t.textContent; })()`,
    'the failure toast',
  );
  assert.match(toast, /^检查更新失败：/);
  assert.match(toast, /503/);
  await until('document.getElementById("check-update").textContent === "软件更新"', 'the button back');
  await app.screenshot('main', 'update-check-failed');

  // The server gone: the click's own check fails where it was asked.
  await main(`document.getElementById('toast').hidden = true`);
  await api.stop();
  api = null;
  await main('document.getElementById("check-update").click(), true');
  const offline = await until(
    `(() => { const t = document.getElementById('toast'); return t && !t.hidden && t.textContent; })()`,
    'the offline failure toast',
  );
  assert.equal(offline, '检查更新失败：无法连接服务器，请稍后再试');
  assert.doesNotMatch(offline, /[A-Za-z]/, 'no English of the HTTP library');
  await app.screenshot('main', 'update-check-unreachable');
  const logged =
    /网络请求失败（http:\/\/127\.0\.0\.1:10001\/server-api\/c\/desktop-marketing\/active）：.+（libcurl 7）/;
  await waitFor('the failure in the log', async () => logged.test(app.proc.stderr));
});
