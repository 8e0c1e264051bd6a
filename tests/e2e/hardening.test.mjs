// The real app against hostile input: requests to the workshop's MCP endpoint
// that are too deep, too long or too slow; app windows asked to leave the
// page scheme; the temporary files that killed runs leave behind; and
// session files that cannot be read.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { exitWithin, launch, makeProfile, startApp, until } from './harness.mjs';

const MCP_PORT = 39287;
const HOST = `127.0.0.1:${MCP_PORT}`;

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

// One raw exchange with the endpoint: sends `bytes` (a string or a function
// given the socket) and resolves with the status and body of the answer once
// the server closes, or null when no answer came within `timeout`.
function exchange(bytes, { timeout = 30000 } = {}) {
  return new Promise((resolve) => {
    const socket = net.connect(MCP_PORT, '127.0.0.1');
    let raw = Buffer.alloc(0);
    const timer = setTimeout(() => {
      socket.destroy();
      resolve(null);
    }, timeout);
    socket.on('connect', () => (typeof bytes === 'function' ? bytes(socket) : socket.write(bytes)));
    socket.on('data', (d) => {
      raw = Buffer.concat([raw, d]);
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      clearTimeout(timer);
      const text = raw.toString('utf8');
      const head = text.indexOf('\r\n\r\n');
      if (head < 0) return resolve(null);
      resolve({ status: Number(text.slice(9, 12)), body: text.slice(head + 4) });
    });
  });
}

const post = (body, extra = '') =>
  exchange(
    `POST /mcp HTTP/1.1\r\nHost: ${HOST}\r\nContent-Type: application/json\r\n${extra}` +
      `Content-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`,
  );
const ping = (id) => post(JSON.stringify({ jsonrpc: '2.0', id, method: 'ping' }));

test('the MCP endpoint refuses deep, oversized and slow requests and keeps answering', async () => {
  const state = await app.invoke('main', 'mcp', { enabled: true });
  assert.equal(state.ok, true, state.error);
  assert.equal(state.value.enabled, true);
  assert.deepEqual(JSON.parse((await ping(1)).body).result, {});

  // Nesting far past the bound, in the id and in the params.
  const deep = '['.repeat(100000) + ']'.repeat(100000);
  for (const body of [
    `{"jsonrpc":"2.0","id":${deep},"method":"tools/call"}`,
    `{"jsonrpc":"2.0","id":2,"method":"tools/call","params":${deep}}`,
  ]) {
    const answer = await post(body);
    assert.equal(answer?.status, 200);
    assert.deepEqual(JSON.parse(answer.body), {
      jsonrpc: '2.0',
      id: null,
      error: { code: -32600, message: 'Invalid Request' },
    });
  }

  // A chunked body past 2 MiB is refused however it is cut.
  const chunk = Buffer.alloc(64 * 1024, 'x');
  const chunked = await exchange((socket) => {
    socket.write(
      `POST /mcp HTTP/1.1\r\nHost: ${HOST}\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n`,
    );
    for (let i = 0; i < 48; i += 1) socket.write(`${chunk.length.toString(16)}\r\n${chunk}\r\n`);
    socket.write('0\r\n\r\n');
  });
  assert.equal(chunked?.status, 413);

  // Slow clients, more than there are handler threads, each sending a
  // header line now and then: others are answered while they stay.
  const slow = [];
  for (let i = 0; i < 48; i += 1) {
    const socket = net.connect(MCP_PORT, '127.0.0.1');
    socket.on('error', () => {});
    await once(socket, 'connect');
    socket.write(`POST /mcp HTTP/1.1\r\nHost: ${HOST}\r\n`);
    slow.push(socket);
  }
  let line = 0;
  const trickle = setInterval(() => {
    line += 1;
    for (const s of slow) s.write(`X-Slow-${line}: 1\r\n`);
  }, 200);
  try {
    for (let i = 0; i < 5; i += 1) {
      const answer = await ping(`slow-${i}`);
      assert.equal(answer?.status, 200, `answer ${i} while the slow clients are connected`);
      assert.equal(JSON.parse(answer.body).id, `slow-${i}`);
    }
    assert.ok(
      slow.every((s) => !s.destroyed && s.readyState === 'open'),
      'the slow clients were still connected',
    );
  } finally {
    clearInterval(trickle);
    for (const s of slow) s.destroy();
  }
  assert.equal(app.proc.child.exitCode, null, 'the app is still running');
  assert.equal((await app.invoke('main', 'mcp', { enabled: false })).ok, true);
});

