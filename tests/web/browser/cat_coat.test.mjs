// The coat the cat wears, painted in Chromium (SwiftShader): every built-in
// template once (a contact sheet for a person to look at, and a pairwise
// check that no two look alike), an image tattoo where it is placed, the
// shell fur of a long coat, fur picking across a resize, and the bounded
// preview cache.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { startSession } from '../support/browser.mjs';
import { buildDir } from '../support/serve.mjs';

let session;
let view;
const shots = path.join(buildDir(), 'screenshots');

before(async () => {
  mkdirSync(shots, { recursive: true });
  session = await startSession();
  view = await session.openPage('/');
  await view.page.evaluate(async () => {
    document.body.replaceChildren();
    document.body.style.margin = '0';
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    await loadCatSource();
    // A renderer of its own on a host of the given size, with the state
    // machine's clock under the test's control.
    window.makeCat = async (appearance, width = 480, height = 346) => {
      const host = document.createElement('div');
      host.style.cssText = `width:${width}px;height:${height}px;background:#ffffff`;
      document.body.appendChild(host);
      const { FernWickCatRenderer } = await import('/pages/pets/cat/rendering/cat-renderer.js');
      const { CatBehaviorController } = await import('/pages/pets/cat/behavior/cat-state.js');
      const { mountConfig } = await import('/pages/pets/cat/runtime/mount-cat.js');
      const config = mountConfig();
      const sm = new CatBehaviorController(config, { now: () => 0 });
      const r = new FernWickCatRenderer(host, sm, config, { initialAppearance: appearance, deferInitialFrame: true });
      r.setPaused(true);
      r.renderFrame(1000, true);
      return { r, host, sm };
    };
    // The canvas's pixels as ImageData.
    window.pixelsOf = async (source) => {
      const img = new Image();
      img.src = typeof source === 'string' ? source : source.toDataURL('image/png');
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const ctx = c.getContext('2d');
      ctx.drawImage(img, 0, 0);
      return ctx.getImageData(0, 0, c.width, c.height);
    };
    // The screen pixel of a point on a mesh's surface (local coordinates).
    // The mesh's own point nearest a texture coordinate: the posed body, not
    // its rest outline.
    window.meshPoint = (mesh, u, v) => {
      const uv = mesh.geometry.getAttribute('uv');
      const pos = mesh.geometry.getAttribute('position');
      let best = 0;
      let bestD = Infinity;
      for (let i = 0; i < uv.count; i += 1) {
        const d = (uv.getX(i) - u) ** 2 + (uv.getY(i) - v) ** 2;
        if (d < bestD) {
          bestD = d;
          best = i;
        }
      }
      return { x: pos.getX(best), y: pos.getY(best), z: pos.getZ(best) };
    };
    window.screenOf = (r, mesh, local) => {
      r.scene.updateMatrixWorld(true);
      const p = mesh.localToWorld(new THREE.Vector3(local.x, local.y, local.z)).project(r.camera);
      const canvas = r.renderer.domElement;
      return { x: Math.round(((p.x + 1) / 2) * canvas.width), y: Math.round(((1 - p.y) / 2) * canvas.height) };
    };
  });
});
after(async () => {
  await view?.close();
  await session?.close();
});

const save = (name, dataUrl) => {
  const file = path.join(shots, name);
  writeFileSync(file, Buffer.from(dataUrl.split(',')[1], 'base64'));
  return file;
};

