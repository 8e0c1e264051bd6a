// The life simulation of the desktop pet driven by a scripted clock: meters
// over time, strikes and naps, meals and bowls, the feeding shortcut, petting
// rewards, the stored state across a restart and the commit rule.
import test from 'node:test';
import assert from 'node:assert/strict';

import { createLife, lifeDayKey } from '../../../../web/pages/pets/cat/desktop/life.js';

// A clock whose interval timers run only when the test advances it.
function scriptedClock(start = Date.UTC(2026, 5, 1, 9, 0, 0)) {
  let t = start;
  let timers = [];
  let nextId = 1;
  return {
    now: () => t,
    setInterval: (fn, ms) => {
      const id = nextId++;
      timers.push({ id, at: t + ms, ms, fn });
      return id;
    },
    clearInterval: (id) => {
      timers = timers.filter((x) => x.id !== id);
    },
    get timers() {
      return timers.length;
    },
    advance(ms, each) {
      const end = t + ms;
      for (;;) {
        const due = timers.filter((x) => x.at <= end).sort((a, b) => a.at - b.at)[0];
        if (!due) break;
        t = due.at;
        due.at += due.ms;
        if (each) each(t);
        due.fn();
      }
      t = end;
    },
    jump(ms) {
      t += ms;
      timers.forEach((x) => {
        x.at = Math.max(x.at, t);
      });
    },
  };
}

// The driver's side: records every callback; feeding status and flags are scripted.
function rig({ life = {}, available = true, register = () => true, saveFails = false, throws = {} } = {}) {
  const clock = scriptedClock();
  const calls = [];
  const saves = [];
  const bowls = [];
  const moods = [];
  const notices = [];
  const keys = new Map();
  const world = {
    available,
    feeding: { remaining: 0, eating: false, kind: null, foodBowlRemaining: 0 },
    pooping: false,
    moving: false,
  };
  const record =
    (name) =>
    (...args) => {
      calls.push([name, ...args]);
      if (throws[name]) throw new Error(throws[name]);
    };
  const options = {
    initial: { config: { enabled: true }, ...life },
    isAvailable: () => world.available,
    now: clock.now,
    setInterval: clock.setInterval,
    clearInterval: clock.clearInterval,
    globalShortcut: {
      register: (key, fn) => {
        if (!register(key)) return false;
        keys.set(key, fn);
        return true;
      },
      unregister: (key) => keys.delete(key),
    },
    feeding: () => world.feeding,
    feed: record('feed'),
    feedBowl: record('feedBowl'),
    drinkBowl: record('drinkBowl'),
    poop: record('poop'),
    isPooping: () => world.pooping,
    isMoving: () => world.moving,
    interact: record('interact'),
    sleep: record('sleep'),
    wake: record('wake'),
    yawn: record('yawn'),
    stopFeeding: record('stopFeeding'),
    onBowlsChange: (payload) => bowls.push(payload),
    onMoodState: (mood) => moods.push(mood),
    save: (value) => {
      if (saveFails) throw new Error('磁盘已满');
      saves.push(value);
    },
    publish: (text) => notices.push(text),
  };
  const l = createLife(options);
  const named = (name) => calls.filter((c) => c[0] === name);
  return { l, clock, calls, named, saves, bowls, moods, notices, keys, world, options };
}

const near = (actual, expected, label) =>
  assert.ok(Math.abs(actual - expected) < 1e-6, `${label}: ${actual} ≠ ${expected}`);

