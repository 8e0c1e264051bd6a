// What the workshop adds beside its sliders: a drawing editor over the
// controls column for a custom outline (mouth, nose, head, ears, tail or a
// spot), and an uploaded tattoo picture. `ed` is the editor's context (see
// workshop-editor.js).

import { createDrawingEditor } from './drawing-editor.js';
import { prepareTattooFile } from './tattoo-upload.js';
import { TATTOO_LIMIT } from './workshop-tabs.js';

// The outline of `part` in draft `d`, if drawn.
function drawingOf(d, part, layer) {
  if (part === 'earLeft') return d.earDrawings?.left;
  if (part === 'earRight') return d.earDrawings?.right;
  if (part === 'tail') return d.tailShape?.drawing;
  if (part === 'spot') return d.layers?.[layer]?.drawing;
  return d.customDrawings?.[part];
}

// Writes the drawn outline of `part` into draft copy `x`.
function setDrawing(x, part, points, layer) {
  if (part === 'earLeft' || part === 'earRight') {
    x.earStyle = 'custom';
    x.earDrawings = { ...x.earDrawings, [part === 'earLeft' ? 'left' : 'right']: points };
  } else if (part === 'tail') x.tailShape = { ...x.tailShape, preset: 'custom', drawing: points, drawMode: true };
  else if (part === 'spot') {
    if (x.layers[layer]) {
      x.layers[layer].shape = 'custom';
      x.layers[layer].drawing = points;
    }
  } else {
    x.customDrawings = { ...x.customDrawings, [part]: points };
    x.customParts = { ...x.customParts, [part]: points.length > 0 };
  }
}

export function openDrawing(ed, part, after) {
  const { node, button } = ed.kit;
  const { controls } = ed.els;
  const current = drawingOf(ed.draft.draft, part, ed.state.layer);
  controls.querySelector('.cw-drawing-dialog')?.remove();
  const dialog = node('div', 'cw-drawing-dialog');
  dialog.dataset.part = part;
  const editor = createDrawingEditor(dialog, {
    part,
    points: current || [],
    onChange: (points) => {
      ed.edit((x) => {
        setDrawing(x, part, points, ed.state.layer);
      });
      after?.();
    },
  });
  dialog.append(
    editor,
    button('完成', 'cw-button', () => {
      dialog.remove();
      ed.paint();
    }),
  );
  controls.prepend(dialog);
}

// A tattoo picture from a file: checked, scaled and added on the chosen part
// as the selected tattoo.
export async function uploadTattoo(ed, file) {
  try {
    const prepared = await prepareTattooFile(file, ed.doc);
    if ((ed.draft.draft.tattoos || []).length >= TATTOO_LIMIT) {
      ed.setMessage('纹身数量已满，请先删除一张。');
      return;
    }
    const height = Math.min(1, Math.max(0.02, (0.3 * prepared.height) / prepared.width));
    ed.edit((x) => {
      x.tattoos = [
        ...(x.tattoos || []),
        {
          part: ed.state.tattooPart,
          image: prepared.image,
          name: prepared.name,
          u: 0.25,
          v: 0.5,
          width: 0.3,
          height,
          rotation: 0,
          opacity: 1,
        },
      ];
      ed.state.tattoo = x.tattoos.length - 1;
    });
    ed.setMessage('图片已贴到小猫身上，可拖动定位或调整下方参数。');
  } catch (error) {
    ed.setMessage(ed.messageOf(error));
  }
}
