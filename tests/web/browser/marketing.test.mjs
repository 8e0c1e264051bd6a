// Server texts on the main page over a fake native host: the rich-text
// cleaner, the sidebar marketing panel and the announcement shown once until
// the user turns that version off.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';
import { mainHost } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

const SESSION = {
  token: 'session-42',
  subAccountId: 42,
  displayName: '小明',
  roleLabel: '普通用户',
  points: 0,
  summaryText: '当前积分：0',
};

function host({ marketing = {}, announcement = null, signedIn = true } = {}) {
  const current = { marketing, announcement };
  const { handler } = mainHost({
    snapshot: () => ({
      ready: true,
      session: signedIn ? SESSION : null,
      products: [],
      store: { products: [] },
      marketing: current.marketing,
      authConfig: { apiBaseUrl: 'http://127.0.0.1:10001/server-api/c' },
    }),
    commands: {
      network: (args) => {
        if (args.action === 'announcement') {
          if (current.announcement instanceof Error) throw current.announcement;
          return current.announcement;
        }
        return null;
      },
    },
  });
  return { current, handler };
}

async function openMain(h) {
  const view = await session.openPage('/', { label: 'main', handler: h.handler });
  await view.page.waitForFunction(
    () => typeof renderHero === 'function' && marketingModel && !document.getElementById('boot-loading'),
    null,
    { timeout: 20000 },
  );
  return view;
}

