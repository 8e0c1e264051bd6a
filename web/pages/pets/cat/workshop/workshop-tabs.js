// The editing tabs of the workshop: each builder fills the controls column
// from the draft. `c` is the editor's context:
//   {kit, draft, edit(mutate, commit), state, defaults(), rerender(),
//    setMessage(text), openDrawing(part), uploadTattoo(file)}
// `edit(mutate, commit)` changes a copy of the draft; while a slider is
// dragged `commit` is false and the column is not rebuilt.

import { CAT_TEMPLATES, createAppearance } from '../core/appearance-config.js';
import {
  COAT_EDIT_REGIONS,
  COAT_STYLES,
  COAT_LOCK_STYLES,
  PAINT_LIMIT,
  GRADIENT_PAINT_LIMIT,
} from '../core/coat-grooming-data.js';
import { SPOT_SHAPES } from '../core/spot-shapes.js';
import { MOUTH_STYLES, DEFAULT_MOUTH_POSITION, MOUTH_POSITION_LIMITS } from '../core/mouth-config.js';
import { MAX_WHISKERS, WHISKER_CONTROLS } from '../core/whisker-config.js';
import { TAIL_PRESETS, TAIL_CONTROLS } from '../behavior/tail-shape.js';
import { coatShapeFields } from '../core/coat-grooming-data.js';

export const TABS = Object.freeze([
  { id: 'templates', label: '模板' },
  { id: 'head', label: '头部' },
  { id: 'body', label: '身体' },
  { id: 'fur', label: '长毛手绘' },
  { id: 'tattoos', label: '图片纹身' },
  { id: 'layers', label: '花色图层' },
  { id: 'mcp', label: 'AI 绘画' },
]);
export const LAYER_LIMIT = 96;
export const TATTOO_LIMIT = 12;
export const NEW_SPOT = Object.freeze({
  part: 'head',
  u: 0.25,
  v: 0.55,
  rx: 0.08,
  ry: 0.13,
  rotation: 0,
  roughness: 0.22,
  color: '#25262b',
});
export const BRUSH_TOOLS = Object.freeze([
  { id: 'gradient', label: '画渐变毛发' },
  { id: 'color', label: '画毛色' },
  { id: 'grow', label: '局部留长' },
  { id: 'trim', label: '局部修短' },
]);
const PARTS3 = [
  { id: 'head', label: '头部' },
  { id: 'body', label: '身体' },
  { id: 'tail', label: '尾巴' },
];
export const partLabel = (id) => COAT_EDIT_REGIONS.find((r) => r.id === id)?.label ?? id;

const EYES = [
  ['hollow_ring', '圆环眼'],
  ['solid_iris', '实心虹膜'],
  ['round', '圆圆眼'],
  ['oval', '椭圆眼'],
  ['slender', '细长眼'],
  ['slit', '竖瞳猫眼'],
];
const EARS = [
  ['sleek', '立耳'],
  ['british', '立耳 · 圆润'],
  ['folded', '折耳'],
  ['custom', '自定义耳朵'],
];
const NOSES = [
  ['default', '默认鼻型'],
  ['round', '圆形鼻'],
  ['triangle', '三角鼻'],
  ['diamond', '菱形鼻'],
  ['custom', '自定义'],
];
const HEADS = [
  ['default', '默认头型'],
  ['round', '圆润头型'],
  ['oval', '椭圆头型'],
  ['square', '圆角方形'],
  ['custom', '自定义'],
];
const opts = (list) => list.map(([id, label]) => ({ id, label }));
const EAR_COLORS = [
  ['earLeft', '左耳外侧', 'fur'],
  ['earRight', '右耳外侧', 'fur'],
  ['earInnerLeft', '左耳内侧', 'earInner'],
  ['earInnerRight', '右耳内侧', 'earInner'],
];
const PAW_COLORS = [
  ['pawFrontLeft', '左前爪'],
  ['pawFrontRight', '右前爪'],
  ['pawBackLeft', '左后爪'],
  ['pawBackRight', '右后爪'],
];
// Restores region colours of `keys` from the defaults (dropping those the defaults lack).
function restoreColors(x, f, keys) {
  for (const k of keys) {
    if (f.colors[k]) x.colors[k] = f.colors[k];
    else delete x.colors[k];
  }
}

