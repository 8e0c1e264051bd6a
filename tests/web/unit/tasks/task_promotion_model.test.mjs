// Promotion task rules: merged configuration, form fields, guide, copy
// drafts, records, adding files, the checks before a submission and the
// submission sent.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  taskPromotionConfig,
  formFields,
  positiveInt,
  allowedTypes,
  fileIds,
  guideOf,
  copyAssistantOf,
  copyDraft,
  copyBodyText,
  imageGroupsOf,
  recordView,
  submissionState,
  addFiles,
  checkSubmission,
  buildSubmission,
  isWebAddress,
  answerList,
  PICTURE_TYPES,
} from '../../../../web/pages/tasks/task-promotion-model.js';

test('configuration: extConfig, marketingConfig and its content merged, later winning; texts parsed', () => {
  const task = {
    extConfig: '{"a":1,"b":1,"c":1}',
    marketingConfig: { b: 2, c: 2, content: JSON.stringify({ c: 3 }) },
  };
  assert.deepEqual(taskPromotionConfig(task), { a: 1, b: 2, c: 3, content: '{"c":3}' });
  assert.deepEqual(taskPromotionConfig({ extConfig: '[1]', marketingConfig: 'oops' }), {});
  assert.deepEqual(taskPromotionConfig({}), {});
});

test('positive integers and allowed file types', () => {
  for (const [value, expected] of [
    [3.9, 3],
    ['12', 12],
    [0, 7],
    [-2, 7],
    ['x', 7],
    ['', 7],
    [null, 7],
    [true, 7],
    [2 ** 60, 7],
  ]) {
    assert.equal(positiveInt(value, 7), expected, String(value));
  }
  assert.deepEqual(allowedTypes(['.PNG', 'pdf']), ['png']);
  assert.deepEqual(allowedTypes(['pdf']), PICTURE_TYPES);
  assert.deepEqual(allowedTypes(undefined), PICTURE_TYPES);
  assert.deepEqual(allowedTypes(['jpg', '.JPG', 'webp']), ['jpg', 'webp']);
});

test('form fields: keys trimmed, defaults by type, empty keys dropped, sorted by sortNo', () => {
  const fields = formFields({
    submissionConfig: {
      fields: [
        { key: ' postUrl ', type: 'url', required: 'TRUE', sortNo: 5 },
        { key: '  ', label: '无键' },
        { key: 'shots', label: '截图', type: 'file', minFileCount: 2, maxFileCount: 1, maxFileSizeMb: '3', sortNo: 1 },
        { key: 'note', type: 'textarea', required: 'yes' },
        'junk',
      ],
    },
  });
  assert.deepEqual(
    fields.map((f) => f.key),
    ['shots', 'note', 'postUrl'],
  );
  const [shots, note, url] = fields;
  assert.deepEqual([url.label, url.type, url.required, url.maxLength, url.sortNo], ['postUrl', 'url', true, 200, 5]);
  assert.deepEqual([shots.minFileCount, shots.maxFileCount, shots.maxFileSizeMb], [2, 2, 3]);
  assert.deepEqual([note.type, note.required, note.maxLength, note.sortNo], ['textarea', false, 500, 4]);
  assert.equal(formFields({ submissionConfig: '{"fields":[{"key":"k","type":"weird"}]}' })[0].type, 'text');
  assert.deepEqual(formFields({}), []);
});

test('file ids count only as digit texts or numbers', () => {
  assert.deepEqual(fileIds(['12', 34, '5a', -1, 1.5, null, '007']), ['12', '34', '007']);
  assert.deepEqual(fileIds('12'), []);
});

test('guide: steps of both kinds, lists, reject tips without repeats', () => {
  const guide = guideOf({
    guideConfig: {
      intro: '先看这里',
      steps: ['打开社区', { title: '发帖', content: '配图', imageFileIds: ['1'] }, {}, ''],
      screenshotChecklist: ['带上话题'],
      commonRejectTips: ['截图模糊', '链接失效'],
      passExampleFileIds: ['9'],
    },
    reviewConfig: { reviewChecklist: ['可公开访问'], quickRejectReasons: ['链接失效', '内容无关'] },
  });
  assert.deepEqual(guide.steps, [{ text: '打开社区' }, { title: '发帖', content: '配图', imageFileIds: ['1'] }]);
  assert.deepEqual(guide.rejectTips, ['截图模糊', '链接失效', '内容无关']);
  assert.deepEqual(guide.reviewChecklist, ['可公开访问']);
  assert.equal(guide.hasTutorial, true);
  assert.equal(guideOf({ guideConfig: { passExampleFileIds: ['1'] } }).hasTutorial, false);
});

