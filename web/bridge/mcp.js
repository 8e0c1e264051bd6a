// The workshop connector of the main window: receives the tool calls that
// the native MCP endpoint hands over as `mcp-call` events, runs them one at a
// time against the stored workshop section and answers with `mcp_reply`.
//
//   connect(api, invoke, event[, dependencies])
//     api     the main window's bridge object (getCatWorkshop, saveCatWorkshop,
//             setBuddyV2Appearance)
//     invoke  (command, args) -> promise, the bridge's invoke
//     event   (name, callback) -> unsubscribe
//   Resolves with the answer of `mcp` {restore: true}.

import { copy, messageOf } from '../utils/values.js';
// zod 3 and its JSON-schema converter as one module of the page libraries.
const SCHEMA_LIBRARY = '../vendor/zod.js';

function textContent(value) {
  return { content: [{ type: 'text', text: typeof value === 'string' ? value : JSON.stringify(value) }] };
}

function errorContent(error) {
  return { isError: true, content: [{ type: 'text', text: messageOf(error) }] };
}

// The call handling without the event wiring: `handle(call)` queues a call
// {id, method, params}; each answer is sent before the next call starts.
export function createDispatcher({ tools, api, invoke }) {
  let queue = Promise.resolve();

  async function runTool(params) {
    const { entry, args } = tools.prepare(params && params.name, params && params.arguments);
    const stored = await api.getCatWorkshop();
    const workshop = copy(stored);
    const before = copy(workshop.draft);
    const call = { workshop, pending: null, historyStep: null };
    let result = await entry.run(args, call);
    if (call.pending) {
      let saved;
      try {
        saved = await api.saveCatWorkshop(call.pending.value, call.pending.revision);
      } catch (error) {
        const history = tools.history;
        if (history && call.historyStep === 'undo') history.redo();
        if (history && call.historyStep === 'redo') history.undo();
        throw error;
      }
      if (call.pending.recordHistory) {
        const history = tools.historyOf(before);
        history.push(before);
        history.push(call.pending.value.draft);
      }
      result = { ...result, revision: saved && saved._revision, history: tools.historyState() };
      // Sent before the reply and run by the native side in the order sent,
      // so every window hears of the write before the client does; its
      // answer is not waited for, which would put a round trip and this
      // window's own "workshop" listeners (an open workshop repaints its
      // preview) between the saved draft and the reply. A failure is
      // dropped: the section is saved, the windows catch up on their next read.
      invoke('workshop_changed', {}).catch(() => {});
    }
    return result;
  }

  async function answer(call) {
    let result;
    try {
      if (call.method === 'tools/list') result = { tools: tools.infos };
      else if (call.method === 'tools/call') result = textContent(await runTool(call.params));
      else throw new Error('Method not found');
    } catch (error) {
      result = errorContent(error);
    }
    try {
      await invoke('mcp_reply', { id: call.id, result });
    } catch (error) {
      console.error('[workshop] mcp_reply failed: ' + messageOf(error));
    }
    return result;
  }

  return {
    handle(call) {
      const next = queue.then(() => answer(call));
      queue = next.catch(() => {});
      return next;
    },
  };
}

async function loadDependencies() {
  const [library, model, toolsModule] = await Promise.all([
    import(SCHEMA_LIBRARY),
    import('../pages/workshop/cat-model.js'),
    import('../pages/workshop/tools.js'),
  ]);
  return {
    z: library.z,
    zodToJsonSchema: library.zodToJsonSchema,
    model: model.createCatModel ? model.createCatModel() : model.default,
    WorkshopTools: toolsModule.WorkshopTools,
  };
}

export async function connect(api, invoke, event, dependencies) {
  const deps = dependencies || (await loadDependencies());
  const WorkshopTools = deps.WorkshopTools || (await import('../pages/workshop/tools.js')).WorkshopTools;
  const tools = new WorkshopTools({
    z: deps.z,
    zodToJsonSchema: deps.zodToJsonSchema,
    model: deps.model,
    randomId: deps.randomId,
    applyAppearance: (appearance) => api.setBuddyV2Appearance(appearance),
  });
  const dispatcher = createDispatcher({ tools, api, invoke });
  event('mcp-call', (call) => {
    if (call && typeof call === 'object') dispatcher.handle(call);
  });
  return invoke('mcp', { restore: true });
}

// The bridge members of the workshop switch: both wait for the connector.
export function mcpMembers(ready, invoke) {
  const settled = () => Promise.resolve(ready).catch(() => null);
  return {
    async getCatMcp() {
      await settled();
      return invoke('mcp', {});
    },
    async setCatMcpEnabled(enabled) {
      await settled();
      return invoke('mcp', { enabled: Boolean(enabled) });
    },
  };
}

// What the main window's bridge does with this module: starts the connector
// and adds the workshop members to its bridge object. `bridge` is the page's
// __FERNWICK__ ({invoke, listen, reportError}).
export function attachWorkshopConnector(api, bridge) {
  const event = (name, callback) => bridge.listen(name)(callback);
  const ready = connect(api, bridge.invoke, event);
  ready.catch((error) => {
    if (bridge.reportError) bridge.reportError(messageOf(error));
  });
  Object.assign(api, mcpMembers(ready, bridge.invoke), {
    onCatMcpWorkshop: (callback) => event('workshop', callback),
  });
  return ready;
}