export function templatesTab(c) {
  const { kit } = c;
  const wrap = kit.node('div', 'cw-tab-body');
  const s = kit.section('猫咪模板');
  const t = CAT_TEMPLATES[0];
  const fresh = JSON.stringify(createAppearance(t.id));
  const card = kit.button('', 'cw-template-card', () => c.chooseTemplate(t.id));
  card.dataset.template = t.id;
  const thumb = kit.node('span', 'cw-template-thumb');
  const url = c.state.templateThumbs.get(t.id);
  if (url) {
    const img = kit.node('img');
    img.src = url;
    img.alt = '';
    thumb.append(img);
  } else thumb.append(kit.node('small', '', '点击预览'));
  card.append(thumb, kit.node('strong', '', t.name));
  card.classList.toggle('active', !c.draft.productId && JSON.stringify(c.draft) === fresh);
  s.append(card);
  wrap.append(s);
  const bought = c.bought;
  if (bought && bought.loggedIn) {
    const refresh = kit.button(bought.loading ? '加载中…' : '刷新', 'cw-link', () => c.refreshBought());
    refresh.disabled = bought.loading;
    refresh.dataset.action = 'refresh-bought';
    const mine = kit.section('我购买的小猫');
    mine.classList.add('cw-bought');
    mine.querySelector('.cw-section-head').append(refresh);
    if (bought.error) mine.append(kit.node('p', 'cw-note cw-bought-status', bought.error));
    const row = kit.node('div', 'cw-template-row');
    for (const item of bought.items) {
      const id = String(item.productId ?? item.id);
      const name = String(item.name ?? id);
      const b = kit.button('', 'cw-template-card', () => c.chooseBought(item));
      b.dataset.product = id;
      b.title = `使用“${name}”作为创作模板`;
      const thumb = kit.node('span', 'cw-template-thumb');
      const url = typeof item.coverUrl === 'string' ? item.coverUrl : '';
      if (url) {
        const img = kit.node('img');
        img.alt = '';
        img.src = url;
        thumb.append(img);
      } else thumb.append(kit.node('small', '', name.slice(0, 1)));
      b.append(thumb, kit.node('strong', '', bought.choosing === id ? '正在加载…' : name));
      b.disabled = bought.choosing !== null;
      b.classList.toggle('active', c.draft.productId === id);
      row.append(b);
    }
    mine.append(row);
    wrap.append(mine);
  }
  return wrap;
}

