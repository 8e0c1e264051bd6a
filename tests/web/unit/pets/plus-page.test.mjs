// The pet settings page's logic: labels of the sliders, which setter a
// control's value goes to, what the controls show for a configuration, the
// one-at-a-time save with its epochs, and the playback poll.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  offsetLabel,
  rugPositionLabel,
  percentLabel,
  saveCall,
  controlState,
  previewOptions,
  createEpochs,
  createSaver,
  createPlaybackPoller,
  PLAYBACK_POLL_MS,
} from '../../../../web/pages/pets/plus-model.js';
import { normalizePet } from '../../../../web/bridge/controls.js';

const settle = async () => {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
};

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

test('slider labels', () => {
  const cases = [
    [offsetLabel, -0.13, '左 13%'],
    [offsetLabel, 0, '默认'],
    [offsetLabel, 0.25, '右 25%'],
    [offsetLabel, 0.004, '默认'],
    [offsetLabel, 'x', '默认'],
    [rugPositionLabel, 0, '默认'],
    [rugPositionLabel, 0.35, '+0.35'],
    [rugPositionLabel, -1.5, '-1.50'],
    [percentLabel, 0.7, '70%'],
    [percentLabel, 1.234, '123%'],
  ];
  for (const [fn, value, want] of cases) assert.equal(fn(value), want, `${fn.name}(${value})`);
});

test('a control value goes to its setter with the arguments the brain expects', () => {
  const cfg = normalizePet({
    spaceAction: 'foot',
    spaceSide: 'left',
    showDesktopBackground: true,
    desktopBackgroundColor: '#112233',
    showRug: true,
    rugStyle: 'cat.rug.round',
    rugLayout: { scale: 0.8, x: 0.5, z: -0.5 },
    tailScale: 1.1,
  });
  const cases = [
    ['enabled', true, {}, 'showBuddyV2', [true]],
    ['autoStart', false, {}, 'setBuddyV2AutoStart', [false]],
    ['showPreview', true, {}, 'setBuddyV2ShowPreview', [true]],
    ['maskDigits', true, {}, 'setBuddyV2MaskDigits', [true]],
    // a new action keeps the checked side, else the stored side
    ['spaceAction', 'hand', { checkedSide: 'right' }, 'setBuddyV2Space', ['hand', 'right']],
    ['spaceAction', 'tail', {}, 'setBuddyV2Space', ['tail', 'left']],
    ['spaceSide', 'right', {}, 'setBuddyV2Space', ['foot', 'right']],
    ['showDesktopBackground', false, {}, 'setBuddyV2DesktopBackground', [false, '#112233']],
    ['desktopBackgroundColor', '#abcdef', {}, 'setBuddyV2DesktopBackground', [true, '#abcdef']],
    ['keyboardLayout', 'full', {}, 'setBuddyV2KeyboardLayout', ['full']],
    ['keyboardOffset', -0.1349, {}, 'setBuddyV2KeyboardOffset', [-0.13]],
    ['mouseOffset', 0.9, {}, 'setBuddyV2MouseOffset', [0.25]],
    ['showRug', false, {}, 'setBuddyV2Rug', [false, 'cat.rug.round', { scale: 0.8, x: 0.5, z: -0.5 }]],
    ['rugX', 0.33, {}, 'setBuddyV2Rug', [true, 'cat.rug.round', { scale: 0.8, x: 0.35, z: -0.5 }]],
    ['rugScale', 2, {}, 'setBuddyV2Rug', [true, 'cat.rug.round', { scale: 1.3, x: 0.5, z: -0.5 }]],
    ['rugReset', null, {}, 'setBuddyV2Rug', [true, 'cat.rug.round', { scale: 1, x: 0, z: 0 }]],
    ['overallScale', 1.5, {}, 'setBuddyV2Size', [1.5, 1.1]],
  ];
  for (const [field, value, ui, member, args] of cases) {
    assert.deepEqual(saveCall(field, value, cfg, ui), [member, args], field);
  }
  const [member, [behavior]] = saveCall('angryEffect', 'lightning', cfg);
  assert.equal(member, 'setBuddyV2Behavior');
  assert.deepEqual(behavior.effects, { pet: 'fish', angry: 'lightning' });
  assert.deepEqual(behavior.idle, cfg.behavior.idle, 'the rest of the behaviour is kept');
  assert.throws(() => saveCall('nope', 1, cfg), /未知设置/);
});

