// The main window's own keys as the desktop life driver hears them (off
// Windows, where no raw input counts them): keys typed into a password or
// code field reach the pet neither pressed nor released.
import test from 'node:test';
import assert from 'node:assert/strict';

import { createActivity } from '../../../../web/bridge/activity.js';
import { normalizePet } from '../../../../web/bridge/controls.js';

// A window as the driver listens to it; `field` stands for the element that
// has the keyboard focus, a password field or not.
class FakeWindow extends EventTarget {
  constructor() {
    super();
    this.privateField = false;
  }
  closest() {
    return this.privateField ? this : null;
  }
}

function domEvent(type, fields) {
  const event = new Event(type);
  for (const [key, value] of Object.entries(fields)) Object.defineProperty(event, key, { value });
  return event;
}

async function driver() {
  const target = new FakeWindow();
  const sent = [];
  const pet = normalizePet({ enabled: true, petType: 'cat' });
  const activity = await createActivity(
    {
      save: async (_section, patch) => patch,
      listen: () => () => {},
      invoke: async () => null,
      focus: { snapshot: () => ({}) },
      send: async (name, data) => {
        sent.push([name, data]);
      },
      pet: () => pet,
    },
    {
      target,
      isWindows: false,
      platform: { os: 'linux', supports: () => false },
      log: () => {},
      createLife: () => ({}),
    },
  );
  return { target, sent, activity };
}

test('keys typed into a password field reach the pet neither pressed nor released', async () => {
  const d = await driver();
  const key = (type) => d.target.dispatchEvent(domEvent(type, { code: 'KeyA', repeat: false }));
  const keys = () =>
    d.sent.filter(([name, data]) => name === 'input' && data.type === 'key').map(([, data]) => data.down);
  key('keydown');
  key('keyup');
  assert.deepEqual(keys(), [true, false], 'an ordinary field mirrors both');
  d.target.privateField = true;
  key('keydown');
  key('keyup');
  assert.deepEqual(keys(), [true, false], 'the password field sends nothing');
});