export function headTab(c) {
  const { kit, draft: d } = c;
  const wrap = kit.node('div', 'cw-tab-body');
  wrap.append(kit.node('h3', 'cw-heading', '头部细节'));
  const eyes = kit.section('眼睛', () =>
    c.edit((x) => {
      const f = c.defaults();
      x.eyeStyle = f.eyeStyle;
      x.eyeState = f.eyeState;
      x.heterochromia = false;
      delete x.colors.eyeLeft;
      delete x.colors.eyeRight;
      for (const k of ['eyeColor', 'pupilColor', 'shutColor']) x.colors[k] = f.colors[k];
    }),
  );
  eyes.append(
    kit.cards(
      opts(EYES),
      d.eyeStyle,
      (id) =>
        c.edit((x) => {
          x.eyeStyle = id;
        }),
      'eyeStyle',
    ),
  );
  eyes.append(
    kit.select(
      '眼睛表情',
      [{ id: 'auto', label: '自动 · 跟随互动' }, ...c.eyeStates.map((id) => ({ id, label: id }))],
      d.eyeState,
      (v) =>
        c.edit((x) => {
          x.eyeState = v;
        }),
      'eyeState',
    ),
  );
  eyes.append(
    kit.toggle(
      '异瞳',
      d.heterochromia,
      (on) =>
        c.edit((x) => {
          x.heterochromia = on;
          if (on) {
            if (!x.colors.eyeLeft) x.colors.eyeLeft = x.colors.eyeColor;
            if (!x.colors.eyeRight) x.colors.eyeRight = x.colors.eyeColor === '#6aa9ff' ? '#dfbe55' : '#6aa9ff';
          }
        }),
      'heterochromia',
    ),
  );
  const colorKeys = d.heterochromia
    ? [
        ['eyeLeft', '左眼颜色'],
        ['eyeRight', '右眼颜色'],
      ]
    : [['eyeColor', '眼睛颜色']];
  for (const [k, label] of [...colorKeys, ['pupilColor', '瞳孔颜色'], ['shutColor', '闭眼线条']]) {
    eyes.append(
      kit.color(
        label,
        d.colors[k],
        (v, commit) =>
          c.edit((x) => {
            x.colors[k] = v;
          }, commit),
        k,
      ),
    );
  }
  const mouth = kit.section('嘴巴', () =>
    c.edit((x) => {
      const f = c.defaults();
      x.mouthStyle = f.mouthStyle;
      x.mouthPosition = f.mouthPosition;
      x.colors.mouthColor = f.colors.mouthColor;
      x.customParts.mouth = false;
    }),
  );
  mouth.append(
    kit.cards(
      [...MOUTH_STYLES.map((m) => ({ id: m.id, label: m.label })), { id: 'custom', label: '自定义' }],
      d.customParts?.mouth ? 'custom' : d.mouthStyle,
      (id) => {
        if (id !== 'custom')
          c.edit((x) => {
            x.mouthStyle = id;
            x.customParts.mouth = false;
          });
        else {
          // A drawn mouth needs a mouth to show: "none" becomes the smile.
          if (d.mouthStyle === 'none')
            c.edit((x) => {
              x.mouthStyle = 'smile';
            });
          c.openDrawing('mouth');
        }
      },
      'mouthStyle',
    ),
  );
  const mouthColor = kit.color(
    '嘴巴颜色',
    d.colors.mouthColor,
    (v, commit) =>
      c.edit((x) => {
        x.colors.mouthColor = v;
      }, commit),
    'mouthColor',
  );
  mouth.append(kit.disable(mouthColor, d.mouthStyle === 'none' && !d.customParts?.mouth));
  const position = d.mouthPosition || DEFAULT_MOUTH_POSITION;
  mouth.append(kit.node('h5', 'cw-subhead', '嘴巴位置'));
  for (const [axis, label] of [
    ['x', '左右'],
    ['y', '上下'],
  ]) {
    const [min, max] = MOUTH_POSITION_LIMITS[axis];
    mouth.append(
      kit.slider(
        label,
        {
          value: position[axis] ?? DEFAULT_MOUTH_POSITION[axis],
          min,
          max,
          step: 0.005,
          scale: 1000,
          offset: DEFAULT_MOUTH_POSITION[axis],
          key: `mouth-${axis}`,
        },
        (v, commit) =>
          c.edit((x) => {
            x.mouthPosition = { ...DEFAULT_MOUTH_POSITION, ...x.mouthPosition, [axis]: v };
          }, commit),
      ),
    );
  }
  mouth.append(kit.node('p', 'cw-note', '0 为默认位置；左右负数向左、正数向右，上下负数向下、正数向上。'));

  const w = d.whiskers || {};
  const shown = w.visible !== false;
  const whiskers = kit.section('胡子', () =>
    c.edit((x) => {
      x.whiskers = { ...c.defaults().whiskers };
    }),
  );
  whiskers.append(
    kit.toggle(
      '显示胡子',
      shown,
      (on) =>
        c.edit((x) => {
          x.whiskers = { ...x.whiskers, visible: on };
        }),
      'whiskers',
    ),
  );
  const style = kit.node('div', 'cw-group');
  style.append(kit.node('h5', 'cw-subhead', '胡子样式'));
  style.append(
    kit.select(
      '胡子数量',
      Array.from({ length: MAX_WHISKERS }, (_, i) => ({
        id: String(i + 1),
        label: `每侧 ${i + 1} 根 · 共 ${2 * (i + 1)} 根`,
      })),
      String(w.count ?? 3),
      (v) =>
        c.edit((x) => {
          x.whiskers = { ...x.whiskers, count: Number(v) };
        }),
      'whiskerCount',
    ),
  );
  for (const [k, label] of [
    ['color', '根部颜色'],
    ['tipColor', '末端颜色'],
  ]) {
    style.append(
      kit.color(
        label,
        w[k],
        (v, commit) =>
          c.edit((x) => {
            x.whiskers = { ...x.whiskers, [k]: v };
          }, commit),
        `whisker-${k}`,
      ),
    );
  }
  for (const { key, label, min, max } of WHISKER_CONTROLS) {
    style.append(
      kit.slider(
        label,
        { value: w[key] ?? 1, min, max, step: 0.05, percent: true, key: `whisker-${key}` },
        (v, commit) =>
          c.edit((x) => {
            x.whiskers = { ...x.whiskers, [key]: v };
          }, commit),
      ),
    );
  }
  style.append(kit.node('p', 'cw-note', '左右对称调整；关闭显示后，颜色和样式仍会保留。'));
  whiskers.append(kit.disable(style, !shown));

  const ears = kit.section('耳朵', () =>
    c.edit((x) => {
      const f = c.defaults();
      x.earStyle = f.earStyle;
      x.shape.earSize = f.shape.earSize;
      x.colors.earInner = f.colors.earInner;
      restoreColors(
        x,
        f,
        EAR_COLORS.map(([k]) => k),
      );
      x.earDrawings = f.earDrawings;
    }),
  );
  ears.append(
    kit.cards(
      opts(EARS),
      d.earStyle,
      (id) =>
        c.edit((x) => {
          x.earStyle = id;
        }),
      'earStyle',
    ),
  );
  if (d.earStyle === 'custom') {
    const row = kit.node('div', 'cw-row');
    const left = kit.button('左耳轮廓', 'cw-button', () => c.openDrawing('earLeft'));
    const right = kit.button('右耳轮廓', 'cw-button', () => c.openDrawing('earRight'));
    left.dataset.drawing = 'earLeft';
    right.dataset.drawing = 'earRight';
    row.append(left, right);
    ears.append(row, kit.node('p', 'cw-note', '左右以正面预览为准，可分别绘制不同的耳朵轮廓。'));
  }
  for (const [k, label, fallback] of EAR_COLORS) {
    ears.append(
      kit.color(
        label,
        d.colors[k] ?? d.colors[fallback] ?? d.colors.fur,
        (v, commit) =>
          c.edit((x) => {
            x.colors[k] = v;
          }, commit),
        k,
      ),
    );
  }
  ears.append(
    kit.slider(
      '耳朵大小',
      { value: d.shape.earSize, min: 0.9, max: 1.1, step: 0.005, percent: true, key: 'earSize' },
      (v, commit) =>
        c.edit((x) => {
          x.shape.earSize = v;
        }, commit),
    ),
  );
  if (d.earStyle === 'folded')
    ears.append(kit.node('p', 'cw-note', '折耳向前贴近头顶，耳朵内侧被遮住；切换为立耳后可查看内侧配色。'));
  const nose = kit.section('鼻子', () =>
    c.edit((x) => {
      const f = c.defaults();
      x.noseStyle = f.noseStyle;
      x.customParts.nose = false;
      x.colors.noseColor = f.colors.noseColor;
      x.shape.noseSize = f.shape.noseSize;
    }),
  );
  nose.append(
    kit.cards(
      opts(NOSES),
      d.customParts?.nose ? 'custom' : d.noseStyle,
      (id) =>
        id === 'custom'
          ? c.openDrawing('nose')
          : c.edit((x) => {
              x.noseStyle = id;
              x.customParts.nose = false;
            }),
      'noseStyle',
    ),
  );
  nose.append(
    kit.color(
      '鼻子颜色',
      d.colors.noseColor,
      (v, commit) =>
        c.edit((x) => {
          x.colors.noseColor = v;
        }, commit),
      'noseColor',
    ),
  );
  nose.append(
    kit.slider(
      '鼻子大小',
      { value: d.shape.noseSize, min: 0.5, max: 1.8, step: 0.01, percent: true, key: 'noseSize' },
      (v, commit) =>
        c.edit((x) => {
          x.shape.noseSize = v;
        }, commit),
    ),
  );
  const head = kit.section('头型', () =>
    c.edit((x) => {
      const f = c.defaults();
      x.headStyle = f.headStyle;
      x.customParts.head = false;
      for (const k of ['headSize', 'headWidth', 'headHeight']) x.shape[k] = f.shape[k];
    }),
  );
  head.append(
    kit.cards(
      opts(HEADS),
      d.customParts?.head ? 'custom' : d.headStyle,
      (id) =>
        id === 'custom'
          ? c.openDrawing('head')
          : c.edit((x) => {
              x.headStyle = id;
              x.customParts.head = false;
            }),
      'headStyle',
    ),
  );
  for (const [k, label, min, max] of [
    ['headSize', '头部大小', 0.85, 1.15],
    ['headWidth', '头部宽度', 0.92, 1.08],
    ['headHeight', '头部高度', 0.92, 1.08],
  ]) {
    head.append(
      kit.slider(label, { value: d.shape[k], min, max, step: 0.005, percent: true, key: k }, (v, commit) =>
        c.edit((x) => {
          x.shape[k] = v;
        }, commit),
      ),
    );
  }
  wrap.append(eyes, mouth, whiskers, ears, nose, head);
  return wrap;
}

