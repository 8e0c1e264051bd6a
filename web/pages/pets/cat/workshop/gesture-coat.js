// Placing a tattoo and dragging a coat spot on the workshop's preview: the
// press picks the coat point, the moves follow it on the same part. `run` is
// the gesture runner of workshop-gestures.js.

import { dragSpot } from './brush-paint.js';
import { spotContains } from '../core/spot-shapes.js';

// A press in the tattoos tab: the selected tattoo moves to the pressed point.
export function startTattoo(run, e) {
  const { ctx } = run;
  if (!(ctx.getDraft().tattoos || [])[ctx.state.tattoo]) return null;
  run.g = { kind: 'tattoo', before: ctx.getDraft(), work: ctx.getDraft() };
  moveTattoo(run, e);
  return run.g;
}

// The tattoo follows the picked point (fur surface included) while one is found.
export function moveTattoo(run, e) {
  const { u, v } = run.uv(e);
  const hit = run.pet()?.pickCoat?.(u, v, { part: 'auto', furSurface: true });
  if (!hit) return;
  const t = run.g.work.tattoos[run.ctx.state.tattoo];
  Object.assign(t, { part: hit.part, u: hit.u, v: hit.v });
  run.ctx.preview(run.g.work);
}

// A press in the layers tab: the topmost spot of the pressed part under the
// point becomes the selected layer (else the selection stays); a drag starts
// when the selected layer is on that part.
export function startSpot(run, e) {
  const { ctx } = run;
  const { u, v } = run.uv(e);
  const hit = run.pet()?.pickCoat?.(u, v, { part: 'auto' });
  if (!hit) return null;
  const draft = ctx.getDraft();
  const layers = draft.layers || [];
  for (let i = layers.length - 1; i >= 0; i -= 1) {
    if (layers[i].part === hit.part && spotContains(layers[i], hit.u, hit.v)) {
      ctx.state.layer = i;
      break;
    }
  }
  const layer = layers[ctx.state.layer];
  if (!layer || layer.part !== hit.part) return null;
  return { kind: 'spot', index: ctx.state.layer, start: hit, before: draft, work: draft, su: layer.u, sv: layer.v };
}

// The spot moves by the picked point's offset on its part (the short way
// round the seam); the engine shows it live.
export function moveSpot(run, e) {
  const g = run.g;
  const { u, v } = run.uv(e);
  const hit = run.pet()?.pickCoat?.(u, v, { part: 'auto' });
  if (!hit || hit.part !== g.start.part) return;
  const next = dragSpot({ u: g.su, v: g.sv }, hit.u - g.start.u, hit.v - g.start.v);
  Object.assign(g.work.layers[g.index], next);
  run.ctx.preview(g.work, { kind: 'layer', index: g.index });
}
