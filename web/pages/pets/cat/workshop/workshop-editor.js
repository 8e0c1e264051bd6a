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
//
// The parts, each a set of functions of the editor's context `ed` (below):
// editor-layout.js (the frame), editor-preview.js (the cat, the view
// controls, interaction and modes), editor-history.js (edits, undo, redo),
// editor-save.js (the save panel), editor-drawing.js (outlines and tattoo
// pictures), editor-paint.js (painting the tabs and controls) and
// editor-show.js (show and hide).

import { createAppearance, normalizeAppearance, normalizeWorkshop } from '../core/appearance-config.js';
import { createWorkshopDraft } from './workshop-draft.js';
import { controlKit } from './control-kit.js';
import { createLocalWorks } from './local-works.js';
import { createPurchasedCats } from './purchased-cats.js';
import { buildEditorLayout } from './editor-layout.js';
import { preview, setMode } from './editor-preview.js';
import { edit, chooseTemplate, resetDraft, undo, redo, historyKeys } from './editor-history.js';
import { WORK_LIMIT_MESSAGE, once, saveNew, updateWork, applyDesktop, loadWork } from './editor-save.js';
import { openDrawing, uploadTattoo } from './editor-drawing.js';
import { paint, tabKeys } from './editor-paint.js';
import { show, hide, showCollection, editAppearance } from './editor-show.js';
import { loginGuarded } from './workshop-login.js';
import { messageOf } from '../../../../utils/values.js';

export { LOSS_MESSAGE } from './editor-preview.js';
export { WORK_LIMIT_MESSAGE } from './editor-save.js';
export { INTERACTION_NOTE } from './editor-paint.js';
export { LOGIN_OPS, ensureLoggedIn, loginGuarded } from './workshop-login.js';

