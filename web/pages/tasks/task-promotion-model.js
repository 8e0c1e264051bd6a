// The promotion task dialog's rules without the page: the task's merged
// configuration, the evidence form's fields, the guide, the copy assistant's
// drafts, image groups, submission records, which files may be added, the
// checks before a submission and the submission itself. Pure functions.

import { isObject } from '../../utils/values.js';

export const PICTURE_TYPES = Object.freeze(['jpg', 'jpeg', 'png', 'webp', 'gif', 'bmp']);
export const SUBMISSION_STATUS_NAMES = Object.freeze(['待审核', '审核通过', '审核驳回', '已撤销']);
export const STALE_DIALOG_MESSAGE = '任务窗口或登录状态已变更，请重新打开任务。';
const MIB = 1024 * 1024;

function text(value) {
  return typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : '';
}

function texts(list) {
  return Array.isArray(list)
    ? list
        .map(text)
        .map((t) => t.trim())
        .filter(Boolean)
    : [];
}

function unique(list) {
  return [...new Set(list)];
}

// An object, or the JSON text of one; anything else is empty.
export function configSource(value) {
  if (isObject(value)) return value;
  if (typeof value === 'string') {
    try {
      const parsed = JSON.parse(value);
      return isObject(parsed) ? parsed : {};
    } catch (_) {
      return {};
    }
  }
  return {};
}

// extConfig, then marketingConfig, then its content; later sources win.
export function taskPromotionConfig(task) {
  const ext = configSource(task && task.extConfig);
  const marketing = configSource(task && task.marketingConfig);
  const content = configSource(marketing.content);
  return { ...ext, ...marketing, ...content };
}

// The whole part of a value when that is a safe integer above 0, else the default.
export function positiveInt(value, fallback) {
  if (typeof value !== 'number' && typeof value !== 'string') return fallback;
  if (typeof value === 'string' && !value.trim()) return fallback;
  const whole = Math.trunc(Number(value));
  return Number.isSafeInteger(whole) && whole > 0 ? whole : fallback;
}

function requiredFlag(value) {
  return value === true || (typeof value === 'string' && value.trim().toLowerCase() === 'true');
}

export function allowedTypes(list) {
  const types = Array.isArray(list)
    ? unique(
        list
          .filter((t) => typeof t === 'string')
          .map((t) => t.trim().toLowerCase().replace(/^\./, ''))
          .filter((t) => PICTURE_TYPES.includes(t)),
      )
    : [];
  return types.length ? types : [...PICTURE_TYPES];
}

// The evidence form's fields, in their sort order.
export function formFields(config) {
  const submission = configSource(config && config.submissionConfig);
  const entries = Array.isArray(submission.fields) ? submission.fields : [];
  const fields = [];
  entries.forEach((entry, index) => {
    if (!isObject(entry) || typeof entry.key !== 'string' || !entry.key.trim()) return;
    const key = entry.key.trim();
    const type = ['file', 'textarea', 'url'].includes(entry.type) ? entry.type : 'text';
    const minFileCount = positiveInt(entry.minFileCount, 1);
    fields.push({
      key,
      label: text(entry.label).trim() || key,
      type,
      required: requiredFlag(entry.required),
      sortNo: positiveInt(entry.sortNo, index + 1),
      maxLength: positiveInt(entry.maxLength, type === 'textarea' ? 500 : 200),
      minFileCount,
      maxFileCount: Math.max(minFileCount, positiveInt(entry.maxFileCount, 9)),
      maxFileSizeMb: positiveInt(entry.maxFileSizeMb, 5),
      allowedFileTypes: allowedTypes(entry.allowedFileTypes),
      helperText: text(entry.helperText),
      placeholder: text(entry.placeholder),
    });
  });
  return fields
    .map((field, order) => ({ field, order }))
    .sort((a, b) => a.field.sortNo - b.field.sortNo || a.order - b.order)
    .map(({ field }) => field);
}

// File ids: texts or numbers made of decimal digits.
export function fileIds(list) {
  if (!Array.isArray(list)) return [];
  return list
    .map((id) => (typeof id === 'number' && Number.isSafeInteger(id) && id >= 0 ? String(id) : id))
    .filter((id) => typeof id === 'string' && /^\d+$/.test(id));
}

