// What touching the cat can do, and where it can be touched.

export const TOUCH_REACTIONS = Object.freeze(['happy', 'angry', 'none']);

// Parts of the legacy per-part moods.
export const TOUCH_PARTS = Object.freeze(['head', 'headHover', 'belly', 'tail']);

export const INTERACTION_PARTS = Object.freeze([
  ['head', '头部'],
  ['leftEar', '左耳'],
  ['rightEar', '右耳'],
  ['leftHand', '左手'],
  ['rightHand', '右手'],
  ['belly', '腹部'],
  ['crotch', '裆部'],
  ['tail', '尾巴'],
].map(([id, label]) => Object.freeze({ id, label })));

export const TOUCH_MODES = Object.freeze(['hover', 'click']);
