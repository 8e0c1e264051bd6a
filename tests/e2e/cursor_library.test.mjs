// The cursor library in the real app: a product folder on disk shows in
// "我的产品", enabling it writes the cursor scheme through the real `cursor`
// command, its previews decode in the app's own web view, and moving it to
// the recycle bin and back moves the folder on disk.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { encodePng, startApp, startDisplay, makeProfile, pagePoll, stopAll } from './harness.mjs';

// An opaque RGBA PNG of the given size, turned into cursors by icotool.
function png(width, height) {
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 4, 0xff)]);
  return encodePng(
    width,
    height,
    Array.from({ length: height }, () => row),
  );
}

let display;
let app;
let products;

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  const cur = path.join(profile.data, 'data', 'products', 'Aqua', 'cur');
  fs.mkdirSync(cur, { recursive: true });
  const picture = png(4, 4);
  const frame = path.join(profile.root, 'frame.png');
  fs.writeFileSync(frame, picture);
  execFileSync('icotool', ['-c', '--cursor', '-X', '1', '-Y', '0', '-o', path.join(cur, 'Arrow.cur'), frame]);
  execFileSync('icotool', ['-c', '--cursor', '-X', '0', '-Y', '1', '-o', path.join(cur, 'help.cur'), frame]);
  profile.write('data/products/Aqua/manifest.json', JSON.stringify({ name: '水色' }));
  products = path.join(profile.data, 'data', 'products');
  app = await startApp({
    display: display.display,
    profile,
    env: { FERNWICK_REGISTRY_FILE: path.join(profile.root, 'registry.json'), SystemRoot: '' },
  });
});

after(() => stopAll(app, display));

const until = (expression) => app.evaluate('main', pagePoll(expression, expression, 45000, 100));

test('the product on disk is listed, enabled, previewed, recycled and restored', async () => {
  await until(`typeof window.renderGrid === 'function' && !document.getElementById('boot-loading')`);
  await app.evaluate('main', `document.getElementById('tab-local').click()`);
  await until(`document.querySelector('.local-card[data-name="Aqua"]')`);
  assert.deepEqual(
    await app.evaluate(
      'main',
      `[...document.querySelectorAll('.local-card')].map((c) =>
    [c.querySelector('.card-title').textContent, c.querySelector('.card-meta').textContent])`,
    ),
    [['水色', '2 个光标状态']],
  );

  await app.evaluate(
    'main',
    `document.querySelector('.local-card[data-name="Aqua"]').click(); document.getElementById('cursor-enable').click()`,
  );
  await until(`document.getElementById('cursor-enable').textContent === '停用当前配置'`);
  const scheme = await app.invoke('main', 'cursor', { action: 'getSystemCursors', data: {} });
  assert.equal(scheme.ok, true);
  assert.equal(scheme.value.values.Arrow, path.join(products, 'Aqua', 'cur', 'Arrow.cur'));
  assert.equal(scheme.value.values.Help, path.join(products, 'Aqua', 'cur', 'help.cur'), 'matched without letter case');
  const app_ = await app.invoke('main', 'settings', { section: 'app' });
  assert.equal(app_.value.activeProduct, 'Aqua');

  await app.evaluate('main', `openProductDetail('Aqua')`);
  await until(`document.querySelectorAll('.detail-row').length === 17`);
  // Titled by the product's display name, not by its folder.
  assert.equal(await app.evaluate('main', `document.querySelector('.modal-head h2').textContent`), '水色 - 产品详情');
  const icon = await until(`(() => {
    const img = document.querySelector('.detail-row[data-role="Arrow"] .detail-icon img');
    return img && img.complete && img.naturalWidth > 0 ? [img.naturalWidth, img.naturalHeight] : null;
  })()`);
  assert.deepEqual(icon, [4, 4], 'the cursor preview decodes in the web view');
  assert.equal(
    await app.evaluate('main', `document.querySelector('.detail-row[data-role="Arrow"] .detail-file').textContent`),
    '当前文件：Arrow.cur  ·  热点 1,0',
  );
  await until(`document.querySelector('.detail-row[data-role="Arrow"] .hotspot-line')`);
  await app.screenshot('main', 'cursor-product-detail');
  await app.evaluate('main', `closeModal()`);

  // Switched off, then moved to the recycle bin through the clear mode.
  await app.evaluate('main', `document.getElementById('cursor-enable').click()`);
  await until(`document.getElementById('cursor-enable').textContent === '启用当前配置'`);
  await app.evaluate(
    'main',
    `document.getElementById('choose-clear').click();
    document.querySelector('.local-card[data-name="Aqua"]').click();
    document.querySelector('#clear-bar .danger-button').click()`,
  );
  await until(`document.querySelector('.modal .danger-button')`);
  await app.evaluate('main', `document.querySelector('.modal .danger-button').click()`);
  await until(`document.querySelector('.local-grid .empty-block')`);
  const recycle = path.join(app.profile.data, 'data', 'vossel-recycle');
  assert.ok(fs.existsSync(path.join(recycle, 'Aqua', 'cur', 'Arrow.cur')));
  assert.ok(!fs.existsSync(path.join(products, 'Aqua')));

  await app.evaluate('main', `document.getElementById('tab-recycle').click()`);
  await until(`document.querySelector('.recycle-card[data-id="cursor:Aqua"]')`);
  await app.screenshot('main', 'cursor-recycle-bin');
  await app.evaluate('main', `document.querySelector('.recycle-card .primary-button').click()`);
  await until(`document.querySelector('.recycle-grid .empty-block')`);
  assert.ok(fs.existsSync(path.join(products, 'Aqua', 'cur', 'Arrow.cur')));
  assert.ok(!fs.existsSync(path.join(recycle, 'Aqua')));
});