export function guideOf(config) {
  const guide = configSource(config && config.guideConfig);
  const review = configSource(config && config.reviewConfig);
  const steps = (Array.isArray(guide.steps) ? guide.steps : [])
    .map((step) => {
      if (typeof step === 'string') return step.trim() ? { text: step } : null;
      if (!isObject(step)) return null;
      const item = { title: text(step.title), content: text(step.content), imageFileIds: fileIds(step.imageFileIds) };
      return item.title || item.content || item.imageFileIds.length ? item : null;
    })
    .filter(Boolean);
  const result = {
    intro: text(guide.intro),
    steps,
    screenshotChecklist: texts(guide.screenshotChecklist),
    reviewChecklist: texts(review.reviewChecklist),
    rejectTips: unique([...texts(guide.commonRejectTips), ...texts(review.quickRejectReasons)]),
    passExampleFileIds: fileIds(guide.passExampleFileIds),
    failExampleFileIds: fileIds(guide.failExampleFileIds),
  };
  result.hasTutorial = Boolean(
    result.intro.trim() ||
    steps.length ||
    result.screenshotChecklist.length ||
    result.reviewChecklist.length ||
    result.rejectTips.length,
  );
  return result;
}

export function copyAssistantOf(config) {
  const copy = configSource(config && config.copyConfig);
  const result = {
    titles: texts(copy.titleTemplates),
    contents: texts(copy.contentTemplates),
    hashtags: unique(texts(copy.hashtags)),
    useCount: positiveInt(copy.hashtagUseCount, 3),
  };
  result.enabled = Boolean(result.titles.length || result.contents.length || result.hashtags.length);
  return result;
}

// The i-th draft: titles and bodies in turn, hashtags rotated left by i.
export function copyDraft(copy, i) {
  const pick = (list) => (list.length ? list[i % list.length] : '');
  const tags = copy.hashtags;
  const shift = tags.length ? i % tags.length : 0;
  const topics = [...tags.slice(shift), ...tags.slice(0, shift)].slice(0, copy.useCount).join(' ');
  return { title: pick(copy.titles), body: pick(copy.contents), topics };
}

export function copyBodyText(draft) {
  return [draft.body, draft.topics].filter(Boolean).join('\n\n');
}

export function imageGroupsOf(config) {
  const images = configSource(config && config.imageConfig);
  const groups = Array.isArray(images.groups) ? images.groups : [];
  return groups
    .filter(isObject)
    .map((group) => ({ group, ids: fileIds(group.fileIds) }))
    .filter(({ ids }) => ids.length)
    .map(({ group, ids }, index) => ({
      name: text(group.name).trim() || `素材组 ${index + 1}`,
      remark: text(group.remark),
      fileIds: ids,
    }));
}

export function guideColumnEmpty(guide, copy, groups) {
  return (
    !guide.hasTutorial &&
    !copy.enabled &&
    !groups.length &&
    !guide.passExampleFileIds.length &&
    !guide.failExampleFileIds.length
  );
}

export function isWebAddress(value) {
  if (typeof value !== 'string' || !/^https?:\/\/\S+$/i.test(value.trim())) return false;
  try {
    const url = new URL(value.trim());
    return Boolean(url.hostname);
  } catch (_) {
    return false;
  }
}

export function recordStatus(value) {
  return typeof value === 'number' && [0, 1, 2, 3].includes(value) ? value : null;
}

// A list answer: the array itself, or the array under a usual member.
export function answerList(answer, names = ['records', 'list', 'items', 'rows', 'files']) {
  if (Array.isArray(answer)) return answer.filter(isObject);
  if (isObject(answer)) {
    for (const name of names) if (Array.isArray(answer[name])) return answer[name].filter(isObject);
  }
  return [];
}

function readTime(value, formatTime) {
  const raw = text(value);
  if (!raw) return '';
  const ms = /^\d+$/.test(raw) ? Number(raw) : Date.parse(raw);
  if (!Number.isFinite(ms)) return raw;
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? raw : formatTime(date);
}

export function defaultTimeFormat(date) {
  return date.toLocaleString('zh-CN', { hour12: false });
}

// What one submission record shows.
export function recordView(record, fields, formatTime = defaultTimeFormat) {
  const status = recordStatus(record.status);
  const ext = configSource(record.submitExt);
  const values = isObject(ext.fieldValues) ? ext.fieldValues : ext;
  const lines = fields
    .filter((f) => f.type !== 'file')
    .map((f) => [f.label, text(values[f.key]).trim()])
    .filter(([, value]) => value)
    .map(([label, value]) => `${label}：${value}`);
  const firstUrl = fields.find((f) => f.type === 'url');
  const postUrl = text(ext.postUrl).trim() || (firstUrl ? text(values[firstUrl.key]).trim() : '');
  const id = text(record.submissionId);
  return {
    title: text(record.statusText).trim() || (status === null ? '提交记录' : SUBMISSION_STATUS_NAMES[status]),
    status,
    time: readTime(record.createTime, formatTime),
    lines,
    postUrl,
    content: text(record.submitContent),
    openable: isWebAddress(postUrl),
    remark: text(record.reviewRemark),
    fileIds: fileIds(record.fileIds),
    cancellable: status === 0 && (record.canCancel === true || record.canCancel === 1) && Boolean(id),
    id,
  };
}

