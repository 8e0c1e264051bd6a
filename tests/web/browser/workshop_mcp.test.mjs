// The workshop connector in Chromium, loaded from the asset table with the
// page's own schema library and cat model, answering an MCP SDK client that
// talks to the native endpoint.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { startSession } from '../support/browser.mjs';
import { mainHost } from '../support/main-host.mjs';
import { harnessBuilt, startHarness } from '../unit/workshop/harness.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

test(
  'an SDK client edits the draft through the main page in the browser',
  { skip: !harnessBuilt && 'harness not built' },
  async (t) => {
    const harness = await startHarness();
    t.after(() => harness.stop());
    // A window of its own label: the main page would attach its own connector.
    const view = await session.openPage('/', {
      label: 'preview-0',
      handler: async (name, args) => (name.startsWith('event.') ? null : harness.invoke(name, args)),
    });
    t.after(() => view.close());
    for (const name of ['mcp-call', 'workshop']) harness.event(name, (payload) => view.emit(name, payload));

    const restored = await view.page.evaluate(async () => {
      const bridge = window.__FERNWICK__;
      const { createWorkshopStore } = await import('/bridge/workshop-store.js');
      const { attachWorkshopConnector } = await import('/bridge/mcp.js');
      const api = window.quorvaneApi || (window.quorvaneApi = {});
      const settings = (section, patch) =>
        bridge.invoke('settings', patch === undefined ? { section } : { section, patch });
      const files = (action, data) => bridge.invoke('files', { action, data: data ?? null });
      Object.assign(api, createWorkshopStore({ settings, files }), { setBuddyV2Appearance: async () => null });
      window.__workshopEvents = [];
      return attachWorkshopConnector(api, bridge);
    });
    assert.equal(restored.enabled, false);
    const state = await view.page.evaluate(() => window.quorvaneApi.setCatMcpEnabled(true));
    assert.equal(state.enabled, true);
    await view.page.evaluate(() => window.quorvaneApi.onCatMcpWorkshop((s) => window.__workshopEvents.push(s)));

    const client = new Client({ name: 'fernwick-browser-test', version: '1.0.0' });
    await client.connect(new StreamableHTTPClientTransport(new URL(state.url)));
    t.after(() => client.close());
    const { tools } = await client.listTools();
    assert.equal(tools.length, 15);
    assert.ok(
      tools.every((tool) => tool.inputSchema.type === 'object' && Object.keys(tool.inputSchema.properties).length >= 0),
    );
    assert.ok(tools.filter((tool) => Object.keys(tool.inputSchema.properties).length > 0).length === 13);

    const { revision } = JSON.parse((await client.callTool({ name: 'cat_get_draft', arguments: {} })).content[0].text);
    const edit = await client.callTool({
      name: 'cat_edit_layers',
      arguments: {
        revision,
        action: 'add',
        layer: { part: 'body', u: 0.25, v: 0.5, rx: 0.12, ry: 0.16, color: '#e5a24c', shape: 'heart' },
      },
    });
    assert.ok(!edit.isError, edit.content[0].text);
    const onDisk = JSON.parse(readFileSync(join(harness.dataDir, 'config', 'vossel-preview.json'), 'utf8'));
    assert.deepEqual(onDisk.workshop.draft.layers.at(-1).shape, 'heart');
    await view.page.waitForFunction(() => window.__workshopEvents.length > 0);
    assert.deepEqual(view.errors, []);
  },
);

test("the workshop switch asked before the connector has loaded waits for the server's restore", async () => {
  // The connector module, held until the test lets it load.
  const source = readFileSync(new URL('../../../web/bridge/mcp.js', import.meta.url), 'utf8');
  const held = `await new Promise((resolve) => { window.__loadConnector = resolve; });\n${source}`;
  const order = [];
  let restore;
  const restored = new Promise((resolve) => {
    restore = resolve;
  });
  const { handler } = mainHost({
    commands: {
      mcp: async (args) => {
        if (!args.restore) {
          order.push('read');
          return { enabled: true };
        }
        order.push('restore');
        await restored;
        order.push('restored');
        return { enabled: true };
      },
    },
  });
  const view = await session.openPage('/', { label: 'main', handler, replace: { '/bridge/mcp.js': held } });
  try {
    await view.page.waitForFunction(() => typeof window.__loadConnector === 'function', null, { timeout: 20000 });
    // The member the page has now is the stand-in of the bridge, not the connector's.
    await view.page.evaluate(() => {
      window.__read = window.quorvaneApi.getCatMcp();
      window.__loadConnector();
    });
    for (const end = Date.now() + 20000; !order.includes('restore') && Date.now() < end;)
      await new Promise((r) => setTimeout(r, 20));
    assert.ok(order.includes('restore'), `the restore was asked: ${order.join()}`);
    restore();
    assert.deepEqual(await view.page.evaluate(() => window.__read), { enabled: true });
    assert.deepEqual(order, ['restore', 'restored', 'read']);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
