// Headless Chromium (Debian's /usr/bin/chromium, driven by playwright-core)
// showing pages from the loopback page server, with a fake native host
// beneath the real bridge script: the page's bridge talks to a transport
// that records every call, answers it from a handler in the test, and
// delivers events only to the names the page listens to (as the shell does).
import { chromium } from 'playwright-core';

import { startPageServer } from './serve.mjs';

export const CHROMIUM = process.env.FW_CHROMIUM || '/usr/bin/chromium';

export async function launchBrowser() {
  const args = ['--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args });
}

// Starts a server and a browser for one test file; close() ends both.
export async function startSession() {
  const server = await startPageServer();
  const browser = await launchBrowser();
  return {
    server,
    browser,
    openPage: (pagePath, options) => openPage(browser, server.url(pagePath), options),
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}

// Opens `url` in a new page as the window `label`.
//   options.label     the window label the shell would inject ("main")
//   options.platform  { os, features } the shell would inject
//   options.handler   async (name, args, label) => result; throw to reject
//                     (the thrown message is the error text)
//   options.holdConnection  keep the channel down until connectNow()
//   options.noHost    inject nothing: the page runs without a native host
//   options.clock     a start time: the page's clock is faked from there and
//                     keeps running (page.clock moves it)
//   options.replace   { path: script text }: serve these page files with the
//                     given text instead (a test of one page stubs another)
// → { page, response, calls, errors, emit(name, payload), emitJoined(text), listening(), connectNow(), close() }
export async function openPage(browser, url, options = {}) {
  const label = options.label ?? 'main';
  const platform = options.platform ?? { os: 'linux', features: [] };
  const handler = options.handler ?? (async () => null);
  const context = await browser.newContext();
  const page = await context.newPage();
  const calls = [];
  const errors = [];
  const listening = new Set();
  page.on('pageerror', (error) => errors.push(error));

  await page.exposeFunction('__fernwickFakeInvoke', async (name, argsJson) => {
    const args = JSON.parse(argsJson);
    calls.push({ name, args });
    if (name === 'event.listen') listening.add(args.event);
    if (name === 'event.unlisten') listening.delete(args.event);
    try {
      const result = await handler(name, args, label);
      return [true, JSON.stringify(result === undefined ? null : result)];
    } catch (error) {
      return [false, String(error && error.message !== undefined ? error.message : error)];
    }
  });
  if (!options.noHost) {
    await page.addInitScript(
      ({ label, platform, hold }) => {
        const replies = [];
        const events = [];
        const joined = [];
        window.__fernwickFakeEmit = (name, payloadJson) => {
          for (const fn of events) fn(name, payloadJson);
        };
        window.__fernwickFakeEmitJoined = (joinedJson) => {
          for (const fn of joined) fn(joinedJson);
        };
        window.__FERNWICK_HOST__ = {
          label,
          platform,
          connect(done) {
            const proxy = {
              invoke(id, name, argsJson) {
                window.__fernwickFakeInvoke(name, argsJson).then(([ok, payload]) => {
                  for (const fn of replies) fn(id, ok, payload);
                });
              },
              reply: { connect: (fn) => replies.push(fn) },
              event: { connect: (fn) => events.push(fn) },
              events: { connect: (fn) => joined.push(fn) },
            };
            if (hold) window.__fernwickFakeConnect = () => done(proxy);
            else done(proxy);
          },
        };
      },
      { label, platform, hold: Boolean(options.holdConnection) },
    );
  }
  if (options.clock !== undefined) await page.clock.install({ time: options.clock });
  for (const [file, body] of Object.entries(options.replace ?? {})) {
    await page.route(
      (address) => address.pathname === file,
      (route) => route.fulfill({ status: 200, contentType: 'text/javascript; charset=utf-8', body }),
    );
  }
  const response = await page.goto(url);
  return {
    page,
    response,
    calls,
    errors,
    listening: () => new Set(listening),
    // Delivers an event as the shell would: only when the page listens to it.
    emit: async (name, payload) => {
      if (!listening.has(name)) return false;
      await page.evaluate(([n, p]) => window.__fernwickFakeEmit(n, p), [name, JSON.stringify(payload)]);
      return true;
    },
    // Several events in one message, as the shell joins a burst; the text
    // is passed as it stands.
    emitJoined: (joinedJson) => page.evaluate((text) => window.__fernwickFakeEmitJoined(text), joinedJson),
    connectNow: () => page.evaluate(() => window.__fernwickFakeConnect()),
    close: () => context.close(),
  };
}

// Without a session the account page opens its login prompt once at start.
// Tests of other pages of the main window keep it from opening, or close it
// when it has already been shown.
export async function closeLoginPrompt(page) {
  await page.waitForFunction(() => typeof autoLoginShown !== 'undefined', null, { timeout: 10000 });
  const shown = await page.evaluate(() => {
    const was = autoLoginShown;
    autoLoginShown = true;
    return was;
  });
  if (!shown) return;
  await page.waitForFunction(() => (state && state.session) || document.querySelector('.modal .auth-code-box'), null, {
    timeout: 10000,
  });
  await page.evaluate(() => {
    if (document.querySelector('.modal .auth-code-box')) closeModal();
  });
}

// Waits until the main page's toast reads `text`, reading it from the test's
// side every 100 ms (a page-side wait was seen to miss toasts on a busy
// machine). The page drops a status that comes within 150 ms of a toast (a
// user cannot click that fast), so it then waits until that time has passed.
export function toastSettled(page, timeout = 20000) {
  return page.waitForFunction(() => Date.now() - lastToastAt >= 200, null, { timeout, polling: 50 });
}

export async function waitForToast(page, text, timeout = 20000) {
  const end = Date.now() + timeout;
  let last = '';
  while (Date.now() < end) {
    last = await page.textContent('#toast').catch(() => last);
    if (last === text) {
      await toastSettled(page, timeout);
      return;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the toast reads ${JSON.stringify(last)}, not ${JSON.stringify(text)}`);
}
