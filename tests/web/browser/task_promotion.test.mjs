// The promotion task dialog on the real main page over a fake native host:
// the guide and copy assistant, the lightbox, evidence uploads with retries,
// and records with a withdrawal.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';
import { answerFrom, mainHost } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

const SESSION = { token: 'session-7', subAccountId: 7 };
const PNG = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');

const PROMO = {
  taskId: 'promo_post',
  taskCode: 'PROMO_POST',
  taskName: '分享到社区',
  taskDesc: '发一篇使用心得',
  taskType: 4,
  rewardPoints: 50,
  extConfig: {
    guideConfig: {
      intro: '三步完成',
      steps: ['打开社区', { title: '发帖', content: '附上截图' }],
      passExampleFileIds: ['901', 'x'],
    },
    copyConfig: {
      titleTemplates: ['我的桌面猫'],
      contentTemplates: ['每天都有猫陪着'],
      hashtags: ['#蕨芯', '#桌宠', '#效率'],
      hashtagUseCount: 2,
    },
  },
  marketingConfig: JSON.stringify({
    submissionConfig: {
      fields: [
        { key: 'postUrl', label: '帖子链接', type: 'url', required: true },
        { key: 'shots', label: '截图', type: 'file', maxFileCount: 3, allowedFileTypes: ['png'] },
      ],
    },
  }),
};

function host(network) {
  const host = mainHost({
    snapshot: { ready: true, session: SESSION, products: [], store: { products: [] } },
    commands: { network: (args) => answerFrom(network, args) },
  });
  return { handler: host.handler, of: (action) => host.of('network').filter((c) => c.action === action) };
}

async function openDialog(h) {
  const view = await session.openPage('/', { label: 'main', handler: h.handler });
  const { page } = view;
  await page.waitForFunction(() => typeof openTaskCenterPromotion === 'function' && taskCenter !== null);
  await page.waitForFunction(() => !document.getElementById('boot-loading'), null, { timeout: 20000 });
  await page.click('#tab-task-center');
  await page.click('.task-tab[data-tab="promotion"]');
  await page.click('[data-task-id="promo_post"] .task-action');
  await page.waitForSelector('.task-promotion-modal');
  return view;
}

async function until(check, what, ms = 15000) {
  for (const end = Date.now() + ms; Date.now() < end;) {
    if (check()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  if (!check()) assert.fail(`timed out waiting for ${what}`);
}

const TASKS = { points: { current: 0, total: 0 }, promotionTasks: [PROMO] };

test('guide, copy drafts and copying, example gallery with its lightbox', async () => {
  const h = host({
    tasks: TASKS,
    submissions: [],
    resolve: (ids) =>
      ids.map((id) => ({ fileId: id, fileUrl: `http://127.0.0.1:9/${id}.png`, originalName: `示例${id}` })),
  });
  const view = await openDialog(h);
  const { page } = view;
  try {
    assert.equal(await page.textContent('.modal-head h2'), '分享到社区');
    assert.equal(await page.textContent('.task-promotion-reward'), '+50 积分');
    assert.deepEqual(await page.$$eval('.task-guide-block h3', (n) => n.map((x) => x.textContent)), [
      '发布教程',
      '文案助手',
      '合格示例',
    ]);
    assert.deepEqual(await page.$$eval('.task-guide-steps li', (n) => n.map((x) => x.textContent)), [
      '打开社区',
      '发帖附上截图',
    ]);
    assert.equal(await page.textContent('.task-copy-topics'), '#蕨芯 #桌宠');
    await page.click('.task-copy-next');
    assert.equal(await page.textContent('.task-copy-topics'), '#桌宠 #效率');

    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: session.server.origin });
    await page.click('.task-copy-body-button');
    await page.waitForFunction(() => document.getElementById('toast').textContent === '已复制');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '每天都有猫陪着\n\n#桌宠 #效率');

    await page.waitForSelector('.task-gallery-thumb');
    assert.deepEqual(
      h.of('resolve').map((c) => c.data),
      [['901']],
    );
    assert.equal(await page.getAttribute('.task-gallery-thumb', 'aria-label'), '预览图片：示例901');
    await page.click('.task-gallery-thumb');
    await page.waitForSelector('.task-lightbox-error');
    assert.equal(await page.textContent('.task-lightbox-error'), '图片加载失败');
    await page.keyboard.press('Escape');
    assert.equal(await page.$('.task-promotion-lightbox'), null);
    assert.ok(await page.$('.task-promotion-modal'), 'Escape closed only the lightbox');
    assert.equal(await page.isVisible('.task-promotion-form'), true);
    assert.equal(await page.textContent('.task-record-empty'), '暂无提交记录。');
  } finally {
    await view.close();
  }
});

