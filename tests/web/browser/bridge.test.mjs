// The bridge script over a fake native host: calls, errors, events, the
// per-label objects and what the platform layer reports.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

test('calls made before the channel is up wait for it and are answered in order', async () => {
  // Not the main window: its page would make calls of its own.
  const view = await session.openPage('/', {
    label: 'pet',
    holdConnection: true,
    handler: async (name, args) => ({ echo: name, args }),
  });
  try {
    await view.page.evaluate(() => {
      window.__answers = Promise.all([
        window.__FERNWICK__.invoke('snapshot'),
        window.__FERNWICK__.invoke('settings', { section: 'app', patch: null }),
      ]);
    });
    assert.equal(view.calls.length, 0);
    await view.connectNow();
    const answers = await view.page.evaluate(() => window.__answers);
    assert.deepEqual(answers, [
      { echo: 'snapshot', args: {} },
      { echo: 'settings', args: { section: 'app', patch: null } },
    ]);
    assert.deepEqual(
      view.calls.map((c) => c.name),
      ['snapshot', 'settings'],
    );
  } finally {
    await view.close();
  }
});

test('a failing command rejects with its error text unchanged', async () => {
  const view = await session.openPage('/', {
    label: 'pet',
    handler: async (name) => {
      if (name === 'quit') throw new Error('仅主窗口可使用该功能');
      return null;
    },
  });
  try {
    const outcome = await view.page.evaluate(async () => {
      try {
        await window.__FERNWICK__.invoke('quit');
        return 'resolved';
      } catch (error) {
        return { isError: error instanceof Error, message: error.message };
      }
    });
    assert.deepEqual(outcome, { isError: true, message: '仅主窗口可使用该功能' });
    assert.equal(await view.page.evaluate(() => window.__FERNWICK__.invoke('report', { message: 'x' })), null);
  } finally {
    await view.close();
  }
});

test('listen subscribes through the shell, delivers payloads and unsubscribes', async () => {
  const view = await session.openPage('/', { label: 'pet' });
  try {
    await view.page.evaluate(() => {
      window.__got = [];
      const on = window.__FERNWICK__.listen('options');
      window.__off1 = on((p) => window.__got.push(['a', p]));
      window.__off2 = on((p) => window.__got.push(['b', p]));
    });
    await view.page.waitForFunction(() => true);
    assert.deepEqual(
      view.calls.filter((c) => c.name === 'event.listen'),
      [{ name: 'event.listen', args: { event: 'options' } }],
    );
    assert.equal(await view.emit('options', { scale: 2 }), true);
    await view.page.evaluate(() => window.__off1());
    await view.emit('options', null);
    await view.page.evaluate(() => window.__off2());
    await view.page.waitForFunction(() => true);
    await new Promise((r) => setTimeout(r, 50));
    assert.equal(await view.emit('options', 'late'), false);
    const got = await view.page.evaluate(() => window.__got);
    assert.deepEqual(got, [
      ['a', { scale: 2 }],
      ['b', { scale: 2 }],
      ['b', null],
    ]);
    assert.deepEqual(
      view.calls.filter((c) => c.name === 'event.unlisten').map((c) => c.args),
      [{ event: 'options' }],
    );
  } finally {
    await view.close();
  }
});

