// The workshop page's pure parts: brush strokes and dabs, dragging a spot
// across the seam, the drawing editor's outline rules, tattoo sizes and
// checks, the collection's texts and the MCP set-up text.
import test from 'node:test';
import assert from 'node:assert/strict';

import { brushAt, dragSpot, PAINT_FULL } from '../../../../web/pages/pets/cat/workshop/brush-paint.js';
import {
  release,
  erase,
  startStroke,
  shoelace,
  CENTRE_HINT,
  CLOSED_HINT,
} from '../../../../web/pages/pets/cat/workshop/drawing-outline.js';
import { tattooSize, checkTattooFile } from '../../../../web/pages/pets/cat/workshop/tattoo-upload.js';
import {
  pageCount,
  priceText,
  reviewLabel,
  publishResult,
  emptyText,
} from '../../../../web/pages/pets/cat/workshop/collection-market.js';
import { mcpConfigText } from '../../../../web/pages/pets/cat/workshop/mcp-panel.js';
import { createAppearance } from '../../../../web/pages/pets/cat/core/appearance-config.js';

const gesture = (tool, extra = {}) => ({
  tool,
  part: 'body',
  radius: 0.035,
  strength: 0.35,
  color: '#ff0000',
  lockStyle: 'fluffy',
  outward: 1,
  direction: null,
  gradient: { rootColor: '#111111', tipColor: '#eeeeee', strength: 1, variation: 0.3 },
  last: null,
  paintIndex: null,
  gradientIndex: null,
  ...extra,
});

test('a colour stroke of 300 sampled points becomes strokes of 256 and 44', () => {
  let draft = createAppearance();
  const g = gesture('color');
  for (let i = 0; i < 300; i += 1) draft = brushAt(draft, g, { part: 'body', u: 0.1 + i * 0.0001, v: 0.5 }).draft;
  assert.deepEqual(
    draft.paint.map((s) => s.points.length),
    [256, 44],
  );
});

test('a new colour stroke starts when the part changes; 128 strokes are the limit', () => {
  let draft = createAppearance();
  const g = gesture('color');
  draft = brushAt(draft, g, { part: 'body', u: 0.2, v: 0.5 }).draft;
  draft = brushAt(draft, g, { part: 'head', u: 0.2, v: 0.5 }).draft;
  assert.deepEqual(
    draft.paint.map((s) => s.part),
    ['body', 'head'],
  );
  draft.paint = Array.from({ length: 128 }, () => ({
    part: 'tail',
    color: '#000000',
    radius: 0.03,
    points: [[0.1, 0.1]],
  }));
  const full = brushAt(draft, gesture('color'), { part: 'body', u: 0.3, v: 0.5 });
  assert.equal(full.message, PAINT_FULL);
  assert.equal(full.draft.paint.length, 128);
});

test('length tools need the fur; gradient, grow and trim add dabs of the tool', () => {
  const off = brushAt(createAppearance(), gesture('grow'), { part: 'body', u: 0.2, v: 0.5 });
  assert.equal(off.message, '先开启毛发，再调整局部毛长。');
  assert.equal((off.draft.fur.groom ?? []).length, 0);
  const furred = { ...createAppearance(), fur: { ...createAppearance().fur, enabled: true } };
  for (const [tool, mode] of [
    ['gradient', 'grow'],
    ['grow', 'grow'],
    ['trim', 'trim'],
  ]) {
    const r = brushAt(furred, gesture(tool), { part: 'body', u: 0.2, v: 0.5 });
    assert.ok(r.draft.fur.groom.length >= 1, tool);
    assert.ok(
      r.draft.fur.groom.every((d) => d.mode === mode),
      tool,
    );
    assert.equal((r.draft.fur.gradientPaint ?? []).length, tool === 'gradient' ? 1 : 0, tool);
  }
  // Holding for 2 s at effort scale 3/s adds about 6 times the strength.
  const g = gesture('grow');
  const held = brushAt(furred, g, { part: 'body', u: 0.2, v: 0.5 }, { effortScale: 6 });
  const total = held.draft.fur.groom.reduce((sum, d) => sum + d.strength, 0);
  assert.ok(Math.abs(total - 6 * 0.35) < 0.05, String(total));
});

