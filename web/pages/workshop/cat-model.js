// The cat model as the workshop tools see it: templates, editing ranges,
// choice lists and normalisers gathered from the cat engine's data modules
// into one object of plain lists ({id, label, min, max}).

import * as appearance from '../pets/cat/core/appearance-config.js';
import * as grooming from '../pets/cat/core/coat-grooming-data.js';
import * as drawing from '../pets/cat/core/hand-drawing.js';
import { MOUTH_STYLES, MOUTH_POSITION_LIMITS } from '../pets/cat/core/mouth-config.js';
import { WHISKER_CONTROLS } from '../pets/cat/core/whisker-config.js';
import { SPOT_SHAPES } from '../pets/cat/core/spot-shapes.js';
import { EAR_STYLES, EYE_STYLES, EYE_STATES, HEAD_STYLES, NOSE_STYLES } from '../pets/cat/core/appearance-styles.js';
import { TAIL_PRESETS, TAIL_CONTROLS } from '../pets/cat/behavior/tail-shape.js';

const control = (entry) => {
  const out = { id: entry.id ?? entry.key, label: entry.label };
  if (entry.min !== undefined) out.min = entry.min;
  if (entry.max !== undefined) out.max = entry.max;
  if (entry.default !== undefined) out.default = entry.default;
  if (entry.options !== undefined) out.options = [...entry.options];
  return out;
};

export function createCatModel() {
  const whisker = (key) => {
    const entry = WHISKER_CONTROLS.find((c) => c.key === key);
    return entry ? [entry.min, entry.max] : [0.5, 1.5];
  };
  return {
    templates: appearance.CAT_TEMPLATES.map(({ id, name }) => ({ id, name })),
    regions: grooming.COAT_EDIT_REGIONS.map(({ id, label }) => ({ id, label })),
    colorControls: [...appearance.COLOR_CONTROLS, ...appearance.REGION_COLOR_CONTROLS].map(control),
    shapeControls: appearance.SHAPE_CONTROLS.map(control),
    furFields: {
      long: grooming.COAT_SHAPE_FIELDS.map(control),
      short: grooming.SHORT_COAT_SHAPE_FIELDS.map(control),
    },
    furGradient: grooming.COAT_GRADIENT_FIELDS.map(control),
    furStyles: grooming.COAT_STYLES.map(({ id, label }) => ({ id, label })),
    lockStyles: grooming.COAT_LOCK_STYLES.map(({ id, label }) => ({ id, label })),
    spotShapes: SPOT_SHAPES.filter((s) => s.id !== 'natural').map(({ id, label }) => ({ id, label })),
    mouthStyles: MOUTH_STYLES.map(({ id, label }) => ({ id, label })),
    mouthLimits: { x: [...MOUTH_POSITION_LIMITS.x], y: [...MOUTH_POSITION_LIMITS.y] },
    eyeExpressions: EYE_STATES.filter((s) => s !== 'auto'),
    eyeStyles: [...EYE_STYLES],
    earStyles: [...EAR_STYLES],
    headStyles: [...HEAD_STYLES],
    noseStyles: [...NOSE_STYLES],
    whiskers: { length: whisker('length'), thickness: whisker('thickness') },
    tailPresets: TAIL_PRESETS.map(({ id, label, length, lift, curl }) => ({ id, label, length, lift, curl })),
    tailControls: Object.entries(TAIL_CONTROLS).map(([id, [min, max]]) => ({ id, min, max })),
    createAppearance: appearance.createAppearance,
    normalizeAppearance: appearance.normalizeAppearance,
    normalizeWorkshop: appearance.normalizeWorkshop,
    normalizeFur: grooming.normalizeFur,
    switchFurStyle: grooming.switchFurStyle,
    resetFurStyle: grooming.resetFurStyle,
    brushSegment: grooming.brushSegment,
    compactGroom: grooming.compactGroom,
    normalizeDrawing: drawing.normalizeDrawing,
    normalizeLineDrawing: drawing.normalizeLineDrawing,
    eraseDrawing: drawing.eraseDrawing,
    drawingStrokes: drawing.drawingStrokes,
    enclosesCentre: (points) => drawing.drawingProfile(points) !== null,
  };
}

export default createCatModel;
