// The main window's desktop skin page: the list of the two desktop
// applications and, for the open one, its editor. Every change is kept in
// the page's copy of the skin options and saved a moment later through the
// skin controller of the bridge; "应用到桌面" turns the chosen skin on or off.
import {
  APPS,
  TEXT,
  BACKGROUND_STYLES,
  BACKGROUND_PRESETS,
  FLAKE_SHAPES,
  WALLPAPERS,
  COMPANION_NAMES,
  RECENT_COLORS_KEY,
  STICKER_SAVE_DELAY_MS,
  SNOW_SAVE_DELAY_MS,
  appById,
  cardState,
  applyLabel,
  applyPlan,
  canApply,
  configOf,
  parseHex,
  readRecentColors,
  rememberColor,
  gravityLabel,
  percentLabel,
  windLabel,
  speedLabel,
  toggleFlakeShape,
  restoreSnowDefaults,
  createSaveScheduler,
  runningApp,
  removeSticker,
  OUTLINE_PRESETS,
  STICKER_TABS,
  enabledTabs,
  shownTab,
  tabAfterKey,
  TIPS,
} from './editor-model.js';
import { MAX_ITEMS, COMPANION_MAX_EACH, COMPANION_MAX_TOTAL, LEVEL_COUNT, BUILTIN_PREFIX } from './model.js';
import { errorText as messageOf } from '../../utils/values.js';
import { elementBuilder } from '../../utils/dom.js';

const SNOW_ART = { snowflake: '❄', tree: '🎄', sleigh: '🛷' };

const el = elementBuilder();

