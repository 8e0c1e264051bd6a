// An MCP client of the SDK against the native endpoint, with the workshop
// connector of the main page answering the calls; the change lands in the
// settings document on disk.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { z } from 'zod';
import { zodToJsonSchema } from 'zod-to-json-schema';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { connect } from '../../../../web/bridge/mcp.js';
import { createWorkshopStore } from '../../../../web/bridge/workshop-store.js';
import { createCatModel } from '../../../../web/pages/workshop/cat-model.js';
import { WorkshopTools } from '../../../../web/pages/workshop/tools.js';
import { harnessBuilt, startHarness } from './harness.mjs';

test(
  'an SDK client designs the cat through the endpoint',
  { skip: !harnessBuilt && 'harness not built' },
  async (t) => {
    const harness = await startHarness();
    t.after(() => harness.stop());
    const { invoke, event } = harness;
    const workshopEvents = [];
    event('workshop', (section) => workshopEvents.push(section));

    const store = createWorkshopStore({
      settings: (section, patch) => invoke('settings', patch === undefined ? { section } : { section, patch }),
      files: (action, data) => invoke('files', { action, data: data ?? null }),
    });
    const api = { ...store, setBuddyV2Appearance: async () => null };
    const restored = await connect(api, invoke, event, { z, zodToJsonSchema, model: createCatModel(), WorkshopTools });
    assert.equal(restored.enabled, false, 'nothing stored yet, restore leaves it off');
    const state = await invoke('mcp', { enabled: true });
    assert.equal(state.enabled, true);
    assert.match(state.url, /^http:\/\/127\.0\.0\.1:\d+\/mcp$/);

    const client = new Client({ name: 'fernwick-test', version: '1.0.0' });
    await client.connect(new StreamableHTTPClientTransport(new URL(state.url)));
    t.after(() => client.close());
    assert.equal(client.getServerVersion().name, 'fern-wick-cat-workshop');
    assert.match(client.getInstructions(), /cat_get_guide/);

    const { tools } = await client.listTools();
    assert.equal(tools.length, 15);
    for (const tool of tools) {
      assert.equal(tool.inputSchema.type, 'object');
      assert.ok(Object.keys(tool.inputSchema).length > 1, tool.name);
    }

    const draft = await client.callTool({ name: 'cat_get_draft', arguments: {} });
    const { revision } = JSON.parse(draft.content[0].text);
    const edit = await client.callTool({
      name: 'cat_update_appearance',
      arguments: { revision, patch: { colors: { fur: '#fff4df', earInner: '#f6a0b0' } } },
    });
    assert.ok(!edit.isError, edit.content[0].text);
    const edited = JSON.parse(edit.content[0].text);
    assert.equal(edited.revision, String(Number(revision) + 1));

    const onDisk = JSON.parse(readFileSync(join(harness.dataDir, 'config', 'vossel-preview.json'), 'utf8'));
    assert.equal(onDisk.workshop.draft.colors.fur, '#fff4df');
    assert.equal(onDisk.workshop._revision, edited.revision);
    assert.equal(onDisk.app.mcpEnabled, true);
    assert.equal(workshopEvents.at(-1).draft.colors.fur, '#fff4df');

    const stale = await client.callTool({ name: 'cat_update_appearance', arguments: { revision, patch: {} } });
    assert.equal(stale.isError, true);
    assert.equal(stale.content[0].text, '草稿版本冲突：请先调用 cat_get_draft，再基于最新草稿修改。');
    const unknown = await client.callTool({ name: 'cat_fly', arguments: {} });
    assert.equal(unknown.isError, true);
    assert.equal(unknown.content[0].text, '未知工坊工具');
  },
);