test('one minute of life moves the meters by the rates of rest, sleep, travel and a resting cat', () => {
  const cases = [
    {
      name: 'awake at rest',
      flags: { awake: true },
      d: { satiety: -1, hydration: -0.8, energy: -0.7, happiness: -0.35 },
    },
    {
      name: 'asleep',
      flags: { asleep: true, awake: false },
      d: { satiety: -0.5, hydration: -0.4, energy: 5, happiness: -0.1 },
    },
    {
      name: 'travelling',
      flags: { awake: true },
      moving: true,
      d: { satiety: -2.5, hydration: -2.2, energy: -3.5, happiness: 2.05 },
    },
    {
      name: 'lying still (awake false)',
      flags: { awake: false },
      d: { satiety: -1, hydration: -0.8, energy: 0, happiness: -0.35 },
    },
    {
      name: 'petted',
      flags: { awake: true, happy: true },
      d: { satiety: -1, hydration: -0.8, energy: -0.7, happiness: 0.85 },
    },
    {
      name: 'angry',
      flags: { awake: true, angry: true, happy: true },
      d: { satiety: -1, hydration: -0.8, energy: -0.7, happiness: -2.35 },
    },
  ];
  for (const c of cases) {
    const r = rig();
    r.l.sync();
    r.world.moving = Boolean(c.moving);
    const before = r.l.snapshot();
    r.l.sample(c.flags);
    r.clock.advance(60000, () => r.l.sample(c.flags));
    const after = r.l.snapshot();
    for (const [key, delta] of Object.entries(c.d)) {
      // The snapshot rounds; the stored value keeps the fraction.
      near(r.saves.at(-1)[key], before[key] + delta, `${c.name} ${key}`);
      assert.equal(after[key], Math.round(r.saves.at(-1)[key]), `${c.name} ${key} (rounded)`);
    }
  }
});

test('a page suspended for ten minutes loses only five seconds of meters; the meters stay within 0..100', () => {
  const r = rig({ life: { satiety: 0.01, hydration: 99.99, energy: 100 } });
  r.l.sync();
  r.clock.jump(10 * 60000);
  const s = r.l.snapshot();
  assert.equal(s.satiety, 0);
  near(r.l.snapshot().hydration, Math.round(99.99 - 0.8 * (5 / 60)), 'hydration');
  // The stored value after the next save shows exactly 5 s of thirst.
  r.l.moveBowl('food', { x: 1, y: 2 });
  near(r.saves.at(-1).hydration, 99.99 - 0.8 * (5 / 60), 'hydration after 5 s');
  assert.equal(r.saves.at(-1).satiety, 0);
});

test('strikes: a meter at 20 strikes at once, a tired strike lasts until energy passes 35', () => {
  const cases = [
    [{ satiety: 20, energy: 100 }, 'hungry', '小猫饿坏了，躺平罢工不敲键盘啦！快给它喂点猫粮吧。'],
    [{ hydration: 20, energy: 100 }, 'thirsty', '小猫渴坏了，躺平罢工不敲键盘啦！快给它加点水吧。'],
    [{ energy: 20 }, 'tired', '小猫累坏了，躺平罢工休息中，等恢复精力再上班。'],
  ];
  for (const [life, reason, notice] of cases) {
    const r = rig({ life });
    r.l.sync();
    r.clock.advance(1000);
    assert.equal(r.l.snapshot().strikeReason, reason);
    assert.deepEqual(r.notices, [notice], reason);
    assert.deepEqual(r.named('sleep').at(-1), ['sleep', 'sleepProne']);
    assert.equal(r.moods.at(-1).strike, true);
    r.clock.advance(2000);
    assert.equal(r.notices.length, 1, 'announced once');
  }

  // Asleep, a tired cat recovers; at 30 it still strikes, above 35 it wakes.
  const r = rig({ life: { energy: 20 } });
  r.l.sync();
  r.clock.advance(1000);
  const asleep = () => r.l.sample({ asleep: true, awake: false });
  asleep();
  r.clock.advance(2 * 60000, asleep); // +10 energy
  assert.equal(r.l.snapshot().strikeReason, 'tired');
  assert.equal(r.named('wake').length, 0);
  r.clock.advance(2 * 60000, asleep); // past 35
  assert.equal(r.l.snapshot().strike, false);
  assert.equal(r.named('wake').length, 1);
  assert.ok(r.notices.includes('小猫吃饱喝足精神满满，回来接着上班啦！'));
});

test('a drowsy cat yawns, at most once in 45 s', () => {
  const r = rig({ life: { energy: 24 } });
  r.l.sync();
  r.l.sample({ awake: true });
  r.clock.advance(1000);
  assert.equal(r.named('yawn').length, 1);
  r.clock.advance(30000, () => r.l.sample({ awake: true }));
  assert.equal(r.named('yawn').length, 1);
  r.clock.advance(15000, () => r.l.sample({ awake: true }));
  assert.equal(r.named('yawn').length, 2);
  assert.equal(r.moods.at(-1).drowsy, false, 'energy above 20');
});

