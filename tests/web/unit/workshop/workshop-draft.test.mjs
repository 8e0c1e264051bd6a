import test from 'node:test';
import assert from 'node:assert/strict';

import {
  createWorkshopDraft,
  AI_CONFLICT_MESSAGE,
  AI_UPDATED_MESSAGE,
} from '../../../../web/pages/pets/cat/workshop/workshop-draft.js';
import { createRevisionStore, createFakeClock, flush } from './revision-store.mjs';

function setup(initial = { draft: { colors: { fur: '#111111' } } }) {
  const store = createRevisionStore(initial);
  const clock = createFakeClock();
  const messages = [];
  const externals = [];
  const worksChanges = [];
  const draft = createWorkshopDraft({
    api: store,
    setTimer: clock.setTimer,
    clearTimer: clock.clearTimer,
    onMessage: (text) => messages.push(text),
    onExternal: (section) => externals.push(section),
    onWorksChanged: (works) => worksChanges.push(works),
  });
  return { store, clock, draft, messages, externals, worksChanges };
}

test('fifteen quick edits produce one write, 350 ms after the last', async () => {
  const { store, clock, draft, worksChanges } = setup();
  await draft.load();
  for (let i = 0; i < 15; i += 1) {
    draft.edit((d) => {
      d.shape = { step: i };
    });
    clock.advance(20);
  }
  await flush();
  assert.equal(store.writes, 0);
  clock.advance(329); // 20 ms already passed since the last edit
  await flush();
  assert.equal(store.writes, 0);
  clock.advance(1);
  await flush();
  assert.equal(store.writes, 1);
  assert.equal(store.stored.draft.shape.step, 14);
  assert.equal(draft.revision, '1');
  assert.equal(worksChanges.length, 1);
});

test('a save after an AI edit fails with the conflict text and the page shows the AI version', async () => {
  const { store, clock, draft, messages, externals } = setup();
  await draft.load();
  draft.edit((d) => {
    d.colors.fur = '#aaaaaa';
  });
  // The tools write and the page hears the "workshop" event before its timer fires.
  const stored = store.writeElsewhere({ draft: { colors: { fur: '#ff0000' } } });
  const write = draft.save(); // a save that was already on its way
  draft.external(stored);
  await assert.rejects(write, (error) => error.message === AI_CONFLICT_MESSAGE && error.conflict === true);
  assert.equal(store.writes, 0);
  assert.deepEqual(draft.draft, { colors: { fur: '#ff0000' } });
  assert.equal(draft.revision, '1');
  assert.equal(externals.length, 1);
  assert.ok(messages.includes(AI_UPDATED_MESSAGE));
  assert.equal(clock.pending, 0, 'the pending save timer is cancelled');
});

test('a stale write found by storage is re-read and taken as an external change', async () => {
  const { store, draft, messages } = setup();
  await draft.load();
  draft.edit((d) => {
    d.colors.fur = '#aaaaaa';
  });
  store.writeElsewhere({ draft: { colors: { fur: '#00ff00' } } }); // no event reached the page
  await assert.rejects(
    draft.save(),
    (error) => error.message === '草稿已被其他编辑更新，请重新读取。' && error.conflict,
  );
  assert.deepEqual(draft.draft, { colors: { fur: '#00ff00' } });
  assert.equal(draft.revision, '1');
  assert.equal(messages.at(-1), '草稿已被其他编辑更新，请重新读取。');
  // The next save is based on the stored revision and succeeds.
  draft.edit((d) => {
    d.colors.fur = '#0000ff';
  });
  await draft.save();
  assert.equal(store.stored._revision, '2');
  assert.deepEqual(store.stored.draft, { colors: { fur: '#0000ff' } });
});

