// The timings, distances and messages of window play.

export const WINDOW_TICK_MS = 33;
export const SEARCH_TIMEOUT_MS = 10000;
export const CROUCH_MS = 220;
export const DIRECT_JUMP_MS = 840;
export const PLAIN_JUMP_MS = 650;
export const LANDING_MS = 240;
export const TURN_MS = 460;
export const FALL_GRAVITY = 0.005; // px/ms²
export const MOVED_PX = 3;
// A cat that fell to the floor because its window went away, in a play that
// has no stay of its own, goes home after this long instead of staying there.
export const FLOOR_REST_MS = 4000;
// Share of the pet window's height kept between the cat's soles and the
// bottom edge of the screen when it walks or sits there (its paws reach a
// little below the soles).
export const SCREEN_EDGE_SHARE = 0.04;
export const DEFAULT_FOOT = Object.freeze({ u: 0.5, v: 0.76 });
export const DEFAULT_STRIDE_PX = 38;

export const WINDOW_MESSAGES = Object.freeze({
  unknown: '未知窗口互动',
  unsupported: '窗口互动目前支持 Windows。',
  home: '小猫已经在桌面上。',
  returning: '小猫正在跳回原来的位置。',
  noTaskbar: '请先将 Windows 任务栏放在屏幕底部，再执行沿任务栏行走。',
  taskbar: '小猫正在前往任务栏上沿，随后沿边往返行走。',
  switched: '已切换窗口互动动作。',
  searching: '正在寻找可落脚的窗口上沿…',
  fullScreenTimeout: '最前方的应用处于全屏或最大化状态，不支持跳上全屏应用。',
  noWindow: '当前屏幕没有检测到可见的应用窗口。',
  idleTimeout: '没有找到顶部留有空间且未被遮挡的窗口；请将一个应用窗口退出最大化并向下移动。',
  timeout: '没有找到可落脚的前方窗口，请将最前面的应用退出最大化并向下移动一些。',
  fullScreenBack: '前方应用处于全屏或最大化状态，小猫返回桌面。',
  targetLost: '目标窗口已关闭、被遮挡或没有可落脚空间，小猫返回桌面。',
  newTarget: '前方应用已切换，小猫正在跳向新的窗口。',
  idleJump: '小猫正在跳上可落脚的窗口。',
  frontJump: '小猫正在跳上最前方窗口。',
  fellTaskbar: '小猫落到了任务栏上沿。',
  fellWindow: '小猫落到了下方的窗口上沿。',
  taskbarChanged: '任务栏位置或屏幕已改变，小猫返回原位。',
  taskbarDone: '任务栏行走时间已到，小猫返回原位。',
  stayDone: '窗口停留时间已到，小猫返回桌面。',
});