test('an exhausted cat on the move stops and lies down', () => {
  const r = rig({ life: { energy: 10, satiety: 90, hydration: 90 } });
  r.l.sync();
  r.world.moving = true;
  r.clock.advance(1000);
  assert.deepEqual(r.named('sleep').at(-1), ['sleep', 'sleepProne']);
  assert.deepEqual(r.notices, ['小猫太累了（精力 ≤ 10），已停止活动回到角落趴着罢工休息。']);
});

test('a portion eaten: gains, counters, bowl amount, reward; a full tummy at exactly 100 starts pooping', () => {
  const cases = [
    [{ kind: 'food', source: 'bowl' }, 75, true, { satiety: 100, meals: 1, food: 1, water: 2 }],
    [{ kind: 'food', source: 'desktop' }, 74.9, false, { satiety: 99.9, meals: 1, food: 2, water: 2 }],
    [{ kind: 'water', source: 'bowl' }, 75, false, { satiety: 75, drinks: 1, food: 2, water: 1 }],
  ];
  for (const [portion, satiety, pooping, expected] of cases) {
    const r = rig({ life: { satiety, hydration: 50, bowls: { food: { amount: 2 }, water: { amount: 2 } } } });
    r.l.sync();
    assert.equal(r.l.eaten(portion), pooping, JSON.stringify(portion));
    const saved = r.saves.at(-1);
    near(saved.satiety, expected.satiety, 'satiety');
    assert.equal(saved.meals, expected.meals ?? 0);
    assert.equal(saved.drinks, expected.drinks ?? 0);
    assert.deepEqual([saved.bowls.food.amount, saved.bowls.water.amount], [expected.food, expected.water]);
    assert.equal(r.named('poop').length, pooping ? 1 : 0);
    assert.equal(
      saved.companionship.history[0].text,
      portion.kind === 'water' ? '乖乖喝水：亲密度 +3，心意值 +2' : '吃完猫粮：亲密度 +4，心意值 +3',
    );
    assert.equal(r.bowls.at(-1).food.amount, expected.food);
  }
  // Already pooping: no second start.
  const r = rig({ life: { satiety: 75 } });
  r.l.sync();
  r.world.pooping = true;
  assert.equal(r.l.eaten({ kind: 'food', source: 'desktop' }), false);
  // Ends a strike nap with a notice.
  const hungry = rig({ life: { satiety: 10 } });
  hungry.l.sync();
  hungry.clock.advance(1000);
  hungry.l.sample({ asleep: true });
  hungry.l.eaten({ kind: 'food', source: 'desktop' });
  assert.deepEqual(hungry.named('wake').length, 1);
  assert.equal(hungry.notices.at(-1), '小猫吃饱啦，回来接着上班！');
});

