// The winter skin's editor: the preview, the snowfall, the scene's figures,
// the wallpaper and the parading companions.
import {
  FLAKE_SHAPES,
  WALLPAPERS,
  COMPANION_NAMES,
  speedLabel,
  windLabel,
  toggleFlakeShape,
  restoreSnowDefaults,
} from './editor-model.js';
import { COMPANION_MAX_EACH, COMPANION_MAX_TOTAL } from './model.js';
import { slider, toggle, button, section } from './page-controls.js';
import { previewFrame } from './page-previews.js';
import { uploadWallpaper } from './page-actions.js';
import { elementBuilder } from '../../utils/dom.js';

const el = elementBuilder();

function snowfallSection(page, s) {
  const { changeSnow } = page;
  return section('飘雪', [
    slider(page, {
      id: 'snow-density',
      label: '雪量',
      min: 20,
      max: 240,
      step: 10,
      value: s.density,
      onCommit: (v) => changeSnow({ density: v }),
    }),
    slider(page, {
      id: 'snow-speed',
      label: '下落速度',
      min: 0.4,
      max: 2.2,
      step: 0.1,
      value: s.speed,
      format: speedLabel,
      onCommit: (v) => changeSnow({ speed: v }),
    }),
    slider(page, {
      id: 'snow-size',
      label: '雪花大小',
      min: 0.6,
      max: 1.8,
      step: 0.1,
      value: s.size,
      format: speedLabel,
      onCommit: (v) => changeSnow({ size: v }),
    }),
    slider(page, {
      id: 'snow-wind',
      label: '风向与风力',
      min: -2,
      max: 2,
      step: 0.05,
      value: s.wind,
      format: windLabel,
      onCommit: (v) => changeSnow({ wind: v }),
    }),
  ]);
}

function shapesSection(page, s) {
  return section(`雪花形状 ${s.flakeShapes.length} / 6`, [
    el(
      'div',
      { className: 'skin-choices' },
      FLAKE_SHAPES.map((name, shape) => {
        const on = s.flakeShapes.includes(shape);
        return el(
          'button',
          {
            type: 'button',
            className: `skin-choice${on ? ' is-on' : ''}`,
            'data-shape': String(shape),
            'aria-pressed': on ? 'true' : 'false',
            disabled: on && s.flakeShapes.length === 1,
            onClick: () => page.changeSnow({ flakeShapes: toggleFlakeShape(s.flakeShapes, shape) }),
          },
          [el('span', { text: name })],
        );
      }),
    ),
  ]);
}

// The lying snow and what clears it.
function accumulationControls(page, s) {
  const { changeSnow } = page;
  return [
    toggle({
      id: 'snow-accumulation',
      label: '场景积雪',
      checked: s.accumulation,
      onChange: (v) => changeSnow({ accumulation: v }),
    }),
    slider(page, {
      id: 'snow-depth',
      label: '底部积雪上限',
      min: 0,
      max: 80,
      step: 1,
      value: s.maxDepth,
      format: (v) => `${v} px`,
      disabled: !s.accumulation,
      onCommit: (v) => changeSnow({ maxDepth: v }),
    }),
    toggle({
      id: 'snow-plow',
      label: '窗口清雪车',
      checked: s.snowPlow,
      disabled: !s.accumulation,
      onChange: (v) => changeSnow({ snowPlow: v }),
    }),
    toggle({
      id: 'snow-buddy',
      label: '与键盘蕨友互动',
      checked: s.buddySnow,
      onChange: (v) => changeSnow({ buddySnow: v }),
    }),
  ];
}

// The fir and the sleigh.
function figureControls(page, s) {
  const { changeSnow } = page;
  return [
    toggle({
      id: 'snow-tree',
      label: '圣诞树（点击树摇落积雪）',
      checked: s.showTree,
      onChange: (v) => changeSnow({ showTree: v }),
    }),
    slider(page, {
      id: 'snow-tree-position',
      label: '圣诞树位置',
      min: 0,
      max: 100,
      step: 1,
      value: s.treePosition,
      format: (v) => `${v}%`,
      disabled: !s.showTree,
      onCommit: (v) => changeSnow({ treePosition: v }),
    }),
    toggle({
      id: 'snow-sleigh',
      label: '圣诞老人驯鹿雪橇',
      checked: s.showSleigh,
      onChange: (v) => changeSnow({ showSleigh: v }),
    }),
    slider(page, {
      id: 'snow-sleigh-size',
      label: '雪橇大小',
      min: 0.5,
      max: 2,
      step: 0.1,
      value: s.sleighSize,
      format: speedLabel,
      disabled: !s.showSleigh,
      onCommit: (v) => changeSnow({ sleighSize: v }),
    }),
    toggle({
      id: 'snow-bells',
      label: '雪橇登场铃声',
      checked: s.sleighSound,
      disabled: !s.showSleigh,
      onChange: (v) => changeSnow({ sleighSound: v }),
    }),
  ];
}