test('undo after an AI edit restores the page draft and schedules a save', async () => {
  const { store, clock, draft } = setup();
  await draft.load();
  draft.edit((d) => {
    d.colors.fur = '#aaaaaa';
  });
  await draft.save();
  draft.external(store.writeElsewhere({ draft: { colors: { fur: '#ff0000' } } }));
  assert.equal(draft.canUndo, true);
  assert.deepEqual(draft.undo(), { colors: { fur: '#aaaaaa' } });
  assert.equal(clock.pending, 1);
  clock.advance(350);
  await flush();
  assert.deepEqual(store.stored.draft, { colors: { fur: '#aaaaaa' } });
  assert.equal(store.stored._revision, '3');
});

test('saves run one at a time and a failure does not block the next', async () => {
  const store = createRevisionStore({ draft: { n: 0 } });
  let active = 0;
  let most = 0;
  let failNext = true;
  const api = {
    getCatWorkshop: () => store.getCatWorkshop(),
    async saveCatWorkshop(value, revision) {
      active += 1;
      most = Math.max(most, active);
      await flush();
      active -= 1;
      if (failNext) {
        failNext = false;
        throw new Error('磁盘已满');
      }
      return store.saveCatWorkshop(value, revision);
    },
  };
  const draft = createWorkshopDraft({ api, setTimer: () => 0, clearTimer: () => {} });
  await draft.load();
  draft.edit({ n: 1 });
  const first = draft.save();
  draft.edit({ n: 2 });
  const second = draft.save();
  await assert.rejects(first, /磁盘已满/);
  await second;
  assert.equal(most, 1);
  assert.deepEqual(store.stored.draft, { n: 2 });
});

test('hiding saves at once only when loaded', async () => {
  const { store, draft } = setup();
  assert.equal(await draft.hide(), null);
  assert.equal(store.writes, 0);
  await draft.load();
  await draft.hide();
  assert.equal(store.writes, 1);
});

test('a refused works save puts the earlier list back, a conflict shows the stored one', async () => {
  const a = { id: 'a', name: '甲', appearance: {} };
  const b = { id: 'b', name: '乙', appearance: {} };
  const cases = [
    { what: 'a new work', next: (list) => [...list, { id: 'n', name: '新', appearance: {} }] },
    { what: 'a copy', next: (list) => [list[0], { ...list[0], id: 'c', name: '甲 副本' }, ...list.slice(1)] },
    { what: 'an update', next: (list) => [{ ...list[0], name: '改名' }, ...list.slice(1)] },
    { what: 'a delete', next: (list) => list.slice(1) },
  ];
  for (const { what, next } of cases) {
    const store = createRevisionStore({ works: [a, b] });
    let fail = true;
    const changes = [];
    const draft = createWorkshopDraft({
      api: {
        getCatWorkshop: () => store.getCatWorkshop(),
        async saveCatWorkshop(value, revision) {
          if (fail) throw new Error('磁盘已满');
          return store.saveCatWorkshop(value, revision);
        },
      },
      normalize: (section) => ({ version: 1, draft: {}, works: [], ...section }),
      setTimer: () => 0,
      clearTimer: () => {},
      onWorksChanged: (works) => changes.push(works),
    });
    await draft.load();
    await assert.rejects(draft.setWorks(next(draft.section.works)), /磁盘已满/, what);
    assert.deepEqual(
      draft.section.works.map((w) => w.name),
      ['甲', '乙'],
      `${what}: the list shown is the stored one again`,
    );
    assert.deepEqual(
      changes.at(-1).map((w) => w.id),
      ['a', 'b'],
      `${what}: the host hears the list back`,
    );
    fail = false;
    await draft.setWorks(next(draft.section.works));
    assert.deepEqual(store.stored.works, next([a, b]), `${what}: a later save still goes through`);
  }

  // A conflict: the stored section (the AI's) is what the page shows.
  const { store, draft } = setup({ works: [a] });
  await draft.load();
  store.writeElsewhere({ works: [b] });
  await assert.rejects(draft.setWorks([a, { id: 'n', name: '新', appearance: {} }]), (error) => error.conflict);
  assert.deepEqual(
    draft.section.works.map((w) => w.id),
    ['b'],
  );
});
