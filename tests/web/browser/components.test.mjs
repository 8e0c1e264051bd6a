// The shared controls of the main window's pages in Chromium: the colour
// dialog, the slider boxes, the calendar and the themed select.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import path from 'node:path';

import { startSession } from '../support/browser.mjs';
import { buildDir } from '../support/serve.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

const SCRIPTS = ['color-picker', 'controls', 'date-picker', 'select-picker'];

async function openFixture(html) {
  const view = await session.openPage('/');
  const { page } = view;
  await page.evaluate((markup) => {
    document.body.innerHTML = markup;
    localStorage.clear();
  }, html);
  await page.addStyleTag({ url: '/components/controls.css' });
  for (const name of SCRIPTS) {
    const loaded = await page.evaluate(
      (n) =>
        ({
          'color-picker': 'sharedColorPicker',
          controls: 'uiControls',
          'date-picker': 'createDateField',
          'select-picker': 'enhanceSelect',
        })[n] in window,
      name,
    );
    if (!loaded) await page.addScriptTag({ url: `/components/${name}.js` });
  }
  return view;
}

test('colour dialog: hex entry, recent colours per field, no change stores nothing', async () => {
  const view = await openFixture(`
    <label><span>主色</span><input type="color" id="main-colour" value="#112233"></label>
    <label><span>描边</span><input type="color" id="line-colour" value="#000000"></label>`);
  const { page } = view;
  try {
    await page.evaluate(() => {
      window.__events = [];
      for (const id of ['main-colour', 'line-colour']) {
        const input = document.getElementById(id);
        input.addEventListener('input', () => window.__events.push(`${id} input ${input.value}`));
        input.addEventListener('change', () => window.__events.push(`${id} change ${input.value}`));
      }
    });
    await page.click('#main-colour');
    assert.equal(await page.textContent('.ui-color-title'), '主色');
    await page.fill('.ui-color-hex', 'ABC');
    assert.equal(await page.inputValue('#main-colour'), '#aabbcc');
    await page.fill('.ui-color-hex', '12345');
    await page.dispatchEvent('.ui-color-hex', 'change');
    assert.equal(await page.textContent('.ui-color-error'), '请输入有效的 HEX 颜色');
    assert.equal(await page.inputValue('#main-colour'), '#aabbcc', 'an invalid entry is never applied');
    await page.click('.ui-color-close');
    const events = await page.evaluate(() => window.__events);
    assert.deepEqual(events.slice(-1), ['main-colour change #aabbcc']);

    // Opening and closing without a change stores nothing and fires no change.
    await page.click('#line-colour');
    await page.click('.ui-color-close');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('fernwick.recent-colors.by-field.v1')));
    assert.deepEqual(stored, { 'main-colour': ['#aabbcc'] });

    // Thirteen colours keep twelve, newest first; the same colour twice stays once.
    for (let i = 0; i < 13; i += 1) {
      await page.evaluate((n) => {
        const hex = `#0000${n.toString(16).padStart(2, '0')}`;
        window.sharedColorPicker.open({
          anchor: document.getElementById('main-colour'),
          value: hex,
          historyKey: 'main-colour',
        });
        document.querySelector('.ui-color-hex').value = `#1100${n.toString(16).padStart(2, '0')}`;
        document.querySelector('.ui-color-hex').dispatchEvent(new Event('input'));
        window.sharedColorPicker.close();
      }, i);
    }
    await page.evaluate(() => {
      window.sharedColorPicker.open({
        anchor: document.getElementById('main-colour'),
        value: '#000000',
        historyKey: 'main-colour',
      });
      document.querySelector('.ui-color-hex').value = '#11000c';
      document.querySelector('.ui-color-hex').dispatchEvent(new Event('input'));
      window.sharedColorPicker.close();
    });
    const list = await page.evaluate(
      () => JSON.parse(localStorage.getItem('fernwick.recent-colors.by-field.v1'))['main-colour'],
    );
    assert.equal(list.length, 12);
    assert.equal(list[0], '#11000c');
    assert.equal(list.filter((c) => c === '#11000c').length, 1);
    assert.ok(!list.includes('#aabbcc'), 'the oldest colours drop out');
  } finally {
    await view.close();
  }
});

