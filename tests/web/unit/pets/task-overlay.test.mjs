// Placement and parts of the reminder strip and sign above the cat.
import test from 'node:test';
import assert from 'node:assert/strict';

import { taskOverlayLayout, stripParts } from '../../../../web/pages/pets/cat/rendering/animation/task-overlay.js';

test('placement: the strip over the head, the sign at the chin, long signs shrink before they move', () => {
  const cases = [
    // [input, expected {x, y, scale}]
    [
      { w: 296, h: 260, width: 120, height: 20, anchor: { x: 148, y: 60 }, alert: false },
      { x: 148, y: 60, scale: 1 },
    ],
    // The bubble lifts the strip; the top edge keeps it inside.
    [
      { w: 296, h: 260, width: 120, height: 20, anchor: { x: 148, y: 60 }, alert: false, bubble: true },
      { x: 148, y: 32, scale: 1 },
    ],
    [
      { w: 296, h: 260, width: 120, height: 20, anchor: { x: 10, y: 5 }, alert: false },
      { x: 64, y: 26, scale: 1 },
    ],
    // A wide view caps the scale at 1.05; a narrow one fits the element, never below 0.55.
    [
      { w: 600, h: 400, width: 100, height: 20, anchor: { x: 300, y: 100 }, alert: false },
      { x: 300, y: 100, scale: 1.05 },
    ],
    [
      { w: 100, h: 400, width: 300, height: 20, anchor: { x: 50, y: 100 }, alert: false },
      { x: 50, y: 100, scale: 0.55 },
    ],
    // The sign hangs below the chin.
    [
      { w: 296, h: 260, width: 180, height: 60, anchor: { x: 148, y: 120 }, alert: true },
      { x: 148, y: 180, scale: 1 },
    ],
    // A tall sign near the bottom shrinks (to 0.72 at least) before it moves up.
    [
      { w: 296, h: 260, width: 200, height: 150, anchor: { x: 148, y: 150 }, alert: true },
      { x: 148, y: 250, scale: 0.72 },
    ],
  ];
  for (const [input, expected] of cases) {
    const got = taskOverlayLayout(input);
    for (const key of ['x', 'y', 'scale'])
      assert.ok(Math.abs(got[key] - expected[key]) < 1e-9, `${JSON.stringify(input)} ${key}: ${got[key]}`);
  }
});

test('strip parts: the first plain item is the task; payday is compact only after something', () => {
  const task = { id: 'w', kind: 'interval', icon: 'water', title: '喝水', countdown: '12:00' };
  const salary = { id: 'salary', kind: 'salary', text: '¥***.***', hideSalaryAmount: true };
  const payday = { id: 'payday', kind: 'payday', compactText: '发薪3天', text: '发薪 3天' };
  assert.deepEqual(stripParts([task, salary, payday]), {
    task: { icon: 'water', title: '喝水', countdown: '12:00' },
    salary: { text: '¥***.***', ruled: true, live: false, item: salary },
    payday: { text: '发薪3天', ruled: true },
  });
  assert.deepEqual(stripParts([payday]), { task: null, salary: null, payday: { text: '发薪 3天', ruled: false } });
  const open = stripParts([{ ...salary, hideSalaryAmount: false, text: '¥1.000' }, payday]);
  assert.deepEqual([open.salary.ruled, open.salary.live, open.payday.text], [false, true, '发薪3天']);
  assert.equal(stripParts([{ ...task, icon: 'rocket' }]).task.icon, 'clock');
});