test('every built-in template paints once and no two look alike', async () => {
  const result = await view.page.evaluate(async () => {
    const { BUILTIN_CAT_COATS, createAppearance } = await import('/pages/pets/cat/core/appearance-config.js');
    const { createCoatPreviewImages } = await import('/pages/pets/cat/rendering/coat-preview.js');
    const coats = BUILTIN_CAT_COATS.map((c) => ({ id: c.id, name: c.name }));
    const urls = await createCoatPreviewImages(coats.map((c) => createAppearance(c.id)));
    const images = await Promise.all(urls.map((u) => window.pixelsOf(u)));
    // Pairwise: the mean absolute RGBA difference per channel, 0..255.
    let closest = { diff: Infinity, a: null, b: null };
    for (let i = 0; i < images.length; i += 1) {
      for (let j = i + 1; j < images.length; j += 1) {
        const a = images[i].data;
        const b = images[j].data;
        let sum = 0;
        for (let k = 0; k < a.length; k += 1) sum += Math.abs(a[k] - b[k]);
        const diff = sum / a.length;
        if (diff < closest.diff) closest = { diff, a: coats[i].id, b: coats[j].id };
      }
    }
    // The contact sheet: 6 columns of 160 px cells with the template's name.
    const cols = 6;
    const cell = 160;
    const sheet = document.createElement('canvas');
    sheet.width = cols * cell;
    sheet.height = Math.ceil(coats.length / cols) * (cell + 20);
    const ctx = sheet.getContext('2d');
    ctx.fillStyle = '#e9edf2';
    ctx.fillRect(0, 0, sheet.width, sheet.height);
    for (let i = 0; i < coats.length; i += 1) {
      const img = new Image();
      img.src = urls[i];
      await img.decode();
      const x = (i % cols) * cell;
      const y = Math.floor(i / cols) * (cell + 20);
      ctx.drawImage(img, x, y, cell, cell);
      ctx.fillStyle = '#1f2937';
      ctx.font = '12px sans-serif';
      ctx.fillText(coats[i].name, x + 6, y + cell + 14);
    }
    return { count: urls.length, closest, sheet: sheet.toDataURL('image/png'), distinct: new Set(urls).size };
  });
  save('coat-templates.png', result.sheet);
  assert.equal(result.count, 31);
  assert.equal(result.distinct, 31);
  assert.ok(
    result.closest.diff > 1,
    `templates ${result.closest.a} and ${result.closest.b} look alike (${result.closest.diff.toFixed(2)})`,
  );
});

test('a stored red cat with a green body spot is drawn red with the spot on its front', async () => {
  const result = await view.page.evaluate(async () => {
    const { normalizeAppearance } = await import('/pages/pets/cat/core/appearance-config.js');
    const { seatedBodyPoint } = await import('/pages/pets/shared/seated-body.js');
    const appearance = normalizeAppearance({
      version: 1,
      template: 'midnight_cat',
      colors: { fur: '#d02020' },
      layers: [{ part: 'body', u: 0.25, v: 0.45, rx: 0.08, ry: 0.1, color: '#20c020', shape: 'round' }],
    });
    const { r, host } = await window.makeCat(appearance);
    const px = await window.pixelsOf(r.renderer.domElement);
    const at = (p) => {
      const i = (p.y * px.width + p.x) * 4;
      return [px.data[i], px.data[i + 1], px.data[i + 2], px.data[i + 3]];
    };
    const spot = at(window.screenOf(r, r.bodyMesh, seatedBodyPoint(0.25, 0.45)));
    const side = at(window.screenOf(r, r.bodyMesh, seatedBodyPoint(0.25, 0.8)));
    const head = at(window.screenOf(r, r.headMesh, { x: 0.5, y: 0.55, z: 0.66 }));
    r.dispose();
    host.remove();
    return { spot, side, head, skin: r.activeSkin.fur };
  });
  assert.equal(result.skin, '#d02020');
  for (const [name, [red, green, blue]] of Object.entries({ side: result.side, head: result.head })) {
    assert.ok(red > 150 && green < 90 && blue < 90, `${name} ${result[name]}`);
  }
  const [red, green, blue] = result.spot;
  assert.ok(green > 150 && red < 90 && blue < 90, `spot ${result.spot}`);
});

