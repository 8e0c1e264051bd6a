// The cat on its way in the real app: during "桌面闲逛" the pet window's cat
// walks on four legs facing the way it goes, with its keyboard put away.
// The pictures are written under the build folder for a person to look at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, startDisplay, makeProfile, pagePoll } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  profile.write('config/vossel-preview.json', JSON.stringify({ app: {}, pet: { enabled: true, petType: 'cat' }, widget: {}, workshop: {} }));
  app = await startApp({ display: display.display, profile });
  await app.evaluate('pet', pagePoll('window.__petHost && window.__petHost.pet && document.querySelector("canvas") && document.visibilityState === "visible"', 'the cat in the pet window', 60000), { timeout: 90000 });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  if (app) app.profile.remove();
});

const status = () => app.evaluate('pet', 'window.__petHost.pet.travelStatus()');

test('"桌面闲逛": the cat walks on four legs facing its way, and its keyboard is not drawn', async () => {
  const seated = await status();
  assert.equal(seated.walking, false);
  assert.equal(seated.keyboardShown, true, 'the seated cat has its keyboard');
  await app.screenshot('pet', 'travel-seated');

  const answer = await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("desktopWander")');
  assert.ok(answer && typeof answer.message === 'string', JSON.stringify(answer));
  // Wait until the cat is well under way (moving, heading sideways).
  const walking = await app.evaluate('pet', pagePoll(`(() => {
    const s = window.__petHost.pet.travelStatus();
    return s && s.walking && s.desktop && Math.abs(Math.sin(s.heading)) > 0.5 ? s : null;
  })()`, 'the cat walking sideways', 60000), { timeout: 90000 });
  assert.equal(walking.adventure, 'desktopWander');
  assert.equal(walking.keyboardShown, false, 'no keyboard while travelling');
  assert.deepEqual(walking.hindLegs, [true, true], 'walking hind legs');
  // Four legs under a body that lies along its way: longer than it is tall,
  // the head ahead of the body in the direction of the heading.
  assert.ok(Math.hypot(walking.body.x, walking.body.z) > walking.body.y, JSON.stringify(walking.body));
  const ahead = walking.headLead.x * Math.sin(walking.heading) + walking.headLead.z * Math.cos(walking.heading);
  assert.ok(ahead > 0.6, `head lead ${JSON.stringify(walking.headLead)} heading ${walking.heading}`);
  // The paws stand at the floor and move between samples.
  for (const paw of walking.paws) assert.ok(paw.y < 0.6, JSON.stringify(walking.paws));
  await app.screenshot('pet', 'travel-wander-1');
  const later = await app.evaluate('pet', pagePoll(`(() => {
    const s = window.__petHost.pet.travelStatus();
    const before = ${JSON.stringify(walking.paws)};
    return s && s.walking && s.paws.some((p, i) => Math.abs(p.y - before[i].y) > 0.02 || Math.abs(p.z - before[i].z) > 0.05) ? s : null;
  })()`, 'the paws stepping', 30000), { timeout: 60000 });
  assert.equal(later.keyboardShown, false);
  await app.screenshot('pet', 'travel-wander-2');
});