test('submitting evidence: checks, uploads one by one, and retries that send no file twice', async () => {
  let uploadFailures = 1;
  let submitFailures = 1;
  let nextId = 100;
  const h = host({
    tasks: TASKS,
    submissions: [],
    upload: (data) => {
      if (data.name === 'b.png' && uploadFailures-- > 0) throw new Error('上传服务繁忙');
      nextId += 1;
      return { fileId: String(nextId) };
    },
    submit: () => {
      if (submitFailures-- > 0) throw new Error('提交太频繁，请稍后再试');
      return { ok: true };
    },
  });
  const view = await openDialog(h);
  const { page } = view;
  try {
    await page.waitForSelector('.task-promotion-form:not([hidden])');
    await page.click('.task-promotion-submit');
    assert.equal(await page.textContent('.task-promotion-feedback'), '请填写帖子链接。');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.key), 'postUrl');
    await page.fill('input[data-key="postUrl"]', 'bbs.example/p/1');
    await page.click('.task-promotion-submit');
    assert.equal(await page.textContent('.task-promotion-feedback'), '请填写有效的帖子链接。');
    await page.fill('input[data-key="postUrl"]', 'https://bbs.example/p/1');

    await page.setInputFiles('input[type="file"][data-key="shots"]', [
      { name: 'a.png', mimeType: 'image/png', buffer: PNG },
      { name: 'b.png', mimeType: '', buffer: PNG },
      { name: 'c.jpg', mimeType: 'image/jpeg', buffer: PNG },
    ]);
    assert.equal(await page.textContent('.task-promotion-feedback'), 'c.jpg 的格式或大小不符合要求。');
    assert.equal(await page.textContent('.task-file-count'), '已选 2 / 3');
    assert.equal(await page.textContent('.task-file-pick strong'), '继续添加截图');

    await page.click('.task-promotion-submit');
    await page.waitForFunction(() => document.querySelector('.task-promotion-feedback').textContent === '上传服务繁忙');
    assert.equal(await page.$eval('.task-promotion-submit', (b) => b.disabled), false, 'usable again after a failure');
    await page.click('.task-promotion-submit');
    await page.waitForFunction(
      () => document.querySelector('.task-promotion-feedback').textContent === '提交太频繁，请稍后再试',
    );
    await page.click('.task-promotion-submit');
    await page.waitForFunction(() => document.getElementById('toast').textContent === '凭证已提交，等待审核。');
    assert.equal(await page.$('.task-promotion-modal'), null, 'the dialog closes');

    const uploads = h.of('upload').map((c) => c.data);
    assert.deepEqual(
      uploads.map((d) => d.name),
      ['a.png', 'b.png', 'b.png'],
    );
    assert.equal(uploads[0].type, 'image/png');
    assert.equal(uploads[0].bytes, PNG.toString('base64'));
    const sent = h.of('submit').map((c) => c.data);
    assert.equal(sent.length, 3 - 1, 'the first attempt stopped at the failed upload');
    assert.deepEqual(sent[1], {
      taskCode: 'PROMO_POST',
      submitContent: '帖子链接：https://bbs.example/p/1',
      submitExt: JSON.stringify({
        fieldValues: { postUrl: 'https://bbs.example/p/1' },
        fileFieldValues: { shots: ['101', '102'] },
        postUrl: 'https://bbs.example/p/1',
      }),
      fileIds: ['101', '102'],
    });
    await until(() => h.of('tasks').length >= 2, 'the task center reloads');

    // The bridge's upload helper on its own: the type falls back, big files and non-files are refused.
    const refused = await page.evaluate(async () => {
      const out = [];
      for (const arg of [new File([new Uint8Array(20 * 1024 * 1024 + 1)], 'big.png'), 'a.png', null]) {
        try {
          await quorvaneApi.uploadTaskFile(arg);
          out.push('sent');
        } catch (error) {
          out.push(error.message);
        }
      }
      await quorvaneApi.uploadTaskFile(new File([new Uint8Array([1, 2, 3])], 'notes'));
      return out;
    });
    assert.deepEqual(refused, Array(3).fill('请选择 20 MB 内的文件'));
    assert.deepEqual(h.of('upload').at(-1).data, { name: 'notes', type: 'application/octet-stream', bytes: 'AQID' });
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('a record under review hides the form; withdrawing it reloads the records and the task center', async () => {
  let withdrawn = false;
  const pending = {
    status: 0,
    submissionId: 77,
    canCancel: true,
    createTime: '1700000000000',
    reviewRemark: '',
    submitExt: JSON.stringify({ fieldValues: { postUrl: 'https://bbs.example/p/9' } }),
  };
  const h = host({
    tasks: TASKS,
    submissions: () => (withdrawn ? [{ ...pending, status: 3, canCancel: false }] : [pending]),
    cancel: () => {
      withdrawn = true;
      return null;
    },
  });
  const view = await openDialog(h);
  const { page } = view;
  try {
    await page.waitForSelector('.task-record');
    assert.equal(await page.isVisible('.task-promotion-form'), false);
    assert.equal(await page.textContent('.task-record-title'), '待审核');
    assert.equal(await page.textContent('.task-record-line'), '帖子链接：https://bbs.example/p/9');
    assert.ok(await page.$('.task-record-open'), 'the post can be opened');
    const tasksBefore = h.of('tasks').length;
    await page.click('.task-record-cancel');
    await page.waitForFunction(() => document.querySelector('.task-record-title')?.textContent === '已撤销');
    assert.deepEqual(
      h.of('cancel').map((c) => c.data),
      ['77'],
    );
    assert.equal(await page.textContent('#toast'), '已撤销提交');
    assert.equal(await page.isVisible('.task-promotion-form'), true, 'a withdrawn record lets the user submit again');
    await until(() => h.of('tasks').length > tasksBefore, 'the task center reloads');
    assert.equal(h.of('submissions')[0].data.taskCode, 'PROMO_POST');
  } finally {
    await view.close();
  }
});