test('adding to and taking from the bowls', () => {
  const on = { foodBowlEnabled: true, waterBowlEnabled: true, enabled: true };
  const r = rig({
    life: { config: on, satiety: 50, hydration: 90, bowls: { food: { amount: 3 }, water: { amount: 0 } } },
  });
  r.l.sync();
  let answer = r.l.command('bowl', 'add-food');
  assert.equal(answer.notice, '已加猫粮（4 / 4 份），小猫正走向猫碗。');
  assert.deepEqual(r.named('feedBowl'), [['feedBowl', 1]]);
  assert.equal(r.bowls.at(-1).refill, 'food');
  assert.equal(r.bowls.at(-1).refillAt, r.clock.now());
  assert.deepEqual(r.bowls.at(-1).food, { visible: true, amount: 4, x: null, y: null, capacity: 4 });
  assert.throws(() => r.l.command('bowl', 'add-food'), { message: '猫碗已经装满啦（4 / 4 份）。' });
  assert.equal(r.l.snapshot().bowls.food.amount, 4);
  answer = r.l.command('bowl', 'add-water');
  assert.equal(answer.notice, '已加水（1 / 4 份），小猫现在不渴，渴了会自己去喝。');
  assert.equal(r.named('drinkBowl').length, 0);
  assert.equal(r.l.command('bowl', 'remove-water').notice, '已减少 1 份水（剩余 0 / 4 份）。');
  assert.throws(() => r.l.command('bowl', 'remove-water'), { message: '水碗已经是空的啦。' });
  assert.throws(() => r.l.command('bowl', 'wash'), { message: '未知碗操作。' });
  // Busy with a portion: the amount grows but the cat stays.
  r.world.feeding = { remaining: 1, eating: true, kind: 'food', foodBowlRemaining: 1 };
  r.l.command('bowl', 'remove-food');
  assert.equal(r.l.command('bowl', 'add-food').notice, '已往猫碗加入 1 份猫粮（当前 4 / 4 份）。');

  const off = rig({ life: { config: { foodBowlEnabled: true } } });
  off.l.sync();
  assert.equal(
    off.l.command('bowl', 'add-food').notice,
    '已往猫碗加入 1 份猫粮（当前 1 / 4 份），开启生活模式和桌面小猫后会去吃。',
  );
  assert.equal(off.bowls.at(-1).running, false);
  assert.equal(off.bowls.at(-1).food.visible, false);
  assert.throws(() => off.l.command('bowl', 'add-water'), { message: '请先开启水碗开关。' });
  // The bowl window's refill button publishes instead of throwing.
  assert.equal(off.l.refillBowl('water'), null);
  assert.equal(off.notices.at(-1), '请先开启水碗开关。');
  // A dragged bowl keeps its position.
  off.l.moveBowl('water', { x: 1300.6, y: 926.2, width: 104, height: 94 });
  off.l.moveBowl('plate', { x: 1, y: 1 });
  assert.deepEqual(off.saves.at(-1).bowls.water, { amount: 0, x: 1301, y: 926 });
});

test('the autonomous trip to a filled bowl waits for hunger and for the 8 s cooldown', () => {
  const r = rig({
    life: {
      config: { foodBowlEnabled: true, waterBowlEnabled: true, enabled: true },
      satiety: 66,
      hydration: 60,
      bowls: { food: { amount: 1 }, water: { amount: 1 } },
    },
  });
  r.l.sync();
  r.clock.advance(1000, () => r.l.sample({ awake: true }));
  assert.deepEqual(r.named('drinkBowl'), [['drinkBowl', 1]], 'thirsty first: satiety 66 is above 65');
  r.clock.advance(5000, () => r.l.sample({ awake: true }));
  assert.equal(r.named('drinkBowl').length + r.named('feedBowl').length, 1);
  r.world.feeding = { remaining: 1, eating: false, kind: 'water', foodBowlRemaining: 0 };
  r.clock.advance(10000);
  assert.equal(r.named('feedBowl').length, 0, 'not while a portion is queued');
});

test('the feeding shortcut: queue limits, single and multiple drops, the bowl target', () => {
  const r = rig();
  r.l.sync();
  assert.ok(r.l.drop().running);
  assert.deepEqual(r.named('feed'), [['feed', 1]]);
  r.world.feeding = { remaining: 1, eating: false, kind: 'food', foodBowlRemaining: 0 };
  assert.equal(r.l.drop(), null);
  assert.equal(r.notices.at(-1), '小猫正在吃上一份猫粮，请吃完后再投喂。');
  r.l.configure({ dropMode: 'multiple' });
  r.world.feeding = { remaining: 19, eating: false, kind: 'food', foodBowlRemaining: 0 };
  r.l.drop();
  assert.equal(r.named('feed').length, 2);
  r.world.feeding.remaining = 20;
  r.l.drop();
  assert.equal(r.notices.at(-1), '还有猫粮没吃完，最多可排队 20 份。');

  const errors = [
    [
      (w) => {
        w.pooping = true;
      },
      '小猫正在拉屎，等结束后再投喂。',
    ],
    [
      (w) => {
        w.available = false;
      },
      '请先开启生活模式和桌面小猫。',
    ],
  ];
  for (const [setup, text] of errors) {
    const e = rig();
    e.l.sync();
    setup(e.world);
    e.l.drop();
    assert.equal(e.notices.at(-1), text);
  }

  const bowl = rig({ life: { config: { enabled: true, dropTarget: 'bowl' } } });
  bowl.l.sync();
  bowl.l.drop();
  assert.equal(bowl.notices.at(-1), '当前投喂位置为猫碗，请先开启猫碗开关或切换为投放到桌面。');
  bowl.l.configure({ foodBowlEnabled: true, dropMode: 'multiple' });
  bowl.l.drop();
  assert.deepEqual(bowl.named('feedBowl'), [['feedBowl', 1]]);
  bowl.world.feeding = { remaining: 1, eating: true, kind: 'food', foodBowlRemaining: 1 };
  bowl.l.drop();
  assert.equal(bowl.named('feedBowl').length, 2, 'two portions in the bowl, one queued');
  bowl.world.feeding.foodBowlRemaining = 3;
  bowl.l.drop();
  assert.equal(bowl.named('feedBowl').length, 2, 'three in the bowl and three queued');
  bowl.l.drop();
  bowl.l.drop();
  assert.equal(bowl.notices.at(-1), '猫碗已经装满啦（4 / 4 份）。');
});