export function createDesktopSkinPage(global) {
  const api = global.quorvaneApi;
  const doc = global.document;
  const container = doc.getElementById('desktop-skin-panel');
  const storage = (() => {
    try {
      return global.localStorage;
    } catch {
      return null;
    }
  })();

  const state = {
    options: null,
    open: null,
    visible: false,
    busy: false,
    selected: null,
    hexError: '',
    outlineError: '',
    tab: 'materials',
    cutoutAfterUpload: false,
  };

  // --- previews --------------------------------------------------------------------
  // One canvas and scene per application, made on its first opening and
  // kept across re-renders; a scene runs only while its editor is open, the
  // page is shown and its preview is not paused.
  const previews = {};
  function previewOf(id) {
    if (!previews[id]) previews[id] = { canvas: null, scene: null, paused: false, loading: null };
    return previews[id];
  }

  function bindSnowPointer(canvas, scene) {
    const point = (event) => {
      const rect = canvas.getBoundingClientRect();
      return { x: event.clientX - rect.left, y: event.clientY - rect.top };
    };
    let pressed = false;
    canvas.addEventListener('pointermove', (event) => scene.setPointer(point(event), pressed));
    canvas.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      pressed = true;
      // Only a press the scene took keeps the pointer while it leaves the canvas.
      if (scene.setPointer(point(event), true)) {
        try {
          canvas.setPointerCapture(event.pointerId);
        } catch {
          /* pointer already gone */
        }
      }
    });
    canvas.addEventListener('pointerup', (event) => {
      if (event.button !== 0) return;
      pressed = false;
      scene.setPointer(point(event), false);
    });
    const clear = () => {
      pressed = false;
      scene.setPointer(null, false);
    };
    canvas.addEventListener('pointerleave', clear);
    canvas.addEventListener('pointercancel', clear);
  }

  function ensurePreview(id) {
    const p = previewOf(id);
    if (!p.loading) {
      p.canvas = doc.createElement('canvas');
      p.canvas.className = 'skin-preview-canvas';
      p.canvas.id = id === 'stickers' ? 'skin-preview-canvas' : 'snow-preview-canvas';
      p.canvas.tabIndex = 0;
      const make =
        id === 'stickers'
          ? import('./stickers/scene.js').then(({ SkinScene }) => new SkinScene(p.canvas, { onSelect: selectSticker }))
          : import('./christmas-snow/scene.js').then(({ ChristmasSnowScene }) => {
              const scene = new ChristmasSnowScene(p.canvas, { preview: true });
              bindSnowPointer(p.canvas, scene);
              return scene;
            });
      p.loading = make.then((scene) => {
        p.scene = scene;
        configurePreview(id);
        syncPreviews();
        return scene;
      });
      p.loading.catch((error) => {
        p.loading = null;
        setStatus(messageOf(error), 'error');
      });
    }
    return p.loading;
  }

  function configurePreview(id) {
    const p = previews[id];
    if (!p || !p.scene || !state.options) return;
    const copy = JSON.parse(JSON.stringify(state.options));
    if (id === 'stickers') {
      p.scene.setConfig(copy);
      p.scene.setSelection(state.selected);
    } else {
      p.scene.setConfig({ ...copy, desktopSkinActive: runningApp(state.options) === 'christmas-snow' });
    }
  }

  function syncPreviews() {
    for (const [id, p] of Object.entries(previews)) {
      if (!p.scene) continue;
      const run = state.visible && state.open === id && !p.paused;
      p.scene.setRunning(run);
      if (run && typeof p.scene.measure === 'function') p.scene.measure();
    }
  }

  function selectSticker(id) {
    state.selected = id;
    if (id) state.tab = 'sticker';
    const p = previews.stickers;
    if (p && p.scene) p.scene.setSelection(id);
    render();
  }

  let loading = null;
  function load() {
    if (!loading) {
      loading = api.getDesktopSkin().then((options) => {
        state.options = options;
        return options;
      });
      loading.catch(() => {
        loading = null;
      });
    }
    return loading;
  }

  // --- status line -------------------------------------------------------------
  const status = el('p', { id: 'skin-status', className: 'skin-status', role: 'status', 'aria-live': 'polite' });
  const savedNote = el('span', { id: 'skin-saved', className: 'skin-saved', hidden: true });
  function setStatus(text, kind = '') {
    status.textContent = text;
    status.classList.toggle('is-error', kind === 'error');
  }

  function onSaved(error) {
    if (error) setStatus(TEXT.saveFailed + messageOf(error), 'error');
    else savedNote.textContent = TEXT.saved;
  }
  const savers = {
    stickers: createSaveScheduler({
      delay: STICKER_SAVE_DELAY_MS,
      save: (c) => api.saveDesktopSkin(c),
      onResult: onSaved,
    }),
    'christmas-snow': createSaveScheduler({
      delay: SNOW_SAVE_DELAY_MS,
      save: (c) => api.saveDesktopSkin(c),
      onResult: onSaved,
    }),
  };
  const idle = () => Promise.all(Object.values(savers).map((s) => s.idle()));
  async function saveNow() {
    await Promise.all(Object.values(savers).map((s) => s.flush()));
  }

  // A change of the configuration: shown at once, saved a moment later.
  function change(mutate) {
    const config = configOf(state.options);
    mutate(config);
    const items = state.options.items || [];
    const sources = new Map(items.map((item) => [item.id, item.source]));
    const next = configOf(config);
    state.options = {
      ...next,
      items: next.items.map((item) => ({ ...item, source: sources.get(item.id) || '' })),
      enabled: state.options.enabled,
      customWallpaperSource: state.options.customWallpaperSource,
    };
    savers[state.open || 'stickers'].schedule(next);
    configurePreview(state.open || 'stickers');
    render();
  }
  const changeItem = (id, patch) =>
    change((config) => {
      config.items = config.items.map((item) => (item.id === id ? { ...item, ...patch } : item));
    });
  const changeGame = (patch) =>
    change((config) => {
      Object.assign(config.game, patch);
    });
  const changeSnow = (patch) =>
    change((config) => {
      Object.assign(config.christmasSnow, patch);
    });

  // --- recent colours ------------------------------------------------------------
  function recentColors() {
    try {
      return readRecentColors(storage ? storage.getItem(RECENT_COLORS_KEY) : null);
    } catch {
      return [];
    }
  }
  function remember(color) {
    const list = rememberColor(recentColors(), color);
    try {
      if (storage) storage.setItem(RECENT_COLORS_KEY, JSON.stringify(list));
    } catch {
      /* storage full or off */
    }
  }
  function forgetColors() {
    try {
      if (storage) storage.removeItem(RECENT_COLORS_KEY);
    } catch {
      /* nothing stored */
    }
    render();
  }

  // --- controls ------------------------------------------------------------------
  // A "?" beside a labelled control: its tip shows on hover, focus or click.
  function help(name) {
    const tip = TIPS[name];
    if (!tip) return null;
    const text = el('span', { className: 'skin-tip', role: 'tooltip', text: tip });
    const node = el('button', { type: 'button', className: 'skin-help', 'aria-label': `${name}说明`, text: '?' });
    node.addEventListener('click', (event) => {
      event.preventDefault();
      text.classList.toggle('is-open');
    });
    return el('span', { className: 'skin-help-wrap' }, [node, text]);
  }

  // A slider with a numeric field beside it; the field commits on Enter,
  // change or blur and steps with the mouse wheel.
  function slider({ id, label, min, max, step, value, format, disabled, onCommit }) {
    const decimals = String(step).includes('.') ? String(step).split('.')[1].length : 0;
    const clampStep = (v) => {
      const n = Math.min(max, Math.max(min, Number(v)));
      return Number((Math.round((n - min) / step) * step + min).toFixed(decimals));
    };
    const range = el('input', {
      type: 'range',
      id,
      min,
      max,
      step,
      value: String(value),
      disabled,
      'aria-label': label,
    });
    const field = el('input', {
      type: 'number',
      className: 'skin-number',
      min,
      max,
      step,
      value: String(value),
      disabled,
      'aria-label': `${label}数值`,
    });
    const shown = el('span', { className: 'skin-value', text: format ? format(value) : String(value) });
    const commit = (raw) => {
      // A field taken out by a re-render loses the focus: that is no edit.
      if (rendering || !field.isConnected) return;
      if (raw === '' || !Number.isFinite(Number(raw))) {
        field.value = String(value);
        return;
      }
      const next = clampStep(raw);
      if (next !== value) onCommit(next);
      else field.value = String(value);
    };
    range.addEventListener('input', () => {
      shown.textContent = format ? format(Number(range.value)) : range.value;
    });
    range.addEventListener('change', () => commit(range.value));
    field.addEventListener('change', () => commit(field.value));
    field.addEventListener('blur', () => commit(field.value));
    field.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') commit(field.value);
    });
    field.addEventListener(
      'wheel',
      (event) => {
        if (field.disabled) return;
        event.preventDefault();
        commit(clampStep(value + (event.deltaY < 0 ? step : -step)));
      },
      { passive: false },
    );
    return el('div', { className: 'skin-row skin-slider' }, [
      el('label', { className: 'skin-label', for: id, text: label }),
      help(label),
      range,
      field,
      shown,
    ]);
  }

  function toggle({ id, label, checked, disabled, onChange, helpName }) {
    const box = el('input', { type: 'checkbox', id, checked: Boolean(checked), disabled });
    box.addEventListener('change', () => onChange(box.checked));
    return el('div', { className: 'skin-row skin-switch' }, [
      el('label', {}, [box, el('span', { text: label })]),
      help(helpName || label),
    ]);
  }

  function button(text, onClick, props = {}) {
    return el('button', { type: 'button', className: 'skin-button', text, onClick, ...props });
  }

  function section(title, children) {
    return el('fieldset', { className: 'skin-group' }, [el('legend', { text: title }), ...children]);
  }

  // --- list ----------------------------------------------------------------------
  function renderList() {
    return el(
      'div',
      { className: 'skin-list', role: 'list' },
      APPS.map((app) => {
        const art =
          app.id === 'stickers'
            ? app.art.map((src) => el('img', { src, alt: '', className: 'skin-card-art-item' }))
            : app.art.map((key) =>
                el('span', { className: 'skin-card-art-item', 'aria-hidden': 'true', text: SNOW_ART[key] }),
              );
        return el(
          'button',
          {
            type: 'button',
            className: 'skin-card',
            'data-app': app.id,
            role: 'listitem',
            onClick: () => openApp(app.id),
          },
          [
            el('div', { className: 'skin-card-art' }, art),
            el('div', { className: 'skin-card-body' }, [
              el('span', { className: 'skin-card-category', text: app.category }),
              el('strong', { className: 'skin-card-name', text: app.name }),
              el('p', { className: 'skin-card-text', text: app.description }),
              el(
                'ul',
                { className: 'skin-card-features' },
                app.features.map((f) => el('li', { text: f })),
              ),
              el('span', {
                className: 'skin-card-state',
                text: state.options ? cardState(state.options, app.id) : TEXT.enter,
              }),
            ]),
          ],
        );
      }),
    );
  }

  // --- sticker editor --------------------------------------------------------------
  function colorField(value, onColor, errorKey = 'hexError', message = TEXT.badHex) {
    const hex = el('input', {
      type: 'text',
      className: 'skin-hex',
      value: value.toUpperCase(),
      'aria-label': 'HEX',
      maxlength: 7,
    });
    const commitHex = () => {
      if (rendering || !hex.isConnected) return;
      const color = parseHex(hex.value);
      if (!color) {
        state[errorKey] = message;
        render();
        return;
      }
      state[errorKey] = '';
      remember(color);
      onColor(color);
    };
    hex.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') commitHex();
    });
    hex.addEventListener('change', commitHex);
    const picker = global.sharedColorPicker;
    if (picker && typeof picker.open === 'function') {
      const field = errorKey === 'outlineError' ? 'outline' : 'background';
      const anchor = el('button', {
        type: 'button',
        className: 'skin-button skin-custom-color',
        text: '自定义',
        'aria-expanded': 'false',
      });
      anchor.addEventListener('click', () =>
        picker.open({
          anchor,
          value,
          label: field === 'outline' ? '描边颜色' : '背景颜色',
          historyKey: `desktop-skin:${field}`,
          onChange: (color) => {
            const clean = parseHex(color);
            if (clean) {
              remember(clean);
              onColor(clean);
            }
          },
        }),
      );
      return [hex, anchor];
    }
    const native = el('input', { type: 'color', value, 'aria-label': '自定义颜色' });
    native.addEventListener('change', () => {
      remember(native.value);
      onColor(native.value);
    });
    return [hex, native];
  }

  function renderStickers() {
    const o = state.options;
    const transparent = o.background === 'transparent';
    const items = o.items || [];
    const recent = recentColors();
    const setColor = (color) =>
      change((c) => {
        c.color = color;
      });
    const game = o.game || {};
    const panels = [
      section('素材', [
        el('div', { className: 'skin-row' }, [
          el('span', { text: '我的贴纸' }),
          el('span', { className: 'skin-count', text: `${items.length} / ${MAX_ITEMS}` }),
          button('＋ 上传贴纸', upload, { disabled: state.busy }),
        ]),
        toggle({
          id: 'skin-cutout-after-upload',
          label: '上传后选择抠图',
          checked: state.cutoutAfterUpload,
          onChange: (v) => {
            state.cutoutAfterUpload = v;
          },
        }),
        el(
          'ul',
          { className: 'skin-sticker-list' },
          items.map((item) =>
            el('li', {}, [
              el(
                'button',
                {
                  type: 'button',
                  className: `skin-sticker${item.id === state.selected ? ' is-selected' : ''}`,
                  'aria-pressed': item.id === state.selected ? 'true' : 'false',
                  onClick: () => selectSticker(item.id),
                },
                [el('img', { src: item.source || '', alt: '' }), el('span', { text: item.name })],
              ),
            ]),
          ),
        ),
      ]),
      section('氛围', [
        el('div', { className: 'skin-row' }, [
          el('span', { className: 'skin-label', text: '背景样式' }),
          help('背景样式'),
        ]),
        el(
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
                  change((c) => {
                    c.background = style.id;
                  }),
              },
              [el('strong', { text: style.name }), el('small', { text: style.note })],
            ),
          ),
        ),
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
          ...colorField(o.color, setColor).map((n) => {
            n.disabled = transparent;
            return n;
          }),
        ]),
        el('p', { className: 'skin-hex-error', role: 'alert', text: state.hexError, hidden: !state.hexError }),
        el('div', { className: 'skin-row skin-recent' }, [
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
          button('清空', forgetColors, { disabled: !recent.length }),
        ]),
      ]),
      section('互动', [
        slider({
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
        slider({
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
      ]),
      renderStickerSettings(),
      section('游戏', [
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
        game.fullscreen
          ? null
          : slider({
              id: 'skin-game-width',
              label: '区域宽度',
              min: 40,
              max: 100,
              step: 1,
              value: game.areaWidth,
              format: (v) => `${v}%`,
              onCommit: (v) => changeGame({ areaWidth: v }),
            }),
        game.fullscreen
          ? null
          : slider({
              id: 'skin-game-height',
              label: '区域高度',
              min: 50,
              max: 100,
              step: 1,
              value: game.areaHeight,
              format: (v) => `${v}%`,
              onCommit: (v) => changeGame({ areaHeight: v }),
            }),
        el(
          'div',
          { className: 'skin-levels' },
          Array.from({ length: LEVEL_COUNT }, (_, i) => {
            const select = el(
              'select',
              { 'aria-label': `${i + 1} 级`, 'data-level': String(i), disabled: game.enabled },
              items.map((item) =>
                el('option', { value: item.id, text: item.name, selected: game.levels[i] === item.id }),
              ),
            );
            select.addEventListener('change', () =>
              changeGame({ levels: game.levels.map((id, j) => (j === i ? select.value : id)) }),
            );
            return el('label', { className: 'skin-level' }, [el('span', { text: `${i + 1} 级` }), select]);
          }),
        ),
        game.enabled
          ? el('p', {
              className: 'skin-muted',
              text: '游戏中已锁定贴纸编辑、等级图标和物理参数。关闭游戏后可继续调整。',
            })
          : null,
        button('点击预览开始玩', playPreview, { id: 'skin-game-play' }),
        el('p', { className: 'skin-muted', text: '← → 移动 · 空格投放 · R 重新开始' }),
        el('p', { className: 'skin-muted', text: '桌面游戏：先应用到桌面，再点击桌面空白处。预览与桌面分别开局。' }),
      ]),
    ];
    return tabbed(panels);
  }

  // The settings under their tabs; while the game is on only 游戏 opens.
  function tabbed(panels) {
    const gameOn = Boolean(state.options.game && state.options.game.enabled);
    const tab = shownTab(state.tab, gameOn);
    const open = enabledTabs(gameOn);
    const bar = el(
      'div',
      { className: 'skin-tabs', role: 'tablist', 'aria-label': '贴纸设置' },
      STICKER_TABS.map(([id, name]) => {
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
            render();
          },
        });
        node.addEventListener('keydown', (event) => {
          const next = tabAfterKey(tab, event.key, gameOn);
          if (!next) return;
          event.preventDefault();
          state.tab = next;
          render();
          const target = doc.getElementById(`skin-tab-${next}`);
          if (target) target.focus();
        });
        return node;
      }),
    );
    const index = STICKER_TABS.findIndex(([id]) => id === tab);
    return el('div', { className: 'skin-editor-body' }, [
      renderStickerPreview(),
      bar,
      el('div', { className: 'skin-tab-panel', role: 'tabpanel', 'aria-labelledby': `skin-tab-${tab}` }, [
        panels[index],
      ]),
    ]);
  }

  function previewFrame(id, controls, overlay) {
    const p = previewOf(id);
    ensurePreview(id);
    return el('div', { className: 'skin-preview' }, [
      el('div', { className: 'skin-preview-stage' }, [p.canvas, overlay]),
      el('div', { className: 'skin-row skin-preview-tools' }, [
        button(
          p.paused ? '继续' : '暂停',
          () => {
            p.paused = !p.paused;
            syncPreviews();
            render();
          },
          { id: `${id}-pause` },
        ),
        ...controls,
      ]),
    ]);
  }

  function renderStickerPreview() {
    const o = state.options;
    const p = previewOf('stickers');
    const gameOn = o.game && o.game.enabled;
    const empty = !(o.items || []).length
      ? el('div', { className: 'skin-preview-empty' }, [
          el('p', { text: '把喜欢的图片变成桌面贴纸' }),
          button('＋ 上传贴纸', upload, { disabled: state.busy }),
        ])
      : null;
    let hint = '鼠标靠近贴纸即可弹飞 · 点击贴纸可编辑，暂停后更易选择 · 设置自动保存在本机';
    if (gameOn) hint = o.game.showHints ? '点击预览后：← → 移动 · 空格投放 · R 重新开始 · 相同等级碰撞可合成' : '';
    return el('div', {}, [
      previewFrame(
        'stickers',
        [
          button(
            gameOn ? '重新开始' : '重新撒落',
            () => {
              if (!p.scene) return;
              if (gameOn) {
                p.scene.restartGame();
                if (p.canvas) p.canvas.focus();
              } else {
                p.scene.scatter();
              }
            },
            { id: 'skin-scatter' },
          ),
        ],
        empty,
      ),
      hint ? el('p', { className: 'skin-muted skin-hint', text: hint }) : null,
    ]);
  }

  function renderStickerSettings() {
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
        : button(item.cutout ? '继续修整抠图' : '选择性抠图', () => cutout(item.id), {
            id: 'sticker-cutout',
            disabled: state.busy,
          }),
      el('div', { className: 'skin-row' }, [
        el('span', { className: 'skin-label', text: '贴纸与白边' }),
        help('贴纸与白边'),
      ]),
      slider({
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
        ? slider({
            id: 'sticker-threshold',
            label: '白色识别阈值',
            min: 180,
            max: 254,
            step: 1,
            value: item.threshold,
            onCommit: (v) => changeItem(item.id, { threshold: v }),
          })
        : null,
      slider({
        id: 'sticker-trim',
        label: '收缩残留白边',
        min: 0,
        max: 6,
        step: 1,
        value: item.trim,
        onCommit: (v) => changeItem(item.id, { trim: v }),
      }),
      slider({
        id: 'sticker-outline',
        label: '描边宽度',
        min: 0,
        max: 16,
        step: 1,
        value: item.outline,
        onCommit: (v) => changeItem(item.id, { outline: v }),
      }),
      el('div', { className: 'skin-row skin-colors' }, [
        el('span', { className: 'skin-label', text: '描边颜色' }),
        ...OUTLINE_PRESETS.map((color) =>
          el('button', {
            type: 'button',
            className: `skin-swatch${item.outlineColor === color ? ' is-on' : ''}`,
            'aria-label': color,
            style: `background:${color}`,
            onClick: () => changeItem(item.id, { outlineColor: color }),
          }),
        ),
        ...colorField(
          item.outlineColor,
          (color) => changeItem(item.id, { outlineColor: color }),
          'outlineError',
          TEXT.badHexShort,
        ),
      ]),
      el('p', { className: 'skin-hex-error', role: 'alert', text: state.outlineError, hidden: !state.outlineError }),
      button(
        '移除此贴纸',
        () => {
          const { selected } = removeSticker(configOf(state.options), item.id);
          change((config) => {
            Object.assign(config, removeSticker(config, item.id).config);
          });
          selectSticker(selected);
        },
        { id: 'sticker-remove' },
      ),
    ]);
  }

  // --- winter editor ---------------------------------------------------------------
  function renderSnow() {
    const s = state.options.christmasSnow;
    const total = s.companions.reduce((a, b) => a + b, 0);
    return el('div', { className: 'skin-editor-body' }, [
      previewFrame(
        'christmas-snow',
        [
          button('放飞雪橇', () => changeSnow({ sleighNonce: s.sleighNonce + 1 }), {
            id: 'snow-fly',
            disabled: !s.showSleigh,
          }),
        ],
        null,
      ),
      section('飘雪', [
        slider({
          id: 'snow-density',
          label: '雪量',
          min: 20,
          max: 240,
          step: 10,
          value: s.density,
          onCommit: (v) => changeSnow({ density: v }),
        }),
        slider({
          id: 'snow-speed',
          label: '下落速度',
          min: 0.4,
          max: 2.2,
          step: 0.1,
          value: s.speed,
          format: speedLabel,
          onCommit: (v) => changeSnow({ speed: v }),
        }),
        slider({
          id: 'snow-size',
          label: '雪花大小',
          min: 0.6,
          max: 1.8,
          step: 0.1,
          value: s.size,
          format: speedLabel,
          onCommit: (v) => changeSnow({ size: v }),
        }),
        slider({
          id: 'snow-wind',
          label: '风向与风力',
          min: -2,
          max: 2,
          step: 0.05,
          value: s.wind,
          format: windLabel,
          onCommit: (v) => changeSnow({ wind: v }),
        }),
      ]),
      section(`雪花形状 ${s.flakeShapes.length} / 6`, [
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
                onClick: () => changeSnow({ flakeShapes: toggleFlakeShape(s.flakeShapes, shape) }),
              },
              [el('span', { text: name })],
            );
          }),
        ),
      ]),
      section('场景', [
        toggle({
          id: 'snow-accumulation',
          label: '场景积雪',
          checked: s.accumulation,
          onChange: (v) => changeSnow({ accumulation: v }),
        }),
        slider({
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
        toggle({
          id: 'snow-tree',
          label: '圣诞树（点击树摇落积雪）',
          checked: s.showTree,
          onChange: (v) => changeSnow({ showTree: v }),
        }),
        slider({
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
        slider({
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
      ]),
      section('圣诞壁纸', [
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
                id === 'custom'
                  ? null
                  : el('img', { src: `/pages/desktop-skin/christmas-snow/art/${id}.jpg`, alt: '' }),
                el('span', { text: name }),
              ],
            ),
          ),
        ),
        button('＋ 上传自定义壁纸', uploadWallpaper, { disabled: state.busy }),
      ]),
      section('圣诞桌面伙伴', [
        toggle({ id: 'snow-parade', label: '伙伴巡游', checked: s.parade, onChange: (v) => changeSnow({ parade: v }) }),
        el('span', { className: 'skin-count', text: s.parade ? `${total} / ${COMPANION_MAX_TOTAL}` : '已暂停' }),
        ...COMPANION_NAMES.map((name, i) =>
          el('div', { className: 'skin-row skin-companion' }, [
            el('span', { className: 'skin-label', text: name }),
            button('−', () => changeSnow({ companions: s.companions.map((n, j) => (j === i ? n - 1 : n)) }), {
              disabled: s.companions[i] <= 0,
              'aria-label': `减少${name}`,
            }),
            el('span', { className: 'skin-value', text: String(s.companions[i]) }),
            button('+', () => changeSnow({ companions: s.companions.map((n, j) => (j === i ? n + 1 : n)) }), {
              disabled: s.companions[i] >= COMPANION_MAX_EACH || total >= COMPANION_MAX_TOTAL,
              'aria-label': `增加${name}`,
            }),
          ]),
        ),
      ]),
      el('div', { className: 'skin-row skin-actions' }, [
        button('清空积雪', () => changeSnow({ clearNonce: s.clearNonce + 1 }), {
          disabled: !s.accumulation && !s.buddySnow,
        }),
        button('召唤雪橇', () => changeSnow({ sleighNonce: s.sleighNonce + 1 }), { disabled: !s.showSleigh }),
        button('恢复默认值', () =>
          change((c) => {
            c.christmasSnow = restoreSnowDefaults(c.christmasSnow);
          }),
        ),
      ]),
    ]);
  }

  // --- editor frame ------------------------------------------------------------------
  function renderEditor() {
    const app = appById(state.open);
    const o = state.options;
    const applyButton = button(applyLabel(o, app.id), () => apply(app.id), {
      id: 'skin-apply',
      className: 'skin-button skin-apply',
      disabled: state.busy || !canApply(o, app.id),
    });
    return el('div', { className: 'skin-editor', 'data-app': app.id }, [
      el('div', { className: 'skin-editor-head' }, [
        button('← 返回应用列表', showList, { id: 'skin-back', className: 'skin-button skin-back' }),
        el('h3', { className: 'skin-editor-title', text: app.name }),
        applyButton,
      ]),
      app.id === 'stickers' ? renderStickers() : renderSnow(),
    ]);
  }

  let rendering = false;
  function render() {
    if (!container || rendering) return;
    rendering = true;
    try {
      paint();
    } finally {
      rendering = false;
    }
  }

  function paint() {
    const focusedId = doc.activeElement && container.contains(doc.activeElement) ? doc.activeElement.id : '';
    const body = state.open && state.options ? renderEditor() : renderList();
    container.replaceChildren(
      el('div', { className: 'skin-page' }, [
        el('header', { className: 'skin-page-head' }, [el('h2', { text: '桌面皮肤' }), status, savedNote]),
        body,
      ]),
    );
    if (focusedId) {
      const node = doc.getElementById(focusedId);
      if (node) node.focus();
    }
  }

  // --- actions -----------------------------------------------------------------------
  async function busyStep(step) {
    if (state.busy) return;
    state.busy = true;
    render();
    try {
      await step();
    } catch (error) {
      setStatus(messageOf(error), 'error');
    } finally {
      state.busy = false;
      render();
    }
  }

  function apply(appId) {
    return busyStep(async () => {
      const plan = applyPlan(state.options, appId);
      setStatus(TEXT.applying);
      for (const saver of Object.values(savers)) saver.cancel();
      await idle();
      if (plan.saveFirst) await api.saveDesktopSkin(plan.config);
      await api.enableDesktopSkin(plan.on, plan.config);
      state.options = await api.getDesktopSkin();
      for (const id of Object.keys(previews)) configurePreview(id);
      setStatus(plan.done);
    });
  }

  function upload() {
    let added = [];
    return busyStep(async () => {
      await saveNow();
      const before = new Set((state.options.items || []).map((item) => item.id));
      state.options = await api.importDesktopSkin();
      added = (state.options.items || []).filter((item) => !before.has(item.id));
      if (added.length) {
        state.selected = added[added.length - 1].id;
        configurePreview('stickers');
        setStatus('贴纸已上传，可选中图片进行抠图或调整白边。');
      }
    }).then(async () => {
      if (!state.cutoutAfterUpload) return;
      for (const item of added) await cutout(item.id);
    });
  }

  // The cut-out dialog over the sticker's original; the original stays
  // stored beside the cut-out. The preview rests while the dialog is open.
  function cutout(id) {
    return busyStep(async () => {
      const item = (state.options.items || []).find((entry) => entry.id === id);
      if (!item || item.id.startsWith(BUILTIN_PREFIX) || (state.options.game && state.options.game.enabled)) return;
      await saveNow();
      const p = previewOf('stickers');
      const wasPaused = p.paused;
      p.paused = true;
      syncPreviews();
      try {
        const originalSource = await api.getDesktopSkinOriginal(id);
        const { openCutoutEditor } = await import('./stickers/cutout-editor.js');
        const saved = await openCutoutEditor(
          {
            name: item.name,
            originalSource,
            currentSource: item.cutout ? item.source : null,
            onSave: (picture) => api.saveDesktopSkinCutout(id, picture),
          },
          { document: doc },
        );
        if (saved) {
          state.options = saved;
          configurePreview('stickers');
          setStatus('抠图已应用，原图已保留，可随时恢复。');
        }
      } finally {
        p.paused = wasPaused;
        syncPreviews();
      }
    });
  }

  // "点击预览开始玩": the preview runs and takes the keys.
  function playPreview() {
    const p = previewOf('stickers');
    p.paused = false;
    syncPreviews();
    render();
    if (p.canvas) p.canvas.focus();
  }

  function uploadWallpaper() {
    return busyStep(async () => {
      await saveNow();
      const result = await api.importDesktopSkinWallpaper();
      if (result && result.canceled) return;
      state.options = result;
      configurePreview('christmas-snow');
      setStatus('自定义圣诞壁纸已上传并应用。');
    });
  }

  async function openApp(id) {
    state.open = id;
    setStatus('');
    try {
      await load();
    } catch (error) {
      state.open = null;
      setStatus(messageOf(error), 'error');
    }
    render();
    syncPreviews();
  }

  function showList() {
    state.open = null;
    syncPreviews();
    render();
  }

  async function setVisible(flag) {
    state.visible = flag;
    syncPreviews();
    if (!flag) return;
    try {
      await load();
    } catch (error) {
      setStatus(messageOf(error), 'error');
    }
    render();
    syncPreviews();
  }

  return { state, previews, setVisible, showList, openApp, apply, saveNow };
}
