// The promotion task dialog: the guide, the copy assistant, image materials
// and examples on the left; the evidence form and the earlier submissions on
// the right. Screenshots are uploaded one by one before the submission is
// sent. Classic script, loaded after the task center's; the rules live in
// pages/tasks/task-promotion-model.
//
// The dialog's steps live in a block (strict code scopes functions declared
// in a block); the names above it and `buildTaskPromotionDialog` are the
// script's globals.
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

// The dialog: one state object `d` (the task's rules, the chosen files, the
// form's inputs, the busy switch and the modal) and the steps of it.
{
  // The answers of an earlier dialog, or of another account, are dropped.
  const current = (d) => d.controller !== null && modal === d.controller && taskCenterSessionKey() === d.sessionKey;

  // --- galleries ---------------------------------------------------------------
  function fillGallery(d, box, ids, answer) {
    const byId = new Map(d.m.answerList(answer).map((file) => [taskPromotionText(file.fileId), file]));
    box.textContent = '';
    for (const id of ids) {
      const file = byId.get(id);
      if (!file || !d.m.isWebAddress(taskPromotionText(file.fileUrl))) continue;
      const name = taskPromotionText(file.originalName) || '图片';
      const thumb = button('', 'task-gallery-thumb', () => {
        const lightbox = openTaskLightbox(file.fileUrl, name);
        d.lightboxes.add(lightbox);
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
  }

  function gallery(d, ids, className = '') {
    const box = el('div', `task-promotion-gallery${className ? ` ${className}` : ''}`);
    box.append(el('p', 'task-gallery-note', '正在加载图片…'));
    Promise.resolve()
      .then(() => api.resolveTaskFiles(ids))
      .then(
        (answer) => {
          if (current(d)) fillGallery(d, box, ids, answer);
        },
        (error) => {
          if (!current(d)) return;
          box.textContent = '';
          box.append(el('p', 'task-gallery-note is-error', errorMessage(error)));
        },
      );
    return box;
  }

  function guideList(title, items) {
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
  function tutorialBlock(d) {
    const { guide } = d;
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
          if (step.imageFileIds.length) li.append(gallery(d, step.imageFileIds));
        }
        ol.append(li);
      }
      block.append(ol);
    }
    for (const part of [
      guideList('截图清单', guide.screenshotChecklist),
      guideList('审核要求', guide.reviewChecklist),
      guideList('常见驳回原因', guide.rejectTips),
    ])
      if (part) block.append(part);
    return block;
  }

  function copyAssistantBlock(d) {
    const { m, copy } = d;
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
    return block;
  }

  function imageGroupsBlock(d) {
    const { groups } = d;
    const block = el('section', 'task-guide-block task-image-groups');
    const tabs = el('div', 'task-image-group-tabs');
    const shown = el('div', 'task-image-group');
    const pick = (i) => {
      Array.from(tabs.children).forEach((b, j) => b.classList.toggle('active', i === j));
      shown.textContent = '';
      if (groups[i].remark) shown.append(el('p', 'task-image-remark', groups[i].remark));
      shown.append(gallery(d, groups[i].fileIds));
    };
    groups.forEach((group, i) => tabs.append(button(group.name, 'task-image-group-tab', () => pick(i))));
    block.append(el('h3', '', '图片素材'), tabs, shown);
    pick(0);
    return block;
  }

  function guideColumn(d) {
    const { guide } = d;
    const column = el('div', 'task-promotion-guide');
    if (guide.hasTutorial) column.append(tutorialBlock(d));
    if (d.copy.enabled) column.append(copyAssistantBlock(d));
    if (d.groups.length) column.append(imageGroupsBlock(d));
    for (const [title, ids] of [
      ['合格示例', guide.passExampleFileIds],
      ['不合格示例', guide.failExampleFileIds],
    ]) {
      if (!ids.length) continue;
      const block = el('section', 'task-guide-block');
      block.append(el('h3', '', title), gallery(d, ids));
      column.append(block);
    }
    return column;
  }

  // --- the form --------------------------------------------------------------------
  function say(d, message, isError = false) {
    d.feedback.textContent = message || '';
    d.feedback.classList.toggle('is-error', Boolean(message) && isError);
  }

  const fileFields = (d) => d.fields.filter((field) => field.type === 'file');

  function fileTile(d, field, entry) {
    const chosen = d.selected[field.key];
    const tile = el('div', 'task-file-tile');
    const img = document.createElement('img');
    img.src = entry.preview;
    img.alt = entry.file.name;
    const remove = button('×', 'task-file-remove', () => {
      if (d.busy) return;
      const at = chosen.indexOf(entry);
      if (at >= 0) chosen.splice(at, 1);
      URL.revokeObjectURL(entry.preview);
      d.previews.delete(entry.preview);
      drawFileField(d, field);
    });
    remove.setAttribute('aria-label', `移除 ${entry.file.name}`);
    remove.disabled = d.busy;
    tile.append(img, remove);
    return tile;
  }

  function drawFileField(d, field) {
    const area = d.fileAreas[field.key];
    const chosen = d.selected[field.key];
    const full = chosen.length >= field.maxFileCount;
    area.pick.disabled = d.busy || full;
    area.pickTitle.textContent = full ? '已达到图片数量上限' : chosen.length ? '继续添加截图' : '点击选择截图';
    area.pickHint.textContent = full ? '移除一张后可继续添加' : '也可以将图片拖到这里';
    area.count.textContent = `已选 ${chosen.length} / ${field.maxFileCount}`;
    area.tiles.textContent = '';
    for (const entry of chosen) area.tiles.append(fileTile(d, field, entry));
  }

  function takeFiles(d, field, files) {
    if (d.busy) return;
    const chosen = d.selected[field.key];
    const result = d.m.addFiles(field, chosen, Array.from(files || []), (file) => api.getPathForFile(file));
    for (const { file, path } of result.added) {
      const preview = URL.createObjectURL(file);
      d.previews.add(preview);
      chosen.push({ file, path, preview, uploadedId: '' });
    }
    say(d, result.messages.join(' '), result.messages.length > 0);
    drawFileField(d, field);
  }

  function fileField(d, field) {
    const box = el('div', 'task-file-field');
    const picker = document.createElement('input');
    picker.type = 'file';
    picker.multiple = field.maxFileCount > 1;
    picker.accept = field.allowedFileTypes.map((t) => `.${t}`).join(',');
    picker.hidden = true;
    picker.dataset.key = field.key;
    picker.addEventListener('change', () => {
      takeFiles(d, field, picker.files);
      picker.value = '';
    });
    const pick = button('', 'task-file-pick', () => {
      if (!d.busy) picker.click();
    });
    const pickTitle = el('strong', '', '点击选择截图');
    const pickHint = el('span', '', '也可以将图片拖到这里');
    pick.append(pickTitle, pickHint);
    pick.addEventListener('dragover', (event) => {
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = d.busy ? 'none' : 'copy';
    });
    pick.addEventListener('drop', (event) => {
      event.preventDefault();
      if (event.dataTransfer) takeFiles(d, field, event.dataTransfer.files);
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
    d.fileAreas[field.key] = { pick, pickTitle, pickHint, count, tiles, picker };
    d.inputs[field.key] = pick;
    return box;
  }

  function textInput(d, field) {
    const input = document.createElement(field.type === 'textarea' ? 'textarea' : 'input');
    if (field.type !== 'textarea') input.type = field.type === 'url' ? 'url' : 'text';
    input.maxLength = field.maxLength;
    input.placeholder = field.placeholder || `请输入${field.label}`;
    input.dataset.key = field.key;
    input.className = 'task-form-input';
    d.inputs[field.key] = input;
    return input;
  }

  function buildForm(d) {
    const { form } = d;
    form.hidden = true;
    form.noValidate = true;
    for (const field of d.fields) {
      const row = el('div', `task-form-field task-form-${field.type}`);
      row.dataset.key = field.key;
      row.append(el('label', 'task-form-label', `${field.label}${field.required ? ' *' : ''}`));
      if (field.helperText) row.append(el('p', 'task-form-helper', field.helperText));
      row.append(field.type === 'file' ? fileField(d, field) : textInput(d, field));
      form.append(row);
    }
    const submitButton = button('提交审核', 'primary-button task-promotion-submit');
    submitButton.type = 'submit';
    form.append(d.feedback, submitButton);
    for (const field of fileFields(d)) drawFileField(d, field);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      submit(d);
    });
  }

  // --- records -----------------------------------------------------------------------
  function setBusy(d, on) {
    d.busy = on;
    d.controller.closable = !on;
    for (const node of d.controller.panel.querySelectorAll(
      '.task-promotion-main input, .task-promotion-main textarea, .task-promotion-main button',
    )) {
      node.disabled = on;
    }
    if (!on) for (const field of fileFields(d)) drawFileField(d, field);
  }

  async function cancelRecord(d, id) {
    if (d.busy) return;
    setBusy(d, true);
    try {
      await api.cancelTaskSubmission(id);
      if (!current(d)) return;
      showToast('已撤销提交', 'success');
      setBusy(d, false);
      refreshRecords(d);
      loadTaskCenterData({ silent: true });
    } catch (error) {
      showToast(errorMessage(error), 'error');
    } finally {
      if (d.busy && modal === d.controller) setBusy(d, false);
    }
  }

  function recordNode(d, record) {
    const view = d.m.recordView(record, d.fields);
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
    if (view.fileIds.length) node.append(gallery(d, view.fileIds, 'is-small'));
    if (view.cancellable) {
      actions.append(button('撤销提交', 'ghost-button danger task-record-cancel', () => cancelRecord(d, view.id)));
    }
    if (actions.childNodes.length) node.append(actions);
    return node;
  }

  async function refreshRecords(d) {
    const { form, recordList } = d;
    form.hidden = true;
    recordList.textContent = '';
    recordList.append(loadingBlock('正在加载提交记录…'));
    let answer;
    try {
      answer = await api.listTaskSubmissions(d.code);
    } catch (error) {
      if (!current(d)) return;
      recordList.textContent = '';
      const box = el('div', 'task-record-error');
      box.append(
        el('p', '', errorMessage(error)),
        button('重试', 'ghost-button task-record-retry', () => refreshRecords(d)),
      );
      recordList.append(box);
      return;
    }
    if (!current(d)) return;
    const items = d.m.answerList(answer);
    const status = d.m.submissionState(items, d.task, d.fields);
    recordList.textContent = '';
    if (!items.length) recordList.append(el('p', 'task-record-empty', status.emptyText));
    for (const item of items) recordList.append(recordNode(d, item));
    form.hidden = !status.showForm;
  }

  // --- submitting --------------------------------------------------------------------
  // Each screenshot not yet uploaded is uploaded in turn; the ids stay on the
  // entries, so a retry sends only what is missing.
  async function uploadScreenshots(d) {
    const entries = fileFields(d).flatMap((f) => d.selected[f.key]);
    for (let i = 0; i < entries.length; i += 1) {
      const entry = entries[i];
      if (entry.uploadedId) continue;
      say(d, `正在上传图片 ${i + 1}/${entries.length}…`);
      const answer = await api.uploadTaskFile(entry.path);
      if (!current(d)) throw new Error(d.m.STALE_DIALOG_MESSAGE);
      const id = taskPromotionText(answer && answer.fileId);
      if (!id) throw new Error('图片上传失败，请重试。');
      entry.uploadedId = id;
    }
  }

  async function submit(d) {
    const { m, fields, controller } = d;
    if (d.busy || !current(d)) return;
    const values = {};
    for (const field of fields) if (field.type !== 'file') values[field.key] = d.inputs[field.key].value;
    const check = m.checkSubmission(fields, values, d.selected);
    if (check.error) {
      say(d, check.error, true);
      if (check.focusKey && d.inputs[check.focusKey]) d.inputs[check.focusKey].focus();
      return;
    }
    setBusy(d, true);
    try {
      await uploadScreenshots(d);
      if (!current(d)) throw new Error(m.STALE_DIALOG_MESSAGE);
      say(d, '正在提交审核…');
      const uploaded = {};
      for (const field of fileFields(d)) uploaded[field.key] = d.selected[field.key].map((e) => e.uploadedId);
      await api.submitTaskSubmission(m.buildSubmission(d.code, fields, check.values, uploaded));
      if (!current(d)) throw new Error(m.STALE_DIALOG_MESSAGE);
      d.busy = false;
      controller.closable = true;
      showToast('凭证已提交，等待审核。', 'success');
      controller.close();
      loadTaskCenterData({ silent: true });
    } catch (error) {
      if (modal !== controller) return;
      setBusy(d, false);
      say(d, errorMessage(error), true);
    }
  }

  // --- the dialog ----------------------------------------------------------------------
  function dialogBody(d) {
    const { task } = d;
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
    const records = el('section', 'task-promotion-records');
    records.append(el('h3', '', '提交记录'), d.recordList);
    const columns = el('div', 'task-promotion-columns');
    const main = el('div', 'task-promotion-main');
    main.append(d.form, records);
    if (d.m.guideColumnEmpty(d.guide, d.copy, d.groups)) columns.classList.add('is-single');
    else columns.append(guideColumn(d));
    columns.append(main);
    const body = el('div', 'task-promotion');
    body.append(top, columns);
    return body;
  }

  function openDialog(d, body) {
    const controller = openModal({
      title: taskPromotionText(d.task.taskName).trim() || '推广任务',
      size: 'task-promotion-modal',
      body,
      closeGuard: () => !d.busy,
      onClose: () => {
        for (const url of d.previews) URL.revokeObjectURL(url);
        d.previews.clear();
        for (const lightbox of d.lightboxes) lightbox.close();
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
    return controller;
  }

  function promotionState(task, m, sessionKey) {
    const config = m.taskPromotionConfig(task);
    const fields = m.formFields(config);
    const selected = {};
    for (const field of fields) if (field.type === 'file') selected[field.key] = [];
    return {
      task,
      m,
      sessionKey,
      code: taskPromotionText(task.taskCode) || taskPromotionText(task.taskId),
      fields,
      guide: m.guideOf(config),
      copy: m.copyAssistantOf(config),
      groups: m.imageGroupsOf(config),
      selected, // field key → the chosen screenshots
      previews: new Set(), // object URLs of the screenshots' tiles
      lightboxes: new Set(),
      busy: false,
      controller: null,
      inputs: {}, // field key → the element focused when it is wrong
      fileAreas: {},
      form: el('form', 'task-promotion-form'),
      feedback: el('p', 'task-promotion-feedback'),
      recordList: el('div', 'task-record-list'),
    };
  }

  function buildTaskPromotionDialog(task, m, sessionKey) {
    const d = promotionState(task, m, sessionKey);
    buildForm(d);
    d.controller = openDialog(d, dialogBody(d));
    refreshRecords(d);
    return d.controller;
  }

  window.buildTaskPromotionDialog = buildTaskPromotionDialog;
}
