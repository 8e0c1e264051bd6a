// The workshop's frame: the tab column, the controls column and the preview
// column (history buttons, the view bar, the stage, the view switches, the
// mode buttons and notes, the status and message lines, the view tools and
// the save panel). `on` answers the buttons: {undo(), redo(), reset(),
// mode(id), updateWork(), saveNew(), apply()}.

const stylesheet = (node) => {
  const css = node('link');
  css.rel = 'stylesheet';
  css.href = new URL('./cat-workshop.css', import.meta.url).href;
  return css;
};

// The preview column's head: the title, "恢复默认", "撤销" and "重做".
function previewHead(kit, on) {
  const { node, button } = kit;
  const head = node('header', 'cw-preview-head');
  const undoBtn = button('撤销', 'cw-button', () => on.undo());
  const redoBtn = button('重做', 'cw-button', () => on.redo());
  undoBtn.dataset.action = 'undo';
  redoBtn.dataset.action = 'redo';
  const resetBtn = button('恢复默认', 'cw-button', () => on.reset());
  head.append(node('h3', '', '小猫预览'), resetBtn, undoBtn, redoBtn);
  return { head, undoBtn, redoBtn, resetBtn };
}

// The save panel: the name field, "更新当前作品", "保存为新作品" and "应用到桌面".
function savePanel(kit, on) {
  const { node, button } = kit;
  const save = node('section', 'cw-save');
  const saveTitle = node('h4', '', '为小猫起个名字');
  const nameInput = node('input', 'cw-name');
  nameInput.maxLength = 40;
  nameInput.placeholder = '请输入作品名字';
  const updateBtn = button('更新当前作品', 'cw-button', () => on.updateWork());
  const saveNewBtn = button('保存为新作品', 'cw-button primary', () => on.saveNew());
  const applyBtn = button('应用到桌面', 'cw-button', () => on.apply());
  saveNewBtn.dataset.action = 'save-new';
  applyBtn.dataset.action = 'apply';
  const saveRow = node('div', 'cw-row');
  saveRow.append(updateBtn, saveNewBtn, applyBtn);
  save.append(saveTitle, node('p', 'cw-note', '保存到zozar，随时继续创作。'), nameInput, saveRow);
  return { save, saveTitle, nameInput, updateBtn, saveNewBtn, applyBtn };
}

export function buildEditorLayout(root, kit, on) {
  const { node, button } = kit;
  root.classList.add('cat-workshop');
  const tabList = node('div', 'cw-tabs');
  tabList.setAttribute('role', 'tablist');
  tabList.setAttribute('aria-orientation', 'vertical');
  const controls = node('div', 'cw-controls');
  const previewCol = node('section', 'cw-preview');
  const head = previewHead(kit, on);
  // The stage moves into the detached pop-up as a whole: it carries its own
  // style sheet along.
  const stage = node('div', 'cw-stage pet-preview-stage');
  const host = node('div', 'cw-host pet-preview-host');
  stage.append(stylesheet(node), host);
  const viewBar = node('div', 'cw-view-bar pet-preview-toolbar');
  const viewToggles = node('div', 'cw-view-toggles');
  const viewTools = node('div', 'cw-view-tools pet-preview-tools');
  const modes = node('div', 'cw-modes');
  const modeMove = button('移动花斑', 'cw-mode', () => on.mode('move'));
  const modeRotate = button('旋转小猫', 'cw-mode', () => on.mode('rotate'));
  modeMove.dataset.mode = 'move';
  modeRotate.dataset.mode = 'rotate';
  modes.append(modeMove, modeRotate);
  const note = node('p', 'cw-note cw-mode-note');
  const status = node('p', 'cw-status');
  const message = node('p', 'cw-message');
  message.setAttribute('role', 'status');
  const save = savePanel(kit, on);
  previewCol.append(head.head, viewBar, stage, viewToggles, modes, note, status, message, viewTools, save.save);
  const mcpHolder = node('div', 'cw-mcp-holder');
  root.append(tabList, controls, previewCol);
  root.append(stylesheet(node));
  return {
    ...head,
    ...save,
    tabList,
    controls,
    previewCol,
    stage,
    host,
    viewBar,
    viewToggles,
    viewTools,
    modes,
    modeMove,
    modeRotate,
    note,
    status,
    message,
    mcpHolder,
  };
}
