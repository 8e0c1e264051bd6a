// A first start as a new user makes it: `bash scripts/run` on a build whose
// production address is the placeholder starts the local server double,
// says so in one line with the login code, and FernWick runs against it: the
// code logs in and the store shows the double's products with their painted
// covers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startRunScript, until } from './harness.mjs';
import { enterLoginCode } from './support/login.mjs';

let app;

before(async () => {
  app = await startRunScript();
});

after(async () => {
  if (app) await app.stop();
});

const main = (expression) => app.evaluate('main', expression);

test('scripts/run starts the server double, names the login code, and its store fills after that login', async () => {
  const line = app.proc.stderr.split('\n').filter((l) => l.includes('server double'));
  assert.equal(line.length, 1, app.proc.stderr);
  const code = (/log in with the code (\d+)/.exec(line[0]) || [])[1];
  assert.ok(code, line[0]);

  await until(
    'the login prompt',
    () => main('Boolean(document.querySelector(".auth-code-box")) && !document.getElementById("boot-loading")'),
    { timeout: 60000 },
  );
  await enterLoginCode(main, code);
  await until(
    'the session',
    async () => (await main('document.querySelector(".js-auth-status").textContent')) === '小蕨 · 会员用户',
    {
      timeout: 30000,
    },
  );
  await main(
    'document.querySelector(".announcement-modal .modal-close, .announcement-modal .primary-button")?.click(), true',
  );
  await main('document.getElementById("tab-store").click(), true');
  // Every card's cover is a picture that has loaded, a PNG painted at build time.
  const covers = await until(
    'the store cards with their covers',
    async () => {
      const found = await main(`(() => {
        const cards = [...document.querySelectorAll('.store-card')];
        const images = cards.map((c) => c.querySelector('.store-cover img'));
        if (!cards.length || images.some((i) => !i || !i.complete || !i.naturalWidth)) return null;
        return images.map((i) => ({ src: i.src, width: i.naturalWidth, height: i.naturalHeight }));
      })()`);
      return found;
    },
    { timeout: 30000 },
  );
  assert.ok(covers.length >= 2, JSON.stringify(covers));
  for (const cover of covers) {
    assert.match(cover.src, /^http:\/\/127\.0\.0\.1:10001\/.*\.png$/);
    assert.deepEqual([cover.width, cover.height], [280, 200]);
  }
  const file = await app.screenshot('main', 'first-run-store');
  assert.ok(fs.statSync(file).size > 5000);
});