test('shortcut binding: a mouse shortcut matches clicks, a key shortcut is registered, a taken one keeps the old', () => {
  let taken = false;
  const r = rig({ register: () => !taken });
  r.l.sync();
  assert.equal(r.keys.size, 0, 'the mouse form is not registered globally');
  assert.equal(r.l.click({ ctrlKey: true }), true);
  assert.equal(r.l.click({ ctrlKey: true, shiftKey: true }), false);
  assert.equal(r.named('feed').length, 1);
  r.l.configure({ shortcut: 'Ctrl+Alt+K' });
  assert.deepEqual([...r.keys.keys()], ['Ctrl+Alt+K']);
  r.keys.get('Ctrl+Alt+K')();
  assert.equal(r.named('feed').length, 2);
  taken = true;
  assert.throws(() => r.l.configure({ shortcut: 'Alt+F9' }), { message: '投喂快捷键已被占用，请换一个组合。' });
  assert.deepEqual([...r.keys.keys()], ['Ctrl+Alt+K']);
  assert.equal(r.l.snapshot().config.shortcut, 'Ctrl+Alt+K');
  assert.throws(() => r.l.configure({ shortcut: 'Shift+A' }), {
    message: '请使用 Ctrl、Alt 或 Win 搭配鼠标左键、字母、数字或 F1～F24。',
  });
  assert.throws(() => r.l.configure('on'), { message: '无效的生活模式设置。' });
  // Pausing the life releases it; the native refusal is remembered.
  r.l.configure({ enabled: false });
  assert.equal(r.keys.size, 0);
  assert.equal(r.clock.timers, 0);
  taken = false;
  r.l.configure({ enabled: true });
  r.l.shortcutFailed('投喂快捷键已被占用，请换一个组合。');
  const s = r.l.snapshot();
  assert.deepEqual([s.shortcutActive, s.shortcutError], [false, '投喂快捷键已被占用，请换一个组合。']);
});

test('a failed save of the settings puts the previous shortcut back and leaves the config', () => {
  const failing = rig({ saveFails: true });
  failing.l.sync();
  assert.throws(() => failing.l.configure({ shortcut: 'Ctrl+J' }), { message: '磁盘已满' });
  assert.equal(failing.keys.size, 0);
  assert.equal(failing.l.snapshot().config.shortcut, 'Ctrl+MouseLeft');
  assert.equal(failing.l.snapshot().shortcutActive, true);
});

