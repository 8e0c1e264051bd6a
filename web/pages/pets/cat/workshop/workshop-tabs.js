// The editing tabs of the workshop: each builder fills the controls column
// from the draft (the head and fur tabs have modules of their own). `c` is
// the editor's context:
//   {kit, draft, edit(mutate, commit), state, defaults(), rerender(),
//    setMessage(text), openDrawing(part), uploadTattoo(file)}
// `edit(mutate, commit)` changes a copy of the draft; while a slider is
// dragged `commit` is false and the column is not rebuilt.

import { CAT_TEMPLATES, createAppearance } from '../core/appearance-config.js';
import { COAT_EDIT_REGIONS } from '../core/coat-grooming-data.js';
import { SPOT_SHAPES } from '../core/spot-shapes.js';
import { TAIL_PRESETS, TAIL_CONTROLS } from '../behavior/tail-shape.js';
import { BRUSH_TOOLS, partLabel, restoreColors } from './tab-parts.js';

export { BRUSH_TOOLS, partLabel } from './tab-parts.js';
export { headTab } from './head-tab.js';
export { furTab } from './fur-tab.js';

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
const PARTS3 = [
  { id: 'head', label: '头部' },
  { id: 'body', label: '身体' },
  { id: 'tail', label: '尾巴' },
];

const PAW_COLORS = [
  ['pawFrontLeft', '左前爪'],
  ['pawFrontRight', '右前爪'],
  ['pawBackLeft', '左后爪'],
  ['pawBackRight', '右后爪'],
];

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
  const upload = kit.node('div', 'cw-upload');
  const full = list.length >= TATTOO_LIMIT;
  // The engine's own file field speaks its own language: it stays hidden
  // behind a button of the page's.
  const file = kit.node('input');
  file.type = 'file';
  file.accept = 'image/png,image/jpeg,image/webp';
  file.hidden = true;
  file.disabled = full;
  file.addEventListener('change', () => {
    if (file.files?.[0]) c.uploadTattoo(file.files[0]);
    file.value = '';
  });
  const choose = kit.button('选择图片', 'cw-button cw-upload-pick', () => file.click());
  choose.disabled = full;
  upload.append(
    kit.node('strong', '', full ? '纹身数量已满' : '上传纹身图片'),
    kit.node('small', '', 'PNG / JPG / WebP · 最大 1 MB'),
    choose,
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
