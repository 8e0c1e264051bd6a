// How the mount wires the cat's parts together, over the real renderer's
// model (no WebGL), the real behaviour controller, touch reactions, petting
// surface, toy plays and desk layout: a held toy reaction, a resting
// pointer, a press during desktop feeding and the desk offsets across option
// changes.
import test from 'node:test';
import assert from 'node:assert/strict';

import { makeRig } from './support/rig.mjs';
import { THREE, serveModels } from './support/accessory-models.mjs';
import { makeController, seededRandom } from '../behavior/support.mjs';
import { createActionController } from '../../../../web/pages/pets/cat/behavior/action-controller.js';
import { createInteractionState } from '../../../../web/pages/pets/cat/behavior/interaction-state.js';
import { normalizeBehavior } from '../../../../web/pages/pets/cat/behavior/cat-behavior.js';
import { TOY_ACTIONS } from '../../../../web/pages/pets/cat/toys/toy-actions.js';
import { installBehaviour } from '../../../../web/pages/pets/cat/runtime/mount-behaviour.js';
import { installPetting } from '../../../../web/pages/pets/cat/interaction/petting.js';
import { createDeskLayout } from '../../../../web/pages/pets/cat/runtime/desk-layout.js';
import { optionsMembers } from '../../../../web/pages/pets/cat/runtime/mount-options.js';

serveModels();

// A canvas stand-in: its listeners, its captures and its place on the page.
function fakeCanvas(width = 420, height = 360) {
  const listeners = new Map();
  const captured = [];
  return {
    style: {},
    captured,
    addEventListener(type, fn) {
      listeners.set(type, [...(listeners.get(type) ?? []), fn]);
    },
    removeEventListener(type, fn) {
      listeners.set(
        type,
        (listeners.get(type) ?? []).filter((f) => f !== fn),
      );
    },
    dispatch(type, event) {
      for (const fn of listeners.get(type) ?? []) fn(event);
    },
    setPointerCapture: (id) => captured.push(id),
    releasePointerCapture() {},
    getBoundingClientRect: () => ({ left: 0, top: 0, width, height, right: width, bottom: height }),
  };
}

