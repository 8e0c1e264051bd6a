import test from 'node:test';
import assert from 'node:assert/strict';

import {
  elementAction,
  attributeKept,
  safeLink,
  safePicture,
  heroView,
  announcementSignature,
  dueAnnouncement,
  actionAddress,
  announcementDialog,
  RICH_TAGS,
  ANNOUNCEMENT_TAGS,
  FOLLOW_FALLBACK,
} from '../../../../web/pages/marketing/marketing-model.js';

const lookup =
  (scenes = {}) =>
  (scene, key, fallback = '') =>
    (scenes[scene] && scenes[scene][key]) || fallback || '';

test('cleaner rules: elements dropped, unwrapped or kept; attributes by element', () => {
  const elements = [
    ['script', RICH_TAGS, 'drop'],
    ['STYLE', ANNOUNCEMENT_TAGS, 'drop'],
    ['svg', RICH_TAGS, 'drop'],
    ['template', RICH_TAGS, 'drop'],
    ['iframe', ANNOUNCEMENT_TAGS, 'drop'],
    ['font', RICH_TAGS, 'unwrap'],
    ['h1', RICH_TAGS, 'unwrap'],
    ['img', RICH_TAGS, 'unwrap'],
    ['h1', ANNOUNCEMENT_TAGS, 'keep'],
    ['img', ANNOUNCEMENT_TAGS, 'keep'],
    ['a', RICH_TAGS, 'keep'],
    ['li', RICH_TAGS, 'keep'],
  ];
  for (const [tag, allowed, want] of elements) assert.equal(elementAction(tag, allowed), want, tag);
  const attributes = [
    ['span', 'style', true],
    ['p', 'class', false],
    ['a', 'href', true],
    ['a', 'title', true],
    ['a', 'onclick', false],
    ['a', 'target', false],
    ['img', 'src', true],
    ['img', 'width', true],
    ['img', 'onerror', false],
    ['span', 'href', false],
    ['div', 'STYLE', true],
  ];
  for (const [tag, name, want] of attributes) assert.equal(attributeKept(tag, name), want, `${tag} ${name}`);
});

test('links keep web and mail addresses, pictures only web addresses, both trimmed', () => {
  const links = [
    [' https://example.com/a ', 'https://example.com/a'],
    ['HTTP://x.cn', 'HTTP://x.cn'],
    ['mailto:a@b.cn', 'mailto:a@b.cn'],
    ['javascript:alert(1)', null],
    ['data:text/html,x', null],
    ['/relative', null],
    ['ftp://x', null],
    ['', null],
    [null, null],
    ['https:/broken', null],
  ];
  for (const [href, want] of links) assert.equal(safeLink(href), want, String(href));
  for (const [src, want] of [
    [' https://cdn.example.com/q.png', 'https://cdn.example.com/q.png'],
    ['data:image/png;base64,AAAA', null],
    ['mailto:a@b.cn', null],
    ['//cdn.example.com/x.png', null],
  ]) {
    assert.equal(safePicture(src), want, src);
  }
});

test('marketing panel view: operator texts with the built-in follow line', () => {
  assert.deepEqual(heroView(lookup()), { follow: FOLLOW_FALLBACK, title: '', body: '', qrImageUrl: '', qrHint: '' });
  const scenes = {
    app_header: {
      brandTitle: '  ',
      brandBody: '<b>新品</b>',
      qrImageUrl: ' https://x.cn/q.png ',
      qrHint: '扫码关注',
      followHeadline: '关注我们',
    },
  };
  assert.deepEqual(heroView(lookup(scenes)), {
    follow: '关注我们',
    title: '',
    body: '<b>新品</b>',
    qrImageUrl: 'https://x.cn/q.png',
    qrHint: '扫码关注',
  });
});

test('announcement signature and when it is due', () => {
  assert.equal(announcementSignature({ id: 3, versionNo: 2 }), '3:2');
  assert.equal(announcementSignature({ readKey: 'spring', id: 3, versionNo: 2 }), 'spring');
  assert.equal(announcementSignature({ readKey: 7 }), '7');
  const notice = { id: 3, versionNo: 2, title: '公告', content: '' };
  const cases = [
    ['a new one', notice, null, null, '3:2'],
    ['shown in this page life', notice, '3:2', null, null],
    ['dismissed before', notice, null, '3:2', null],
    ['a newer version after a dismissal', { ...notice, versionNo: 3 }, null, '3:2', '3:3'],
    ['blank title and content', { id: 1, title: ' ', content: '\n' }, null, null, null],
    ['no answer', null, null, null, null],
    ['an array', [notice], null, null, null],
    ['content only', { id: 4, versionNo: 1, content: '内容' }, null, null, '4:1'],
  ];
  for (const [name, answer, shown, dismissed, want] of cases)
    assert.equal(dueAnnouncement(answer, shown, dismissed), want, name);
});

test('action address: relative to the API server, web addresses only', () => {
  const base = 'http://127.0.0.1:10001/server-api/c';
  const cases = [
    ['/notice/3', base, 'http://127.0.0.1:10001/notice/3'],
    [' https://example.com/n ', base, 'https://example.com/n'],
    ['mailto:a@b.cn', base, null],
    ['javascript:alert(1)', base, null],
    ['', base, null],
    ['/notice/3', '', null],
    ['https://example.com/n', 'not a url', 'https://example.com/n'],
  ];
  for (const [raw, apiBase, want] of cases) assert.equal(actionAddress(raw, apiBase), want, `${raw} on ${apiBase}`);
});

test('announcement dialog buttons follow the action address and its text', () => {
  const base = 'https://api.example.com/v1';
  const cases = [
    [
      { title: '', actionUrl: '/n/1', actionText: '' },
      { title: '公告', action: 'https://api.example.com/n/1', secondaryText: '查看详情', primaryText: '我知道了' },
    ],
    [
      { title: '更新', actionUrl: '/n/1', actionText: '去看看' },
      { title: '更新', action: 'https://api.example.com/n/1', secondaryText: '去看看', primaryText: '我知道了' },
    ],
    [
      { title: '更新', actionUrl: 'mailto:a@b.cn', actionText: '好的' },
      { title: '更新', action: null, secondaryText: null, primaryText: '好的' },
    ],
    [{ title: '更新' }, { title: '更新', action: null, secondaryText: null, primaryText: '我知道了' }],
  ];
  for (const [announcement, want] of cases) {
    const { content, ...rest } = announcementDialog({ content: 'x', ...announcement }, base);
    assert.deepEqual(rest, want, JSON.stringify(announcement));
    assert.equal(content, 'x');
  }
});
