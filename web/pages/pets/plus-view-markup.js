// The pet settings page's frame: the head row's switches, the preview
// column and the place of the settings editor; and the inert lock used until
// the lock module has loaded.
import { node } from '../../utils/dom.js';

function switchRow(label, field, extraClass = '') {
  const row = node('label', `switch-row pet-switch ${extraClass}`.trim());
  const input = node('input', 'switch');
  input.type = 'checkbox';
  input.dataset.field = field;
  row.append(node('span', '', label), input);
  return row;
}

function buildHead() {
  const head = node('header', 'pet-plus-head');
  const views = node('div', 'pet-plus-views');
  views.setAttribute('role', 'tablist');
  views.setAttribute('aria-label', '页面');
  const settingsTab = node('button', 'pet-plus-view active', '键盘蕨友');
  settingsTab.type = 'button';
  settingsTab.setAttribute('role', 'tab');
  settingsTab.setAttribute('aria-selected', 'true');
  views.append(settingsTab);
  const switches = node('div', 'pet-plus-switches');
  switches.append(
    switchRow('显示预览', 'showPreview'),
    switchRow('在桌面显示', 'enabled'),
    switchRow('开机自启显示宠物', 'autoStart'),
  );
  // 宠物分类与品种入口暂不开放，保留代码供后续其他宠物开发。
  // The selects save through the bridge's setBuddyV2Pet(petType, breed):
  // switches.prepend(
  //   selectRow('宠物分类', 'petType', PET_TYPES.map((t) => [t.petType, t.name])),
  //   selectRow('品种', 'breed', PET_TYPES.map((t) => [t.breed, t.breedName])),
  // );
  head.append(views, switches);
  return head;
}

function buildPreviewColumn() {
  const column = node('section', 'pet-preview-column');
  column.setAttribute('aria-label', '预览');
  const previewHead = node('header', 'pet-preview-head');
  const title = node('h3', 'pet-preview-title', '小猫预览');
  const toolbar = node('div', 'pet-preview-toolbar');
  previewHead.append(title, toolbar);
  const stage = node('div', 'pet-preview-stage');
  const host = node('div', 'pet-preview-host');
  host.id = 'pet-preview-host';
  stage.append(host);
  const status = node('p', 'pet-preview-status');
  status.setAttribute('role', 'status');
  const tools = node('div', 'pet-preview-tools');
  column.append(previewHead, stage, status, tools);
  return { column, title, toolbar, stage, host, status, tools };
}

// → the page's parts by name.
export function buildPlusPage(panel) {
  panel.replaceChildren();
  const head = buildHead();
  const body = node('div', 'pet-plus-body');
  const preview = buildPreviewColumn();
  const editor = node('section', 'pet-settings-editor');
  editor.setAttribute('aria-label', '宠物设置');
  const feedback = node('p', 'pet-plus-feedback');
  feedback.setAttribute('role', 'status');
  feedback.hidden = true;
  body.append(preview.column, editor);
  panel.append(head, feedback, body);

  const field = (name) => panel.querySelector(`[data-field="${name}"]`);
  return {
    panel,
    head,
    body,
    settingsTab: head.querySelector('.pet-plus-view'),
    ...preview,
    editor,
    feedback,
    showPreview: field('showPreview'),
    enabled: field('enabled'),
    autoStart: field('autoStart'),
  };
}

// Until the lock module has loaded: the same inert lock, without focus care.
export function fallbackLock(root) {
  const was = root.inert;
  root.inert = true;
  root.setAttribute('aria-busy', 'true');
  return () => {
    root.inert = was;
    root.removeAttribute('aria-busy');
  };
}