export function bodyTab(c) {
  const { kit, draft: d } = c;
  const wrap = kit.node('div', 'cw-tab-body');
  wrap.append(kit.node('h3', 'cw-heading', '身体与四肢'));
  const body = kit.section('体型与底色', () =>
    c.edit((x) => {
      const f = c.defaults();
      x.shape.bodyWidth = f.shape.bodyWidth;
      x.colors.fur = f.colors.fur;
    }),
  );
  body.append(
    kit.slider(
      '身体胖瘦',
      { value: d.shape.bodyWidth, min: 0.9, max: 1.12, step: 0.005, percent: true, key: 'bodyWidth' },
      (v, commit) =>
        c.edit((x) => {
          x.shape.bodyWidth = v;
        }, commit),
    ),
  );
  body.append(
    kit.color(
      '底色',
      d.colors.fur,
      (v, commit) =>
        c.edit((x) => {
          x.colors.fur = v;
        }, commit),
      'fur',
    ),
  );
  body.append(kit.node('p', 'cw-note', '底色作用于全身，局部花纹可在花色图层中调整。'));
  const pawKeys = PAW_COLORS.map(([k]) => k);
  const paws = kit.section('爪子', () =>
    c.edit((x) => {
      const f = c.defaults();
      x.colors.paw = f.colors.paw;
      restoreColors(x, f, pawKeys);
    }),
  );
  paws.append(
    kit.color(
      '全部爪子',
      d.colors.paw,
      (v, commit) =>
        c.edit((x) => {
          x.colors.paw = v;
          for (const k of pawKeys) x.colors[k] = v;
        }, commit),
      'paw',
    ),
  );
  for (const [k, label] of PAW_COLORS) {
    paws.append(
      kit.color(
        label,
        d.colors[k] ?? d.colors.paw,
        (v, commit) =>
          c.edit((x) => {
            x.colors[k] = v;
          }, commit),
        k,
      ),
    );
  }
  paws.append(kit.node('p', 'cw-note', '左右以正面预览为准。'));
  const tail = kit.section('尾巴', () =>
    c.edit((x) => {
      x.tailShape = { ...c.defaults().tailShape };
    }),
  );
  const ts = d.tailShape || {};
  const same = (p) => !ts.drawMode && ['length', 'lift', 'curl'].every((k) => Math.abs((ts[k] ?? 1) - p[k]) < 0.00001);
  const presets = [
    { id: 'classic', label: '默认形状', length: 1, lift: 1, curl: 1 },
    { id: 'custom', label: '当前形状', length: 1.1, lift: 0.87, curl: 0.66 },
    ...TAIL_PRESETS.filter((p) => p.id !== 'classic'),
  ];
  const row = kit.node('div', 'cw-cards');
  row.dataset.key = 'tailShape';
  for (const p of presets) {
    const b = kit.button(p.label, 'cw-card', () =>
      c.edit((x) => {
        x.tailShape = { preset: p.id, length: p.length, lift: p.lift, curl: p.curl };
      }),
    );
    b.dataset.id = p.id;
    b.classList.toggle('active', same(p));
    row.append(b);
  }
  const drawTail = kit.button('自定义尾巴', 'cw-card', () => {
    c.edit((x) => {
      x.tailShape = { ...x.tailShape, preset: 'custom', drawMode: true };
    });
    c.openDrawing('tail');
  });
  drawTail.dataset.id = 'draw';
  drawTail.classList.toggle('active', Boolean(ts.drawMode));
  row.append(drawTail);
  tail.append(row);
  for (const [k, label] of [
    ['length', '尾巴长度'],
    ['lift', '尾巴抬高'],
    ['curl', '尾巴弯曲'],
  ]) {
    const [min, max] = TAIL_CONTROLS[k];
    tail.append(
      kit.slider(label, { value: ts[k] ?? 1, min, max, step: 0.01, percent: true, key: 'tail-' + k }, (v, commit) =>
        c.edit((x) => {
          x.tailShape = { ...x.tailShape, preset: 'custom', [k]: v };
        }, commit),
      ),
    );
  }
  tail.append(kit.node('p', 'cw-note', '当前穿戴的配饰会跟随体型一起调整。'));
  wrap.append(body, paws, tail);
  return wrap;
}

