// Desktop actions with props in the real app: the cat chases a bird that
// flies ahead of it, bumps into the screen and sees stars, and leaves four
// pellets behind it with their dropping and burying sounds; in the settings
// page's preview a wander leaves fading prints under the cat. The pictures of
// the pet window are written under the build folder for a person to look at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startDisplay, pagePoll, SCREENSHOTS, startWithPet, stopAll } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay();
  app = await startWithPet(display.display, {
    enabled: true,
    petType: 'cat',
    showPreview: true,
    behavior: { stateControls: { footprints: true } },
  });
});

after(() => stopAll(app, display));

// In the pet page: on every animation frame of the action `id`, the most
// props seen, the sounds asked for and a picture when `shotWhen` first
// holds; the record ends with the action or when `endWhen` holds.
const record = (id, shotWhen, endWhen) => `(() => {
  const pet = window.__petHost.pet;
  const rec = window.__action = { frames: 0, bird: 0, stars: 0, ring: 0, pellets: 0, sounds: [], shot: null, ended: false };
  const tick = () => {
    const s = pet.travelStatus();
    if (s && s.adventure === ${JSON.stringify(id)}) {
      rec.frames += 1;
      if (s.bird) rec.bird += 1;
      if (s.impactRing) rec.ring += 1;
      rec.stars = Math.max(rec.stars, s.stars);
      rec.pellets = Math.max(rec.pellets, s.pellets);
      const wanted = s.lifeSound && s.lifeSound.wanted;
      if (wanted && rec.sounds[rec.sounds.length - 1] !== wanted) rec.sounds.push(wanted);
      if (!rec.shot && (${shotWhen})) rec.shot = pet.capturePreview();
      if (${endWhen || 'false'}) {
        rec.ended = true;
        return;
      }
    } else if (rec.frames > 0) {
      rec.ended = true;
      return;
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return true;
})()`;

async function playAction(id, shotWhen, name, endWhen) {
  await app.evaluate(
    'pet',
    pagePoll('!window.__petHost.pet.travelStatus().desktop', 'the cat back at its desk', 60000),
    { timeout: 90000 },
  );
  await app.evaluate('pet', record(id, shotWhen, endWhen));
  const answer = await app.evaluate('main', `window.quorvaneApi.runBuddyV2State(${JSON.stringify(id)})`);
  assert.ok(answer && typeof answer.message === 'string', JSON.stringify(answer));
  const rec = await app.evaluate(
    'pet',
    pagePoll('window.__action.ended && window.__action', `the end of ${id}`, 90000),
    { timeout: 120000 },
  );
  if (rec.shot) {
    fs.mkdirSync(SCREENSHOTS, { recursive: true });
    fs.writeFileSync(path.join(SCREENSHOTS, `${name}.png`), Buffer.from(rec.shot.split(',')[1], 'base64'));
  }
  return rec;
}

test('chasing a bird: the bird flies ahead of the cat for the whole chase', async () => {
  const rec = await playAction('desktopBird', 's.bird && s.walking', 'action-bird');
  assert.ok(rec.frames > 10, `frames ${rec.frames}`);
  assert.ok(rec.bird >= rec.frames - 2, `bird on ${rec.bird} of ${rec.frames} frames`);
  assert.ok(rec.shot, 'a picture of the chase');
});

test('bumping into the screen: an impact ring, then three stars circle the head', async () => {
  const rec = await playAction('desktopApproach', 's.stars === 3 && s.dizzy > 0.9', 'action-dizzy-stars');
  assert.ok(rec.ring > 0, 'the impact ring flashed');
  assert.equal(rec.stars, 3, 'three stars');
  assert.ok(rec.shot, 'a picture of the dizzy cat');
});

test('the litter action drops four pellets with their dropping sound, then buries them', async () => {
  // The cat stays by its pile until another action replaces it: the record
  // ends once the pile is buried and no sound is asked for any more.
  const rec = await playAction(
    'desktopPoop',
    's.pellets === 4',
    'action-litter-pellets',
    "rec.sounds.includes('bury') && !(s.lifeSound && s.lifeSound.wanted)",
  );
  assert.equal(rec.pellets, 4, 'four pellets');
  assert.ok(rec.sounds.includes('poop'), `sounds ${rec.sounds.join(' ')}`);
  assert.ok(rec.sounds.indexOf('bury') > rec.sounds.indexOf('poop'), `sounds ${rec.sounds.join(' ')}`);
  assert.ok(rec.shot, 'a picture of the pile');
});

test('in the settings preview a wander demo leaves prints under the cat, and they go with the demo', async () => {
  await app.evaluate(
    'main',
    'if (typeof modal !== "undefined" && modal) closeModal(); document.getElementById("tab-pet-plus").click(), true',
  );
  await app.evaluate(
    'main',
    pagePoll(
      'window.petPlusPage && window.petPlusPage.pet && document.querySelector("#pet-preview-host canvas") && true',
      'the preview cat',
      60000,
    ),
    { timeout: 70000 },
  );
  await app.evaluate('main', 'window.petPlusPage.pet.demo("desktopWander"), true');
  const seen = await app.evaluate(
    'main',
    pagePoll(
      '(() => { const s = window.petPlusPage.pet.travelStatus(); return s.walking && s.previewPrints >= 4 && s; })()',
      'prints in the preview',
      60000,
    ),
    { timeout: 70000 },
  );
  assert.equal(seen.adventure, 'desktopWander');
  await app.screenshot('main', 'action-preview-footprints');
  await app.evaluate(
    'main',
    pagePoll(
      '(() => { const s = window.petPlusPage.pet.travelStatus(); return !s.desktop && s.previewPrints === 0; })()',
      'the demo over and its prints gone',
      90000,
    ),
    { timeout: 100000 },
  );
});

test('turning from standing side-on to sitting facing the viewer is blended, unless the pose is queued', async () => {
  const turn = (queueToken) => `(() => {
    const pet = window.__petHost.pet;
    pet.setWindowPose({ phase: 'walk', sideStand: true, speed: 0.4, progress: 0 });
    const along = pet.travelStatus().blending;
    pet.setWindowPose({ phase: 'sit', speed: 0, progress: 0${queueToken ? `, queueToken: '${queueToken}'` : ''} });
    const turned = pet.travelStatus().blending;
    pet.setWindowPose({ phase: 'off' });
    return { along, turned };
  })()`;
  assert.deepEqual(await app.evaluate('pet', turn(null)), { along: false, turned: true });
  await app.evaluate('pet', pagePoll('!window.__petHost.pet.travelStatus().blending', 'the blend over', 10000));
  assert.deepEqual(await app.evaluate('pet', turn('window:9')), { along: false, turned: false });
});
