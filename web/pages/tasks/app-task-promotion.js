// The promotion task dialog: the guide, the copy assistant, image materials
// and examples on the left; the evidence form and the earlier submissions on
// the right. Screenshots are uploaded one by one before the submission is
// sent. Classic script, loaded after the task center's; the rules live in
// pages/tasks/task-promotion-model.
'use strict';

var taskPromotionModel = null;
var taskPromotionReady = import('/pages/tasks/task-promotion-model.js').then((module) => {
  taskPromotionModel = module;
  return module;
});
taskPromotionReady.catch(() => {});

function taskPromotionText(value) {
  return typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : '';
}

// A picture over the dialog; Escape and a click beside the picture close only it.
function openTaskLightbox(url, name) {
  const overlay = el('div', 'task-promotion-lightbox');
  overlay.setAttribute('role', 'dialog');
  overlay.setAttribute('aria-label', '正在查看图片');
  const frame = el('div', 'task-lightbox-frame');
  const head = el('div', 'task-lightbox-head');
  const close = () => {
    overlay.remove();
    window.removeEventListener('keydown', onKey, true);
  };
  const onKey = (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopImmediatePropagation();
    close();
  };
  const x = button('×', 'task-lightbox-close', close);
  x.setAttribute('aria-label', '关闭');
  head.append(el('strong', '', '正在查看图片'), x);
  const img = document.createElement('img');
  img.className = 'task-lightbox-image';
  img.alt = name || '图片';
  img.addEventListener('error', () => img.replaceWith(el('p', 'task-lightbox-error', '图片加载失败')), { once: true });
  img.src = url;
  frame.append(head, img);
  overlay.append(frame);
  overlay.addEventListener('mousedown', (event) => {
    if (event.target === overlay) close();
  });
  window.addEventListener('keydown', onKey, true);
  document.body.append(overlay);
  return { overlay, close };
}

async function openTaskCenterPromotion(task) {
  const sessionKey = taskCenterSessionKey();
  if (!sessionKey) {
    taskCenterHost().openLogin();
    return null;
  }
  let m;
  try {
    m = await taskPromotionReady;
  } catch (error) {
    showToast(errorMessage(error), 'error');
    return null;
  }
  return buildTaskPromotionDialog(task || {}, m, sessionKey);
}