test('what the controls show: tail hides the side, a hidden rug disables its controls, busy disables all', () => {
  const base = normalizePet({ spaceAction: 'tail', showRug: false, keyboardOffset: 0, mouseOffset: 0.02 });
  const view = controlState(base, { hasPet: false });
  assert.equal(view.fields.spaceSide.hidden, true);
  assert.equal(view.fields.spaceSide.disabled, true);
  for (const f of ['rugStyle', 'rugScale', 'rugX', 'rugZ', 'rugReset']) assert.equal(view.fields[f].disabled, true, f);
  assert.equal(view.head.enabled.disabled, true, 'no desktop switch before the preview exists');
  assert.equal(view.fields.offsetReset.disabled, false, 'one offset is not 0');
  assert.equal(view.fields.mouseOffset.label, '右 2%');
  assert.equal(view.fields.desktopBackgroundColor.hidden, true);

  const ready = controlState({ ...base, showRug: true, spaceAction: 'hand' }, { hasPet: true });
  assert.equal(ready.head.enabled.disabled, false);
  assert.equal(ready.fields.spaceSide.hidden, false);
  assert.equal(ready.fields.rugX.disabled, false);
  assert.equal(ready.title, '小猫预览');

  const busy = controlState(base, { busy: true, hasPet: true });
  const all = [...Object.values(busy.head), ...Object.values(busy.fields)];
  assert.ok(all.every((c) => c.disabled === true));
  assert.ok(
    Object.values(controlState(null).head).every((c) => c.disabled),
    'nothing is editable before the configuration',
  );

  const dog = controlState(normalizePet({ petType: 'dog' }), { hasPet: true });
  assert.equal(dog.title, '比格犬预览');
  for (const f of ['showKeyChips', 'maskDigits', 'showWhiskers', 'spaceAction', 'showRug'])
    assert.equal(dog.fields[f].hidden, true, f);
});

test('preview options: defaults of mouth and accessories; the overall scale stays on the desktop', () => {
  const options = previewOptions(normalizePet({ enabled: true, overallScale: 2, showSantaHat: false }));
  assert.equal(options.externalKeyboardAudio, true);
  assert.equal(options.santaHat, false);
  assert.equal(options.mouthStyle, 'smile');
  assert.equal(options.keyboardLayout, 'compact');
  assert.equal('overallScale' in options, false);
  const bare = previewOptions({});
  assert.deepEqual(
    [bare.keyboardStyle, bare.neckwearStyle, bare.showWhiskers, bare.showKeyChips, bare.santaHat],
    ['classic', 'classic', true, true, true],
  );
});

function saverRig({ read = async () => ({ v: 'stored' }) } = {}) {
  const epochs = createEpochs();
  const events = [];
  let cfg = { v: 'start' };
  const saver = createSaver({
    epochs,
    getCfg: () => cfg,
    setCfg: (next) => {
      cfg = next;
    },
    read: async () => {
      events.push('read');
      return read();
    },
    lock: () => {
      events.push('lock');
      return () => events.push('unlock');
    },
    ensureResource: async (item) => {
      events.push(`resource ${item.style}`);
      if (item.fail) throw new Error('下载中断');
    },
    afterSave: async (prev, next) => events.push(`after ${prev.v}->${next.v}`),
    waitNeckwear: async (style) => {
      events.push(`neck ${style}`);
      if (style === 'bad') throw new Error('模型损坏');
    },
    refresh: () => events.push('refresh'),
    report: (message, toast) => events.push(`report ${message} ${toast}`),
  });
  return { epochs, saver, events, cfg: () => cfg };
}

