// The sticker skin's editor: the preview above, its settings under the tabs
// 素材, 氛围, 互动, 贴纸 and 游戏.
import {
  BACKGROUND_STYLES,
  BACKGROUND_PRESETS,
  OUTLINE_PRESETS,
  STICKER_TABS,
  TEXT,
  configOf,
  enabledTabs,
  gravityLabel,
  percentLabel,
  removeSticker,
  shownTab,
  tabAfterKey,
} from './editor-model.js';
import { MAX_ITEMS, LEVEL_COUNT, BUILTIN_PREFIX } from './model.js';
import { help, slider, toggle, button, section } from './page-controls.js';
import { colorField, recentColors, forgetColors } from './page-colors.js';
import { previewOf, previewFrame, selectSticker } from './page-previews.js';
import { upload, cutout, playPreview, setCutoutAfterUpload } from './page-actions.js';
import { elementBuilder } from '../../utils/dom.js';

const el = elementBuilder();

function stickerButton(page, item) {
  const { selected } = page.state;
  return el('li', {}, [
    el(
      'button',
      {
        type: 'button',
        className: `skin-sticker${item.id === selected ? ' is-selected' : ''}`,
        'aria-pressed': item.id === selected ? 'true' : 'false',
        onClick: () => selectSticker(page, item.id),
      },
      [el('img', { src: item.source || '', alt: '' }), el('span', { text: item.name })],
    ),
  ]);
}

function materialsPanel(page) {
  const { state } = page;
  const items = state.options.items || [];
  return section('素材', [
    el('div', { className: 'skin-row' }, [
      el('span', { text: '我的贴纸' }),
      el('span', { className: 'skin-count', text: `${items.length} / ${MAX_ITEMS}` }),
      button('＋ 上传贴纸', () => upload(page), { disabled: state.busy }),
    ]),
    toggle({
      id: 'skin-cutout-after-upload',
      label: '上传后选择抠图',
      checked: state.cutoutAfterUpload,
      onChange: (v) => setCutoutAfterUpload(page, v),
    }),
    el(
      'ul',
      { className: 'skin-sticker-list' },
      items.map((item) => stickerButton(page, item)),
    ),
  ]);
}

function backgroundChoices(page) {
  const o = page.state.options;
  return el(
    'div',
    { className: 'skin-choices', role: 'radiogroup', 'aria-label': '背景样式' },
    BACKGROUND_STYLES.map((style) =>
      el(
        'button',
        {
          type: 'button',
          role: 'radio',
          className: `skin-choice${o.background === style.id ? ' is-on' : ''}`,
          'data-background': style.id,
          'aria-checked': o.background === style.id ? 'true' : 'false',
          onClick: () =>
            page.change((c) => {
              c.background = style.id;
            }),
        },
        [el('strong', { text: style.name }), el('small', { text: style.note })],
      ),
    ),
  );
}

function recentRow(page, transparent, setColor) {
  const recent = recentColors(page);
  return el('div', { className: 'skin-row skin-recent' }, [
    el('span', { className: 'skin-label', text: '最近颜色' }),
    ...(recent.length
      ? recent.map((color) =>
          el('button', {
            type: 'button',
            className: 'skin-swatch',
            style: `background:${color}`,
            'aria-label': color,
            disabled: transparent,
            onClick: () => setColor(color),
          }),
        )
      : [el('span', { className: 'skin-muted', text: '暂无自定义颜色' })]),
    button('清空', () => forgetColors(page), { disabled: !recent.length }),
  ]);
}

