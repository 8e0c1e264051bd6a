// The workshop's head tab ("头部细节"): one section per part of the face,
// each with its "恢复默认" from the template's defaults. `c` is the editor's
// context (see workshop-tabs.js).

import { MOUTH_STYLES, DEFAULT_MOUTH_POSITION, MOUTH_POSITION_LIMITS } from '../core/mouth-config.js';
import { MAX_WHISKERS, WHISKER_CONTROLS } from '../core/whisker-config.js';
import { opts, restoreColors } from './tab-parts.js';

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
const EAR_COLORS = [
  ['earLeft', '左耳外侧', 'fur'],
  ['earRight', '右耳外侧', 'fur'],
  ['earInnerLeft', '左耳内侧', 'earInner'],
  ['earInnerRight', '右耳内侧', 'earInner'],
];

// The eyes: style cards, the expression, heterochromia and the eye colours.
function eyesSection(c) {
  const { kit, draft: d } = c;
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
  return eyes;
}

// The mouth: style cards (or a drawn mouth), its colour and position.
function mouthSection(c) {
  const { kit, draft: d } = c;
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
  return mouth;
}

// The whiskers: shown or not, their count, colours, length and thickness.
function whiskersSection(c) {
  const { kit, draft: d } = c;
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
  return whiskers;
}

// The ears: style cards (left and right outlines when drawn), region colours and size.
function earsSection(c) {
  const { kit, draft: d } = c;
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
  return ears;
}

// The nose: style cards (or a drawn nose), its colour and size.
function noseSection(c) {
  const { kit, draft: d } = c;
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
  return nose;
}

// The head shape: style cards (or a drawn head) and its size, width and height.
function headShapeSection(c) {
  const { kit, draft: d } = c;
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
  return head;
}

export function headTab(c) {
  const { kit } = c;
  const wrap = kit.node('div', 'cw-tab-body');
  wrap.append(kit.node('h3', 'cw-heading', '头部细节'));
  wrap.append(eyesSection(c), mouthSection(c), whiskersSection(c), earsSection(c), noseSection(c), headShapeSection(c));
  return wrap;
}
