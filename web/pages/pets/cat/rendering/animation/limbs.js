// Front paws: resting on the desk, lifted over it while typing.

import { REST, UP } from '../cat-limbs.js';

export function updateLimbs(frame) {
  for (const side of ['L', 'R']) {
    const paw = this.vPaws[side];
    const state = this.sm.paws?.[side];
    const lifted = state && state.mode && state.mode !== 'rest' ? 1 : 0;
    paw.lift = (paw.lift ?? 0) + (lifted - (paw.lift ?? 0)) * frame.ease(18);
    for (let i = 0; i < 3; i += 1) paw.pos[i] = REST[side][i] + (UP[side][i] - REST[side][i]) * paw.lift * 0.35;
  }
  this.poseFrontPawRig();
}
