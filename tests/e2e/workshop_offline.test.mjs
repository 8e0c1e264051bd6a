// The workshop without an account: a colour change is kept on this computer
// (no login dialog, no "请先登录") and is still the draft after a restart;
// switching the AI drawing on asks for the login and leaves the endpoint off.
// The pictures are written under the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startApp, startDisplay, makeProfile, pagePoll } from './harness.mjs';

let display;
let profile;
let app;

before(async () => {
  display = await startDisplay();
  profile = makeProfile();
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  if (profile) profile.remove();
});

const W = 'petPlusPage.workshop.editor';
const main = (expression, timeout) => app.evaluate('main', expression, timeout ? { timeout } : undefined);
const poll = (expression, what, timeout = 45000) => main(pagePoll(expression, what, timeout), timeout + 5000);
const settingsFile = () => path.join(profile.data, 'config', 'vossel-preview.json');
const stored = () => (fs.existsSync(settingsFile()) ? JSON.parse(fs.readFileSync(settingsFile(), 'utf8')) : {});
const loginDialog = () => main('Boolean(document.querySelector(".modal .auth-code-box"))');

async function openWorkshop() {
  await poll('!document.getElementById("boot-loading") && window.quorvaneApi && true', 'the boot', 70000);
  await main('if (typeof modal !== "undefined" && modal) closeModal(); true');
  assert.equal(await main('Boolean(state.session)'), false, 'logged out');
  await main('document.getElementById("tab-pet-plus").click(), true');
  await poll(
    `window.petPlusPage && petPlusPage.workshop && document.querySelector('.pet-plus-view[data-view="workshop"]')`,
    'the pet page',
  );
  await main(`document.querySelector('.pet-plus-view[data-view="workshop"]').click(), true`);
  await poll(
    `${W}.state.pet && ${W}.draft?.loaded !== false && document.querySelector('.cat-workshop .cw-host canvas') && !document.querySelector('.pet-workshop-view').hidden`,
    'the workshop preview',
    60000,
  );
}

test('logged out, a colour change is saved without a login and survives a restart; the AI switch asks for the login', async () => {
  app = await startApp({ display: display.display, profile });
  await openWorkshop();
  await main(`document.querySelector('.cat-workshop .cw-tab[data-tab="body"]').click(), true`);
  await poll(`document.querySelector('.cat-workshop [data-key="fur"] input')`, 'the fur colour');
  await main(`(() => { const input = document.querySelector('.cat-workshop [data-key="fur"] input');
    input.value = '#f08020'; input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true })); return true; })()`);
  await poll(`${W}.state.draft.colors.fur === '#f08020'`, 'the orange draft');
  // The edit's save (350 ms later) reaches the settings file.
  const end = Date.now() + 20000;
  while (stored().workshop?.draft?.colors?.fur !== '#f08020') {
    assert.ok(Date.now() < end, `the draft stored: ${JSON.stringify(stored().workshop?.draft?.colors)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.equal(await loginDialog(), false, 'no login dialog for a draft');
  assert.notEqual(await main(`${W}.state.message`), '请先登录');
  assert.ok(fs.statSync(await app.screenshot('main', 'workshop-offline-orange')).size > 5000);

  // The AI drawing needs an account: the login is asked for and nothing starts.
  await main(`document.querySelector('.cat-workshop .cw-tab[data-tab="mcp"]').click(), true`);
  await poll('document.querySelector(".cw-mcp-badge")?.textContent === "未开启"', 'the AI tab');
  await main('document.querySelector(".cw-mcp-head input").click(), true');
  await poll('document.querySelector(".cw-mcp-status")?.textContent === "请先登录"', 'the refusal');
  assert.equal(await loginDialog(), true, 'the login dialog');
  assert.equal(await main('document.querySelector(".cw-mcp-head input").checked'), false);
  assert.equal(await main('document.querySelector(".cw-mcp-badge").textContent'), '未开启');
  const mcp = await main('quorvaneApi.getCatMcp()');
  assert.equal(mcp.enabled, false, JSON.stringify(mcp));
  assert.ok(fs.statSync(await app.screenshot('main', 'workshop-offline-ai-login')).size > 5000);
  await app.stop();
  app = null;

  app = await startApp({ display: display.display, profile });
  await openWorkshop();
  assert.equal(await main(`${W}.state.draft.colors.fur`), '#f08020');
  assert.ok(fs.statSync(await app.screenshot('main', 'workshop-offline-after-restart')).size > 5000);
});