test('colour maths: the plane sets saturation and brightness, greys keep their hue', async () => {
  const view = await openFixture('<button id="anchor">x</button>');
  try {
    const results = await view.page.evaluate(() => {
      const { hsvToHex, normalizeHex } = window.sharedColorPicker;
      return {
        red: hsvToHex(0, 100, 100),
        teal: hsvToHex(180, 50, 80),
        black: hsvToHex(200, 30, 0),
        three: normalizeHex(' #AbC '),
        bad: normalizeHex('#12345'),
      };
    });
    assert.deepEqual(results, { red: '#ff0000', teal: '#66cccc', black: '#000000', three: '#aabbcc', bad: null });
  } finally {
    await view.close();
  }
});

test('slider boxes: percent boxes, snapping to the step, clamping, restore on clear', async () => {
  const view = await openFixture(`
    <div class="setting-row"><label for="alpha">透明度</label>
      <input type="range" id="alpha" min="0" max="1" step="0.05" value="0.5"><output>50%</output></div>
    <div class="setting-row"><label for="size">大小</label>
      <input type="range" id="size" min="0" max="1" step="0.05" value="0.2"><output>0.2</output></div>`);
  const { page } = view;
  try {
    const box = '#alpha ~ .ui-range-value input';
    assert.equal(await page.inputValue(box), '50');
    assert.equal(await page.textContent('#alpha ~ .ui-range-value .ui-range-suffix'), '%');
    await page.fill(box, '25');
    assert.equal(await page.evaluate(() => document.getElementById('alpha').value), '0.25');

    const plain = '#size ~ .ui-range-value input';
    await page.fill(plain, '0.333');
    await page.press(plain, 'Enter');
    assert.equal(await page.evaluate(() => document.getElementById('size').value), '0.35');
    await page.fill(plain, '7');
    await page.press(plain, 'Enter');
    assert.equal(await page.evaluate(() => document.getElementById('size').value), '1');
    await page.fill(plain, '');
    await page.press(plain, 'Tab');
    assert.equal(await page.inputValue(plain), '1', 'clearing the box restores the slider value');

    // A script setting the value redraws the fill and the box.
    await page.evaluate(() => {
      document.getElementById('alpha').value = '1';
    });
    assert.equal(await page.inputValue(box), '100');
    assert.match(
      await page.evaluate(() => document.getElementById('alpha').style.getPropertyValue('--range-fill')),
      /^100%$/,
    );

    // Sliders added later are enhanced too; disabling the slider disables its box.
    await page.evaluate(() => {
      const s = document.createElement('input');
      Object.assign(s, { type: 'range', id: 'late', min: '0', max: '10', value: '3' });
      document.body.append(s);
    });
    await page.waitForSelector('#late[data-ui-range] ~ .ui-range-value input');
    await page.evaluate(() => {
      document.getElementById('late').disabled = true;
    });
    await page.waitForFunction(() => document.querySelector('#late ~ .ui-range-value input').disabled);
  } finally {
    await view.close();
  }
});

test('the wheel steps a number field and leaves a disabled slider to the page', async () => {
  const view = await openFixture(`
    <input type="number" id="count" min="0" max="5" step="1" value="2">
    <input type="range" id="off" min="0" max="10" value="4" disabled>
    <div style="height: 3000px"></div>`);
  const { page } = view;
  try {
    await page.hover('#count');
    await page.mouse.wheel(0, -100);
    await page.waitForFunction(() => document.getElementById('count').value === '3');
    const prevented = await page.evaluate(() => {
      const e = new WheelEvent('wheel', { deltaY: -100, bubbles: true, cancelable: true });
      document.getElementById('off').dispatchEvent(e);
      return e.defaultPrevented;
    });
    assert.equal(prevented, false);
    const zoom = await page.evaluate(() => {
      const e = new WheelEvent('wheel', { deltaY: -100, ctrlKey: true, bubbles: true, cancelable: true });
      document.getElementById('count').dispatchEvent(e);
      return [e.defaultPrevented, document.getElementById('count').value];
    });
    assert.deepEqual(zoom, [false, '3']);
  } finally {
    await view.close();
  }
});

