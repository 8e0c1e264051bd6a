// A mounted cat's options member: a function of the mount context `m` (see
// mount-cat.js).

import { normalizeBehavior } from '../behavior/cat-behavior.js';
import { clamp } from '../core/math.js';
import { isObject } from '../../../../utils/values.js';

// An appearance brings the coat and what the coat decides about the face:
// the mouth colour (the coat's, else white), style, position and drawn
// mouth, the eye state and the tail shape. Keys given beside it in the same
// options (mouthStyle, eyeState...) are applied after it and win. The coat
// the renderer was built with is not rebuilt the first time it is applied.
function applyAppearance(m, appearance, patch) {
  const { r } = m;
  const text = JSON.stringify(appearance);
  if (text === m.lastAppearanceText) return;
  m.lastAppearanceText = text;
  if (text === m.builtAppearanceText) m.builtAppearanceText = null;
  else r.setSkin(appearance.template, appearance);
  const coat = r.activeSkin ?? {};
  r.mouth.setColor(coat.mouthColor ?? '#ffffff');
  r.mouth.set(coat.mouthStyle);
  r.mouth.setPosition(coat.mouthPosition);
  r.mouth.setDrawing(coat.customDrawings?.mouth ?? [], coat.customParts?.mouth === true);
  patch.eyeState = typeof coat.eyeState === 'string' ? coat.eyeState : 'auto';
  r.setTailShape(coat.tailShape);
}

// The pet page's and the settings page's options.
export function optionsMembers(m) {
  const { r, controller, audio, layout, actions, reactions } = m;
  return {
    setOptions(options) {
      if (m.disposed || !isObject(options)) return;
      const o = options;
      const patch = {};
      if (typeof o.externalKeyboardAudio === 'boolean') m.externalKeyboardAudio = o.externalKeyboardAudio;
      if (typeof o.soundEnabled === 'boolean') patch.soundEnabled = o.soundEnabled;
      if (isObject(o.lifeAudio))
        patch.lifeAudio = {
          enabled: o.lifeAudio.enabled !== false,
          volume: Number.isFinite(o.lifeAudio.volume) ? clamp(o.lifeAudio.volume, 0, 1) : 0.5,
        };
      if ('lifeState' in o && isObject(o.lifeState)) m.api.setLifeState(o.lifeState);
      if ('taskOverlay' in o) m.api.setTaskOverlay(o.taskOverlay);
      if (isObject(o.appearance)) applyAppearance(m, o.appearance, patch);
      for (const key of ['mouthStyle']) if (typeof o[key] === 'string') r.mouth.set(o[key]);
      if (isObject(o.mouthPosition)) r.mouth.setPosition(o.mouthPosition);
      if (typeof o.mouthColor === 'string' || o.mouthColor === null)
        r.mouth.setColor(o.mouthColor ?? r.activeSkin?.mouthColor ?? '#ffffff');
      if (typeof o.showRug === 'boolean') patch.showRug = o.showRug;
      if (typeof o.rugStyle === 'string') patch.rugStyle = o.rugStyle;
      if (isObject(o.rugLayout)) patch.rugLayout = o.rugLayout;
      if (typeof o.showHeadphones === 'boolean') patch.showHeadphones = o.showHeadphones;
      for (const key of ['headphoneStyle', 'headphoneColor', 'headphoneMode'])
        if (typeof o[key] === 'string') patch[key] = o[key];
      if (Number.isFinite(o.overallScale)) layout.setOverallScale(o.overallScale);
      if (Number.isFinite(o.tailScale)) {
        patch.tailScale = clamp(o.tailScale, 0.5, 1.5);
        r.cachedTailDrop = null;
      }
      if ('tailShape' in o) r.setTailShape(o.tailShape);
      if (typeof o.maskDigits === 'boolean') patch.maskDigits = o.maskDigits;
      if (typeof o.showKeyChips === 'boolean') patch.showKeyChips = o.showKeyChips;
      if (typeof o.showWhiskers === 'boolean') {
        patch.showWhiskers = o.showWhiskers;
        r.whiskerGroup.visible = o.showWhiskers;
      }
      if (typeof o.santaHat === 'boolean') r.setSantaHat(o.santaHat, o.hatStyle);
      if (typeof o.neckwearStyle === 'string') r.setNeckwearStyle(o.neckwearStyle);
      if (typeof o.keyboardStyle === 'string') r.setKeyboardStyle(o.keyboardStyle);
      if (
        (o.keyboardLayout === 'compact' || o.keyboardLayout === 'full') &&
        o.keyboardLayout !== r.config.keyboardLayout
      )
        patch.keyboardLayout = o.keyboardLayout;
      for (const key of ['eyeState', 'spaceAction', 'spaceSide']) if (typeof o[key] === 'string') patch[key] = o[key];
      if (typeof o.spaceAction === 'string' || typeof o.spaceSide === 'string') {
        m.space.setOptions({ spaceAction: o.spaceAction, spaceSide: o.spaceSide });
      }
      if (isObject(o.eyeSequence)) patch.eyeSequence = o.eyeSequence;
      if ('behavior' in o) {
        const previous = r.config.behavior;
        const next = normalizeBehavior(o.behavior, previous);
        patch.behavior = next;
        controller.updateConfig({ behavior: next });
        actions.behaviorChanged?.(previous, next);
        m.petting?.sync();
        if (next.interactionEnabled === false) reactions.reset();
      }
      if (Object.keys(patch).length) {
        // The state machine keeps its own copy of the options it reads.
        if ('maskDigits' in patch) controller.updateConfig({ maskDigits: patch.maskDigits });
        r.applyConfig(patch);
        Object.assign(m.config, patch);
        // The renderer puts every key, both chassis and the mouse back at
        // their base places: the offsets are applied again from there.
        layout.resetAnchors();
      }
      if (Number.isFinite(o.keyboardOffset)) layout.setKeyboardOffset(o.keyboardOffset);
      if (Number.isFinite(o.mouseOffset)) layout.setMouseOffset(o.mouseOffset);
      audio.sync();
    },
  };
}
