// The cat workshop ("创意工坊"): editing tabs beside a live preview of the
// draft with undo and redo, preview gestures, a save panel, and the local
// works list shown by the collection view.
//
// createWorkshopEditor(root, {api, getOptions, onApply, onWorksChange,
//   collectionRoot, onEditWork, onPublish, onAccountReset}) →
//   {show(), hide(), showCollection(), editAppearance(a), sync(),
//    updatePurchasedCats(result), resetCollectionAccount(), state}
// `api` is a function answering the main window's API object (with
// `isLoggedIn` and `requestLogin` added by the host).

import {
  CAT_TEMPLATES,
  createAppearance,
  normalizeAppearance,
  normalizeWorkshop,
  WORKSHOP_WORK_LIMIT,
  resolveCatCoat,
} from '../core/appearance-config.js';
import { EYE_STATES } from '../core/appearance-styles.js';
import { switchFurStyle, resetFurStyle } from '../core/coat-grooming-data.js';
import { createWorkshopDraft } from './workshop-draft.js';
import { controlKit } from './control-kit.js';
import { TABS, templatesTab, headTab, bodyTab, furTab, tattoosTab, layersTab, TATTOO_LIMIT } from './workshop-tabs.js';
import { installGestures } from './workshop-gestures.js';
import { createPreviewControls } from '../../preview-controls.js';
import { installDetachedPreview } from '../../detached-preview.js';
import { createMcpPanel } from './mcp-panel.js';
import { createDrawingEditor } from './drawing-editor.js';
import { prepareTattooFile } from './tattoo-upload.js';
import { createLocalWorks } from './local-works.js';
import { createPurchasedCats } from './purchased-cats.js';

export const LOSS_MESSAGE = '预览显卡资源已释放，请重新打开工坊。';
export const WORK_LIMIT_MESSAGE = '本地作品已达 100 个，请先删除不需要的作品。';
const BUILDERS = {
  templates: templatesTab,
  head: headTab,
  body: bodyTab,
  fur: furTab,
  tattoos: tattoosTab,
  layers: layersTab,
};
const MODE_LABELS = { layers: '移动花斑', fur: '画笔绘制', tattoos: '放置纹身' };
export const INTERACTION_NOTE = '互动预览已开启，绘画暂时暂停。关闭“预览互动”或点击绘制模式继续编辑。';
const EDIT_TABS = new Set(['layers', 'fur', 'tattoos']);
// The painting views: there the preview cat's eyes are held open and still
// (unless "预览互动" is on), so a blink never hides what is being painted.
const PAINT_TABS = new Set(['fur', 'tattoos']);
const NOTES = {
  gradient: '选择本笔毛根色和毛尖色，在猫身上画出渐变毛发。换色只影响下一笔；每笔的颜色与留长可一起撤销。',
  color:
    '描边色块是本笔范围，按住左键涂色。头部、身体、内外耳、前臂、爪子和尾巴都可画；选择绘制部位可防止误涂。右键旋转，空格拖动平移。',
  length: (label) =>
    `当前是${label}：直接在看得见的毛发上拖动画笔，调整这撮毛的长度。空心圆是操作光标，不会给皮肤涂色；转到侧面可查看毛发轮廓。`,
  tattoos: '上传图片后，在猫身上单击或拖动放置选中的纹身。右键旋转；透明 PNG 可保留原毛色，图案会随毛发显示。',
};
export const LOGIN_OPS = Object.freeze([
  'saveCatWorkshop',
  'importCatConfig',
  'exportCatConfig',
  'setCatMcpEnabled',
  'publishCatWork',
  'acquireCatWork',
  'setCatWorkPublished',
  'getCatResource',
  'getPublishedCat',
]);
const LOGIN_SET = new Set(LOGIN_OPS);