test('copy drafts take titles and bodies in turn and rotate the hashtags', () => {
  const copy = copyAssistantOf({
    copyConfig: {
      titleTemplates: ['T1', 'T2'],
      contentTemplates: ['B1'],
      hashtags: ['#a', '#b', '#c', '#a'],
      hashtagUseCount: 2,
    },
  });
  assert.deepEqual(
    [0, 1, 2, 3].map((i) => copyDraft(copy, i)),
    [
      { title: 'T1', body: 'B1', topics: '#a #b' },
      { title: 'T2', body: 'B1', topics: '#b #c' },
      { title: 'T1', body: 'B1', topics: '#c #a' },
      { title: 'T2', body: 'B1', topics: '#a #b' },
    ],
  );
  assert.equal(copyBodyText(copyDraft(copy, 0)), 'B1\n\n#a #b');
  assert.equal(copyAssistantOf({ copyConfig: { hashtags: ['#x'] } }).useCount, 3);
  assert.equal(copyAssistantOf({}).enabled, false);
});

test('image groups keep those with file ids and name the unnamed', () => {
  const groups = imageGroupsOf({
    imageConfig: {
      groups: [
        { name: '', fileIds: ['1'] },
        { name: '空', fileIds: [] },
        { name: '海报', remark: '任选', fileIds: [2] },
      ],
    },
  });
  assert.deepEqual(groups, [
    { name: '素材组 1', remark: '', fileIds: ['1'] },
    { name: '海报', remark: '任选', fileIds: ['2'] },
  ]);
});

const FIELDS = formFields({
  submissionConfig: {
    fields: [
      { key: 'postUrl', label: '帖子链接', type: 'url', required: true },
      { key: 'nick', label: '昵称' },
      {
        key: 'shots',
        label: '截图',
        type: 'file',
        maxFileCount: 2,
        maxFileSizeMb: 1,
        allowedFileTypes: ['png', 'jpg'],
      },
    ],
  },
});

test('records: status names, values by field, the post link, withdrawal only when allowed', () => {
  const fmt = (d) => `T${d.getTime()}`;
  const a = recordView(
    {
      status: 0,
      createTime: '1700000000000',
      canCancel: true,
      submissionId: 77,
      submitExt: JSON.stringify({ fieldValues: { postUrl: 'https://bbs.example/p/1', nick: '蕨友' } }),
      fileIds: ['3'],
    },
    FIELDS,
    fmt,
  );
  assert.deepEqual(
    [a.title, a.time, a.lines, a.postUrl, a.openable, a.cancellable, a.id, a.fileIds],
    [
      '待审核',
      'T1700000000000',
      ['帖子链接：https://bbs.example/p/1', '昵称：蕨友'],
      'https://bbs.example/p/1',
      true,
      true,
      '77',
      ['3'],
    ],
  );

  const b = recordView(
    {
      status: 2,
      statusText: '已驳回',
      createTime: '昨天',
      submitContent: '原文',
      reviewRemark: '截图不清',
      submitExt: 'bad',
    },
    FIELDS,
    fmt,
  );
  assert.deepEqual(
    [b.title, b.time, b.lines, b.content, b.remark, b.cancellable, b.openable],
    ['已驳回', '昨天', [], '原文', '截图不清', false, false],
  );
  assert.equal(recordView({ status: 0, canCancel: true }, FIELDS).cancellable, false, 'no id, no withdrawal');
  assert.equal(recordView({ status: 9 }, FIELDS).title, '提交记录');
  assert.equal(recordView({ submitExt: { postUrl: 'https://x.example' } }, FIELDS).postUrl, 'https://x.example');
});

