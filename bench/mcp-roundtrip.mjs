// tools/call round trip: SDK client -> native endpoint -> main page's
// connector (over the harness pipe) -> mcp_reply -> client. The baseline is
// ping, which the endpoint answers itself, measured in the same run.
//
//   node bench/mcp-roundtrip.mjs [calls=300]     (needs build/fernwick_mcp_harness)
import { z } from 'zod';
import { zodToJsonSchema } from 'zod-to-json-schema';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { connect } from '../web/bridge/mcp.js';
import { createWorkshopStore } from '../web/bridge/workshop-store.js';
import { createCatModel } from '../web/pages/workshop/cat-model.js';
import { WorkshopTools } from '../web/pages/workshop/tools.js';
import { harnessBuilt, startHarness, HARNESS } from '../tests/web/unit/workshop/harness.mjs';

const calls = Number(process.argv[2] || 300);
if (!harnessBuilt) {
  console.error(`missing ${HARNESS}: build first`);
  process.exit(2);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

async function time(run, n) {
  const samples = [];
  for (let i = 0; i < n; i += 1) {
    const start = process.hrtime.bigint();
    await run(i);
    samples.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return samples;
}

const harness = await startHarness();
const { invoke, event } = harness;
const store = createWorkshopStore({
  settings: (section, patch) => invoke('settings', patch === undefined ? { section } : { section, patch }),
  files: (action, data) => invoke('files', { action, data: data ?? null }),
});
await connect({ ...store, setBuddyV2Appearance: async () => null }, invoke, event, {
  z,
  zodToJsonSchema,
  model: createCatModel(),
  WorkshopTools,
});
const { url } = await invoke('mcp', { enabled: true });
const client = new Client({ name: 'fernwick-bench', version: '1.0.0' });
await client.connect(new StreamableHTTPClientTransport(new URL(url)));

await time(() => client.ping(), 30); // warm-up
await time(() => client.callTool({ name: 'cat_get_draft', arguments: {} }), 30);
const ping = await time(() => client.ping(), calls);
const read = await time(() => client.callTool({ name: 'cat_get_draft', arguments: {} }), calls);
let revision = JSON.parse((await client.callTool({ name: 'cat_get_draft', arguments: {} })).content[0].text).revision;
const write = await time(async (i) => {
  const reply = await client.callTool({
    name: 'cat_update_appearance',
    arguments: { revision, patch: { shape: { headSize: 0.9 + (i % 20) / 100 } } },
  });
  revision = JSON.parse(reply.content[0].text).revision;
}, calls);

const report = (name, samples) =>
  console.log(
    `${name.padEnd(34)} median ${median(samples).toFixed(3)} ms   (${(median(samples) / median(ping)).toFixed(2)}x ping)`,
  );
console.log(`${calls} calls each`);
report('ping (answered natively)', ping);
report('tools/call cat_get_draft', read);
report('tools/call cat_update_appearance', write);
await client.close();
await harness.stop();