export function furTab(c) {
  const { kit, draft: d, state } = c;
  const b = state.brush;
  const fur = d.fur || {};
  const wrap = kit.node('div', 'cw-tab-body');
  wrap.append(kit.node('h3', 'cw-heading', '长毛与手绘'));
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
  const paint = kit.section('手绘与修毛');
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
  wrap.append(s, shape, paint);
  return wrap;
}

export function tattoosTab(c) {
  const { kit, draft: d, state } = c;
  const list = d.tattoos || [];
  const wrap = kit.node('div', 'cw-tab-body');
  wrap.append(kit.node('h3', 'cw-heading', `图片纹身 · ${list.length}/${TATTOO_LIMIT}`));
  const s = kit.section('上传');
  s.append(
    kit.select(
      '上传到部位',
      COAT_EDIT_REGIONS.map(({ id, label }) => ({ id, label })),
      state.tattooPart,
      (v) => {
        state.tattooPart = v;
      },
      'tattooPart',
    ),
  );
  const upload = kit.node('label', 'cw-upload');
  const file = kit.node('input');
  file.type = 'file';
  file.accept = 'image/png,image/jpeg,image/webp';
  file.disabled = list.length >= TATTOO_LIMIT;
  file.addEventListener('change', () => {
    if (file.files?.[0]) c.uploadTattoo(file.files[0]);
    file.value = '';
  });
  upload.append(
    kit.node('strong', '', list.length >= TATTOO_LIMIT ? '纹身数量已满' : '上传纹身图片'),
    kit.node('small', '', 'PNG / JPG / WebP · 最大 1 MB'),
    file,
  );
  s.append(upload);
  const items = kit.node('ul', 'cw-list');
  list.forEach((t, i) => {
    const li = kit.node('li', i === state.tattoo ? 'active' : '');
    const pick = kit.button(`${i + 1} · ${t.name}`, 'cw-link', () => {
      state.tattoo = i;
      c.rerender();
    });
    li.append(
      pick,
      kit.button('删除', 'cw-link', () =>
        c.edit((x) => {
          x.tattoos.splice(i, 1);
          state.tattoo = Math.min(state.tattoo, x.tattoos.length - 1);
        }),
      ),
    );
    items.append(li);
  });
  s.append(items);
  wrap.append(s);
  const t = list[state.tattoo];
  if (t) {
    const e = kit.section('当前纹身');
    const i = state.tattoo;
    const set = (k) => (v, commit) =>
      c.edit((x) => {
        x.tattoos[i][k] = v;
      }, commit);
    e.append(
      kit.select(
        '纹身部位',
        COAT_EDIT_REGIONS.map(({ id, label }) => ({ id, label })),
        t.part,
        set('part'),
        'tattooPartOf',
      ),
    );
    e.append(kit.slider('纹身水平位置', { value: t.u, min: 0, max: 1, step: 0.005, key: 'tattooU' }, set('u')));
    e.append(kit.slider('纹身垂直位置', { value: t.v, min: 0, max: 1, step: 0.005, key: 'tattooV' }, set('v')));
    e.append(kit.slider('纹身宽度', { value: t.width, min: 0.02, max: 1, step: 0.005 }, set('width')));
    e.append(kit.slider('纹身高度', { value: t.height, min: 0.02, max: 1, step: 0.005 }, set('height')));
    e.append(kit.slider('纹身旋转', { value: t.rotation, min: -Math.PI, max: Math.PI, step: 0.05 }, set('rotation')));
    e.append(kit.slider('纹身透明度', { value: t.opacity, min: 0, max: 1, step: 0.01, percent: true }, set('opacity')));
    e.append(kit.toggle('镜像纹身', t.mirrored, set('mirrored')));
    e.append(
      kit.button('清空全部纹身', 'cw-button', () =>
        c.edit((x) => {
          x.tattoos = [];
          state.tattoo = -1;
        }),
      ),
    );
    wrap.append(e);
  }
  return wrap;
}