test('the wheel over an unfocused slider scrolls the page; a focused slider takes the notch', async () => {
  const view = await openFixture(`
    <div id="pane" style="position: fixed; inset: 0; overflow: auto">
      <div style="height: 200px"></div>
      <input type="range" id="size" min="50" max="150" step="1" value="100" style="width: 600px">
      <div style="height: 3000px"></div>
    </div>`);
  const { page } = view;
  try {
    await page.hover('#size');
    for (let i = 0; i < 3; i += 1) {
      const before = await page.evaluate(() => document.getElementById('pane').scrollTop);
      await page.mouse.wheel(0, 100);
      await page.waitForFunction((y) => document.getElementById('pane').scrollTop > y, before);
      // Scrolled, the slider may have come under the pointer again.
      await page.hover('#size');
    }
    assert.equal(await page.inputValue('#size'), '100', 'the scroll left the slider alone');
    await page.screenshot({ path: path.join(buildDir(), 'wheel-scrolls-past-slider.png') });

    await page.focus('#size');
    const y = await page.evaluate(() => document.getElementById('pane').scrollTop);
    await page.mouse.wheel(0, -100);
    await page.waitForFunction(() => document.getElementById('size').value === '101');
    assert.equal(
      await page.evaluate(() => document.getElementById('pane').scrollTop),
      y,
      'the focused slider kept the notch',
    );
  } finally {
    await view.close();
  }
});

test('date field: weeks start on Monday, the bound disables later days and months', async () => {
  const view = await openFixture('<div id="host"></div>');
  const { page } = view;
  try {
    await page.evaluate(() => {
      const field = window.createDateField('截止日期');
      document.getElementById('host').append(field.element);
      field.input.value = '2026-12-09';
      field.sync();
      window.__field = field;
      field.input.addEventListener('change', () => {
        window.__changed = field.input.value;
      });
    });
    assert.equal(await page.textContent('.ui-date-trigger'), '2026 / 12 / 09');
    await page.click('.ui-date-trigger');
    assert.equal(await page.textContent('.ui-date-popover header strong'), '2026 年 12 月');
    const first = await page.evaluate(() =>
      [...document.querySelectorAll('.ui-date-weekdays span')].map((s) => s.textContent).join(''),
    );
    assert.equal(first, '一二三四五六日');
    // December 2026 starts on a Tuesday: the grid starts on Monday 30 November.
    assert.equal(await page.getAttribute('.ui-date-day >> nth=0', 'data-date'), '2026-11-30');
    assert.equal(await page.evaluate(() => document.querySelectorAll('.ui-date-day').length), 42);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => window.__changed), '2026-12-10');

    // A bound of today: no next month, "今天" still allowed.
    await page.evaluate(() => {
      const n = new Date();
      const p = (x) => String(x).padStart(2, '0');
      window.__field.input.max = `${n.getFullYear()}-${p(n.getMonth() + 1)}-${p(n.getDate())}`;
      window.__field.input.value = '';
      window.__field.sync();
    });
    await page.click('.ui-date-trigger');
    assert.equal(await page.isDisabled('.ui-date-popover header button[aria-label=下个月]'), true);
    assert.equal(await page.isDisabled('.ui-date-popover footer button >> text=今天'), false);
    await page.keyboard.press('Escape');
  } finally {
    await view.close();
  }
});

test('themed select mirrors the select and moves through enabled items', async () => {
  const view = await openFixture(`
    <select id="style" aria-label="风格"><option value="a">甲</option><option value="b" disabled>乙</option><option value="c">丙</option></select>`);
  const { page } = view;
  try {
    await page.evaluate(() => {
      window.enhanceSelect(document.getElementById('style'));
      document.getElementById('style').addEventListener('change', (e) => {
        window.__value = e.target.value;
      });
    });
    assert.equal(await page.textContent('.ui-select-trigger'), '甲');
    assert.equal(await page.getAttribute('.ui-select-trigger', 'aria-label'), '风格：甲');
    await page.focus('.ui-select-trigger');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown'); // skips the disabled item
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => window.__value), 'c');
    assert.equal(await page.textContent('.ui-select-trigger'), '丙');
    await page.evaluate(() => {
      document.getElementById('style').value = 'a';
    });
    assert.equal(await page.textContent('.ui-select-trigger'), '甲');
  } finally {
    await view.close();
  }
});
