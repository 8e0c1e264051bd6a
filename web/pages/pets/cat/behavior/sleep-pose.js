// Sleep poses the cat can be put into.

export const SLEEP_POSES = Object.freeze([
  ['sleep', '直立打盹', 'upright'],
  ['sleepProne', '趴着睡', 'prone'],
  ['sleepSide', '侧躺睡', 'side'],
  ['sleepBack', '仰躺睡', 'back'],
].map(([id, label, pose]) => Object.freeze({ id, label, pose })));

export const WAKE_STATE = Object.freeze({ id: 'wake', label: '醒来' });

export function sleepPose(id) {
  return SLEEP_POSES.find((p) => p.id === id) ?? null;
}
