// A mounted cat's input members: functions of the mount context `m` (see
// mount-cat.js).

import { isDesktopAdventureId } from '../behavior/desktop-adventures.js';
import { isWindowInteraction } from '../behavior/window-actions.js';
import { isObject } from '../../../../utils/values.js';
import { activityFlags } from '../behavior/activity-stats.js';
import { now, WINDOW_PHASES, dropParticles } from './mount-context.js';

// The delegate of the space action: keys other than a Space that a foot or
// the tail owns reach the behaviour controller here.
export function routeInput(m, event, t) {
  const run = () => {
    m.input(event, t);
    if (event.type === 'clear') m.r.releasePointerKeys();
  };
  if (event.anonymous) m.controller.withPrivacyMode(run);
  else run();
}

// Input and state from the hosts: relayed keys and buttons, demos, the life
// mood, the task sign, pausing, dragging and window poses.
export function inputMembers(m) {
  const { r, controller, audio, actions, reactions } = m;
  return {
    activity(event) {
      if (m.disposed || !isObject(event)) return;
      const t = now();
      const clear = event.type === 'clear';
      if (m.api.holdingSign && !clear) return;
      if (m.life.strike && !clear) {
        if (event.type === 'key' && event.down) r.lifeStrikeKeyAt = t;
        return;
      }
      if (clear || (!m.externalKeyboardAudio && m.previewInteraction)) audio.input(event);
      if (r.windowPose && isDesktopAdventureId(r.windowPose.adventure) && !clear) return;
      if (!m.previewInteraction && !clear) return;
      m.space.activity(event, t);
    },
    demo(id) {
      if (m.disposed) return;
      reactions.reset();
      r.desktopDemo = null;
      r.windowPose = null;
      if (isDesktopAdventureId(id)) {
        actions.demo('idle');
        actions.cancelPetting?.(now());
        controller.wake(now());
        r.desktopDemo = { id, startedAt: now(), manual: true };
        controller.windowPerched = true;
        return;
      }
      actions.demo(id);
    },
    setDemoLoop: (on, kind) => actions.setDemoLoop(on, kind),
    idleActionStatus: () => actions.idleActionStatus(),
    // The eye player's own status (current and next step, time left, the
    // sequence's signature); {} until a custom sequence exists.
    eyeActionStatus: () => (r.eyePlayer ? r.eyePlayer.status() : {}),
    // What the main page samples every 200 ms: the four activity flags its
    // totals count, and the mind's state the life simulation reads.
    activityStatus() {
      const t = now();
      const f = controller.computeFlags(t);
      const asleep = controller.mode === 'sleepy';
      const dragging = Boolean(controller.dragging);
      const awake = !asleep && !dragging;
      return {
        ...activityFlags(f, { pet: Boolean(controller.pet), windowPerched: Boolean(controller.windowPerched) }),
        strike: Boolean(m.life.strike),
        awake,
        asleep,
        dragging,
        petting: Boolean(m.petting?.active) && awake && controller.interactionMood === 'happy',
        // the raw pose flags, for hosts and tests that watch the cat type along
        typing: f.typing,
        mousing: f.mousing,
        looking: f.looking,
        calm: f.calm,
      };
    },
    setLifeState(value) {
      if (!isObject(value)) return;
      const strike = Boolean(value.strike);
      if (strike && !m.life.strike) {
        controller.clearInputs(now());
        r.clearVisualKeysAndChips();
        controller.typingPressTimes = [];
      }
      m.life = {
        drowsy: Boolean(value.drowsy),
        strike,
        strikeReason: typeof value.strikeReason === 'string' ? value.strikeReason : null,
      };
      r.lifeState = m.life;
      controller.lifeStrike = strike;
    },
    setTaskOverlay(value) {
      const next = isObject(value) ? value : null;
      if (next?.alert?.text && !m.taskOverlay?.alert?.text) {
        controller.clearInputs(now());
        r.clearVisualKeysAndChips();
        controller.wake(now());
      }
      m.taskOverlay = next;
      r.taskOverlay = next;
    },
    setDesktopPaused(paused) {
      const p = Boolean(paused);
      if (m.disposed || p === r.paused) return;
      const t = now();
      if (p) {
        r.setPaused(true);
        controller.setInputPolling(false);
        controller.clearInputs(t);
        actions.cancelPetting?.(t);
        reactions.reset();
        actions.demo('idle');
        audio.stopAction();
        r.desktopDemo = null;
        r.windowPose = null;
        controller.windowPerched = false;
        m.api.setTaskOverlay(null);
        m.life = { drowsy: false, strike: false, strikeReason: null };
        controller.lifeStrike = false;
        r.clearVisualKeysAndChips();
      } else {
        controller.setInputPolling(true);
        controller.wake(t);
        controller.nextAct = t + 6000;
        controller.nextTailAct = t + 5200;
        r.setPaused(false);
      }
    },
    setDrag(active) {
      if (m.disposed) return;
      if (active) {
        reactions.reset();
        controller.clearInputs(now());
      }
      controller.setDragging(active, now());
      r.setDragState(active);
    },
    setWindowPose(state) {
      if (m.disposed || !isObject(state) || !WINDOW_PHASES.has(state.phase)) return;
      if (state.phase === 'off') {
        r.windowPose = null;
        controller.windowPerched = false;
        return;
      }
      const prev = r.windowPose;
      // turning between standing side-on and sitting facing the viewer is
      // blended, unless the pose belongs to a queued action (which blends itself)
      // (washing and dozing on a window are seated)
      const sideOn = (p) =>
        p.phase !== 'wash' && p.phase !== 'doze' && (p.phase === 'walk' || p.sideStand === true || p.taskbar === true);
      if (prev && !state.queueToken && sideOn(prev) !== sideOn(state)) r.startPoseTransition?.(now(), 220);
      r.desktopDemo = null;
      // fish and steam over a cat that leaves for a window would stay frozen there
      if (isWindowInteraction(state) && !isWindowInteraction(prev)) dropParticles(r, controller, ['fish', 'anger']);
      if ((isWindowInteraction(state) && !isWindowInteraction(prev)) || !prev) {
        if (!state.idleRequest) actions.demo('idle');
        controller.clearInputs(now());
        reactions.reset();
        r.stopToy();
        controller.act = null;
        controller.wake(now());
      }
      const startedAt = prev && prev.phase === state.phase && !state.restart ? prev.startedAt : now();
      // The page time of arrival: the renderer extrapolates the packet from it.
      r.windowPose = { ...state, startedAt, receivedAt: now(), arrival: undefined };
      if (prev?.desktop && Number.isFinite(prev.renderYaw)) r.windowPose.renderYaw = prev.renderYaw;
      controller.windowPerched = true;
      actions.windowProgress?.(r.windowPose);
    },
  };
}