test('an image tattoo shows where it is placed once its picture has loaded', async () => {
  const result = await view.page.evaluate(async () => {
    const { normalizeAppearance } = await import('/pages/pets/cat/core/appearance-config.js');
    const { prepareTattoos } = await import('/pages/pets/cat/rendering/coat-decal-compositor.js');
    const { seatedBodyPoint } = await import('/pages/pets/shared/seated-body.js');
    const pic = document.createElement('canvas');
    pic.width = 32;
    pic.height = 32;
    const g = pic.getContext('2d');
    g.fillStyle = '#1040e0';
    g.fillRect(0, 0, 32, 32);
    g.fillStyle = '#ffd000';
    g.fillRect(8, 8, 16, 16);
    const tattoo = { part: 'body', image: pic.toDataURL('image/png'), u: 0.25, v: 0.55, width: 0.3, height: 0.3 };
    const appearance = normalizeAppearance({ template: 'midnight_cat', colors: { fur: '#f2f2f2' }, tattoos: [tattoo] });
    const { r, host } = await window.makeCat(appearance);
    const texel = () => {
      const d = r.bodyTex.ctx.getImageData(Math.round(0.25 * 256), Math.round((1 - 0.55) * 256), 1, 1).data;
      return [d[0], d[1], d[2]];
    };
    const before = texel();
    await prepareTattoos(appearance.tattoos);
    // The renderer repaints by itself once the picture is there.
    const until = Date.now() + 20000;
    await new Promise((resolve) => {
      const wait = () => (texel()[2] < 150 || Date.now() > until ? resolve() : setTimeout(wait, 20));
      wait();
    });
    r.renderFrame(2000, true);
    const shot = r.renderer.domElement.toDataURL('image/png');
    const px = await window.pixelsOf(shot);
    const centre = window.screenOf(r, r.bodyMesh, window.meshPoint(r.bodyMesh, 0.25, 0.55));
    // The ring's upper edge: its sides lie behind the front legs at the desk.
    const edge = window.screenOf(r, r.bodyMesh, window.meshPoint(r.bodyMesh, 0.25, 0.55 + 0.11));
    const far = window.screenOf(r, r.bodyMesh, window.meshPoint(r.bodyMesh, 0.25, 0.88));
    const at = (p) => {
      const i = (p.y * px.width + p.x) * 4;
      return [px.data[i], px.data[i + 1], px.data[i + 2]];
    };
    const out = { before, after: texel(), centre: at(centre), edge: at(edge), far: at(far), shot };
    r.dispose();
    host.remove();
    return out;
  });
  save('coat-tattoo.png', result.shot);
  assert.deepEqual(result.before, [242, 242, 242], 'not loaded yet: skipped');
  const near = (c, want) => c.every((x, i) => Math.abs(x - want[i]) < 40);
  assert.ok(near(result.after, [255, 208, 0]), `texel ${result.after}`);
  assert.ok(near(result.centre, [255, 208, 0]), `centre ${result.centre}`);
  assert.ok(near(result.edge, [16, 64, 224]), `edge ${result.edge}`);
  assert.ok(near(result.far, [242, 242, 242]), `away from the tattoo ${result.far}`);
});

test('a long-coat template grows shell fur over every brush surface; turning fur off hides it', async () => {
  const result = await view.page.evaluate(async () => {
    const { createAppearance } = await import('/pages/pets/cat/core/appearance-config.js');
    const { brushSurfaces } = await import('/pages/pets/cat/rendering/coat-surface-registry.js');
    const appearance = createAppearance('persian');
    const { r, host } = await window.makeCat(appearance);
    let shot = null;
    const cover = async () => {
      r.renderFrame(3000, true);
      shot = r.renderer.domElement.toDataURL('image/png');
      const px = await window.pixelsOf(shot);
      let n = 0;
      for (let i = 3; i < px.data.length; i += 4) if (px.data[i] > 0) n += 1;
      return n;
    };
    const withFur = await cover();
    const furShot = shot;
    const surfaces = brushSurfaces(r).map((s) => `${s.part}:${s.region}`);
    const shells = r.furSurfaces.map((f) => ({
      visible: f.mesh.visible,
      count: f.geometry.instanceCount,
      parent: f.mesh.parent === f.source,
    }));
    const filterWithFur = r.canvas.style.filter;
    r.setLongFurDrawing({ ...r.activeSkin.furSettings, enabled: false });
    const bare = await cover();
    const kept = r.furSurfaces.length;
    const hidden = r.furSurfaces.every((f) => !f.mesh.visible);
    r.setSkin('midnight_cat');
    const filterAfter = r.canvas.style.filter;
    r.dispose();
    host.remove();
    return { withFur, bare, shot: furShot, bareShot: shot, surfaces, shells, kept, hidden, filterWithFur, filterAfter };
  });
  save('coat-long-fur.png', result.shot);
  save('coat-long-fur-off.png', result.bareShot);
  assert.deepEqual(result.surfaces, [
    'head:0',
    'body:1',
    'tail:2',
    'earLeft:3',
    'earInnerLeft:5',
    'armLeft:4',
    'armLeft:4',
    'pawFrontLeft:6',
    'pawBackLeft:6',
    'earRight:3',
    'earInnerRight:5',
    'armRight:4',
    'armRight:4',
    'pawFrontRight:6',
    'pawBackRight:6',
    'body:7',
    'body:7',
  ]);
  assert.equal(result.shells.length, 17);
  assert.ok(result.shells.every((s) => s.visible && s.parent));
  assert.deepEqual(
    result.shells.slice(0, 3).map((s) => s.count),
    [32, 32, 32],
  );
  assert.ok(result.shells.slice(3).every((s) => s.count === 12));
  assert.ok(result.withFur > result.bare * 1.15, `fur covers ${result.withFur} px, bare cat ${result.bare} px`);
  assert.equal(result.kept, 17);
  assert.equal(result.hidden, true);
  assert.equal(result.filterWithFur, 'none');
  assert.match(result.filterAfter, /drop-shadow/);
});