test('app windows stay on the page scheme: navigation away is refused and the bridge stays with our page', async () => {
  const seen = [];
  const server = http.createServer((req, res) => {
    seen.push(req.url);
    res.end('<!doctype html><p>elsewhere</p>');
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const foreign = `http://127.0.0.1:${server.address().port}`;
  try {
    const client = await app.client('main');
    await app.evaluate('main', 'window.__stayed = true');
    // Asked by the page itself, then by the browser side; the second answer
    // comes after the first was decided.
    await app.evaluate('main', `location.href = ${JSON.stringify(`${foreign}/by-page`)}; true`);
    const asked = await client.Page.navigate({ url: `${foreign}/by-browser` });
    assert.ok(asked.errorText, 'the navigation was refused');
    assert.equal(
      await app.evaluate('main', 'window.__stayed === true && location.protocol + "//" + location.host'),
      'fernwick://localhost',
    );
    const snapshot = await app.invoke('main', 'settings', { section: 'app' });
    assert.equal(snapshot.ok, true, 'the main page keeps its bridge');
    assert.deepEqual(
      seen.filter((url) => url.startsWith('/by-')),
      [],
      'nothing was loaded from elsewhere',
    );
  } finally {
    server.close();
  }
});

test('start-up removes the temporary files that killed writes left behind', async () => {
  const profile = makeProfile();
  const old = new Date(Date.now() - 60 * 60 * 1000);
  const leftovers = ['config/.tmpAb12Cd', 'config/.tmpZz99Yy', 'data/products/.tmpQq11Ww/product/manifest.json'];
  for (const file of leftovers) profile.write(file, '{"half":');
  for (const file of ['config/.tmpAb12Cd', 'config/.tmpZz99Yy', 'data/products/.tmpQq11Ww'])
    fs.utimesSync(path.join(profile.data, file), old, old);
  profile.write('config/keep.json', '{}');
  fs.utimesSync(path.join(profile.data, 'config/keep.json'), old, old);
  const second = await startApp({ profile, display: app.display });
  try {
    assert.deepEqual(
      fs.readdirSync(path.join(profile.data, 'config')).filter((n) => n.startsWith('.tmp')),
      [],
    );
    assert.ok(fs.existsSync(path.join(profile.data, 'config/keep.json')));
    assert.deepEqual(fs.readdirSync(path.join(profile.data, 'data/products')), []);
  } finally {
    await second.stop();
    profile.remove();
  }
});

// A page's arguments are bounded in depth like every other JSON that enters:
// a patch nested 1,000 deep is refused before any command body copies it,
// nothing is saved, and the app goes on answering.
test('command arguments nested far too deep are refused and nothing is saved', async () => {
  const before = await app.invoke('main', 'settings', { section: 'pet' });
  assert.equal(before.ok, true, before.error);
  const refused = await app.evaluate(
    'main',
    `(() => {
      let deep = [];
      for (let i = 0; i < 1000; i++) deep = [deep];
      return __FERNWICK__.invoke('settings', { section: 'pet', patch: { deep } })
        .then((value) => ({ ok: true, value }), (e) => ({ ok: false, error: e.message }));
    })()`,
  );
  assert.equal(refused.ok, false);
  assert.match(refused.error, /nested too deep/);
  const after = await app.invoke('main', 'settings', { section: 'pet' });
  assert.deepEqual(after, before);
});

// A valid settings document with an array nested 100,000 deep in one
// section (200 KB) used to end every start with SIGSEGV a few seconds in,
// when the page read the section. Now the start refuses it as damaged: the
// process ends with 101 and the damaged-file text naming the file, and the
// file is left exactly as it was.
test('a settings document nested 100,000 deep ends the start with 101 and stays as it was', async () => {
  const profile = makeProfile();
  try {
    const deep = '['.repeat(100000) + ']'.repeat(100000);
    const text = `{"app":{},"pet":{"x":${deep}},"widget":{},"workshop":{"_revision":"0"}}`;
    const file = profile.write('config/vossel-preview.json', text);
    const proc = launch({ display: app.display, profile });
    const { code, signal } = await exitWithin(proc, 60000);
    assert.deepEqual({ code, signal }, { code: 101, signal: null }, proc.stderr);
    assert.ok(
      proc.stderr.includes(`FernWick 启动失败: error encountered during setup hook: 配置文件损坏：${file}`),
      proc.stderr,
    );
    assert.equal(fs.readFileSync(file, 'utf8'), text);
  } finally {
    profile.remove();
  }
});

// A session file that cannot be read used to end every start with 101 and a
// text on stderr that a desktop user never sees, until the file was deleted
// by hand. Now the app starts signed out with the login prompt, the file is
// left exactly as it was, and the log says so in one line.
test('a deep, a cut-off and a FIFO session file each give a start signed out, the file kept and one log line', async () => {
  const deep = `{"token":"t","user":{"deep":${'['.repeat(100000)}${']'.repeat(100000)}}}`;
  const cutOff = '{"token":{"scheme":"x","sealed":"AAAA"},"user":{"subAccountId":42,"nick';
  for (const kind of ['deep', 'cut-off', 'fifo']) {
    const profile = makeProfile();
    const relative = 'config/vossel-auth-local.json';
    const file = path.join(profile.data, relative);
    const text = { deep, 'cut-off': cutOff }[kind];
    if (text) profile.write(relative, text);
    else {
      fs.mkdirSync(path.dirname(file), { recursive: true });
      execFileSync('mkfifo', [file]);
    }
    const second = await startApp({ profile, display: app.display, args: ['--api-env', 'local'] });
    try {
      const main = (expression) => second.evaluate('main', expression);
      await until(
        `the login prompt (${kind})`,
        () => main('Boolean(document.querySelector(".auth-code-box")) && !document.getElementById("boot-loading")'),
        45000,
      );
      assert.equal(await main('document.querySelector(".js-auth-status").textContent'), '未登录，点击登录');
      if (kind === 'deep') await second.screenshot('main', 'hardening-unreadable-session');

      const log = fs.readFileSync(path.join(profile.data, 'logs/vossel-preview.log'), 'utf8');
      const lines = log.split('\n').filter((line) => line.includes('登录信息'));
      assert.deepEqual(lines, [
        `app: 无法读取保存的登录信息，本次以未登录状态启动，文件保持原样：配置文件损坏：${file}`,
      ]);
      if (text) assert.equal(fs.readFileSync(file, 'utf8'), text);
      else assert.ok(fs.lstatSync(file).isFIFO(), 'the FIFO is still in place');
    } finally {
      await second.stop();
      profile.remove();
    }
  }
});