test('saves run one at a time; the answer becomes the configuration, then the stored one is re-read', async () => {
  const rig = saverRig();
  rig.epochs.mount();
  const answer = deferred();
  const first = rig.saver.persist(() => answer.promise);
  assert.equal(rig.saver.busy, true);
  assert.deepEqual(await rig.saver.persist(async () => ({ v: 'second' })), { refused: true });
  answer.resolve({ v: 'answer' });
  assert.deepEqual(await first, { ok: true });
  assert.deepEqual(rig.events, ['lock', 'after start->answer', 'read', 'refresh', 'unlock']);
  assert.deepEqual(rig.cfg(), { v: 'stored' });
  assert.equal(rig.saver.busy, false);
});

test('a save whose answer arrives after the page closed is dropped; the re-opened page is not busy', async () => {
  const rig = saverRig();
  rig.epochs.mount();
  const answer = deferred();
  const pending = rig.saver.persist(() => answer.promise);
  rig.epochs.unmount();
  rig.saver.release();
  rig.epochs.mount();
  assert.equal(rig.saver.busy, false, 're-opening mounts fresh');
  answer.resolve({ v: 'late' });
  await pending;
  assert.deepEqual(rig.cfg(), { v: 'start' }, 'the late answer is dropped');
  assert.deepEqual(rig.events, ['lock', 'unlock'], 'no re-read, no repaint for the old mount; unlocked once');
  assert.deepEqual(await rig.saver.persist(async () => ({ v: 'fresh' })), { ok: true });
});

test('failures: the message names the step, wardrobe and neckwear saves toast, the stored value is re-read', async () => {
  const cases = [
    [
      {
        request: async () => {
          throw new Error('写入失败');
        },
      },
      '保存失败：写入失败',
      false,
    ],
    [
      { request: async () => ({ v: 'x' }), options: { item: { productId: 'p1', style: 'bow', fail: true } } },
      '配件资源加载失败：下载中断',
      true,
    ],
    [{ request: async () => ({ v: 'x' }), options: { neckwear: 'bad' } }, '围饰加载失败：模型损坏', true],
  ];
  for (const [{ request, options }, message, toast] of cases) {
    const rig = saverRig();
    rig.epochs.mount();
    const result = await rig.saver.persist(request, options);
    assert.equal(result.ok, false);
    assert.equal(result.message, message);
    assert.ok(rig.events.includes(`report ${message} ${toast}`), rig.events.join(' | '));
    assert.deepEqual(rig.cfg(), { v: 'stored' });
    assert.equal(rig.events.at(-1), 'unlock');
  }
  const free = saverRig();
  free.epochs.mount();
  await free.saver.persist(async () => ({ v: 'x' }), { item: { productId: 'p', free: true, style: 'bow' } });
  assert.equal(
    free.events.some((e) => e.startsWith('resource')),
    false,
    'a free item needs no model package',
  );
});

test('the playback poll: every 200 ms, one request in flight, answers of an older mount dropped', async () => {
  const epochs = createEpochs();
  const timers = [];
  const answers = [];
  const seen = [];
  const poller = createPlaybackPoller({
    epochs,
    fetch: () => {
      const d = deferred();
      answers.push(d);
      return d.promise;
    },
    onResult: (a) => seen.push(a),
    setInterval: (fn, ms) => {
      timers.push({ fn, ms });
      return timers.length;
    },
    clearInterval: (id) => {
      timers[id - 1].fn = null;
    },
  });
  epochs.mount();
  poller.start();
  poller.start();
  assert.equal(timers.length, 1);
  assert.equal(timers[0].ms, PLAYBACK_POLL_MS);
  timers[0].fn();
  await settle();
  timers[0].fn();
  await settle();
  assert.equal(answers.length, 1, 'no second request while one is in flight');
  answers[0].resolve({ enabled: true, status: 'a' });
  await settle();
  timers[0].fn();
  await settle();
  assert.equal(answers.length, 2);
  epochs.unmount();
  poller.stop();
  answers[1].resolve({ enabled: true, status: 'late' });
  await settle();
  assert.deepEqual(seen, [{ enabled: true, status: 'a' }]);
  assert.equal(timers[0].fn, null, 'stopped');
});

