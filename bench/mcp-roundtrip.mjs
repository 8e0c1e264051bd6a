// MCP tools/call round trips through the real app: SDK client -> native
// endpoint -> the real main page's workshop connector -> mcp_reply -> client,
// against the floor program's raw QWebChannel echo (page -> native -> page),
// measured alternately in one run on one display. ping is answered by the
// endpoint itself and shows the HTTP part alone. Each call is timed twice:
// with the MCP SDK's client, and as a bare JSON-RPC POST on one kept-alive
// connection, which leaves out what the SDK's transport adds per request.
//
//   node bench/mcp-roundtrip.mjs [runs=3] [calls=100]   (needs -DFW_BENCH=ON build)
//   FW_BEFORE_APP=/path/to/older/FernWick node bench/mcp-roundtrip.mjs ...
//             also measures that build, alternating with this one's in each run
//   FW_MCP_WORKSHOP=1 ...  with the workshop open in the main window, as when a
//             user watches the AI's edits: each write then repaints its preview
//   run it in a network namespace of its own: the endpoint has a fixed port.
import http from 'node:http';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { startApp, startDisplay, makeProfile, until, pagePoll, APP } from '../tests/e2e/harness.mjs';
import { FLOOR, launchFloor, median, fmt, requireBuilt, comparedBuilds, ask } from './floor.mjs';

const runs = Number(process.argv[2] || 3);
const calls = Number(process.argv[3] || 100);
requireBuilt(APP, FLOOR);

async function time(run, n) {
  const samples = [];
  for (let i = 0; i < n; i += 1) {
    const start = process.hrtime.bigint();
    await run(i);
    samples.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(samples);
}

// A bare JSON-RPC client on one kept-alive connection: post(method, params) -> result.
function bareClient(url) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  let id = 0;
  const post = (method, params) =>
    new Promise((resolve, reject) => {
      const body = JSON.stringify({ jsonrpc: '2.0', id: ++id, method, ...(params ? { params } : {}) });
      const req = http.request(
        {
          host: url.hostname,
          port: url.port,
          path: url.pathname,
          method: 'POST',
          agent,
          headers: { 'Content-Type': 'application/json', Accept: 'application/json, text/event-stream' },
        },
        (res) => {
          let text = '';
          res.setEncoding('utf8');
          res.on('data', (chunk) => (text += chunk));
          res.on('end', () => {
            try {
              const answer = JSON.parse(text);
              if (answer.error) reject(new Error(answer.error.message));
              else resolve(answer.result);
            } catch (error) {
              reject(error);
            }
          });
        },
      );
      req.on('error', reject);
      req.end(body);
    });
  return { post, close: () => agent.destroy() };
}

async function timeCalls(ping, call) {
  await time(ping, 20);
  await time(() => call('cat_get_draft'), 20);
  const draft = async () => JSON.parse((await call('cat_get_draft')).content[0].text);
  const p = await time(ping, calls);
  const read = await time(() => call('cat_get_draft'), calls);
  let { revision } = await draft();
  const write = await time(async (i) => {
    const reply = await call('cat_update_appearance', {
      revision,
      patch: { shape: { headSize: 0.9 + (i % 20) / 100 } },
    });
    const body = JSON.parse(reply.content[0].text);
    if (body.revision === undefined) throw new Error(`write refused: ${reply.content[0].text}`);
    revision = body.revision;
  }, calls);
  return { ping: p, read, write };
}

// Opens the workshop view of the pet page with its preview cat.
async function openWorkshop(app) {
  const main = (expression) => ask(app, 'main', expression, { seconds: 95 });
  await main(pagePoll('!document.getElementById("boot-loading") && window.quorvaneApi && true', 'the boot', 90000));
  await main('if (modal) closeModal(); document.getElementById("tab-pet-plus").click(), true');
  await main(pagePoll('window.petPlusPage && petPlusPage.workshop && true', 'the pet page', 90000));
  await main(`document.getElementById('pet-plus-panel')
    .dispatchEvent(new CustomEvent('workshop-open', { bubbles: true, detail: {} })), true`);
  await main(
    pagePoll(
      `document.querySelector('.cat-workshop .cw-host canvas') && !document.querySelector('.pet-workshop-view').hidden`,
      'the workshop preview',
      90000,
    ),
  );
}

