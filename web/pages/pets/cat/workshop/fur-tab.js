// The workshop's fur tab ("长毛与手绘"): the fur switch and type, the shape
// sliders of the current type, and the brush ("手绘与修毛") with its tool,
// colours, size and strength, clear buttons and stroke counters. The brush
// settings live in the editor's state, not in the draft. `c` is the editor's
// context (see workshop-tabs.js).

import {
  COAT_EDIT_REGIONS,
  COAT_STYLES,
  COAT_LOCK_STYLES,
  PAINT_LIMIT,
  GRADIENT_PAINT_LIMIT,
  coatShapeFields,
} from '../core/coat-grooming-data.js';
import { BRUSH_TOOLS } from './tab-parts.js';

// "毛发": on or off, and the type (switching it takes the type's own settings).
function furSection(c) {
  const { kit, draft: d } = c;
  const fur = d.fur || {};
  const s = kit.section('毛发');
  s.append(
    kit.toggle(
      '开启毛发',
      fur.enabled,
      (on) =>
        c.edit((x) => {
          x.fur = { ...x.fur, enabled: on };
        }),
      'furEnabled',
    ),
  );
  s.append(
    kit.select(
      '毛发类型',
      COAT_STYLES.map(({ id, label }) => ({ id, label })),
      fur.style || 'long',
      (v) =>
        c.edit((x) => {
          x.fur = c.switchFurStyle(x.fur, v);
        }),
      'furStyle',
    ),
  );
  return s;
}

// "毛发造型": the shape sliders of the current fur type, with its reset.
function furShapeSection(c) {
  const { kit, draft: d } = c;
  const fur = d.fur || {};
  const style = fur.style === 'short' ? 'short' : 'long';
  const shape = kit.section('毛发造型');
  shape.querySelector('.cw-section-head').append(
    kit.button('重置毛发造型', 'cw-link', () =>
      c.edit((x) => {
        x.fur = c.resetFurStyle(x.fur);
      }),
    ),
  );
  for (const f of coatShapeFields(style)) {
    shape.append(
      kit.slider(
        f.label,
        { value: fur[f.key] ?? f.default, min: f.min, max: f.max, step: 0.01, percent: true, key: `fur-${f.key}` },
        (v, commit) =>
          c.edit((x) => {
            x.fur = { ...x.fur, [f.key]: v };
          }, commit),
      ),
    );
  }
  shape.append(kit.node('p', 'cw-note', '长毛与短毛分别记忆设置，重置只影响当前类型。'));
  return shape;
}

// Where and with what the brush paints: the part, the tool and, for long fur
// with the gradient or grow tool, the lock style.
function brushChoices(c, paint) {
  const { kit, draft: d, state } = c;
  const b = state.brush;
  const fur = d.fur || {};
  paint.append(
    kit.select(
      '绘制部位',
      [{ id: 'auto', label: '自动识别部位' }, ...COAT_EDIT_REGIONS.map(({ id, label }) => ({ id, label }))],
      b.part,
      (v) => {
        b.part = v;
        c.rerender();
      },
      'brushPart',
    ),
  );
  paint.append(
    kit.select(
      '画笔工具',
      BRUSH_TOOLS,
      b.tool,
      (v) => {
        b.tool = v;
        c.rerender();
      },
      'brushTool',
    ),
  );
  if (fur.style === 'long' && (b.tool === 'gradient' || b.tool === 'grow')) {
    paint.append(
      kit.select(
        '本笔毛型',
        COAT_LOCK_STYLES.map(({ id, label }) => ({ id, label })),
        b.lockStyle,
        (v) => {
          b.lockStyle = v;
        },
        'lockStyle',
      ),
    );
  }
}