function moodPanel(page) {
  const { state } = page;
  const o = state.options;
  const transparent = o.background === 'transparent';
  const setColor = (color) =>
    page.change((c) => {
      c.color = color;
    });
  return section('氛围', [
    el('div', { className: 'skin-row' }, [el('span', { className: 'skin-label', text: '背景样式' }), help('背景样式')]),
    backgroundChoices(page),
    el('div', { className: 'skin-row skin-colors' }, [
      el('span', { className: 'skin-label', text: '背景颜色' }),
      ...BACKGROUND_PRESETS.map(([name, color]) =>
        el('button', {
          type: 'button',
          className: `skin-swatch${o.color === color ? ' is-on' : ''}`,
          title: name,
          'aria-label': name,
          style: `background:${color}`,
          disabled: transparent,
          onClick: () => setColor(color),
        }),
      ),
      ...colorField(page, o.color, setColor).map((n) => {
        n.disabled = transparent;
        return n;
      }),
    ]),
    el('p', { className: 'skin-hex-error', role: 'alert', text: state.hexError, hidden: !state.hexError }),
    recentRow(page, transparent, setColor),
  ]);
}

function physicsPanel(page) {
  const o = page.state.options;
  const change = page.change;
  return section('互动', [
    slider(page, {
      id: 'skin-gravity',
      label: '重力',
      min: 0,
      max: 1800,
      step: 50,
      value: o.gravity,
      format: gravityLabel,
      disabled: o.game && o.game.enabled,
      onCommit: (v) =>
        change((c) => {
          c.gravity = v;
        }),
    }),
    slider(page, {
      id: 'skin-bounce',
      label: '弹力',
      min: 0,
      max: 0.95,
      step: 0.05,
      value: o.bounce,
      format: percentLabel,
      disabled: o.game && o.game.enabled,
      onCommit: (v) =>
        change((c) => {
          c.bounce = v;
        }),
    }),
    toggle({
      id: 'skin-interactive',
      label: '光标靠近弹飞',
      checked: o.interactive,
      disabled: o.game && o.game.enabled,
      onChange: (v) =>
        change((c) => {
          c.interactive = v;
        }),
    }),
  ]);
}

// The sticker chosen for each merge level.
function levelPickers(page, game, items) {
  return el(
    'div',
    { className: 'skin-levels' },
    Array.from({ length: LEVEL_COUNT }, (_, i) => {
      const select = el(
        'select',
        { 'aria-label': `${i + 1} 级`, 'data-level': String(i), disabled: game.enabled },
        items.map((item) => el('option', { value: item.id, text: item.name, selected: game.levels[i] === item.id })),
      );
      select.addEventListener('change', () =>
        page.changeGame({ levels: game.levels.map((id, j) => (j === i ? select.value : id)) }),
      );
      return el('label', { className: 'skin-level' }, [el('span', { text: `${i + 1} 级` }), select]);
    }),
  );
}

function gameAreaSliders(page, game) {
  if (game.fullscreen) return [];
  return [
    slider(page, {
      id: 'skin-game-width',
      label: '区域宽度',
      min: 40,
      max: 100,
      step: 1,
      value: game.areaWidth,
      format: (v) => `${v}%`,
      onCommit: (v) => page.changeGame({ areaWidth: v }),
    }),
    slider(page, {
      id: 'skin-game-height',
      label: '区域高度',
      min: 50,
      max: 100,
      step: 1,
      value: game.areaHeight,
      format: (v) => `${v}%`,
      onCommit: (v) => page.changeGame({ areaHeight: v }),
    }),
  ];
}