export function layersTab(c) {
  const { kit, draft: d, state } = c;
  const layers = d.layers || [];
  const wrap = kit.node('div', 'cw-tab-body');
  wrap.append(kit.node('h3', 'cw-heading', `花色图层 · ${layers.length}/${LAYER_LIMIT}`));
  const s = kit.section('图层');
  const add = kit.button('添加斑块', 'cw-button', () =>
    c.edit((x) => {
      x.layers.push({ ...NEW_SPOT });
      state.layer = x.layers.length - 1;
    }),
  );
  add.disabled = layers.length >= LAYER_LIMIT;
  add.dataset.action = 'add-spot';
  s.append(
    add,
    kit.toggle(
      '高亮当前图层',
      state.highlight,
      (on) => {
        state.highlight = on;
        c.rerender();
      },
      'highlight',
    ),
  );
  if (!layers.length) s.append(kit.node('p', 'cw-note', '还没有花色斑块。添加一个，为小猫画上独特的花纹。'));
  const items = kit.node('ul', 'cw-list');
  layers.forEach((l, i) => {
    const li = kit.node('li', i === state.layer ? 'active' : '');
    li.append(
      kit.button(`${i + 1} · ${l.name || partLabel(l.part)}`, 'cw-link', () => {
        state.layer = i;
        c.rerender();
      }),
      kit.node('span', 'cw-swatch'),
    );
    li.lastChild.style.background = l.color;
    items.append(li);
  });
  s.append(items);
  wrap.append(s);
  const l = layers[state.layer];
  if (l) {
    const i = state.layer;
    const e = kit.section('编辑图层');
    e.append(
      kit.node('p', 'cw-note', `图层 ${i + 1} · ${partLabel(l.part)}：直接拖动花斑调整位置，右键拖动旋转小猫。`),
    );
    e.append(
      kit.cards(
        SPOT_SHAPES.filter((x) => x.id !== 'natural').map(({ id, label }) => ({ id, label })),
        l.shape,
        (id) =>
          id === 'custom'
            ? c.openDrawing('spot')
            : c.edit((x) => {
                x.layers[i].shape = id;
              }),
        'spotShape',
      ),
    );
    const set = (k) => (v, commit) =>
      c.edit((x) => {
        x.layers[i][k] = v;
      }, commit);
    e.append(kit.select('部位', PARTS3, l.part, set('part'), 'layerPart'));
    e.append(kit.color('斑块颜色', l.color, set('color'), 'layerColor'));
    for (const [k, label, min, max] of [
      ['u', '水平位置', 0, 1],
      ['v', '垂直位置', 0, 1],
      ['rx', '宽度', 0.015, 0.65],
      ['ry', '高度', 0.015, 0.5],
      ['rotation', '旋转', -3.14, 3.14],
      ['roughness', '边缘不规则', 0, 0.4],
    ]) {
      e.append(kit.slider(label, { value: l[k] ?? 0, min, max, step: 0.005, key: 'layer-' + k }, set(k)));
    }
    const row = kit.node('div', 'cw-row');
    row.append(
      kit.button('复制图层', 'cw-button', () =>
        c.edit((x) => {
          x.layers.splice(i + 1, 0, { ...x.layers[i] });
          state.layer = i + 1;
        }),
      ),
      kit.button('镜像复制', 'cw-button', () =>
        c.edit((x) => {
          const m = {
            ...x.layers[i],
            u: (((1.5 - x.layers[i].u) % 1) + 1) % 1,
            rotation: -(x.layers[i].rotation || 0),
            mirrored: !x.layers[i].mirrored,
          };
          x.layers.splice(i + 1, 0, m);
          state.layer = i + 1;
        }),
      ),
      kit.button('上移', 'cw-button', () =>
        c.edit((x) => {
          if (i > 0) {
            [x.layers[i - 1], x.layers[i]] = [x.layers[i], x.layers[i - 1]];
            state.layer = i - 1;
          }
        }),
      ),
      kit.button('下移', 'cw-button', () =>
        c.edit((x) => {
          if (i < x.layers.length - 1) {
            [x.layers[i + 1], x.layers[i]] = [x.layers[i], x.layers[i + 1]];
            state.layer = i + 1;
          }
        }),
      ),
      kit.button('删除图层', 'cw-button', () =>
        c.edit((x) => {
          x.layers.splice(i, 1);
          state.layer = -1;
        }),
      ),
    );
    e.append(row);
    wrap.append(e);
  }
  return wrap;
}