// The colour brush's colour, or the gradient's root and tip colours,
// strength and variation.
function brushColours(c, paint) {
  const { kit, state } = c;
  const b = state.brush;
  if (b.tool === 'color')
    paint.append(
      kit.color(
        '画笔颜色',
        b.color,
        (v) => {
          b.color = v;
        },
        'brushColor',
      ),
    );
  if (b.tool === 'gradient') {
    paint.append(
      kit.color(
        '本笔毛根颜色',
        b.gradient.rootColor,
        (v) => {
          b.gradient.rootColor = v;
        },
        'rootColor',
      ),
    );
    paint.append(
      kit.color(
        '本笔毛尖颜色',
        b.gradient.tipColor,
        (v) => {
          b.gradient.tipColor = v;
        },
        'tipColor',
      ),
    );
    paint.append(
      kit.slider('本笔着色强度', { value: b.gradient.strength, min: 0.05, max: 1, step: 0.05 }, (v) => {
        b.gradient.strength = v;
      }),
    );
    paint.append(
      kit.slider('本笔毛丝色差', { value: b.gradient.variation, min: 0, max: 1, step: 0.05 }, (v) => {
        b.gradient.variation = v;
      }),
    );
  }
}

// The brush size and the grooming strength, remembered per tool.
function brushAmounts(c, paint) {
  const { kit, state } = c;
  const b = state.brush;
  paint.append(
    kit.slider('画笔大小', { value: b.sizes[b.tool], min: 0.01, max: 0.12, step: 0.005, key: 'brushSize' }, (v) => {
      b.sizes[b.tool] = v;
    }),
  );
  if (b.tool !== 'color')
    paint.append(
      kit.slider('修毛力度', { value: b.strengths[b.tool], min: 0.05, max: 1, step: 0.05 }, (v) => {
        b.strengths[b.tool] = v;
      }),
    );
}

// The tool's clear button, its stroke counter, and the way to switch the fur
// on when a length tool has none to work on.
function brushClearing(c, paint) {
  const { kit, draft: d, state } = c;
  const b = state.brush;
  const fur = d.fur || {};
  const clear = {
    gradient: [
      '清空局部渐变色',
      (x) => {
        delete x.fur.gradientPaint;
      },
    ],
    color: [
      '清空手绘毛色',
      (x) => {
        x.paint = [];
      },
    ],
    grow: [
      '恢复局部毛长',
      (x) => {
        for (const k of ['groom', 'groomBase', 'groomFlowBase', 'groomLockBase', 'groomDirectionBase']) delete x.fur[k];
      },
    ],
  };
  clear.trim = clear.grow;
  const [clearLabel, clearFn] = clear[b.tool];
  paint.append(
    kit.button(clearLabel, 'cw-button', () => {
      c.edit(clearFn);
      if (b.tool === 'grow' || b.tool === 'trim') c.setMessage('已恢复当前类型的局部毛长与毛型。');
    }),
  );
  if (b.tool === 'gradient')
    paint.append(
      kit.node(
        'p',
        'cw-note',
        `渐变笔画 ${(fur.gradientPaint || []).length}/${GRADIENT_PAINT_LIMIT} · 颜色与留长一起撤销。`,
      ),
    );
  if (b.tool === 'color')
    paint.append(kit.node('p', 'cw-note', `已绘制 ${(d.paint || []).length}/${PAINT_LIMIT} 笔 · 每笔都可撤销。`));
  if (b.tool !== 'color' && !fur.enabled) {
    paint.append(kit.node('p', 'cw-note', '当前未开启毛发，毛长画笔尚不能使用。'));
    paint.append(
      kit.button('开启毛发并绘制', 'cw-button', () =>
        c.edit((x) => {
          x.fur = { ...x.fur, enabled: true };
        }),
      ),
    );
  }
}

export function furTab(c) {
  const { kit } = c;
  const wrap = kit.node('div', 'cw-tab-body');
  wrap.append(kit.node('h3', 'cw-heading', '长毛与手绘'));
  const fur = furSection(c);
  const shape = furShapeSection(c);
  const paint = kit.section('手绘与修毛');
  for (const add of [brushChoices, brushColours, brushAmounts, brushClearing]) add(c, paint);
  wrap.append(fur, shape, paint);
  return wrap;
}