function gamePanel(page) {
  const { state, changeGame } = page;
  const items = state.options.items || [];
  const game = state.options.game || {};
  return section('游戏', [
    toggle({
      id: 'skin-game',
      label: '开启游戏模式',
      helpName: '游戏模式',
      checked: game.enabled,
      disabled: !items.length,
      onChange: (v) => {
        if (v) state.tab = 'game';
        changeGame({ enabled: v });
      },
    }),
    toggle({
      id: 'skin-game-hints',
      label: '显示游戏提示',
      checked: game.showHints,
      onChange: (v) => changeGame({ showHints: v }),
    }),
    toggle({
      id: 'skin-game-guides',
      label: '显示辅助线',
      checked: game.showGuides,
      onChange: (v) => changeGame({ showGuides: v }),
    }),
    toggle({
      id: 'skin-game-fullscreen',
      label: '全屏游戏区域',
      helpName: '游戏区域',
      checked: game.fullscreen,
      onChange: (v) => changeGame({ fullscreen: v }),
    }),
    ...gameAreaSliders(page, game),
    levelPickers(page, game, items),
    game.enabled
      ? el('p', {
          className: 'skin-muted',
          text: '游戏中已锁定贴纸编辑、等级图标和物理参数。关闭游戏后可继续调整。',
        })
      : null,
    button('点击预览开始玩', () => playPreview(page), { id: 'skin-game-play' }),
    el('p', { className: 'skin-muted', text: '← → 移动 · 空格投放 · R 重新开始' }),
    el('p', { className: 'skin-muted', text: '桌面游戏：先应用到桌面，再点击桌面空白处。预览与桌面分别开局。' }),
  ]);
}

// The white edge and outline of one sticker.
function edgeControls(page, item) {
  const changeItem = page.changeItem;
  return [
    slider(page, {
      id: 'sticker-size',
      label: '贴纸大小',
      min: 48,
      max: 320,
      step: 2,
      value: item.size,
      onCommit: (v) => changeItem(item.id, { size: v }),
    }),
    toggle({
      id: 'sticker-white',
      label: '去除外围白底',
      checked: item.removeWhite,
      onChange: (v) => changeItem(item.id, { removeWhite: v }),
    }),
    item.removeWhite
      ? slider(page, {
          id: 'sticker-threshold',
          label: '白色识别阈值',
          min: 180,
          max: 254,
          step: 1,
          value: item.threshold,
          onCommit: (v) => changeItem(item.id, { threshold: v }),
        })
      : null,
    slider(page, {
      id: 'sticker-trim',
      label: '收缩残留白边',
      min: 0,
      max: 6,
      step: 1,
      value: item.trim,
      onCommit: (v) => changeItem(item.id, { trim: v }),
    }),
    slider(page, {
      id: 'sticker-outline',
      label: '描边宽度',
      min: 0,
      max: 16,
      step: 1,
      value: item.outline,
      onCommit: (v) => changeItem(item.id, { outline: v }),
    }),
  ];
}

function outlineColors(page, item) {
  const setOutline = (color) => page.changeItem(item.id, { outlineColor: color });
  return el('div', { className: 'skin-row skin-colors' }, [
    el('span', { className: 'skin-label', text: '描边颜色' }),
    ...OUTLINE_PRESETS.map((color) =>
      el('button', {
        type: 'button',
        className: `skin-swatch${item.outlineColor === color ? ' is-on' : ''}`,
        'aria-label': color,
        style: `background:${color}`,
        onClick: () => setOutline(color),
      }),
    ),
    ...colorField(page, item.outlineColor, setOutline, 'outlineError', TEXT.badHexShort),
  ]);
}

function removeButton(page, item) {
  return button(
    '移除此贴纸',
    () => {
      const { selected } = removeSticker(configOf(page.state.options), item.id);
      page.change((config) => {
        Object.assign(config, removeSticker(config, item.id).config);
      });
      selectSticker(page, selected);
    },
    { id: 'sticker-remove' },
  );
}