test('a toy reaction held for 2 s moves the happy time by the hold, and the toy waits as long', async () => {
  // the touch details' default playback: the reaction holds while touched
  const rule = { action: 'ballToy', repeat: 'hold', gapMs: 0 };
  const { c, clock } = makeController({});
  const toy = TOY_ACTIONS['cat.toy.ball']({ THREE, cat: new THREE.Group(), reduceMotion: false, requestFrame() {} });
  // the ball's model is in its slot before the touch
  toy.start(0, 6000);
  while (!toy.playing) {
    toy.update(0);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  toy.stop();
  const r = {
    windowPose: null,
    activeToy: null,
    startToy(id, now, ms) {
      assert.equal(id, 'cat.toy.ball');
      r.activeToy = toy;
      toy.start(now, ms);
    },
    stopToy() {
      toy.stop();
      r.activeToy = null;
    },
  };
  const actions = createActionController(r, c, () => {}, {
    now: () => clock.t,
    random: seededRandom(5),
    timers: { setTimeout: () => 0, clearTimeout: () => {} },
  });
  const reactions = createInteractionState(r, c, actions);
  let lastPlayed = 0;
  const frame = () => {
    clock.t += 1000 / 60;
    c.tick(1 / 60, clock.t);
    reactions.update(clock.t);
    actions.update(clock.t);
    if (r.activeToy && !r.activeToy.update(clock.t).done) lastPlayed = clock.t;
  };
  const start = clock.t;
  reactions.play(clock.t, 'happy', rule);
  frame();
  const happyBefore = c.happyUntil;
  assert.ok(Math.abs(happyBefore - start - 6000) < 1, `the reaction lasts the toy's 6 s (${happyBefore - start})`);
  // Touched every 100 ms: the hold starts at 55 % of the reaction and lasts
  // while the touch does, and 700 ms more.
  const touchUntil = start + 0.55 * 6000 + 2000;
  let nextTouch = clock.t + 100;
  while (clock.t < start + 12000) {
    if (clock.t >= nextTouch && clock.t <= touchUntil) {
      reactions.play(clock.t, 'happy', rule);
      nextTouch += 100;
    }
    frame();
  }
  const moved = c.happyUntil - happyBefore;
  assert.ok(moved > 1500, `the hold held the reaction (${moved.toFixed(0)} ms)`);
  assert.ok(moved <= 2000 + 700 + 50, `happy time moved by ${moved.toFixed(0)} ms`);
  // The ball's play was held as long: it ran 6 s plus the hold.
  const played = lastPlayed - start;
  assert.ok(Math.abs(played - (6000 + moved)) < 50, `the ball played ${played.toFixed(0)} ms`);
  toy.dispose();
});

// The rig's cat behind the mount's behaviour wiring, on the rig's clock.
function wiredRig(behavior) {
  const rig = makeRig();
  const { r, sm } = rig;
  r.canvas = fakeCanvas();
  r.raycaster = new THREE.Raycaster();
  sm.updateConfig({ behavior: normalizeBehavior(behavior, sm.config.behavior) });
  const m = { r, controller: sm, previewInteraction: true, disposed: false, clock: rig.now, api: { activity() {} } };
  installBehaviour(m);
  const frame = () => {
    rig.setNow(rig.now() + 1000 / 60);
    r.beforeInteractionFrame(rig.now());
    sm.tick(1 / 60, rig.now());
    m.actions.update(rig.now());
  };
  // The client point of the head's centre.
  const head = () => {
    r.scene.updateMatrixWorld(true);
    const p = r.headMesh.getWorldPosition(new THREE.Vector3()).project(r.camera);
    return { x: ((p.x + 1) / 2) * 420, y: ((1 - p.y) / 2) * 360 };
  };
  return { ...rig, m, frame, head };
}

test('a resting pointer keeps a "whileActive" petting alive: the surface re-hovers it every frame', () => {
  const p = wiredRig({
    touchRules: { head: { hover: 'happy', click: 'none' } },
    touchPlayback: { repeat: 'whileActive', gapMs: 0 },
  });
  const at = p.head();
  assert.equal(p.m.petting.hover(at.x, at.y), undefined);
  assert.equal(p.m.petting.hoveringHappy, true, 'the head answers the hover');
  const moods = [];
  for (let i = 0; i < 6 * 60; i += 1) {
    p.frame();
    moods.push(p.sm.interactionMood);
  }
  assert.ok(
    moods.every((mood) => mood === 'happy'),
    `happy through 6 s of a still pointer (first other mood at frame ${moods.findIndex((m) => m !== 'happy')})`,
  );
  assert.equal(p.m.petting.active, true);
  // Once the pointer leaves, the petting ends with its reaction.
  p.r.canvas.dispatch('pointerleave', {});
  for (let i = 0; i < 6 * 60; i += 1) p.frame();
  assert.equal(p.sm.interactionMood, null);
});

test('a frame pass that throws is reported once and the following frames still run', () => {
  const p = wiredRig({});
  const reports = [];
  p.m.reportError = (text) => reports.push(text);
  const error = console.error;
  console.error = () => {};
  let calls = 0;
  p.m.petting.update = () => {
    calls += 1;
    throw new Error('boom');
  };
  try {
    for (let i = 0; i < 10; i += 1) p.frame();
  } finally {
    console.error = error;
  }
  assert.equal(calls, 10, 'every frame ran its passes');
  assert.deepEqual(reports, ['小猫互动帧出错：boom']);
});

test('during desktop feeding a press with Ctrl and Alt held is left to the feeding', () => {
  const rig = makeRig();
  const canvas = fakeCanvas();
  let feeding = true;
  const played = [];
  const petting = installPetting(rig.r, rig.sm, canvas, {
    hitTest: () => 'head',
    isDesktopFeeding: () => feeding,
    playReaction: (t, mood) => played.push(mood),
    now: rig.now,
  });
  rig.sm.updateConfig({
    behavior: normalizeBehavior({ touchRules: { head: { hover: 'none', click: 'happy' } } }, rig.sm.config.behavior),
  });
  const press = (mods) => {
    const event = {
      isPrimary: true,
      button: 0,
      pointerId: 3,
      clientX: 200,
      clientY: 100,
      ctrlKey: false,
      altKey: false,
      shiftKey: false,
      metaKey: false,
      ...mods,
      prevented: false,
      preventDefault() {
        this.prevented = true;
      },
      stopPropagation() {},
    };
    canvas.dispatch('pointerdown', event);
    return event;
  };
  const held = press({ ctrlKey: true, altKey: true });
  assert.equal(held.prevented, false, 'the press goes on to the feeding shortcut');
  assert.deepEqual(canvas.captured, []);
  assert.equal(petting.pressing, false);
  // A plain press, or Ctrl alone, is the petting's (the drag must not start).
  const ctrl = press({ ctrlKey: true });
  assert.equal(ctrl.prevented, true);
  assert.equal(petting.pressing, true);
  petting.end();
  feeding = false;
  assert.equal(press({ ctrlKey: true, altKey: true }).prevented, true, 'outside feeding the cat takes it');
  petting.dispose();
});

// Where the desk is: every key's shift from its base, both chassis' shift and
// the mouse's place, read together.
function deskShift(r, base) {
  return {
    keys: [...new Set(r.uniqueKeys.map((k, i) => (k.mesh.position.x - base.keys[i]).toFixed(6)))],
    chassis: (r.boardBase.position.x - base.board).toFixed(6),
    chassis98: (r.boardBase98.position.x - base.board98).toFixed(6),
    mouse: (r.mouseGroup.position.x - base.mouse).toFixed(6),
  };
}

test('a keyboard offset survives later option changes: keys, chassis and mouse stay together', () => {
  for (const layoutName of ['compact', 'full']) {
    const { r, sm } = makeRig();
    const layout = createDeskLayout(r);
    const m = {
      r,
      controller: sm,
      config: { ...r.config },
      audio: { sync() {} },
      layout,
      actions: {},
      reactions: { reset() {} },
      space: { setOptions() {} },
      petting: null,
      disposed: false,
    };
    const { setOptions } = optionsMembers(m);
    setOptions({ keyboardLayout: layoutName });
    layout.syncMouseAnchor();
    const base = {
      keys: r.uniqueKeys.map((k) => k.mesh.position.x),
      board: r.boardBase.position.x,
      board98: r.boardBase98.position.x,
      mouse: r.mouseGroup.position.x,
    };
    const width = (15 * r.KB.unit * 0.4).toFixed(6);
    const expected = { keys: [width], chassis: width, chassis98: width, mouse: width };
    setOptions({ keyboardOffset: 0.4 });
    layout.syncMouseAnchor();
    assert.deepEqual(deskShift(r, base), expected, `${layoutName}: the offset`);
    // The pet page sends its whole options again, the offset unchanged.
    setOptions({ showKeyChips: false, keyboardOffset: 0.4 });
    layout.syncMouseAnchor();
    assert.deepEqual(deskShift(r, base), expected, `${layoutName}: the same offset again`);
    // An option change on its own.
    setOptions({ maskDigits: true });
    layout.syncMouseAnchor();
    assert.deepEqual(deskShift(r, base), expected, `${layoutName}: another option`);
  }
});

test('a coat pick with visibleOnly refuses the coat behind the face, and keeps what shows', async () => {
  const { coatMembers } = await import('../../../../web/pages/pets/cat/runtime/mount-coat.js');
  const rig = makeRig();
  rig.r.raycaster = new THREE.Raycaster();
  // the outline shells face away, as the renderer's own outline material does
  rig.r.M.line.side = THREE.BackSide;
  rig.step();
  const coat = coatMembers({ r: rig.r, disposed: false });
  let hidden = 0;
  let shown = 0;
  for (let v = 0.2; v < 0.9; v += 0.02)
    for (let u = 0.3; u < 0.7; u += 0.02) {
      const all = coat.pickCoat(u, v);
      const seen = coat.pickCoat(u, v, { visibleOnly: true });
      if (!all) assert.equal(seen, null);
      else if (seen) {
        assert.deepEqual(seen, all, 'what shows is picked as before');
        shown += 1;
      } else hidden += 1;
    }
  assert.ok(hidden > 0, 'the face and the desk hide some coat');
  assert.ok(shown > hidden, `most of the coat shows (${shown} shown, ${hidden} hidden)`);
});