// Whether the form is offered, from the records and the task.
export function submissionState(records, task, fields) {
  const latest = records.length ? recordStatus(records[0].status) : recordStatus(task && task.submissionStatus);
  const canSubmit = records.length ? latest === 2 || latest === 3 : !(task && task.canSubmit === false);
  const mode = task ? task.reviewMode : undefined;
  const manual = mode === undefined || mode === null || mode === '' || mode === 'manual';
  const done = Boolean(task && (task.completed === true || task.claimed === true));
  const showForm = manual && fields.length > 0 && canSubmit && latest !== 0 && latest !== 1 && !done;
  const emptyText = fields.length ? '暂无提交记录。' : '当前任务未配置提交凭证表单。';
  return { latest, canSubmit, showForm, emptyText };
}

export function fileExtension(name) {
  const value = typeof name === 'string' ? name : '';
  const dot = value.lastIndexOf('.');
  return dot < 0 ? '' : value.slice(dot + 1).toLowerCase();
}

export function sameFile(a, b) {
  return a === b || (a.name === b.name && a.size === b.size && a.lastModified === b.lastModified);
}

// Adds picked or dropped files to a file field's selection. `chosen` holds
// {file} entries; `readPath`(file) answers the bridge's file or null.
// → {added: [{file, path}], messages: [texts]}
export function addFiles(field, chosen, files, readPath) {
  const added = [];
  const messages = [];
  for (const file of files) {
    const name = file && typeof file.name === 'string' ? file.name : '';
    const size = file && typeof file.size === 'number' ? file.size : 0;
    if (!field.allowedFileTypes.includes(fileExtension(name)) || size <= 0 || size > field.maxFileSizeMb * MIB) {
      messages.push(`${name} 的格式或大小不符合要求。`);
      continue;
    }
    const path = readPath(file);
    if (!path) {
      messages.push(`无法读取 ${name}，请重新选择。`);
      continue;
    }
    if ([...chosen, ...added].some((entry) => sameFile(entry.file, file))) continue;
    if (chosen.length + added.length >= field.maxFileCount) {
      messages.push(`${field.label}最多选择 ${field.maxFileCount} 张。`);
      break;
    }
    added.push({ file, path });
  }
  return { added, messages };
}

// Checks before a submission. values: key → typed text; files: key → entries.
// → {error, focusKey} or {values: key → trimmed text}
export function checkSubmission(fields, values, files) {
  const trimmed = {};
  let anything = false;
  for (const field of fields) {
    if (field.type === 'file') {
      const count = (files[field.key] || []).length;
      if ((field.required || count > 0) && count < field.minFileCount) {
        return { error: `${field.label}至少需要 ${field.minFileCount} 张图片。`, focusKey: field.key };
      }
      if (count) anything = true;
      continue;
    }
    const value = text(values[field.key]).trim();
    if (field.required && !value) return { error: `请填写${field.label}。`, focusKey: field.key };
    if (field.type === 'url' && value && !isWebAddress(value))
      return { error: `请填写有效的${field.label}。`, focusKey: field.key };
    trimmed[field.key] = value;
    if (value) anything = true;
  }
  if (!anything) return { error: '请至少填写一项凭证或上传图片。', focusKey: null };
  return { values: trimmed };
}

// The submission: uploaded: key → ids of that field's files, in order.
export function buildSubmission(taskCode, fields, values, uploaded) {
  const fieldValues = {};
  const fileFieldValues = {};
  const lines = [];
  const ids = [];
  let postUrl = '';
  for (const field of fields) {
    if (field.type === 'file') {
      const list = uploaded[field.key] || [];
      if (list.length) fileFieldValues[field.key] = [...list];
      ids.push(...list);
      continue;
    }
    const value = values[field.key] || '';
    if (!value) continue;
    fieldValues[field.key] = value;
    lines.push(`${field.label}：${value}`);
    if (field.type === 'url' && !postUrl) postUrl = value;
  }
  return {
    taskCode,
    submitContent: lines.join('\n'),
    submitExt: JSON.stringify({ fieldValues, fileFieldValues, postUrl }),
    fileIds: ids,
  };
}
