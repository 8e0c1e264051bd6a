// The toy catalogue: one play per toy id, made on first use by the renderer
// (`startToy`) and kept. A play holds the toy's accessory slot, clears the
// desk (keyboard and mouse slide away and come back after), waits for the
// model and runs its script for the requested time.
//
// TOY_ACTIONS: id -> (renderer) -> play {id, playing, clock, start(now, ms), stop(), update(now, frame) -> {done},
//   clearance(elapsedMs), bodyPose(), gazePoint(), posePaw(out, side) -> bool (world point), headTracking, dispose()}

import { accessoryPlaceholder } from '../../accessory-model.js';
import { NEW_YEAR_STYLES } from '../../new-year-styles.js';
import { TOY_CLEARANCE_MS, toyClearance } from './toy-clearance.js';
import { createToyPlayback, TOY_PLAY_MS } from './toy-motion.js';
import { createBallPlay } from './toy-ball.js';
import { createTumblerPlay } from './toy-tumbler.js';
import { createTissuePlay, createCarrotPlay, createCrinklePlay } from './handheld-toys.js';
import { createDuckPlay, createRopeBallPlay } from './comfort-toys.js';

export { TOY_PLAY_MS, TOY_CLEARANCE_MS };

const audioContext = () => {
  const Context = globalThis.AudioContext ?? globalThis.webkitAudioContext;
  return Context ? new Context() : null;
};

function toyPlay(id, script) {
  return (cat) => {
    const T = cat.THREE;
    const holder = new T.Group();
    holder.name = `${id}:toy`;
    // the loaded model goes under the holder the play script moves
    const slot = accessoryPlaceholder(
      T,
      id,
      (root) => {
        holder.add(root);
        slot.add(holder);
        cat.loop && cat.requestFrame?.();
      },
      false,
    );
    slot.userData.toySlot = true;
    slot.visible = false;
    cat.cat.add(slot);
    const play = script(T, holder, { audio: audioContext });
    const playback = createToyPlayback(
      slot,
      (t, reduced, ms, remaining) => play.frame(t, reduced, ms, remaining),
      () => play.reset(),
    );
    let requestedAt = 0;
    const world = new T.Vector3();
    return {
      id,
      slot,
      get playing() {
        return playback.playing;
      },
      get clock() {
        return playback.playing ? 1 : 0;
      },
      headTracking: play.headTracking,
      start(now, ms = TOY_PLAY_MS) {
        requestedAt = now;
        slot.userData.setAccessoryEnabled(true);
        playback.start(ms);
        play.start?.();
      },
      stop() {
        playback.stop();
      },
      clearance(elapsed) {
        const c = toyClearance(elapsed, Boolean(cat.reduceMotion));
        return {
          clearing: true,
          keyboardAway: c.keyboard,
          mouseAway: c.mouse,
          push: c.push,
          swat: c.swat,
          ready: c.ready,
        };
      },
      update(now) {
        const still = playback.update(now, Boolean(cat.reduceMotion));
        return { done: !still, waiting: still && !playback.playing, requestedAt };
      },
      bodyPose() {
        return playback.playing ? (play.body ?? null) : null;
      },
      gazePoint() {
        if (!playback.playing || !play.gaze) return null;
        cat.cat.updateWorldMatrix(true, false);
        return world.copy(play.gaze).applyMatrix4(cat.cat.matrixWorld);
      },
      // the hind foot's world goal and reach (0: the play leaves the foot alone)
      poseHindFoot(out, side) {
        if (!playback.playing || !play.poseHindFoot) return 0;
        const reach = play.poseHindFoot(out, side);
        if (!(reach > 0)) return 0;
        cat.cat.updateWorldMatrix(true, false);
        out.applyMatrix4(cat.cat.matrixWorld);
        return reach;
      },
      // where the play puts a front paw ('L' or 'R'), as a world point
      posePaw(out, side) {
        if (!playback.playing || !play.posePaw?.(out, side)) return false;
        cat.cat.updateWorldMatrix(true, false);
        out.applyMatrix4(cat.cat.matrixWorld);
        return true;
      },
      shiftClock: (delta) => playback.shiftClock(delta),
      dispose() {
        playback.stop();
        play.dispose?.();
        slot.userData.disposeAccessory?.();
        slot.parent?.remove(slot);
      },
    };
  };
}

export const TOY_ACTIONS = Object.freeze({
  'cat.toy.ball': toyPlay('cat.toy.ball', createBallPlay),
  ...Object.fromEntries(
    NEW_YEAR_STYLES.map((style) => [`cat.toy.${style}`, toyPlay(`cat.toy.${style}`, createBallPlay)]),
  ),
  'cat.toy.tumbler': toyPlay('cat.toy.tumbler', createTumblerPlay),
  'cat.toy.tissue': toyPlay('cat.toy.tissue', createTissuePlay),
  'cat.toy.carrot': toyPlay('cat.toy.carrot', createCarrotPlay),
  'cat.toy.crinkle': toyPlay('cat.toy.crinkle', createCrinklePlay),
  'cat.toy.duck': toyPlay('cat.toy.duck', createDuckPlay),
  'cat.toy.ropeBall': toyPlay('cat.toy.ropeBall', createRopeBallPlay),
});
