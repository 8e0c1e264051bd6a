// Painting the workshop from its state: the tab list, the history buttons,
// the mode buttons and their note, and the controls column (the tab's
// builder, or the AI tab's MCP panel); choosing a tab, with the arrow keys
// moving between tabs. `ed` is the editor's context (see workshop-editor.js).

import { EYE_STATES } from '../core/appearance-styles.js';
import { switchFurStyle, resetFurStyle } from '../core/coat-grooming-data.js';
import { resolveCatCoat } from '../core/appearance-config.js';
import { TABS, templatesTab, headTab, bodyTab, furTab, tattoosTab, layersTab } from './workshop-tabs.js';
import { createMcpPanel } from './mcp-panel.js';
import { interacting, setMode, PAINT_TABS } from './editor-preview.js';
import { paintSave } from './editor-save.js';
import { ensureLoggedIn } from './workshop-login.js';

export const INTERACTION_NOTE = '互动预览已开启，绘画暂时暂停。关闭“预览互动”或点击绘制模式继续编辑。';
const BUILDERS = {
  templates: templatesTab,
  head: headTab,
  body: bodyTab,
  fur: furTab,
  tattoos: tattoosTab,
  layers: layersTab,
};
const MODE_LABELS = { layers: '移动花斑', fur: '画笔绘制', tattoos: '放置纹身' };
const EDIT_TABS = new Set(['layers', 'fur', 'tattoos']);
const NOTES = {
  gradient: '选择本笔毛根色和毛尖色，在猫身上画出渐变毛发。换色只影响下一笔；每笔的颜色与留长可一起撤销。',
  color:
    '描边色块是本笔范围，按住左键涂色。头部、身体、内外耳、前臂、爪子和尾巴都可画；选择绘制部位可防止误涂。右键旋转，空格拖动平移。',
  length: (label) =>
    `当前是${label}：直接在看得见的毛发上拖动画笔，调整这撮毛的长度。空心圆是操作光标，不会给皮肤涂色；转到侧面可查看毛发轮廓。`,
  tattoos: '上传图片后，在猫身上单击或拖动放置选中的纹身。右键旋转；透明 PNG 可保留原毛色，图案会随毛发显示。',
};

// The fur of the draft's template (or downloaded coat): the long fur's defaults.
const furDefaults = (d) => (d.baseSkin ?? resolveCatCoat(d.template))?.furSettings;

function paintHistory(ed) {
  ed.els.undoBtn.disabled = !ed.draft.canUndo;
  ed.els.redoBtn.disabled = !ed.draft.canRedo;
}

function paintTabs(ed) {
  const { tabList } = ed.els;
  const ids = TABS.filter((t) => t.id !== 'mcp' || ed.mcpAvailable()).map((t) => t.id);
  if (tabList.childElementCount !== ids.length) {
    tabList.replaceChildren();
    ed.tabButtons.clear();
    for (const t of TABS.filter((x) => ids.includes(x.id))) {
      const b = ed.kit.button(t.label, 'cw-tab', () => selectTab(ed, t.id));
      b.dataset.tab = t.id;
      b.setAttribute('role', 'tab');
      tabList.append(b);
      ed.tabButtons.set(t.id, b);
    }
  }
  for (const [id, b] of ed.tabButtons) {
    const on = id === ed.state.tab;
    b.classList.toggle('active', on);
    b.setAttribute('aria-selected', String(on));
    b.tabIndex = on ? 0 : -1;
  }
}

// The mode buttons of the editing tabs and the note under them.
function paintModes(ed) {
  const { state } = ed;
  const { modes, modeMove, modeRotate, note, stage } = ed.els;
  const editingTab = EDIT_TABS.has(state.tab);
  const busy = interacting(ed);
  modes.hidden = !editingTab;
  modeMove.textContent = MODE_LABELS[state.tab] || '移动花斑';
  for (const b of [modeMove, modeRotate]) b.classList.toggle('active', !busy && b.dataset.mode === state.mode);
  const tool = state.brush.tool;
  note.textContent =
    editingTab && busy
      ? INTERACTION_NOTE
      : state.tab === 'fur'
        ? tool === 'gradient' || tool === 'color'
          ? NOTES[tool]
          : NOTES.length(tool === 'grow' ? '局部留长' : '局部修短')
        : state.tab === 'tattoos'
          ? NOTES.tattoos
          : '';
  note.hidden = !note.textContent;
  ed.root.classList.toggle('cw-wide', state.tab === 'templates' || state.tab === 'mcp');
  stage.dataset.tool = state.tab === 'fur' && state.mode === 'move' && !busy ? tool : '';
}