test('flat locks lie along the coat surface of the head and body, and fur under a worn collar is pressed flat', async () => {
  const result = await view.page.evaluate(async () => {
    const { createAppearance } = await import('/pages/pets/cat/core/appearance-config.js');
    const appearance = createAppearance('persian');
    const { r, host } = await window.makeCat(appearance);
    const picture = async () => {
      r.renderFrame(3000, true);
      const url = r.renderer.domElement.toDataURL('image/png');
      return { url, px: await window.pixelsOf(url) };
    };
    const differ = (a, b) => {
      let n = 0;
      for (let i = 0; i < a.data.length; i += 4) {
        const d = Math.max(...[0, 1, 2, 3].map((k) => Math.abs(a.data[i + k] - b.data[i + k])));
        if (d > 40) n += 1;
      }
      return n;
    };
    const surfaces = r.furSurfaces.slice(0, 3).map((f) => (f.surface ? [f.surface.columns, f.surface.rows] : null));
    const fluffy = await picture();
    const flat = Array(4096).fill(1);
    r.setLongFurDrawing({ ...r.activeSkin.furSettings, groomLockBase: { head: flat, body: flat } });
    const lying = await picture();
    r.setLongFurDrawing({ ...r.activeSkin.furSettings, groomLockBase: undefined });
    // a collar round the neck, then a bib and a snug band
    const plain = await picture();
    const T = r.THREE;
    r.scene.updateMatrixWorld(true);
    const toWorld = r.bodyMesh.matrixWorld;
    const contact = (scarf, bib) => ({
      scarf,
      bibFront: bib ? new T.Vector3(0, 0, 1).transformDirection(toWorld) : null,
      centre: new T.Vector3(0, 1.65, -0.06).applyMatrix4(toWorld),
      axis: new T.Vector3(0, 1, 0).transformDirection(toWorld),
    });
    const pressed = {};
    for (const [name, c] of [
      ['collar', contact(false, false)],
      ['bib', contact(false, true)],
      ['band', contact(true, true)],
    ]) {
      const draw = r._updateHeadwearDrape.bind(r);
      r._updateHeadwearDrape = (frame) => {
        draw(frame);
        r.neckFurContact = c;
      };
      pressed[name] = await picture();
      r._updateHeadwearDrape = draw;
    }
    const programs = r.renderer.info.programs.filter((p) => p.diagnostics && !p.diagnostics.runnable).length;
    r.dispose();
    host.remove();
    return {
      surfaces,
      programs,
      flatChange: differ(fluffy.px, lying.px),
      collarChange: differ(plain.px, pressed.collar.px),
      bibChange: differ(pressed.collar.px, pressed.bib.px),
      bandChange: differ(pressed.collar.px, pressed.band.px),
      shots: { fluffy: fluffy.url, lying: lying.url, collar: pressed.collar.url, band: pressed.band.url },
    };
  });
  save('coat-long-fur-flat-locks.png', result.shots.lying);
  save('coat-long-fur-collar-pressed.png', result.shots.collar);
  save('coat-long-fur-band-pressed.png', result.shots.band);
  assert.equal(result.programs, 0, 'every fur program links');
  assert.deepEqual(result.surfaces, [[41, 29], [57, 45], null], 'the head and body have a coat surface');
  assert.ok(result.flatChange > 1500, `flat locks change the coat: ${result.flatChange}`);
  assert.ok(result.collarChange > 200, `the collar presses the neck fur: ${result.collarChange}`);
  assert.ok(result.bibChange > 400, `a bib presses the chest fur as well: ${result.bibChange}`);
  assert.ok(result.bandChange > 400, `a snug band presses its rolled edge and panel: ${result.bandChange}`);
});