test('a spot dragged across the seam from u 0.98 lands at u 0.02', () => {
  for (const [start, du, dv, want] of [
    [{ u: 0.98, v: 0.5 }, 0.04, 0, { u: 0.02, v: 0.5 }],
    [{ u: 0.02, v: 0.5 }, -0.04, 0.7, { u: 0.98, v: 1 }],
    [{ u: 0.5, v: 0.5 }, 0.1, -0.6, { u: 0.6, v: 0 }],
  ]) {
    const got = dragSpot(start, du, dv);
    assert.ok(Math.abs(got.u - want.u) < 1e-9 && Math.abs(got.v - want.v) < 1e-9, JSON.stringify([start, got]));
  }
});

test('released outlines: off-centre heads and noses and tiny outlines stay on the canvas', () => {
  const ring = (cx, cy, r, n = 24) =>
    Array.from({ length: n }, (_, i) => [
      cx + r * Math.cos((i / n) * 2 * Math.PI),
      cy + r * Math.sin((i / n) * 2 * Math.PI),
    ]);
  for (const [part, points, hint] of [
    ['head', ring(0.8, 0.8, 0.2), CENTRE_HINT],
    ['nose', ring(0.8, 0.8, 0.2), CENTRE_HINT],
    ['head', ring(0, 0, 0.6), null],
    ['spot', ring(0.5, 0.5, 0.05), CLOSED_HINT],
    ['spot', ring(0.5, 0.5, 0.3), null],
    [
      'earLeft',
      [
        [0, 0],
        [0.5, 0],
      ],
      CLOSED_HINT,
    ],
    [
      'tail',
      [
        [0, 0],
        [0.5, 0.2],
      ],
      null,
    ],
  ])
    assert.equal(release(part, points).hint, hint, part);
  assert.ok(
    Math.abs(
      shoelace([
        [0, 0],
        [1, 0],
        [1, 1],
        [0, 1],
      ]) - 2,
    ) < 1e-9,
  );
});

test('erasing the middle of a tail keeps the longer half; a pen press continues the nearer end', () => {
  const tail = Array.from({ length: 41 }, (_, i) => [-1 + i * 0.05, 0]);
  const cut = erase('tail', tail, [-0.3, 0], [-0.3, 0]);
  assert.ok(cut.length > 10 && cut.every(([x]) => x > -0.3), JSON.stringify(cut.slice(0, 3)));
  const start = startStroke('tail', tail, [1.05, 0]);
  assert.deepEqual(start.stroke.at(-1), [1.05, 0]);
  assert.deepEqual(start.stroke[0], tail[0]);
});

test('tattoo pictures: type and size checks, longer side 512', () => {
  assert.deepEqual(tattooSize(2000, 1000), { width: 512, height: 256 });
  assert.deepEqual(tattooSize(100, 40), { width: 100, height: 40 });
  assert.throws(() => checkTattooFile({ type: 'image/gif', size: 10 }), /请选择 PNG、JPG 或 WebP 图片。/);
  assert.throws(() => checkTattooFile({ type: 'image/png', size: 2 * 1024 * 1024 }), /请选择不超过 1 MB 的图片。/);
  checkTattooFile({ type: 'image/webp', size: 1024 * 1024 });
});

test('collection texts: pages, prices, review labels, publish answers, empty lists', () => {
  assert.equal(pageCount(25), 3);
  assert.equal(pageCount(0), 1);
  assert.equal(priceText(0), '免费');
  assert.equal(priceText(120), '120 积分');
  assert.deepEqual(
    [{ reviewStatus: 0 }, { reviewStatus: 2, status: 1 }, { status: 1 }, { status: 2 }, { status: 3 }, {}].map(
      reviewLabel,
    ),
    ['待审核', '审核未通过', '已发布', '已下架', '后台已下架', '未知状态'],
  );
  assert.equal(publishResult({ reviewStatus: 0 }), '已提交审核，可在“我的发布”查看进度。');
  assert.equal(publishResult({ reviewStatus: 2 }), '该作品审核未通过，请到“我的发布”查看原因。');
  assert.equal(publishResult({ published: true }), '已发布，可在“我的发布”中查看。');
  assert.equal(publishResult({ published: false }), '该本地作品已经提交过，请到“我的发布”中管理。');
  assert.equal(emptyText('public', false), '当前已隐藏你发布的小猫，暂无其他作品。');
  assert.equal(emptyText('owned', true), '还没有获取的小猫，去“发现小猫”看看吧。');
});

test('the MCP set-up text is the client configuration, two-space indented', () => {
  assert.equal(
    mcpConfigText('http://127.0.0.1:39287/mcp'),
    '{\n  "mcpServers": {\n    "fern-wick": {\n      "type": "http",\n      "url": "http://127.0.0.1:39287/mcp"\n    }\n  }\n}',
  );
});