test('choice cards mirror their select: pressed, disabled options and a disabled select; drawings by value', async () => {
  const { cardsFor, drawingFor } = await import('../../../../web/pages/pets/choice-grids.js');
  const option = (value, label, disabled = false) => ({ value, textContent: label, disabled });
  const select = {
    value: 'star',
    disabled: false,
    options: [option('fish', '小鱼'), option('star', '星星', true), option('x', '')],
  };
  assert.deepEqual(cardsFor(select), [
    { value: 'fish', label: '小鱼', disabled: false, pressed: false },
    { value: 'star', label: '星星', disabled: true, pressed: true },
    { value: 'x', label: 'x', disabled: false, pressed: false },
  ]);
  assert.ok(cardsFor({ ...select, disabled: true }).every((c) => c.disabled));
  for (const value of ['fish', 'heart', 'star', 'steam', 'anger', 'lightning', 'none', 'compact', 'full', 'base']) {
    assert.equal(typeof drawingFor(value), 'string', value);
  }
  assert.equal(drawingFor('cat.rug.round'), null, 'shop rugs show the glyph');
  assert.equal(drawingFor('hasOwnProperty'), null);
});

test('help pop-overs sit under their button, above it near the bottom, and inside the window', async () => {
  const { placePopover, describe } = await import('../../../../web/pages/pets/settings-help.js');
  const view = { width: 800, height: 600 };
  const pop = { width: 200, height: 80 };
  const cases = [
    [
      { left: 300, right: 316, top: 100, bottom: 116 },
      { left: 116, top: 122 },
    ],
    [
      { left: 300, right: 316, top: 540, bottom: 556 },
      { left: 116, top: 454 },
    ],
    [
      { left: 0, right: 16, top: 100, bottom: 116 },
      { left: 8, top: 122 },
    ],
    [
      { left: 780, right: 900, top: 100, bottom: 116 },
      { left: 592, top: 122 },
    ],
  ];
  for (const [button, want] of cases) assert.deepEqual(placePopover(button, pop, view), want, JSON.stringify(button));
  assert.equal(describe('在桌面显示'), '显示或隐藏桌面宠物；设置页的预览仍可使用。');
  assert.equal(describe('toString'), null);
});

test('coat cards: the selected built-in card and the marked work', async () => {
  const { selectedCoatCard, currentWork } = await import('../../../../web/pages/pets/coat-panel.js');
  const { createAppearance } = await import('../../../../web/pages/pets/cat/core/appearance-config.js');
  const plain = createAppearance('midnight_cat');
  const edited = { ...plain, colors: { ...plain.colors, fur: '#884422' } };
  assert.equal(selectedCoatCard(plain), 'midnight_cat');
  assert.equal(selectedCoatCard(edited), 'custom');
  assert.equal(selectedCoatCard({ ...plain, productId: 'coat-7' }), 'coat-7');
  const works = [
    { id: 'a', appearance: plain },
    { id: 'b', appearance: plain },
    { id: 'c', appearance: edited },
  ];
  assert.equal(currentWork(works, plain), 'a');
  assert.equal(currentWork(works, plain, 'b'), 'b', 'the last clicked work wins when it matches');
  assert.equal(currentWork(works, plain, 'c'), 'a');
  assert.equal(currentWork([], plain), null);
});