test('petting for 3 s in samples 200 ms apart gives one reward and +8 happiness; a gap over 2 s restarts', () => {
  const r = rig({ life: { happiness: 50 } });
  r.l.sync();
  const pet = () => r.l.sample({ awake: true, petting: true });
  pet();
  for (let i = 0; i < 14; i += 1) {
    r.clock.jump(200);
    pet();
  }
  assert.equal(r.saves.length, 0, '2.8 s: not yet');
  r.clock.jump(2100);
  pet(); // too long a gap
  for (let i = 0; i < 14; i += 1) {
    r.clock.jump(200);
    pet();
  }
  assert.equal(r.saves.length, 0);
  r.clock.jump(200);
  pet();
  const saved = r.saves.at(-1);
  assert.ok(saved.happiness > 57.9 && saved.happiness < 58.1, String(saved.happiness));
  assert.deepEqual([saved.companionship.bond, saved.companionship.hearts], [3, 2]);
  assert.equal(saved.companionship.history[0].text, '温柔抚摸：亲密度 +3，心意值 +2');
  // Within the 30 s cooldown a further 3 s only brings happiness.
  for (let i = 0; i < 15; i += 1) {
    r.clock.jump(200);
    pet();
  }
  assert.equal(r.saves.at(-1).companionship.bond, 3);
});

test('the life page actions: debug steps, interactions, items and unknown ids', () => {
  const r = rig({ life: { energy: 50, companionship: { bond: 60, hearts: 142 } } });
  r.l.sync();
  const cases = [
    ['energy:+5', '已调整精力值（当前 55 / 100）。'],
    ['satiety:-100', '已调整干饭值（当前 0 / 100）。'],
    ['happiness:+1000', '已调整开心度（当前 100 / 100）。'],
    ['energy:5', null],
    ['mood:+5', null],
    ['energy:+1.5', null],
  ];
  for (const [id, notice] of cases) {
    if (notice) assert.equal(r.l.command('debug', id).notice, notice, id);
    else assert.throws(() => r.l.command('debug', id), { message: '未知调试操作。' }, id);
  }
  r.l.command('debug', 'satiety:+80');
  assert.equal(r.l.command('interact', 'pet').notice, '小猫收到了你的心意，开心度、亲密度和心意值都增加了。');
  assert.deepEqual(r.named('interact'), [['interact', 'pet']]);
  assert.throws(() => r.l.command('interact', 'play'), { message: '小猫正在忙，稍等它完成当前动作。' });
  assert.equal(r.l.drop(), null);
  assert.equal(r.notices.at(-1), '小猫正在和你互动，稍等一下再投喂。');
  r.clock.jump(3000);
  assert.throws(() => r.l.command('interact', 'dance'), { message: '未知互动。' });
  assert.equal(r.l.command('interact', 'rest').notice, '小猫去打盹休息啦，精力会慢慢恢复。');
  r.l.sample({ asleep: true });
  assert.equal(r.l.command('interact', 'rest').notice, '已叫醒小猫。');

  // Items: redeem, show a badge, feed with love food.
  assert.equal(r.l.command('redeem', 'friend-badge').notice, '好朋友徽章已放入背包。');
  assert.throws(() => r.l.command('redeem', 'friend-badge'), { message: '已经拥有这枚徽章。' });
  assert.throws(() => r.l.command('redeem', 'trust-badge'), { message: '亲密度还未达到解锁条件。' });
  assert.equal(r.l.command('use', 'friend-badge').notice, '已展示关系徽章。');
  assert.equal(r.l.command('use', 'friend-badge').notice, '已收起关系徽章。');
  assert.throws(() => r.l.command('use', 'love-food'), { message: '背包中没有这件物品。' });
  assert.throws(() => r.l.command('use', 'fish'), { message: '未知物品。' });
  r.l.command('redeem', 'love-food');
  assert.throws(() => rig({ life: { companionship: { hearts: 19 } } }).l.command('redeem', 'love-food'), {
    message: '心意值不足，陪伴小猫可以获得。',
  });
  assert.equal(r.l.command('use', 'love-food').notice, '爱心猫粮已投放，小猫会走过去吃。');
  const c = r.l.snapshot().companionship;
  assert.equal(c.inventory['love-food'], 0);
  assert.equal(c.history[0].text, '使用了爱心猫粮');
});