test('joined events reach each listener one by one, in order, as if each had come alone', async () => {
  const view = await session.openPage('/', { label: 'pet' });
  try {
    await view.page.evaluate(() => {
      window.__got = [];
      const fw = window.__FERNWICK__;
      fw.listen('background-count')((p) => window.__got.push(['count', p]));
      fw.listen('input')((p) => window.__got.push(['tap', p]));
      // A listener that fails, and one that leaves after its first event,
      // hold up nobody else.
      fw.listen('input')(() => {
        throw new Error('listener bug');
      });
      const off = fw.listen('input')((p) => {
        window.__got.push(['once', p]);
        off();
      });
    });
    await view.page.waitForFunction(() => true);
    const presses = 40;
    const entries = [];
    for (let i = 0; i < presses; i += 1) {
      entries.push(['background-count', { keyboard: 1, n: i }], ['input', { type: 'tap', n: i }]);
      if (i === 20) entries.push(['nobody-listens', { n: i }], ['background-count', null]);
    }
    await view.emitJoined(JSON.stringify(entries));
    // A lone event after the burst still comes through its own signal.
    await view.emit('input', { type: 'tap', n: 'alone' });
    // A broken message is dropped and leaves the bridge working.
    await view.emitJoined('[["input", {"type":');
    await view.emitJoined('{"not": "a list"}');
    await view.emit('input', { type: 'tap', n: 'last' });
    const got = await view.page.evaluate(() => window.__got);
    const expected = [];
    for (let i = 0; i < presses; i += 1) {
      expected.push(['count', { keyboard: 1, n: i }], ['tap', { type: 'tap', n: i }]);
      if (i === 0) expected.push(['once', { type: 'tap', n: 0 }]);
      if (i === 20) expected.push(['count', null]);
    }
    expected.push(['tap', { type: 'tap', n: 'alone' }], ['tap', { type: 'tap', n: 'last' }]);
    assert.deepEqual(got, expected);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('reportError sends report with the message as text', async () => {
  const view = await session.openPage('/', { label: 'pet' });
  try {
    await view.page.evaluate(async () => {
      await window.__FERNWICK__.reportError(new Error('boom'));
      await window.__FERNWICK__.reportError(42);
    });
    assert.deepEqual(view.calls, [
      { name: 'report', args: { message: 'Error: boom' } },
      { name: 'report', args: { message: '42' } },
    ]);
  } finally {
    await view.close();
  }
});

test('each label gets its own bridge object and other labels none', async () => {
  const expectations = [
    ['main', 'quorvaneApi'],
    ['pet', 'buddyDesktop'],
    ['food', 'catBowl'],
    ['water', 'catBowl'],
    ['props', 'desktopProps'],
    ['skin', 'desktopSkinApi'],
    ['snow', 'desktopSkinApi'],
    ['widget', 'cursorWidget'],
    ['preview-0', null],
  ];
  const names = ['quorvaneApi', 'buddyDesktop', 'catBowl', 'desktopProps', 'desktopSkinApi', 'cursorWidget'];
  for (const [label, expected] of expectations) {
    const view = await session.openPage('/', { label });
    try {
      const present = await view.page.evaluate((all) => all.filter((n) => typeof window[n] === 'object'), names);
      assert.deepEqual(present, expected ? [expected] : [], label);
      if (label === 'skin' || label === 'snow')
        assert.equal(await view.page.evaluate(() => window.desktopSkinApi.layer), label);
      assert.equal(await view.page.evaluate(() => window.__FERNWICK__.label), label);
    } finally {
      await view.close();
    }
  }
});

test('the widget window subscribes to its frame, settings and impact events through named members', async () => {
  const view = await session.openPage('/', { label: 'widget' });
  try {
    const members = await view.page.evaluate(() => {
      window.__got = [];
      const w = window.cursorWidget;
      window.__offs = [
        w.onFrame((p) => window.__got.push(['frame', p])),
        w.onSettings((p) => window.__got.push(['settings', p])),
        w.onImpact((p) => window.__got.push(['impact', p])),
      ];
      return Object.keys(w).sort();
    });
    for (const name of ['initialize', 'pointer', 'onFrame', 'onSettings', 'onImpact', 'ready', 'reportError'])
      assert.ok(members.includes(name), `cursorWidget.${name}`);
    await view.page.waitForFunction(() => true);
    assert.deepEqual([...view.listening()].sort(), ['frame', 'impact', 'settings']);
    await view.emit('frame', { u: 0.5, v: 0.25 });
    await view.emit('settings', { mode: 'FOLLOWER' });
    await view.emit('impact', { kick: true });
    await view.page.evaluate(() => window.__offs.forEach((off) => off()));
    await new Promise((r) => setTimeout(r, 50));
    assert.equal(await view.emit('frame', { u: 0, v: 0 }), false, 'unsubscribed');
    assert.deepEqual(await view.page.evaluate(() => window.__got), [
      ['frame', { u: 0.5, v: 0.25 }],
      ['settings', { mode: 'FOLLOWER' }],
      ['impact', { kick: true }],
    ]);
    const refused = await view.page.evaluate(() => {
      try {
        window.cursorWidget.onFrame(null);
        return null;
      } catch (error) {
        return error.message;
      }
    });
    assert.equal(refused, 'listener must be a function');
  } finally {
    await view.close();
  }
});

test('pages read the platform features the native layer reports', async () => {
  const view = await session.openPage('/', { platform: { os: 'linux', features: ['raw-input', 'custom-titlebar'] } });
  try {
    const facts = await view.page.evaluate(() => ({
      os: window.__FERNWICK__.platform.os,
      raw: window.__FERNWICK__.platform.supports('raw-input'),
      scheme: window.__FERNWICK__.platform.supports('system-cursor-scheme'),
      features: window.__FERNWICK__.platform.features,
    }));
    assert.deepEqual(facts, { os: 'linux', raw: true, scheme: false, features: ['raw-input', 'custom-titlebar'] });
  } finally {
    await view.close();
  }
});

test('without a native host calls fail with a clear message', async () => {
  const view = await session.openPage('/', { noHost: true });
  try {
    const message = await view.page.evaluate(() => window.__FERNWICK__.invoke('snapshot').catch((e) => e.message));
    assert.equal(message, '原生接口不可用');
    assert.equal(await view.page.evaluate(() => typeof window.quorvaneApi), 'undefined');
  } finally {
    await view.close();
  }
});

test('accessory resources: decoded bytes, an object URL outside previews that is revoked after a minute', async () => {
  const bytes = Buffer.from('glTF\x02\x00\x00\x00 model bytes', 'latin1');
  const view = await session.openPage('/', {
    label: 'pet',
    handler: async (name, args) => ({
      config: { id: args.code },
      modelVersion: 'v'.repeat(32),
      configVersion: 3,
      ...(args.options.configOnly ? {} : { bytes: bytes.toString('base64') }),
    }),
  });
  try {
    const got = await view.page.evaluate(async () => {
      const timers = [];
      const realTimeout = window.setTimeout;
      // only the bridge's own timers are held; the page's others (the boot
      // overlay's, say) run as they would
      window.setTimeout = (fn, ms) => {
        if (!/bridge\/bridge\.js/.test(new Error().stack ?? '')) return realTimeout(fn, ms);
        timers.push({ fn, ms });
        return 0;
      };
      const normal = await window.__FERNWICK__.accessoryResource('cat.rug.moon');
      const preview = await window.__FERNWICK__.accessoryResource('cat.rug.moon', { preview: true, id: '7' });
      const configOnly = await window.__FERNWICK__.accessoryResource('cat.rug.moon', { configOnly: true });
      window.setTimeout = realTimeout;
      const fetched = new Uint8Array(await (await fetch(normal.modelURL)).arrayBuffer());
      const type = (await (await fetch(normal.modelURL)).blob()).type;
      timers.forEach((t) => t.fn());
      const afterRevoke = await fetch(normal.modelURL).then(
        () => 'readable',
        () => 'revoked',
      );
      return {
        bytes: Array.from(normal.bytes),
        fetched: Array.from(fetched),
        type,
        delays: timers.map((t) => t.ms),
        afterRevoke,
        preview: { url: preview.modelURL ?? null, length: preview.bytes.length },
        configOnly: {
          bytes: configOnly.bytes ?? null,
          config: configOnly.config,
          configVersion: configOnly.configVersion,
        },
      };
    });
    assert.deepEqual(got.bytes, Array.from(bytes));
    assert.deepEqual(got.fetched, Array.from(bytes));
    assert.equal(got.type, 'model/gltf-binary');
    assert.deepEqual(got.delays, [60000]);
    assert.equal(got.afterRevoke, 'revoked');
    assert.deepEqual(got.preview, { url: null, length: bytes.length });
    assert.deepEqual(got.configOnly, { bytes: null, config: { id: 'cat.rug.moon' }, configVersion: 3 });
    assert.deepEqual(
      view.calls.map((c) => [c.name, c.args.options]),
      [
        ['accessory', {}],
        ['accessory', { preview: true, id: '7' }],
        ['accessory', { configOnly: true }],
      ],
    );
  } finally {
    await view.close();
  }
});