function buildTaskPromotionDialog(task, m, sessionKey) {
  const code = taskPromotionText(task.taskCode) || taskPromotionText(task.taskId);
  const config = m.taskPromotionConfig(task);
  const fields = m.formFields(config);
  const guide = m.guideOf(config);
  const copy = m.copyAssistantOf(config);
  const groups = m.imageGroupsOf(config);
  const selected = {};
  for (const field of fields) if (field.type === 'file') selected[field.key] = [];
  const previews = new Set();
  const lightboxes = new Set();
  let busy = false;
  let controller = null;
  const current = () => controller !== null && modal === controller && taskCenterSessionKey() === sessionKey;

  // --- galleries ---------------------------------------------------------------
  function gallery(ids, className = '') {
    const box = el('div', `task-promotion-gallery${className ? ` ${className}` : ''}`);
    box.append(el('p', 'task-gallery-note', '正在加载图片…'));
    Promise.resolve()
      .then(() => api.resolveTaskFiles(ids))
      .then(
        (answer) => {
          if (!current()) return;
          const byId = new Map(m.answerList(answer).map((file) => [taskPromotionText(file.fileId), file]));
          box.textContent = '';
          for (const id of ids) {
            const file = byId.get(id);
            if (!file || !m.isWebAddress(taskPromotionText(file.fileUrl))) continue;
            const name = taskPromotionText(file.originalName) || '图片';
            const thumb = button('', 'task-gallery-thumb', () => {
              const lightbox = openTaskLightbox(file.fileUrl, name);
              lightboxes.add(lightbox);
            });
            thumb.setAttribute('aria-label', `预览图片：${name}`);
            thumb.title = name;
            const img = document.createElement('img');
            img.src = file.fileUrl;
            img.alt = name;
            thumb.append(img);
            box.append(thumb);
          }
          if (!box.childNodes.length) box.append(el('p', 'task-gallery-note', '暂无可预览的图片。'));
        },
        (error) => {
          if (!current()) return;
          box.textContent = '';
          box.append(el('p', 'task-gallery-note is-error', errorMessage(error)));
        },
      );
    return box;
  }

  function list(title, items) {
    if (!items.length) return null;
    const block = el('div', 'task-guide-list');
    const ul = el('ul');
    for (const item of items) ul.append(el('li', '', item));
    block.append(el('h4', '', title), ul);
    return block;
  }

  function copyText(value) {
    Promise.resolve()
      .then(() => api.copyTaskText(value))
      .then(
        () => showToast('已复制', 'success'),
        (error) => showToast(errorMessage(error), 'error'),
      );
  }

  // --- the guide column ----------------------------------------------------------
  function guideColumn() {
    const column = el('div', 'task-promotion-guide');
    if (guide.hasTutorial) {
      const block = el('section', 'task-guide-block');
      block.append(el('h3', '', '发布教程'));
      if (guide.intro.trim()) block.append(el('p', 'task-guide-intro', guide.intro));
      if (guide.steps.length) {
        const ol = el('ol', 'task-guide-steps');
        for (const step of guide.steps) {
          const li = el('li');
          if (step.text !== undefined) li.textContent = step.text;
          else {
            if (step.title) li.append(el('strong', '', step.title));
            if (step.content) li.append(el('p', '', step.content));
            if (step.imageFileIds.length) li.append(gallery(step.imageFileIds));
          }
          ol.append(li);
        }
        block.append(ol);
      }
      for (const part of [
        list('截图清单', guide.screenshotChecklist),
        list('审核要求', guide.reviewChecklist),
        list('常见驳回原因', guide.rejectTips),
      ])
        if (part) block.append(part);
      column.append(block);
    }
    if (copy.enabled) {
      const block = el('section', 'task-guide-block task-copy-assistant');
      let index = 0;
      const draftBox = el('div', 'task-copy-draft');
      const draw = () => {
        const draft = m.copyDraft(copy, index);
        draftBox.textContent = '';
        if (draft.title) draftBox.append(el('strong', 'task-copy-title', draft.title));
        if (draft.body) draftBox.append(el('p', 'task-copy-body', draft.body));
        if (draft.topics) draftBox.append(el('p', 'task-copy-topics', draft.topics));
        return draft;
      };
      draw();
      const actions = el('div', 'task-copy-actions');
      actions.append(
        button('换一版文案', 'ghost-button task-copy-next', () => {
          index += 1;
          draw();
        }),
        button('复制标题', 'ghost-button task-copy-title-button', () => copyText(m.copyDraft(copy, index).title)),
        button('复制正文和话题', 'ghost-button task-copy-body-button', () =>
          copyText(m.copyBodyText(m.copyDraft(copy, index))),
        ),
      );
      block.append(el('h3', '', '文案助手'), draftBox, actions);
      column.append(block);
    }
    if (groups.length) {
      const block = el('section', 'task-guide-block task-image-groups');
      const tabs = el('div', 'task-image-group-tabs');
      const shown = el('div', 'task-image-group');
      const pick = (i) => {
        Array.from(tabs.children).forEach((b, j) => b.classList.toggle('active', i === j));
        shown.textContent = '';
        if (groups[i].remark) shown.append(el('p', 'task-image-remark', groups[i].remark));
        shown.append(gallery(groups[i].fileIds));
      };
      groups.forEach((group, i) => tabs.append(button(group.name, 'task-image-group-tab', () => pick(i))));
      block.append(el('h3', '', '图片素材'), tabs, shown);
      pick(0);
      column.append(block);
    }
    for (const [title, ids] of [
      ['合格示例', guide.passExampleFileIds],
      ['不合格示例', guide.failExampleFileIds],
    ]) {
      if (!ids.length) continue;
      const block = el('section', 'task-guide-block');
      block.append(el('h3', '', title), gallery(ids));
      column.append(block);
    }
    return column;
  }

  // --- the form --------------------------------------------------------------------
  const form = el('form', 'task-promotion-form');
  form.hidden = true;
  form.noValidate = true;
  const inputs = {};
  const fileAreas = {};
  const feedback = el('p', 'task-promotion-feedback');
  const submitButton = button('提交审核', 'primary-button task-promotion-submit');
  submitButton.type = 'submit';

  function say(message, isError = false) {
    feedback.textContent = message || '';
    feedback.classList.toggle('is-error', Boolean(message) && isError);
  }

  function drawFileField(field) {
    const area = fileAreas[field.key];
    const chosen = selected[field.key];
    const full = chosen.length >= field.maxFileCount;
    area.pick.disabled = busy || full;
    area.pickTitle.textContent = full ? '已达到图片数量上限' : chosen.length ? '继续添加截图' : '点击选择截图';
    area.pickHint.textContent = full ? '移除一张后可继续添加' : '也可以将图片拖到这里';
    area.count.textContent = `已选 ${chosen.length} / ${field.maxFileCount}`;
    area.tiles.textContent = '';
    for (const entry of chosen) {
      const tile = el('div', 'task-file-tile');
      const img = document.createElement('img');
      img.src = entry.preview;
      img.alt = entry.file.name;
      const remove = button('×', 'task-file-remove', () => {
        if (busy) return;
        const at = chosen.indexOf(entry);
        if (at >= 0) chosen.splice(at, 1);
        URL.revokeObjectURL(entry.preview);
        previews.delete(entry.preview);
        drawFileField(field);
      });
      remove.setAttribute('aria-label', `移除 ${entry.file.name}`);
      remove.disabled = busy;
      tile.append(img, remove);
      area.tiles.append(tile);
    }
  }

  function takeFiles(field, files) {
    if (busy) return;
    const result = m.addFiles(field, selected[field.key], Array.from(files || []), (file) => api.getPathForFile(file));
    for (const { file, path } of result.added) {
      const preview = URL.createObjectURL(file);
      previews.add(preview);
      selected[field.key].push({ file, path, preview, uploadedId: '' });
    }
    say(result.messages.join(' '), result.messages.length > 0);
    drawFileField(field);
  }

  function fileField(field) {
    const box = el('div', 'task-file-field');
    const picker = document.createElement('input');
    picker.type = 'file';
    picker.multiple = field.maxFileCount > 1;
    picker.accept = field.allowedFileTypes.map((t) => `.${t}`).join(',');
    picker.hidden = true;
    picker.dataset.key = field.key;
    picker.addEventListener('change', () => {
      takeFiles(field, picker.files);
      picker.value = '';
    });
    const pick = button('', 'task-file-pick', () => {
      if (!busy) picker.click();
    });
    const pickTitle = el('strong', '', '点击选择截图');
    const pickHint = el('span', '', '也可以将图片拖到这里');
    pick.append(pickTitle, pickHint);
    pick.addEventListener('dragover', (event) => {
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = busy ? 'none' : 'copy';
    });
    pick.addEventListener('drop', (event) => {
      event.preventDefault();
      if (event.dataTransfer) takeFiles(field, event.dataTransfer.files);
    });
    const limits = el(
      'span',
      'task-file-limits',
      `${field.minFileCount}–${field.maxFileCount} 张 · 每张 ≤ ${field.maxFileSizeMb} MB`,
    );
    const count = el('span', 'task-file-count');
    const meta = el('div', 'task-file-meta');
    meta.append(limits, count);
    const tiles = el('div', 'task-file-tiles');
    box.append(picker, pick, meta, tiles);
    fileAreas[field.key] = { pick, pickTitle, pickHint, count, tiles, picker };
    inputs[field.key] = pick;
    return box;
  }

  for (const field of fields) {
    const row = el('div', `task-form-field task-form-${field.type}`);
    row.dataset.key = field.key;
    row.append(el('label', 'task-form-label', `${field.label}${field.required ? ' *' : ''}`));
    if (field.helperText) row.append(el('p', 'task-form-helper', field.helperText));
    if (field.type === 'file') {
      row.append(fileField(field));
    } else {
      const input = document.createElement(field.type === 'textarea' ? 'textarea' : 'input');
      if (field.type !== 'textarea') input.type = field.type === 'url' ? 'url' : 'text';
      input.maxLength = field.maxLength;
      input.placeholder = field.placeholder || `请输入${field.label}`;
      input.dataset.key = field.key;
      input.className = 'task-form-input';
      inputs[field.key] = input;
      row.append(input);
    }
    form.append(row);
  }
  form.append(feedback, submitButton);
  for (const field of fields) if (field.type === 'file') drawFileField(field);

  // --- records -----------------------------------------------------------------------
  const records = el('section', 'task-promotion-records');
  const recordList = el('div', 'task-record-list');
  records.append(el('h3', '', '提交记录'), recordList);

  function setBusy(on) {
    busy = on;
    controller.closable = !on;
    for (const node of controller.panel.querySelectorAll(
      '.task-promotion-main input, .task-promotion-main textarea, .task-promotion-main button',
    )) {
      node.disabled = on;
    }
    if (!on) for (const field of fields) if (field.type === 'file') drawFileField(field);
  }

  function recordNode(record) {
    const view = m.recordView(record, fields);
    const node = el('article', `task-record status-${view.status === null ? 'none' : view.status}`);
    const head = el('div', 'task-record-head');
    head.append(el('strong', 'task-record-title', view.title));
    if (view.time) head.append(el('span', 'task-record-time', view.time));
    node.append(head);
    if (view.lines.length) for (const line of view.lines) node.append(el('p', 'task-record-line', line));
    else {
      if (view.postUrl) node.append(el('p', 'task-record-line', `发布链接：${view.postUrl}`));
      if (view.content) node.append(el('p', 'task-record-content', view.content));
    }
    const actions = el('div', 'task-record-actions');
    if (view.openable) {
      actions.append(
        button('打开原帖', 'ghost-button task-record-open', () => {
          Promise.resolve()
            .then(() => api.openExternal(view.postUrl))
            .catch((error) => showToast(errorMessage(error), 'error'));
        }),
      );
    }
    if (view.remark) node.append(el('p', 'task-record-remark', `审核意见：${view.remark}`));
    if (view.fileIds.length) node.append(gallery(view.fileIds, 'is-small'));
    if (view.cancellable) {
      actions.append(
        button('撤销提交', 'ghost-button danger task-record-cancel', async () => {
          if (busy) return;
          setBusy(true);
          try {
            await api.cancelTaskSubmission(view.id);
            if (!current()) return;
            showToast('已撤销提交', 'success');
            setBusy(false);
            refreshRecords();
            loadTaskCenterData({ silent: true });
          } catch (error) {
            showToast(errorMessage(error), 'error');
          } finally {
            if (busy && modal === controller) setBusy(false);
          }
        }),
      );
    }
    if (actions.childNodes.length) node.append(actions);
    return node;
  }

  async function refreshRecords() {
    form.hidden = true;
    recordList.textContent = '';
    recordList.append(loadingBlock('正在加载提交记录…'));
    let answer;
    try {
      answer = await api.listTaskSubmissions(code);
    } catch (error) {
      if (!current()) return;
      recordList.textContent = '';
      const box = el('div', 'task-record-error');
      box.append(
        el('p', '', errorMessage(error)),
        button('重试', 'ghost-button task-record-retry', () => refreshRecords()),
      );
      recordList.append(box);
      return;
    }
    if (!current()) return;
    const items = m.answerList(answer);
    const status = m.submissionState(items, task, fields);
    recordList.textContent = '';
    if (!items.length) recordList.append(el('p', 'task-record-empty', status.emptyText));
    for (const item of items) recordList.append(recordNode(item));
    form.hidden = !status.showForm;
  }

  async function submit() {
    if (busy || !current()) return;
    const values = {};
    for (const field of fields) if (field.type !== 'file') values[field.key] = inputs[field.key].value;
    const check = m.checkSubmission(fields, values, selected);
    if (check.error) {
      say(check.error, true);
      if (check.focusKey && inputs[check.focusKey]) inputs[check.focusKey].focus();
      return;
    }
    setBusy(true);
    try {
      const entries = fields.filter((f) => f.type === 'file').flatMap((f) => selected[f.key]);
      for (let i = 0; i < entries.length; i += 1) {
        const entry = entries[i];
        if (entry.uploadedId) continue;
        say(`正在上传图片 ${i + 1}/${entries.length}…`);
        const answer = await api.uploadTaskFile(entry.path);
        if (!current()) throw new Error(m.STALE_DIALOG_MESSAGE);
        const id = taskPromotionText(answer && answer.fileId);
        if (!id) throw new Error('图片上传失败，请重试。');
        entry.uploadedId = id;
      }
      if (!current()) throw new Error(m.STALE_DIALOG_MESSAGE);
      say('正在提交审核…');
      const uploaded = {};
      for (const field of fields)
        if (field.type === 'file') uploaded[field.key] = selected[field.key].map((e) => e.uploadedId);
      await api.submitTaskSubmission(m.buildSubmission(code, fields, check.values, uploaded));
      if (!current()) throw new Error(m.STALE_DIALOG_MESSAGE);
      busy = false;
      controller.closable = true;
      showToast('凭证已提交，等待审核。', 'success');
      controller.close();
      loadTaskCenterData({ silent: true });
    } catch (error) {
      if (modal !== controller) return;
      setBusy(false);
      say(errorMessage(error), true);
    }
  }
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    submit();
  });

  // --- the dialog ----------------------------------------------------------------------
  const top = el('div', 'task-promotion-top');
  const desc = taskPromotionText(task.taskDesc);
  if (desc) top.append(el('p', 'task-promotion-desc', desc));
  top.append(
    el(
      'span',
      'task-promotion-reward',
      `+${typeof task.rewardPoints === 'number' && Number.isFinite(task.rewardPoints) ? task.rewardPoints : 0} 积分`,
    ),
  );
  const columns = el('div', 'task-promotion-columns');
  const main = el('div', 'task-promotion-main');
  main.append(form, records);
  if (m.guideColumnEmpty(guide, copy, groups)) columns.classList.add('is-single');
  else columns.append(guideColumn());
  columns.append(main);
  const body = el('div', 'task-promotion');
  body.append(top, columns);

  const title = taskPromotionText(task.taskName).trim() || '推广任务';
  controller = openModal({
    title,
    size: 'task-promotion-modal',
    body,
    closeGuard: () => !busy,
    onClose: () => {
      for (const url of previews) URL.revokeObjectURL(url);
      previews.clear();
      for (const lightbox of lightboxes) lightbox.close();
    },
  });
  // Dropped files stay inside the dialog, never reaching the page's package import.
  for (const name of ['dragenter', 'dragover', 'drop']) {
    controller.backdrop.addEventListener(name, (event) => {
      event.preventDefault();
      event.stopPropagation();
      if (name === 'dragover' && event.dataTransfer && !event.target.closest('.task-file-pick'))
        event.dataTransfer.dropEffect = 'none';
    });
  }
  refreshRecords();
  return controller;
}