// The editing state: tab, selections, mode, the edited work, a handed-over
// appearance, the tattoo upload part, template thumbnails and the brush.
function editorState() {
  return {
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
}

// An AI client writes many times a second; each write's "workshop" event
// updates the draft at once, but the preview, the controls and the works list
// are repainted once for the latest of them, in the next animation frame. A
// repaint per event would hold up the main window, and with it the next tool
// call, for as long as rebuilding all three takes.
function repaintAfterExternal(ed) {
  if (ed.externalRepaint) return;
  const repaint = () => {
    ed.externalRepaint = null;
    ed.preview();
    ed.paint();
    ed.works.paint();
  };
  const view = ed.doc.defaultView;
  if (!view || typeof view.requestAnimationFrame !== 'function') return repaint();
  ed.externalRepaint = view.requestAnimationFrame(repaint);
}

// The draft store, the local works and the bought cats, wired to the editor.
function attachStores(ed, { collectionRoot, onWorksChange, onPublish, onEditWork }) {
  ed.draft = createWorkshopDraft({
    api: {
      getCatWorkshop: () => ed.api().getCatWorkshop(),
      saveCatWorkshop: (v, r) => ed.api().saveCatWorkshop(v, r),
    },
    normalize: normalizeWorkshop,
    onExternal: () => {
      ed.aiEdits += 1;
      // The change replaces what the page was working on, whether the
      // "workshop" event brought it or a refused save found it first: a held
      // stroke, spot drag or tattoo placement is let go without committing
      // its copy of the older draft, a slider still held goes on from the
      // new draft, and the edited work, its name and the layer, tattoo and
      // brush part selections no longer apply.
      ed.gestures?.cancel();
      ed.live = null;
      ed.state.editingWork = null;
      ed.state.layer = -1;
      ed.state.tattoo = -1;
      ed.state.brush.part = 'auto';
      if (ed.els) ed.els.nameInput.value = '';
      repaintAfterExternal(ed);
    },
    onWorksChanged: (list) => {
      onWorksChange(list);
      ed.works.paint();
    },
    onMessage: ed.setMessage,
  });
  ed.works = createLocalWorks(collectionRoot || ed.kit.node('div'), {
    kit: ed.kit,
    api: ed.guarded,
    draft: ed.draft,
    onApply: ed.onApply,
    onPublish,
    onEdit: (work) => {
      loadWork(ed, work);
      onEditWork();
    },
    limitMessage: WORK_LIMIT_MESSAGE,
  });
  ed.bought = createPurchasedCats({
    api: ed.guarded,
    getDraft: () => ed.draft.draft,
    getEdits: () => ed.aiEdits,
    onChange: () => {
      if (ed.visible && ed.state.tab === 'templates') ed.paint();
    },
    onChoose: (appearance) => {
      ed.draft.replaceDraft(normalizeAppearance(appearance));
      ed.state.editingWork = null;
      ed.preview();
      ed.paint();
    },
    onMessage: ed.setMessage,
  });
}

// What hosts and tests read of the editor.
function stateView(ed) {
  return {
    get draft() {
      return ed.draft.draft;
    },
    get tab() {
      return ed.state.tab;
    },
    get aiEdits() {
      return ed.aiEdits;
    },
    get pet() {
      return ed.pet;
    },
    get view() {
      const v = ed.viewControls?.view;
      return v ? { yaw: v.orbit, zoom: v.zoom, x: v.panX, y: v.panY } : null;
    },
    get controls() {
      return ed.viewControls;
    },
    get detached() {
      return Boolean(ed.detached?.detached);
    },
    get gesture() {
      return ed.gestures?.busy ?? false;
    },
    get brush() {
      return ed.state.brush;
    },
    get editor() {
      return ed.state;
    },
    get message() {
      return ed.els.message.textContent;
    },
    get bought() {
      return ed.bought.state;
    },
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
  // The editor's context: its state, parts and stores, shared by the modules.
  const ed = {
    root,
    doc,
    kit: controlKit(doc),
    api,
    // Operations that need an account ask for the login first.
    guarded: loginGuarded(api),
    getOptions,
    onApply,
    state: editorState(),
    tabButtons: new Map(),
    els: null,
    draft: null,
    works: null,
    bought: null,
    pet: null,
    gestures: null,
    binding: null,
    mcp: null,
    viewControls: null,
    detached: null,
    visible: false,
    loading: null,
    busyAction: false,
    unsubscribe: null,
    aiEdits: 0,
    externalRepaint: null,
    shown: null,
    live: null,
    mcpAvailable: () => typeof api().getCatMcp === 'function' && typeof api().setCatMcpEnabled === 'function',
    setMessage: (text) => {
      ed.els.message.textContent = text || '';
    },
    setStatus: (text) => {
      ed.els.status.textContent = text || '';
    },
    messageOf,
    preview: (working) => preview(ed, working),
    paint: () => paint(ed),
    edit: (mutate, commit) => edit(ed, mutate, commit),
    // The default appearance of the draft's template (or downloaded coat).
    defaults: () => {
      const d = ed.draft.draft;
      return d?.baseSkin ? createAppearance(d.template, d.baseSkin) : createAppearance(d?.template);
    },
    openDrawing: (part, after) => openDrawing(ed, part, after),
    uploadTattoo: (file) => uploadTattoo(ed, file),
    chooseTemplate: (id) => chooseTemplate(ed, id),
  };
  ed.els = buildEditorLayout(root, ed.kit, {
    undo: () => undo(ed),
    redo: () => redo(ed),
    reset: () => resetDraft(ed),
    mode: (mode) => setMode(ed, mode),
    updateWork: () => once(ed, updateWork),
    saveNew: () => once(ed, saveNew),
    apply: () => once(ed, applyDesktop),
  });
  attachStores(ed, { collectionRoot, onWorksChange, onPublish, onEditWork });
  ed.els.tabList.addEventListener('keydown', tabKeys(ed));
  doc.defaultView.addEventListener('keydown', historyKeys(ed));

  return {
    show: () => show(ed),
    hide: () => hide(ed),
    showCollection: () => showCollection(ed),
    editAppearance: (appearance) => editAppearance(ed, appearance),
    sync: () => ed.preview(),
    updatePurchasedCats: (result) => ed.bought.update(result),
    // The account changed: the bought cats and the collection start over.
    resetCollectionAccount() {
      ed.bought.reset();
      ed.works.setStatus('');
      onAccountReset();
      if (ed.visible) ed.bought.load();
    },
    works: ed.works,
    state: stateView(ed),
  };
}