test("fur picking names the surface under the pointer, reports a lock's root, and stays right after a resize", async () => {
  const result = await view.page.evaluate(async () => {
    const { createAppearance } = await import('/pages/pets/cat/core/appearance-config.js');
    const { pickFurSurface } = await import('/pages/pets/cat/rendering/coat-surface-picker.js');
    const { seatedBodyPoint } = await import('/pages/pets/shared/seated-body.js');
    const { r, host } = await window.makeCat(createAppearance('midnight_cat'));
    const probe = () => {
      const canvas = r.renderer.domElement;
      const at = (mesh, local) => {
        const p = window.screenOf(r, mesh, local);
        return [p.x / canvas.width, p.y / canvas.height];
      };
      return {
        head: pickFurSurface(r, ...at(r.headMesh, { x: 0, y: 0.3, z: 0.95 })),
        body: pickFurSurface(r, ...at(r.bodyMesh, seatedBodyPoint(0.25, 0.5))),
        empty: pickFurSurface(r, 0.02, 0.02),
        target: [r.furPicker.target.width, r.furPicker.target.height],
        buffer: [canvas.width, canvas.height],
      };
    };
    const first = probe();
    host.style.width = '640px';
    host.style.height = '460px';
    r.renderFrame(4000, true);
    const second = probe();
    // The long coat's chest locks hang over that point: the pick names the
    // skin they grow from, higher up.
    r.setSkin('persian', createAppearance('persian'));
    r.renderFrame(5000, true);
    const furred = probe();
    r.dispose();
    host.remove();
    return { first, second, furred };
  });
  for (const p of [result.first, result.second, result.furred]) {
    assert.equal(p.head?.part, 'head');
    assert.equal(p.body?.part, 'body');
    assert.equal(p.empty, null);
    assert.deepEqual(p.target, p.buffer);
  }
  for (const p of [result.first, result.second]) {
    assert.ok(Math.abs(p.body.u - 0.25) < 0.04 && Math.abs(p.body.v - 0.5) < 0.04, JSON.stringify(p.body));
  }
  assert.notDeepEqual(result.first.buffer, result.second.buffer);
  assert.ok(result.furred.body.v > result.second.body.v + 0.05, JSON.stringify(result.furred.body));
});

test('preview images are cached by a short digest and the cache stays bounded', async () => {
  const result = await view.page.evaluate(async () => {
    const { createAppearance, normalizeAppearance } = await import('/pages/pets/cat/core/appearance-config.js');
    const preview = await import('/pages/pets/cat/rendering/coat-preview.js');
    preview.clearPreviewCache();
    const pic = document.createElement('canvas');
    pic.width = 600;
    pic.height = 600;
    const g = pic.getContext('2d');
    for (let i = 0; i < 4000; i += 1) {
      g.fillStyle = `hsl(${i % 360} 80% 50%)`;
      g.fillRect(Math.random() * 600, Math.random() * 600, 9, 9);
    }
    const image = pic.toDataURL('image/png');
    const heavy = normalizeAppearance({ template: 'calico', tattoos: [{ part: 'body', image, u: 0.25, v: 0.5 }] });
    const [one] = await preview.createCoatPreviewImages([heavy]);
    const [again] = await preview.createCoatPreviewImages([heavy]);
    const keys = preview.previewCacheKeys();
    const many = Array.from({ length: 130 }, (_, i) => {
      const a = createAppearance('midnight_cat');
      a.colors.fur = '#' + (0x100000 + i * 997).toString(16).padStart(6, '0');
      return a;
    });
    const urls = await preview.createCoatPreviewImages(many);
    return {
      heavyChars: JSON.stringify(heavy).length,
      same: one === again,
      keyLength: Math.max(...keys.map((k) => k.length)),
      keysAfterHeavy: keys.length,
      returned: urls.filter((u) => typeof u === 'string' && u.startsWith('data:image/png')).length,
      size: preview.previewCacheKeys().length,
    };
  });
  assert.ok(result.heavyChars > 100000, `${result.heavyChars}`);
  assert.equal(result.same, true);
  assert.equal(result.keysAfterHeavy, 1);
  assert.ok(result.keyLength < 80, `key of ${result.keyLength} characters`);
  assert.equal(result.returned, 130);
  assert.equal(result.size, 128);
});
