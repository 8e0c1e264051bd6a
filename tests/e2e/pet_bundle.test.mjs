// The pet page as the app serves it: its module graph comes as one bundle
// (one request instead of one per module), and the page behaves as the
// source modules do: the cat mounts, is shown by the start-up handshake and
// paints, the files its modules find beside themselves (three.js r128) are
// found at their own addresses, and the source modules are not fetched.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, startDisplay, makeProfile, pagePoll, stopAll } from './harness.mjs';

let display;
let app;

after(() => stopAll(app, display));

// The page scheme's requests, from the handler's own log.
const requests = () => [...app.stderr.matchAll(/^page-scheme \d+ \d+ (\S+)$/gm)].map((m) => m[1]);

test('the pet page runs from its bundle: mounted, shown, painted, with its neighbours found', async () => {
  display = await startDisplay();
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({ app: {}, pet: { enabled: true, petType: 'cat' }, widget: {}, workshop: {} }),
  );
  app = await startApp({ display: display.display, profile, env: { FW_PAGE_SCHEME_TIMING: '1' } });
  await app.evaluate(
    'pet',
    pagePoll(
      `window.__petHost && window.__petHost.state.shown && document.visibilityState === 'visible' &&
       performance.getEntriesByName('first-contentful-paint').length > 0`,
      'the cat shown and painted',
    ),
    { timeout: 90000 },
  );

  const page = await app.evaluate(
    'pet',
    `(() => ({
      module: document.querySelector('script[type="module"]').getAttribute('src'),
      three: typeof THREE === 'object' && THREE.REVISION,
      revision: window.__petHost.state.revision,
      active: window.__petHost.state.active,
    }))()`,
  );
  assert.deepEqual(page, {
    module: './cat-overlay.bundle.js',
    three: '128',
    revision: 2,
    active: true,
  });

  const served = requests();
  assert.equal(
    served.filter((p) => p === '/pages/pets/cat/desktop/cat-overlay.bundle.js').length,
    1,
    served.join('\n'),
  );
  // The log is the whole app's (the main page loads modules of its own):
  // none of the pet page's own modules came on its own.
  const petModules = [
    '/pages/pets/cat/desktop/cat-overlay.js',
    '/pages/pets/cat/desktop/pet-host-start.js',
    '/pages/pets/cat/desktop/pet-host-show.js',
    '/pages/pets/cat/entry.js',
    '/pages/pets/cat/runtime/mount-cat.js',
    '/pages/pets/cat/rendering/cat-renderer.js',
  ];
  assert.deepEqual(
    served.filter((p) => petModules.includes(p)),
    [],
    'the source modules are not fetched',
  );
  // three.js r128 was found beside the module that loads it (its address
  // is made from that module's own).
  assert.ok(served.includes('/vendor/three/three.min.js'));
  assert.deepEqual(
    served.filter((p) => p.includes('/vendor/') && !p.startsWith('/vendor/')),
    [],
  );

  // The cat is on its canvas: a forced frame through the pet interface.
  const covered = await app.evaluate(
    'pet',
    `new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => {
        const c = document.createElement('canvas');
        c.width = img.width; c.height = img.height;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 3; i < d.length; i += 4) if (d[i] > 128) n += 1;
        resolve(n / (d.length / 4));
      };
      img.onerror = () => reject(new Error('the capture did not load'));
      img.src = window.__petHost.pet.capturePreview();
    })`,
  );
  assert.ok(covered > 0.02 && covered < 0.9, `the cat covers ${covered} of its canvas`);
  await app.evaluate(
    'pet',
    `new Promise((resolve) => { let n = 0; const f = () => (++n >= 10 ? resolve(true) : requestAnimationFrame(f)); requestAnimationFrame(f); })`,
  );
  assert.ok(await app.screenshot('pet', 'pet-bundle-first-paint'));
});