async function until(condition, what) {
  const started = Date.now();
  while (!condition()) {
    if (Date.now() - started > 8000) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const opened = (view) =>
  view.calls.filter((c) => c.name === 'files' && c.args.action === 'url').map((c) => c.args.data);

test('the cleaner keeps the allowed elements and safe addresses only', async () => {
  const view = await openMain(host());
  try {
    const cases = [
      ['<p>好<script>alert(1)</script><style>p{}</style></p>', 'rich', '<p>好</p>'],
      ['<font color="red">红字</font>', 'rich', '红字'],
      ['<span onclick="x()" style="color:red" class="c">x</span>', 'rich', '<span style="color:red">x</span>'],
      ['<a href="javascript:alert(1)">点我</a>', 'rich', '<a>点我</a>'],
      [
        '<a href=" https://example.com/a " target="_self" onclick="x">站点</a>',
        'rich',
        '<a href="https://example.com/a" target="_blank" rel="noopener noreferrer">站点</a>',
      ],
      [
        '<a href="mailto:a@b.cn">信</a>',
        'rich',
        '<a href="mailto:a@b.cn" target="_blank" rel="noopener noreferrer">信</a>',
      ],
      ['<h2>标题</h2><img src="https://x.cn/a.png">', 'rich', '标题'],
      [
        '<h2>标题</h2><img src="https://x.cn/a.png" onerror="x()" alt="图">',
        'announcement',
        '<h2>标题</h2><img src="https://x.cn/a.png" alt="图" loading="lazy">',
      ],
      ['<img src="data:image/png;base64,AAAA"><b>留下</b>', 'announcement', '<b>留下</b>'],
      [
        '<svg><a href="https://x.cn">x</a></svg><!-- note --><iframe src="https://x.cn"></iframe>尾',
        'announcement',
        '尾',
      ],
      [
        '<div><template><b>t</b></template><noscript>n</noscript><blockquote>引</blockquote></div>',
        'announcement',
        '<div><blockquote>引</blockquote></div>',
      ],
      [null, 'rich', ''],
    ];
    const out = await view.page.evaluate(
      (all) => all.map(([raw, kind]) => (kind === 'rich' ? sanitizeBrandBodyHtml(raw) : sanitizeAnnouncementHtml(raw))),
      cases,
    );
    assert.deepEqual(
      out,
      cases.map(([, , want]) => want),
    );
  } finally {
    await view.close();
  }
});

test('marketing panel: operator texts, the QR picture, links to the browser, and closing it for this page life', async () => {
  const marketing = {
    app_header: {
      brandTitle: '蕨芯小屋',
      brandBody: '新品<a href="https://example.com/new">上架</a><script>bad()</script>',
      qrImageUrl: 'data:image/png;base64,iVBORw0KGgo=',
      qrHint: '扫码关注',
      followHeadline: '',
    },
  };
  const h = host({ marketing });
  const view = await openMain(h);
  const { page } = view;
  try {
    assert.equal(await page.isVisible('#marketing-panel'), true);
    assert.equal(await page.textContent('.marketing-title'), '蕨芯小屋');
    assert.equal(
      await page.innerHTML('.marketing-body'),
      '新品<a href="https://example.com/new" target="_blank" rel="noopener noreferrer">上架</a>',
    );
    assert.equal(await page.getAttribute('.marketing-qr', 'src'), marketing.app_header.qrImageUrl);
    assert.equal(await page.getAttribute('.marketing-qr', 'alt'), '公众号二维码');
    assert.equal(await page.textContent('.marketing-qr-hint'), '扫码关注');
    assert.match(await page.textContent('.marketing-follow'), /^关注公众号「.+」/, 'an empty text falls back');

    await page.click('.marketing-body a');
    await page.waitForFunction(() => true);
    assert.deepEqual(opened(view), ['https://example.com/new']);
    assert.ok(page.url().startsWith(session.server.origin), 'the page stays where it is');

    h.current.marketing = { app_header: { brandTitle: ' ', brandBody: '', qrImageUrl: '' } };
    await page.evaluate(() => refreshState());
    assert.equal(await page.isHidden('.marketing-title'), true);
    assert.equal(await page.isHidden('.marketing-body'), true);
    assert.equal(await page.evaluate(() => document.querySelector('.marketing-qr').hasAttribute('src')), false);
    assert.equal(await page.isHidden('.marketing-qr'), true);

    await page.click('.marketing-close');
    assert.equal(await page.isHidden('#marketing-panel'), true);
    await page.evaluate(() => refreshState());
    assert.equal(await page.isHidden('#marketing-panel'), true, 'a render does not bring it back');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('announcement: shown once with its action, turned off for its version, back for a new version', async () => {
  const announcement = {
    id: 3,
    versionNo: 2,
    title: '春季活动',
    actionUrl: '/notice/3',
    actionText: '',
    content: '第一行\n第二行 <a href="https://example.com/x">详情</a><script>bad()</script>',
  };
  const h = host({ announcement });
  const view = await openMain(h);
  const { page } = view;
  const requests = () => view.calls.filter((c) => c.name === 'network' && c.args.action === 'announcement').length;
  try {
    await page.waitForSelector('.announcement-modal');
    assert.equal(await page.textContent('.modal-head h2'), '春季活动');
    assert.equal(
      await page.innerHTML('.announcement-content'),
      '第一行\n第二行 <a href="https://example.com/x" target="_blank" rel="noopener noreferrer">详情</a>',
    );
    const footer = await page.$$eval('.modal-footer button', (all) => all.map((b) => b.textContent));
    assert.deepEqual(footer, ['查看详情', '我知道了']);
    await page.click('.modal-footer >> text=查看详情');
    await page.click('.announcement-content a');
    assert.deepEqual(opened(view), ['http://127.0.0.1:10001/notice/3', 'https://example.com/x']);

    await page.evaluate(() => maybeShowAnnouncement());
    assert.equal(requests(), 1, 'no request while a dialog is open');
    await page.check('.announcement-remember input');
    await page.click('.modal-footer >> text=我知道了');
    assert.equal(await page.evaluate(() => localStorage.getItem('fernWick.announcement.dismissedVersion')), '3:2');

    await page.reload();
    await page.waitForFunction(
      () => typeof marketingModel !== 'undefined' && marketingModel && !document.getElementById('boot-loading'),
    );
    await until(() => requests() === 2, 'the start-up request of the new page life');
    await page.waitForFunction(() => !announcementLoading);
    assert.equal(await page.$('.announcement-modal'), null, 'the dismissed version stays away after a restart');

    h.current.announcement = { ...announcement, versionNo: 3, actionUrl: 'mailto:a@b.cn', actionText: '好的' };
    await page.evaluate(() => maybeShowAnnouncement());
    await page.waitForSelector('.announcement-modal');
    assert.deepEqual(
      await page.$$eval('.modal-footer button', (all) => all.map((b) => b.textContent)),
      ['好的'],
      'a mail action address gives no second button',
    );
    await page.click('.modal-head .modal-close');
    await page.evaluate(() => maybeShowAnnouncement());
    assert.equal(await page.$('.announcement-modal'), null, 'shown once in a page life even when not turned off');
    assert.equal(await page.evaluate(() => localStorage.getItem('fernWick.announcement.dismissedVersion')), '3:2');

    h.current.announcement = new Error('网络连接失败');
    await page.evaluate(() => {
      announcementShownKey = null;
    });
    await page.evaluate(() => maybeShowAnnouncement());
    assert.equal(await page.$('.modal'), null, 'a failed request shows nothing');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
