// The mount's behaviour parts: the action controller, the keep-awake
// chain, the touch reactions and the petting surface, and the pass the
// renderer runs before each interaction frame. A function of the mount
// context `m` (see mount-cat.js).

import { installPetting } from '../interaction/petting.js';
import { createActionController } from '../behavior/action-controller.js';
import { createInteractionState } from '../behavior/interaction-state.js';
import { now } from './mount-context.js';

// The client x of the head's projected centre (the petted side is the side
// of the head the hand strokes from), or null before the first layout.
function headClientX(r) {
  const rect = r.canvas?.getBoundingClientRect();
  if (!r.head || !rect || !(rect.width > 0)) return null;
  const T = r.THREE;
  const at = r.head.getWorldPosition((r.headClientScratch ??= new T.Vector3())).project(r.camera);
  return Number.isFinite(at.x) ? rect.left + ((at.x + 1) / 2) * rect.width : null;
}

function reportFrameError(m, error) {
  if (m.frameErrorReported) return;
  m.frameErrorReported = true;
  const text = `小猫互动帧出错：${error instanceof Error ? error.message : String(error)}`;
  console.error(text, error);
  try {
    m.reportError?.(text);
  } catch {
    /* the host's report path is gone */
  }
}

// The action controller, the keep-awake chain, the touch reactions and the
// petting surface: a pointer over or pressing one of the cat's parts plays
// the touch rule of that part; a press that moves far enough is handed to
// the host's drag.
export function installBehaviour(m) {
  const { r, controller } = m;
  const actions = createActionController(r, controller, (event) => m.api.activity(event));
  const ownKeepAwake = controller.keepAwake;
  controller.keepAwake = () => r.paused || !m.previewInteraction || Boolean(ownKeepAwake?.());
  const reactions = createInteractionState(r, controller, actions);
  m.actions = actions;
  m.reactions = reactions;
  // The petting surface re-hovers a resting pointer and the reactions
  // advance before each interaction frame. A pass that throws must not stop
  // the frame: its first error is reported, later ones are not repeated.
  r.beforeInteractionFrame = (t) => {
    try {
      m.petting?.update();
      reactions.update(t);
    } catch (error) {
      reportFrameError(m, error);
    }
  };
  m.petting = r.canvas
    ? installPetting(r, controller, r.canvas, {
        playReaction: (t, mood, rule) => reactions.play(t, mood, rule),
        isEnabled: () => m.previewInteraction && !m.disposed,
        isDesktopFeeding: () => r.windowPose?.adventure === 'desktopFeed',
        headCenterX: () => headClientX(r),
        now: m.clock ?? now,
      })
    : null;
}