test('a callback that fails inside a commit leaves the whole state as it was; a failed drop gives the item back', () => {
  const r = rig({
    life: { companionship: { hearts: 20 } },
    throws: { interact: '小猫不在', feed: '请先开启桌面小猫' },
  });
  r.l.sync();
  const before = r.l.snapshot();
  assert.throws(() => r.l.command('interact', 'pet'), { message: '小猫不在' });
  const after = r.l.snapshot();
  assert.deepEqual(
    [after.happiness, after.energy, after.companionship],
    [before.happiness, before.energy, before.companionship],
  );
  assert.equal(after.interactionBusy, false);
  r.l.command('redeem', 'love-food');
  assert.throws(() => r.l.command('use', 'love-food'), { message: '请先开启桌面小猫' });
  const c = r.l.snapshot().companionship;
  assert.equal(c.inventory['love-food'], 1);
  assert.deepEqual(
    c.history.slice(0, 2).map((h) => h.text),
    ['猫粮投放失败，已退回背包', '使用了爱心猫粮'],
  );
});

test('the stored state carries over a restart; the timer saves once a minute and pausing saves at once', () => {
  const r = rig({ life: { satiety: 80, companionship: { bond: 10 } } });
  r.l.sync();
  r.clock.advance(59000);
  assert.equal(r.saves.length, 0);
  r.clock.advance(1000);
  assert.equal(r.saves.length, 1);
  r.l.command('debug', 'happiness:-20');
  r.clock.advance(3000);
  r.l.pause();
  const stored = r.saves.at(-1);
  assert.equal(r.clock.timers, 0);
  assert.deepEqual(r.named('stopFeeding').length, 1);
  assert.equal(r.bowls.at(-1).running, true, 'still enabled: the pause only stops the runner');

  const again = rig({ life: stored });
  const s = again.l.snapshot();
  assert.deepEqual(
    [s.satiety, s.happiness, s.companionship.bond],
    [Math.round(stored.satiety), Math.round(stored.happiness), 10],
  );
  near(stored.satiety, 80 - 63 / 60, 'satiety over 63 s');
});

test('the snapshot: mood words in order, labels, relationship and the daily reset', () => {
  const r = rig({
    life: {
      satiety: 50,
      hydration: 50,
      happiness: 50,
      energy: 50,
      companionship: { bond: 100, day: '2020-1-1', daily: { pet: 10 } },
    },
  });
  const s = r.l.snapshot();
  assert.equal(s.mood, '平静');
  assert.deepEqual([s.hunger, s.thirst, s.happinessLabel, s.energyLabel], ['刚好', '舒适', '一般', '正常']);
  assert.deepEqual([s.relationship.name, s.relationship.remaining], ['渐渐熟悉', 50]);
  assert.equal(s.companionship.day, lifeDayKey(r.clock.now()));
  assert.equal(s.companionship.daily.pet, 0);
  const moods = [
    [
      () => {
        r.world.feeding = { remaining: 2, eating: false, kind: 'water', foodBowlRemaining: 0 };
      },
      '想去喝水',
    ],
    [
      () => {
        r.world.feeding = { remaining: 1, eating: true, kind: 'food', foodBowlRemaining: 0 };
      },
      '正在吃饭',
    ],
    [
      () => {
        r.world.pooping = true;
      },
      '正在拉屎',
    ],
    [
      () => {
        r.world.available = false;
      },
      '已暂停',
    ],
  ];
  for (const [setup, mood] of moods) {
    setup();
    assert.equal(r.l.snapshot().mood, mood);
  }
  const low = rig({ life: { satiety: 24, energy: 50 } });
  assert.equal(low.l.snapshot().mood, '饿坏了');
  const strike = rig({ life: { satiety: 15 } });
  assert.deepEqual([strike.l.snapshot().mood, strike.l.snapshot().strike], ['饿坏罢工', true]);
  const fed = rig({ life: { happiness: 50, lastFedAt: Date.UTC(2026, 5, 1, 8, 59, 30) } });
  assert.equal(fed.l.snapshot().mood, '开心');
});

test('ten minutes of company grant the company reward', () => {
  const r = rig({ life: { companionship: { companyMs: 599000 } } });
  r.l.sync();
  r.clock.advance(2000, () => r.l.sample({ awake: true }));
  const c = r.l.snapshot().companionship;
  assert.equal(c.history[0].text, '陪伴十分钟：亲密度 +2，心意值 +2');
  assert.ok(c.companyMs < 2000);
});