function wallpaperSection(page, s) {
  const { state, changeSnow } = page;
  return section('圣诞壁纸', [
    toggle({
      id: 'snow-wallpaper',
      label: '开启圣诞壁纸',
      checked: s.showWallpaper,
      onChange: (v) => changeSnow({ showWallpaper: v }),
    }),
    el(
      'div',
      { className: 'skin-choices skin-wallpapers' },
      WALLPAPERS.filter(
        ([id]) => id !== 'custom' || s.customWallpaperRevision > 0 || state.options.customWallpaperSource,
      ).map(([id, name]) =>
        el(
          'button',
          {
            type: 'button',
            className: `skin-choice${s.wallpaperId === id ? ' is-on' : ''}`,
            'data-wallpaper': id,
            'aria-pressed': s.wallpaperId === id ? 'true' : 'false',
            onClick: () => changeSnow({ wallpaperId: id, showWallpaper: true }),
          },
          [
            id === 'custom' ? null : el('img', { src: `/pages/desktop-skin/christmas-snow/art/${id}.jpg`, alt: '' }),
            el('span', { text: name }),
          ],
        ),
      ),
    ),
    button('＋ 上传自定义壁纸', () => uploadWallpaper(page), { disabled: state.busy }),
  ]);
}

function companionsSection(page, s) {
  const { changeSnow } = page;
  const total = s.companions.reduce((a, b) => a + b, 0);
  const add = (i, by) => changeSnow({ companions: s.companions.map((n, j) => (j === i ? n + by : n)) });
  return section('圣诞桌面伙伴', [
    toggle({ id: 'snow-parade', label: '伙伴巡游', checked: s.parade, onChange: (v) => changeSnow({ parade: v }) }),
    el('span', { className: 'skin-count', text: s.parade ? `${total} / ${COMPANION_MAX_TOTAL}` : '已暂停' }),
    ...COMPANION_NAMES.map((name, i) =>
      el('div', { className: 'skin-row skin-companion' }, [
        el('span', { className: 'skin-label', text: name }),
        button('−', () => add(i, -1), { disabled: s.companions[i] <= 0, 'aria-label': `减少${name}` }),
        el('span', { className: 'skin-value', text: String(s.companions[i]) }),
        button('+', () => add(i, 1), {
          disabled: s.companions[i] >= COMPANION_MAX_EACH || total >= COMPANION_MAX_TOTAL,
          'aria-label': `增加${name}`,
        }),
      ]),
    ),
  ]);
}

function snowActions(page, s) {
  const { changeSnow } = page;
  return el('div', { className: 'skin-row skin-actions' }, [
    button('清空积雪', () => changeSnow({ clearNonce: s.clearNonce + 1 }), {
      disabled: !s.accumulation && !s.buddySnow,
    }),
    button('召唤雪橇', () => changeSnow({ sleighNonce: s.sleighNonce + 1 }), { disabled: !s.showSleigh }),
    button('恢复默认值', () =>
      page.change((c) => {
        c.christmasSnow = restoreSnowDefaults(c.christmasSnow);
      }),
    ),
  ]);
}

export function renderSnow(page) {
  const s = page.state.options.christmasSnow;
  return el('div', { className: 'skin-editor-body' }, [
    previewFrame(
      page,
      'christmas-snow',
      [
        button('放飞雪橇', () => page.changeSnow({ sleighNonce: s.sleighNonce + 1 }), {
          id: 'snow-fly',
          disabled: !s.showSleigh,
        }),
      ],
      null,
    ),
    snowfallSection(page, s),
    shapesSection(page, s),
    section('场景', [...accumulationControls(page, s), ...figureControls(page, s)]),
    wallpaperSection(page, s),
    companionsSection(page, s),
    snowActions(page, s),
  ]);
}
