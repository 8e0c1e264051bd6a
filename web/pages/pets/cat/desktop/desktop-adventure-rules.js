// The desktop adventures' timings, messages and small geometry.

export const ADVENTURE_TICK_MS = 16;
export const SETTLE_MS = 650;
export const RANDOM_LEAD_MS = 240;
export const FOLLOW_GAP_PX = 12;
export const FOLLOW_STILL_MS = 120;
export const FOLLOW_PACE = 240; // px/s at speed 1
export const MAX_MARKS = 4;
export const MAX_MARK_MATRIX = 20;
export const STRIDE_PX = 104;

export const ADVENTURE_MESSAGES = Object.freeze({
  unknown: '未知桌面演示',
  random: '小猫正在当前屏幕内随机奔跑，拖动小猫或点击“恢复待机”可原地停止。',
  feed: '投喂模式已开启：按住 Ctrl + Alt 并点击鼠标左键投下猫粮。',
  follow: '已开启鼠标跟随，小猫正常追向光标，停下时会避开光标。',
  buried: '小猫埋好了，停在当前位置。',
  done: '桌面活动结束，小猫回到原位。',
});

export const IN_PLACE = new Set(['desktopRoll', 'desktopApproach', 'desktopPoop']);
export const ALONG_ROUTE = new Set(['desktopWander', 'desktopRun', 'desktopBird']);
export const wrapAngle = (a) => Math.atan2(Math.sin(a), Math.cos(a));
export const finite = (v) => typeof v === 'number' && Number.isFinite(v);

// The pointer's distance from a rectangle (0 inside).
export function distanceToRect(point, r) {
  const dx = Math.max(r.left - point.x, 0, point.x - r.right);
  const dy = Math.max(r.top - point.y, 0, point.y - r.bottom);
  return Math.hypot(dx, dy);
}