async function fernwick(display, binary) {
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({ app: {}, pet: { enabled: false, petType: 'cat' }, widget: {}, workshop: {} }),
  );
  const app = await startApp({ display, profile, ...(binary ? { app: binary } : {}) });
  let client = null;
  try {
    await until('the connector', () => ask(app, 'main', 'typeof window.__FERNWICK__ === "object"'));
    if (process.env.FW_MCP_WORKSHOP === '1') await openWorkshop(app);
    const answer = await until('the endpoint', async () => {
      const r = await app.invoke('main', 'mcp', { enabled: true });
      return r.ok && r.value?.url ? r.value : null;
    });
    client = new Client({ name: 'fernwick-bench', version: '1.0.0' });
    await client.connect(new StreamableHTTPClientTransport(new URL(answer.url)));
    const call = (name, args = {}) => client.callTool({ name, arguments: args });
    const draft = async () => JSON.parse((await call('cat_get_draft')).content[0].text);
    await until('the tools', async () => (await draft()).revision !== undefined, { timeout: 60000 });
    const sdk = await timeCalls(() => client.ping(), call);
    const bare = bareClient(new URL(answer.url));
    await bare.post('initialize', {
      protocolVersion: '2025-03-26',
      capabilities: {},
      clientInfo: { name: 'fernwick-bench', version: '1.0.0' },
    });
    const raw = await timeCalls(
      () => bare.post('ping'),
      (name, args = {}) => bare.post('tools/call', { name, arguments: args }),
    );
    bare.close();
    return { sdk, raw };
  } finally {
    await client?.close().catch(() => {});
    await app.stop();
    profile.remove();
  }
}

// The floor's echo, timed inside its main page (a page -> native -> page trip).
async function floor(display) {
  const app = await launchFloor({ display, args: ['--windows'] });
  try {
    await until('the floor', () => ask(app, 'main', 'document.readyState === "complete"'), { timeout: 60000 });
    return await ask(
      app,
      'main',
      `(async () => {
        const echo = await window.floorEcho;
        const samples = [];
        for (let i = 0; i < ${20 + calls}; i += 1) {
          const t0 = performance.now();
          await echo('x' + i);
          if (i >= 20) samples.push(performance.now() - t0);
        }
        samples.sort((a, b) => a - b);
        return samples[samples.length >> 1];
      })()`,
    );
  } finally {
    await app.stop();
  }
}

const display = await startDisplay();
const builds = comparedBuilds();
const keys = ['sdk.ping', 'sdk.read', 'sdk.write', 'raw.ping', 'raw.read', 'raw.write'];
const r = { echo: [] };
for (const [name] of builds) for (const key of keys) r[`${name}.${key}`] = [];
try {
  for (let i = 0; i < runs; i += 1) {
    const line = [];
    for (const [name, binary] of builds) {
      const app = await fernwick(display.display, binary);
      for (const key of keys) {
        const [kind, what] = key.split('.');
        r[`${name}.${key}`].push(app[kind][what]);
      }
      const show = (kind) => ['ping', 'read', 'write'].map((n) => `${n} ${fmt(app[kind][n], 3)}`).join(', ');
      line.push(`${name}: SDK ${show('sdk')} | bare ${show('raw')}`);
    }
    const echo = await floor(display.display);
    r.echo.push(echo);
    console.log(`run ${i + 1}: ${line.join(' || ')} || floor echo ${fmt(echo, 3)} ms`);
  }
} finally {
  await display.stop();
}
const out = { runs, calls, echoMs: median(r.echo) };
for (const [name] of builds) {
  out[name] = Object.fromEntries(keys.map((key) => [`${key}Ms`, median(r[`${name}.${key}`])]));
  out[name].ratiosToFloorEcho = Object.fromEntries(
    ['raw.read', 'raw.write', 'sdk.read', 'sdk.write'].map((k) => [
      k,
      median(r[`${name}.${k}`].map((x, i) => x / r.echo[i])),
    ]),
  );
}
console.log(JSON.stringify(out, null, 2));