test('the form is offered by the latest record, else by the task', () => {
  const cases = [
    [[{ status: 0 }], {}, false],
    [[{ status: 1 }], {}, false],
    [[{ status: 2 }, { status: 0 }], {}, true],
    [[{ status: 3 }], {}, true],
    [[], {}, true],
    [[], { canSubmit: false }, false],
    [[], { submissionStatus: 0 }, false],
    [[], { completed: true }, false],
    [[], { reviewMode: 'auto' }, false],
    [[], { reviewMode: 'manual' }, true],
  ];
  for (const [records, task, shown] of cases) {
    assert.equal(submissionState(records, task, FIELDS).showForm, shown, JSON.stringify([records, task]));
  }
  assert.equal(submissionState([], {}, []).showForm, false);
  assert.equal(submissionState([], {}, []).emptyText, '当前任务未配置提交凭证表单。');
  assert.equal(submissionState([], {}, FIELDS).emptyText, '暂无提交记录。');
});

test('adding files: type and size, unreadable, repeats skipped, the count limit ends the adding', () => {
  const shots = FIELDS.find((f) => f.key === 'shots');
  const file = (name, size = 100, lastModified = 1) => ({ name, size, lastModified });
  const a = file('a.PNG');
  const result = addFiles(
    shots,
    [],
    [
      a,
      file('b.gif'),
      file('c.jpg', 0),
      file('d.jpg', 2 * 1024 * 1024),
      file('e.jpg', 5, 2),
      { ...a },
      file('f.png', 1, 3),
      file('g.png', 1, 4),
    ],
    (f) => (f.name === 'e.jpg' ? null : f),
  );
  assert.deepEqual(
    result.added.map((e) => e.file.name),
    ['a.PNG', 'f.png'],
  );
  assert.deepEqual(result.messages, [
    'b.gif 的格式或大小不符合要求。',
    'c.jpg 的格式或大小不符合要求。',
    'd.jpg 的格式或大小不符合要求。',
    '无法读取 e.jpg，请重新选择。',
    '截图最多选择 2 张。',
  ]);
});

test('checks before a submission', () => {
  const shot = [{ file: {} }];
  const strict = formFields({
    submissionConfig: { fields: [{ key: 'shots', label: '截图', type: 'file', required: true, minFileCount: 2 }] },
  });
  const cases = [
    [FIELDS, { postUrl: ' ', nick: '' }, { shots: [] }, '请填写帖子链接。'],
    [FIELDS, { postUrl: 'bbs.example/p', nick: '' }, { shots: [] }, '请填写有效的帖子链接。'],
    [strict, {}, { shots: shot }, '截图至少需要 2 张图片。'],
    [strict, {}, { shots: [] }, '截图至少需要 2 张图片。'],
    [formFields({ submissionConfig: { fields: [{ key: 'n' }] } }), { n: '  ' }, {}, '请至少填写一项凭证或上传图片。'],
  ];
  for (const [fields, values, files, error] of cases) assert.equal(checkSubmission(fields, values, files).error, error);
  assert.deepEqual(checkSubmission(FIELDS, { postUrl: ' https://bbs.example/p/1 ', nick: '' }, { shots: [] }), {
    values: { postUrl: 'https://bbs.example/p/1', nick: '' },
  });
});

test('the submission carries the text lines, the field values, the files by field and the post link', () => {
  const sent = buildSubmission(
    'PROMO',
    FIELDS,
    { postUrl: 'https://bbs.example/p/1', nick: '' },
    { shots: ['11', '12'] },
  );
  assert.deepEqual(sent, {
    taskCode: 'PROMO',
    submitContent: '帖子链接：https://bbs.example/p/1',
    submitExt: JSON.stringify({
      fieldValues: { postUrl: 'https://bbs.example/p/1' },
      fileFieldValues: { shots: ['11', '12'] },
      postUrl: 'https://bbs.example/p/1',
    }),
    fileIds: ['11', '12'],
  });
});

test('web addresses and list answers', () => {
  for (const [value, ok] of [
    ['https://a.example/x', true],
    ['http://a.example', true],
    ['ftp://a.example', false],
    ['https://', false],
    ['a.example', false],
    ['https://a b', false],
  ]) {
    assert.equal(isWebAddress(value), ok, value);
  }
  assert.deepEqual(answerList([{ a: 1 }, 2]), [{ a: 1 }]);
  assert.deepEqual(answerList({ records: [{ a: 1 }] }), [{ a: 1 }]);
  assert.deepEqual(answerList(null), []);
});