// What a tab's builder works with (see workshop-tabs.js).
function tabContext(ed, d) {
  return {
    kit: ed.kit,
    draft: d,
    state: ed.state,
    edit: ed.edit,
    defaults: ed.defaults,
    rerender: ed.paint,
    setMessage: ed.setMessage,
    openDrawing: ed.openDrawing,
    uploadTattoo: ed.uploadTattoo,
    chooseTemplate: ed.chooseTemplate,
    bought: ed.bought.state,
    chooseBought: (item) => ed.bought.choose(item),
    refreshBought: () => ed.bought.load(),
    eyeStates: EYE_STATES.filter((s) => s !== 'auto'),
    resetFurStyle: (fur) => resetFurStyle(fur, furDefaults(d)),
    switchFurStyle: (fur, style) => ({
      ...switchFurStyle(fur, style, furDefaults(d)),
      enabled: true,
    }),
  };
}

// The controls column: the AI tab's panel, or the tab's builder (below an
// open drawing editor), keeping the scroll position.
// Taking out a focused field whose typed value is not yet committed makes
// the engine blur it in the middle of the removal, and its commit paints
// again: that paint waits until this one is done, since the column's
// children cannot change while they are being replaced.
function paintControls(ed) {
  if (ed.paintingControls) {
    ed.controlsStale = true;
    return;
  }
  ed.paintingControls = true;
  try {
    do {
      ed.controlsStale = false;
      replaceControls(ed);
    } while (ed.controlsStale);
  } finally {
    ed.paintingControls = false;
  }
}

function replaceControls(ed) {
  const { controls, mcpHolder } = ed.els;
  const d = ed.draft.draft;
  const drawing = controls.querySelector('.cw-drawing-dialog');
  if (ed.state.tab === 'mcp') {
    if (!ed.mcp) {
      ed.mcp = createMcpPanel({
        api: ed.api,
        doc: ed.doc,
        // Switching the endpoint on needs an account: logged out, the login is
        // asked for and the switch stays off. Switching off always works.
        beforeEnable: async () => {
          await ensureLoggedIn(ed.api());
          await ed.draft.save().catch(() => {});
        },
        onError: ed.setMessage,
      });
      mcpHolder.append(ed.mcp.root);
    }
    controls.replaceChildren(mcpHolder);
    controls.hidden = false;
    return;
  }
  if (!d) {
    controls.replaceChildren();
    return;
  }
  const scroll = controls.scrollTop;
  controls.replaceChildren(...(drawing ? [drawing] : []), BUILDERS[ed.state.tab](tabContext(ed, d)));
  controls.scrollTop = scroll;
  controls.hidden = false;
}

export function paint(ed) {
  paintTabs(ed);
  paintHistory(ed);
  paintSave(ed);
  paintModes(ed);
  paintControls(ed);
}

export function selectTab(ed, id) {
  if (ed.state.tab === id) return;
  ed.gestures?.cancel();
  ed.state.tab = id;
  if (PAINT_TABS.has(id)) setMode(ed, 'move');
  ed.pet?.setBrushPreview?.(null);
  ed.setStatus('');
  ed.preview();
  paint(ed);
}

// Arrow keys, Home and End on the tab list move between the tabs.
export function tabKeys(ed) {
  return (e) => {
    const ids = [...ed.tabButtons.keys()];
    const i = ids.indexOf(ed.state.tab);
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
    selectTab(ed, next);
    ed.tabButtons.get(next)?.focus();
  };
}