// The main window's API with the operations that need an account asking for
// the login first ("请先登录", the login dialog opens).
export function loginGuarded(api) {
  return () => {
    const a = api();
    const wrap =
      (name) =>
      async (...args) => {
        if (typeof a.isLoggedIn === 'function' && !(await a.isLoggedIn())) {
          a.requestLogin?.();
          throw new Error('请先登录');
        }
        return a[name](...args);
      };
    return new Proxy(a, {
      get: (t, name) => (typeof t[name] === 'function' && LOGIN_SET.has(name) ? wrap(name) : t[name]),
    });
  };
}

export function createWorkshopEditor(
  root,
  {
    api,
    getOptions = () => ({}),
    onApply = async () => {},
    onWorksChange = () => {},
    collectionRoot = null,
    onEditWork = () => {},
    onPublish = () => {},
    onAccountReset = () => {},
  } = {},
) {
  const doc = root.ownerDocument;
  const kit = controlKit(doc);
  const { node, button } = kit;

  // Operations that need an account ask for the login first.
  const guarded = loginGuarded(api);

  const state = {
    tab: 'templates',
    layer: -1,
    tattoo: -1,
    highlight: true,
    mode: 'move',
    editingWork: null,
    handOver: null,
    tattooPart: 'body',
    templateThumbs: new Map(),
    brush: {
      tool: 'gradient',
      color: '#8e7e74',
      part: 'auto',
      lockStyle: 'fluffy',
      sizes: { color: 0.035, gradient: 0.035, grow: 0.075, trim: 0.075 },
      strengths: { color: 0.35, gradient: 0.35, grow: 0.35, trim: 0.35 },
      gradient: { rootColor: '#625b55', tipColor: '#e4ded4', strength: 1, variation: 0.3 },
    },
  };

  // --- markup ---
  root.classList.add('cat-workshop');
  const tabList = node('div', 'cw-tabs');
  tabList.setAttribute('role', 'tablist');
  tabList.setAttribute('aria-orientation', 'vertical');
  const tabButtons = new Map();
  const mcpAvailable = () => typeof api().getCatMcp === 'function' && typeof api().setCatMcpEnabled === 'function';
  const controls = node('div', 'cw-controls');
  const previewCol = node('section', 'cw-preview');
  const head = node('header', 'cw-preview-head');
  const undoBtn = button('撤销', 'cw-button', () => undo());
  const redoBtn = button('重做', 'cw-button', () => redo());
  undoBtn.dataset.action = 'undo';
  redoBtn.dataset.action = 'redo';
  const resetBtn = button('恢复默认', 'cw-button', () => resetDraft());
  head.append(node('h3', '', '小猫预览'), resetBtn, undoBtn, redoBtn);
  // The stage moves into the detached pop-up as a whole: it carries its own
  // style sheet along.
  const stage = node('div', 'cw-stage pet-preview-stage');
  const host = node('div', 'cw-host pet-preview-host');
  const stageCss = node('link');
  stageCss.rel = 'stylesheet';
  stageCss.href = new URL('./cat-workshop.css', import.meta.url).href;
  stage.append(stageCss, host);
  const viewBar = node('div', 'cw-view-bar pet-preview-toolbar');
  const viewToggles = node('div', 'cw-view-toggles');
  const viewTools = node('div', 'cw-view-tools pet-preview-tools');
  const modes = node('div', 'cw-modes');
  const modeMove = button('移动花斑', 'cw-mode', () => setMode('move'));
  const modeRotate = button('旋转小猫', 'cw-mode', () => setMode('rotate'));
  modeMove.dataset.mode = 'move';
  modeRotate.dataset.mode = 'rotate';
  modes.append(modeMove, modeRotate);
  const note = node('p', 'cw-note cw-mode-note');
  const status = node('p', 'cw-status');
  const message = node('p', 'cw-message');
  message.setAttribute('role', 'status');
  const save = node('section', 'cw-save');
  const saveTitle = node('h4', '', '为小猫起个名字');
  const nameInput = node('input', 'cw-name');
  nameInput.maxLength = 40;
  nameInput.placeholder = '请输入作品名字';
  const updateBtn = button('更新当前作品', 'cw-button', () => once(updateWork));
  const saveNewBtn = button('保存为新作品', 'cw-button primary', () => once(saveNew));
  const applyBtn = button('应用到桌面', 'cw-button', () => once(applyDesktop));
  saveNewBtn.dataset.action = 'save-new';
  applyBtn.dataset.action = 'apply';
  const saveRow = node('div', 'cw-row');
  saveRow.append(updateBtn, saveNewBtn, applyBtn);
  save.append(saveTitle, node('p', 'cw-note', '保存到zozar，随时继续创作。'), nameInput, saveRow);
  previewCol.append(head, viewBar, stage, viewToggles, modes, note, status, message, viewTools, save);
  const mcpHolder = node('div', 'cw-mcp-holder');
  root.append(tabList, controls, previewCol);
  const css = node('link');
  css.rel = 'stylesheet';
  css.href = new URL('./cat-workshop.css', import.meta.url).href;
  root.append(css);

  // The shared view controls: reset, background, the interaction, desk and
  // accessory switches, orbit and zoom (in percent), and the detached window.
  // They are built when the workshop is first shown.
  let shown = null;
  let viewControls = null;
  let detached = null;
  function ensureViewControls() {
    if (viewControls) return;
    viewControls = createPreviewControls({
      host: stage,
      stage,
      toolbar: viewBar,
      toggles: viewToggles,
      tools: viewTools,
      getPet: () => pet,
      getOptions: () => previewOptions(shown ?? draft.draft),
      interaction: false,
      hideAccessories: true,
      zoomFactor: 100,
      onInteraction: (on) => setInteraction(on),
    });
    detached = installDetachedPreview({
      preview: stage,
      host: root,
      toolbar: viewBar,
      title: '创意工坊',
      layout: root,
    });
  }
  const decorate = (options) => (viewControls ? viewControls.decorate(options) : options);

  let pet = null;
  let gestures = null;
  let binding = null;
  let mcp = null;
  let visible = false;
  let loading = null;
  let busyAction = false;
  let unsubscribe = null;
  let aiEdits = 0;

  const setMessage = (text) => {
    message.textContent = text || '';
  };
  const setStatus = (text) => {
    status.textContent = text || '';
  };
  const messageOf = (error) => String(error?.message || error || '操作失败');

  const draft = createWorkshopDraft({
    api: { getCatWorkshop: () => api().getCatWorkshop(), saveCatWorkshop: (v, r) => guarded().saveCatWorkshop(v, r) },
    normalize: normalizeWorkshop,
    onExternal: () => {
      aiEdits += 1;
      preview();
      paint();
      works.paint();
    },
    onWorksChanged: (list) => {
      onWorksChange(list);
      works.paint();
    },
    onMessage: setMessage,
  });
  const works = createLocalWorks(collectionRoot || node('div'), {
    kit,
    api: guarded,
    draft,
    onApply,
    onPublish,
    onEdit: (work) => {
      loadWork(work);
      onEditWork();
    },
    limitMessage: WORK_LIMIT_MESSAGE,
  });

  const bought = createPurchasedCats({
    api: guarded,
    getDraft: () => draft.draft,
    getEdits: () => aiEdits,
    onChange: () => {
      if (visible && state.tab === 'templates') paint();
    },
    onChoose: (appearance) => {
      draft.replaceDraft(normalizeAppearance(appearance));
      state.editingWork = null;
      preview();
      paint();
    },
    onMessage: setMessage,
  });

  // The fur of the draft's template (or downloaded coat): the long fur's defaults.
  function furDefaults(d) {
    return (d.baseSkin ?? resolveCatCoat(d.template))?.furSettings;
  }
  function defaults() {
    const d = draft.draft;
    return d?.baseSkin ? createAppearance(d.template, d.baseSkin) : createAppearance(d?.template);
  }

  function previewOptions(d) {
    const base = getOptions() || {};
    return {
      ...base,
      overallScale: 1,
      appearance: d,
      eyeState: d.eyeState,
      mouthStyle: d.mouthStyle,
      mouthPosition: d.mouthPosition,
      showWhiskers: d.whiskers?.visible !== false,
      tailShape: d.tailShape,
      mouthColor: d.colors?.mouthColor ?? null,
    };
  }
  // Shows a draft (the stored one, or a gesture's working copy) on the cat,
  // through the preview's switches (accessories, interaction).
  function preview(working = null) {
    shown = working;
    const d = working ?? draft.draft;
    if (!pet || !d) return;
    try {
      pet.setOptions(decorate(previewOptions(d)));
      pet.setLayerHighlight?.(state.tab === 'layers' && state.highlight ? state.layer : -1);
      pet.holdEyes?.(PAINT_TABS.has(state.tab) && !interacting());
    } catch (error) {
      console.error(error);
    }
  }

  // An edit from a control. While a slider or colour field is dragged
  // (`commit` false) the cat shows a working copy; the release makes it one
  // edit: one history step and one save, however long the drag.
  let live = null;
  function edit(mutate, commit = true) {
    const base = live ?? draft.draft;
    if (!base) return;
    const next = JSON.parse(JSON.stringify(base));
    const changed = mutate(next) ?? next;
    if (!commit) {
      live = changed;
      preview(live);
      return;
    }
    live = null;
    draft.edit(changed);
    preview();
    paint();
  }

  function chooseTemplate(id) {
    if (!draft.loaded) return;
    draft.replaceDraft(createAppearance(id));
    state.editingWork = null;
    preview();
    paint();
  }
  async function resetDraft() {
    const d = draft.draft;
    if (!d) return;
    let next;
    if (d.productId) {
      // A cat bought from the store: its own appearance, loaded again.
      const edits = aiEdits;
      try {
        next = normalizeAppearance(await bought.fetchAppearance(d.productId));
      } catch (error) {
        setMessage(messageOf(error));
        return;
      }
      if (edits !== aiEdits) return;
    } else next = d.baseSkin ? createAppearance(d.template, d.baseSkin) : createAppearance(d.template);
    draft.edit(next);
    preview();
    paint();
  }
  function undo() {
    if (draft.undo() !== undefined) {
      preview();
      paint();
    }
  }
  function redo() {
    if (draft.redo() !== undefined) {
      preview();
      paint();
    }
  }

  // "预览互动": the preview cat reacts to the mouse and keyboard; the editing
  // gestures wait meanwhile. Choosing a mode switches it off again.
  const interacting = () => Boolean(viewControls?.interactionToggle.checked);
  function setInteraction(on) {
    if (on) gestures?.cancel();
    gestures?.hideCursor();
    pet?.setBrushPreview?.(null);
    pet?.setPreviewInteractionEnabled?.(on);
    preview(shown);
    paint();
  }
  function setMode(mode) {
    state.mode = mode;
    if (interacting()) {
      viewControls.interactionToggle.checked = false;
      pet?.endInteraction?.();
      pet?.activity?.({ type: 'clear' });
      setInteraction(false);
      return;
    }
    pet?.setPreviewInteractionEnabled?.(false);
    paint();
  }

  function openDrawing(part, after) {
    const d = draft.draft;
    const current =
      part === 'earLeft'
        ? d.earDrawings?.left
        : part === 'earRight'
          ? d.earDrawings?.right
          : part === 'tail'
            ? d.tailShape?.drawing
            : part === 'spot'
              ? d.layers?.[state.layer]?.drawing
              : d.customDrawings?.[part];
    controls.querySelector('.cw-drawing-dialog')?.remove();
    const dialog = node('div', 'cw-drawing-dialog');
    dialog.dataset.part = part;
    const editor = createDrawingEditor(dialog, {
      part,
      points: current || [],
      onChange: (points) => {
        edit((x) => {
          if (part === 'earLeft' || part === 'earRight') {
            x.earStyle = 'custom';
            x.earDrawings = { ...x.earDrawings, [part === 'earLeft' ? 'left' : 'right']: points };
          } else if (part === 'tail')
            x.tailShape = { ...x.tailShape, preset: 'custom', drawing: points, drawMode: true };
          else if (part === 'spot') {
            if (x.layers[state.layer]) {
              x.layers[state.layer].shape = 'custom';
              x.layers[state.layer].drawing = points;
            }
          } else {
            x.customDrawings = { ...x.customDrawings, [part]: points };
            x.customParts = { ...x.customParts, [part]: points.length > 0 };
          }
        });
        after?.();
      },
    });
    dialog.append(
      editor,
      button('完成', 'cw-button', () => {
        dialog.remove();
        paint();
      }),
    );
    controls.prepend(dialog);
  }

  async function uploadTattoo(file) {
    try {
      const prepared = await prepareTattooFile(file, doc);
      if ((draft.draft.tattoos || []).length >= TATTOO_LIMIT) {
        setMessage('纹身数量已满，请先删除一张。');
        return;
      }
      const height = Math.min(1, Math.max(0.02, (0.3 * prepared.height) / prepared.width));
      edit((x) => {
        x.tattoos = [
          ...(x.tattoos || []),
          {
            part: state.tattooPart,
            image: prepared.image,
            name: prepared.name,
            u: 0.25,
            v: 0.5,
            width: 0.3,
            height,
            rotation: 0,
            opacity: 1,
          },
        ];
        state.tattoo = x.tattoos.length - 1;
      });
      setMessage('图片已贴到小猫身上，可拖动定位或调整下方参数。');
    } catch (error) {
      setMessage(messageOf(error));
    }
  }

  // --- save panel ---
  async function once(action) {
    if (busyAction) return;
    busyAction = true;
    paintSave();
    try {
      await action();
    } catch (error) {
      setMessage(messageOf(error));
    } finally {
      busyAction = false;
      paintSave();
    }
  }
  async function saveNew() {
    const section = draft.section;
    if (section.works.length >= WORKSHOP_WORK_LIMIT) {
      setMessage(WORK_LIMIT_MESSAGE);
      return;
    }
    const work = {
      id: globalThis.crypto.randomUUID(),
      name: nameInput.value.trim() || '我的小猫',
      appearance: draft.draft,
    };
    await draft.setWorks([...section.works, work]);
    state.editingWork = work.id;
    setMessage('作品已保存在本机。');
    paint();
  }
  async function updateWork() {
    const section = draft.section;
    const i = section.works.findIndex((w) => w.id === state.editingWork);
    if (i < 0) return;
    const list = section.works;
    list[i] = { ...list[i], name: nameInput.value.trim() || list[i].name, appearance: draft.draft };
    await draft.setWorks(list);
    setMessage('当前作品已更新。');
  }
  async function applyDesktop() {
    await onApply(draft.draft);
    setMessage('已应用到桌面。');
  }
  function loadWork(work) {
    if (!draft.loaded) {
      state.handOver = work.appearance;
      state.editingWork = work.id;
      nameInput.value = work.name;
      return;
    }
    draft.replaceDraft(work.appearance);
    state.editingWork = work.id;
    nameInput.value = work.name;
    preview();
    paint();
  }

  // --- painting ---
  function paintHistory() {
    undoBtn.disabled = !draft.canUndo;
    redoBtn.disabled = !draft.canRedo;
  }
  function paintSave() {
    const editing = state.editingWork && (draft.section?.works || []).some((w) => w.id === state.editingWork);
    saveTitle.textContent = editing ? '留住这次灵感' : '为小猫起个名字';
    updateBtn.hidden = !editing;
    for (const b of [updateBtn, saveNewBtn, applyBtn]) b.disabled = busyAction || !draft.loaded;
  }
  function paintTabs() {
    const ids = TABS.filter((t) => t.id !== 'mcp' || mcpAvailable()).map((t) => t.id);
    if (tabList.childElementCount !== ids.length) {
      tabList.replaceChildren();
      tabButtons.clear();
      for (const t of TABS.filter((x) => ids.includes(x.id))) {
        const b = button(t.label, 'cw-tab', () => selectTab(t.id));
        b.dataset.tab = t.id;
        b.setAttribute('role', 'tab');
        tabList.append(b);
        tabButtons.set(t.id, b);
      }
    }
    for (const [id, b] of tabButtons) {
      const on = id === state.tab;
      b.classList.toggle('active', on);
      b.setAttribute('aria-selected', String(on));
      b.tabIndex = on ? 0 : -1;
    }
  }
  function paint() {
    paintTabs();
    paintHistory();
    paintSave();
    const d = draft.draft;
    const editingTab = EDIT_TABS.has(state.tab);
    modes.hidden = !editingTab;
    modeMove.textContent = MODE_LABELS[state.tab] || '移动花斑';
    for (const b of [modeMove, modeRotate])
      b.classList.toggle('active', !interacting() && b.dataset.mode === state.mode);
    const tool = state.brush.tool;
    note.textContent =
      editingTab && interacting()
        ? INTERACTION_NOTE
        : state.tab === 'fur'
          ? tool === 'gradient' || tool === 'color'
            ? NOTES[tool]
            : NOTES.length(tool === 'grow' ? '局部留长' : '局部修短')
          : state.tab === 'tattoos'
            ? NOTES.tattoos
            : '';
    note.hidden = !note.textContent;
    root.classList.toggle('cw-wide', state.tab === 'templates' || state.tab === 'mcp');
    stage.dataset.tool = state.tab === 'fur' && state.mode === 'move' && !interacting() ? tool : '';
    const drawing = controls.querySelector('.cw-drawing-dialog');
    if (state.tab === 'mcp') {
      if (!mcp) {
        mcp = createMcpPanel({ api, doc, beforeEnable: () => draft.save().catch(() => {}), onError: setMessage });
        mcpHolder.append(mcp.root);
      }
      controls.replaceChildren(mcpHolder);
      controls.hidden = false;
      return;
    }
    if (!d) {
      controls.replaceChildren();
      return;
    }
    const ctx = {
      kit,
      draft: d,
      state,
      edit,
      defaults,
      rerender: paint,
      setMessage,
      openDrawing,
      uploadTattoo,
      chooseTemplate,
      bought: bought.state,
      chooseBought: (item) => bought.choose(item),
      refreshBought: () => bought.load(),
      eyeStates: EYE_STATES.filter((s) => s !== 'auto'),
      resetFurStyle: (fur) => resetFurStyle(fur, furDefaults(d)),
      switchFurStyle: (fur, style) => ({
        ...switchFurStyle(fur, style, furDefaults(d)),
        enabled: true,
      }),
    };
    const scroll = controls.scrollTop;
    controls.replaceChildren(...(drawing ? [drawing] : []), BUILDERS[state.tab](ctx));
    controls.scrollTop = scroll;
    controls.hidden = false;
  }
  function selectTab(id) {
    if (state.tab === id) return;
    gestures?.cancel();
    state.tab = id;
    if (PAINT_TABS.has(id)) setMode('move');
    pet?.setBrushPreview?.(null);
    setStatus('');
    preview();
    paint();
  }
  tabList.addEventListener('keydown', (e) => {
    const ids = [...tabButtons.keys()];
    const i = ids.indexOf(state.tab);
    const next = {
      ArrowDown: ids[(i + 1) % ids.length],
      ArrowUp: ids[(i + ids.length - 1) % ids.length],
      ArrowRight: ids[(i + 1) % ids.length],
      ArrowLeft: ids[(i + ids.length - 1) % ids.length],
      Home: ids[0],
      End: ids[ids.length - 1],
    }[e.key];
    if (!next) return;
    e.preventDefault();
    selectTab(next);
    tabButtons.get(next)?.focus();
  });
  const onKey = (e) => {
    if (!visible || e.type !== 'keydown') return;
    const t = e.target;
    if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName))) return;
    if ((e.ctrlKey || e.metaKey) && (e.key === 'z' || e.key === 'Z')) {
      e.preventDefault();
      if (e.shiftKey) redo();
      else undo();
    }
  };
  doc.defaultView.addEventListener('keydown', onKey);

  // --- show and hide ---
  async function templateThumbs() {
    try {
      const { createCoatPreviewImages } = await import('../rendering/coat-preview.js');
      const t = CAT_TEMPLATES[0];
      const [url] = await createCoatPreviewImages([createAppearance(t.id)]);
      if (url) state.templateThumbs.set(t.id, url);
      if (visible && state.tab === 'templates') paint();
    } catch (error) {
      console.error('工坊模板缩略图加载失败', error);
    }
  }
  async function ensureLoaded() {
    if (draft.loaded) return;
    if (!loading)
      loading = draft.load().finally(() => {
        loading = null;
      });
    await loading;
  }
  async function show() {
    visible = true;
    setMessage('');
    try {
      const first = !draft.loaded;
      await ensureLoaded();
      if (!visible) return;
      if (state.handOver) {
        draft.replaceDraft(state.handOver);
        state.handOver = null;
      }
      if (first) {
        templateThumbs();
        bought.load();
      }
      if (!unsubscribe && typeof api().onCatMcpWorkshop === 'function') {
        unsubscribe =
          api().onCatMcpWorkshop((section) => {
            if (section && typeof section === 'object' && draft.loaded && section._revision !== draft.revision) {
              gestures?.cancel();
              draft.external(section);
            }
          }) || (() => {});
      }
      paint();
      ensureViewControls();
      if (!pet) {
        const { loadCatSource } = await import('../entry.js');
        const mount = await loadCatSource();
        if (!visible || pet) return;
        pet = mount(host, () => setMessage(LOSS_MESSAGE), null, decorate(previewOptions(draft.draft)));
        pet.setPreviewInteractionEnabled?.(interacting());
        gestures = installGestures(stage, {
          getPet: () => pet,
          getTab: () => state.tab,
          getMode: () => state.mode,
          getDraft: () => draft.draft,
          preview: (d) => preview(d),
          commit: (d) => {
            draft.edit(d);
            preview();
            paint();
          },
          state,
          setStatus,
          setMessage,
          canEdit: () => visible && draft.loaded,
          interacting,
          controls: viewControls,
        });
        binding = new AbortController();
        if (pet.canvas) {
          pet.canvas.tabIndex = 0;
          viewControls.bind(pet.canvas, binding.signal, () => visible);
        }
        viewControls.sync();
      }
      preview();
      paint();
    } catch (error) {
      setMessage(messageOf(error));
    }
  }
  function hide() {
    detached?.dock();
    visible = false;
    gestures?.dispose();
    gestures = null;
    binding?.abort();
    binding = null;
    if (pet) {
      try {
        pet.dispose();
      } catch (error) {
        console.error(error);
      }
    }
    pet = null;
    host.replaceChildren();
    return draft.hide();
  }
  async function showCollection() {
    try {
      await ensureLoaded();
    } catch (error) {
      works.setStatus(messageOf(error));
      return;
    }
    if (state.handOver === null && draft.loaded) works.paint();
  }
  function editAppearance(appearance) {
    const a = normalizeAppearance(appearance);
    state.editingWork = null;
    if (draft.loaded && visible) {
      draft.replaceDraft(a);
      preview();
      paint();
    } else state.handOver = a;
  }

  return {
    show,
    hide,
    showCollection,
    editAppearance,
    sync: () => preview(),
    updatePurchasedCats: (result) => bought.update(result),
    // The account changed: the bought cats and the collection start over.
    resetCollectionAccount() {
      bought.reset();
      works.setStatus('');
      onAccountReset();
      if (visible) bought.load();
    },
    works,
    state: {
      get draft() {
        return draft.draft;
      },
      get tab() {
        return state.tab;
      },
      get aiEdits() {
        return aiEdits;
      },
      get pet() {
        return pet;
      },
      get view() {
        const v = viewControls?.view;
        return v ? { yaw: v.orbit, zoom: v.zoom, x: v.panX, y: v.panY } : null;
      },
      get controls() {
        return viewControls;
      },
      get detached() {
        return Boolean(detached?.detached);
      },
      get gesture() {
        return gestures?.busy ?? false;
      },
      get brush() {
        return state.brush;
      },
      get editor() {
        return state;
      },
      get message() {
        return message.textContent;
      },
      get bought() {
        return bought.state;
      },
    },
  };
}