// The 贴纸 tab: the selected sticker's own settings.
function stickerPanel(page) {
  const { state } = page;
  const o = state.options;
  const item = (o.items || []).find((entry) => entry.id === state.selected);
  if (o.game && o.game.enabled)
    return section('贴纸', [el('p', { className: 'skin-muted', text: '游戏模式已锁定编辑，关闭后可调整。' })]);
  if (!item) return section('贴纸', [el('p', { className: 'skin-muted', text: '选择一张贴纸开始调整' })]);
  const builtin = item.id.startsWith(BUILTIN_PREFIX);
  return section(`贴纸 · ${item.name}`, [
    builtin ? null : el('p', { className: 'skin-muted', text: item.cutout ? '已抠图' : '上传的贴纸' }),
    builtin
      ? null
      : button(item.cutout ? '继续修整抠图' : '选择性抠图', () => cutout(page, item.id), {
          id: 'sticker-cutout',
          disabled: state.busy,
        }),
    el('div', { className: 'skin-row' }, [
      el('span', { className: 'skin-label', text: '贴纸与白边' }),
      help('贴纸与白边'),
    ]),
    ...edgeControls(page, item),
    outlineColors(page, item),
    el('p', { className: 'skin-hex-error', role: 'alert', text: state.outlineError, hidden: !state.outlineError }),
    removeButton(page, item),
  ]);
}

function stickerPreview(page) {
  const { state } = page;
  const o = state.options;
  const p = previewOf(page, 'stickers');
  const gameOn = o.game && o.game.enabled;
  const empty = !(o.items || []).length
    ? el('div', { className: 'skin-preview-empty' }, [
        el('p', { text: '把喜欢的图片变成桌面贴纸' }),
        button('＋ 上传贴纸', () => upload(page), { disabled: state.busy }),
      ])
    : null;
  let hint = '鼠标靠近贴纸即可弹飞 · 点击贴纸可编辑，暂停后更易选择 · 设置自动保存在本机';
  if (gameOn) hint = o.game.showHints ? '点击预览后：← → 移动 · 空格投放 · R 重新开始 · 相同等级碰撞可合成' : '';
  const restart = () => {
    if (!p.scene) return;
    if (gameOn) {
      p.scene.restartGame();
      if (p.canvas) p.canvas.focus();
    } else {
      p.scene.scatter();
    }
  };
  return el('div', {}, [
    previewFrame(page, 'stickers', [button(gameOn ? '重新开始' : '重新撒落', restart, { id: 'skin-scatter' })], empty),
    hint ? el('p', { className: 'skin-muted skin-hint', text: hint }) : null,
  ]);
}

function tabButton(page, id, name, tab, gameOn, open) {
  const { state } = page;
  const node = el('button', {
    type: 'button',
    role: 'tab',
    id: `skin-tab-${id}`,
    className: `skin-tab${id === tab ? ' is-on' : ''}`,
    'aria-selected': id === tab ? 'true' : 'false',
    tabindex: id === tab ? '0' : '-1',
    disabled: !open.includes(id),
    text: name,
    onClick: () => {
      state.tab = id;
      page.render();
    },
  });
  node.addEventListener('keydown', (event) => {
    const next = tabAfterKey(tab, event.key, gameOn);
    if (!next) return;
    event.preventDefault();
    state.tab = next;
    page.render();
    const target = page.doc.getElementById(`skin-tab-${next}`);
    if (target) target.focus();
  });
  return node;
}

// The settings under their tabs; while the game is on only 游戏 opens.
function tabbed(page, panels) {
  const { state } = page;
  const gameOn = Boolean(state.options.game && state.options.game.enabled);
  const tab = shownTab(state.tab, gameOn);
  const open = enabledTabs(gameOn);
  const bar = el(
    'div',
    { className: 'skin-tabs', role: 'tablist', 'aria-label': '贴纸设置' },
    STICKER_TABS.map(([id, name]) => tabButton(page, id, name, tab, gameOn, open)),
  );
  const index = STICKER_TABS.findIndex(([id]) => id === tab);
  return el('div', { className: 'skin-editor-body' }, [
    stickerPreview(page),
    bar,
    el('div', { className: 'skin-tab-panel', role: 'tabpanel', 'aria-labelledby': `skin-tab-${tab}` }, [panels[index]]),
  ]);
}

export function renderStickers(page) {
  const panels = [materialsPanel(page), moodPanel(page), physicsPanel(page), stickerPanel(page), gamePanel(page)];
  return tabbed(page, panels);
}
