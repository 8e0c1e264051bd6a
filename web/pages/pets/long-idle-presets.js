// The long idle editor's system presets: each a playback mode, the idle
// delay and its plans of desktop actions with their seconds. A data module,
// read by the editor and by a new pet's behaviour.

const newId = () =>
  globalThis.crypto && globalThis.crypto.randomUUID
    ? globalThis.crypto.randomUUID()
    : `${Date.now().toString(16)}-${Math.random().toString(16).slice(2, 10)}`;

const plan = (name, steps) => Object.freeze({ name, steps: Object.freeze(steps) });
export const LONG_IDLE_PRESETS = Object.freeze([
  Object.freeze({
    id: 'patrol',
    name: '桌面巡逻',
    mode: 'sequence',
    afterValue: 5,
    afterUnit: 'minutes',
    description: '闲逛、沿任务栏巡逻再跑一圈，像巡视领地一样活跃。',
    plans: [
      plan('领地巡逻', [
        ['desktopWander', 20],
        ['taskbar', 25],
        ['desktopRun', 20],
      ]),
      plan('窗边放风', [
        ['jump', 20],
        ['wash', 15],
      ]),
    ],
  }),
  Object.freeze({
    id: 'window',
    name: '窗边小憩',
    mode: 'sequence',
    afterValue: 5,
    afterUnit: 'minutes',
    description: '跳到窗口上沿理理毛、打个盹，安静陪着屏幕。',
    plans: [
      plan('窗沿休息', [
        ['jump', 20],
        ['wash', 15],
        ['doze', 25],
      ]),
      plan('任务栏散步', [
        ['taskbar', 20],
        ['doze', 20],
      ]),
    ],
  }),
  Object.freeze({
    id: 'playful',
    name: '满屏撒欢',
    mode: 'random',
    afterValue: 3,
    afterUnit: 'minutes',
    description: '追小鸟、打滚、凑近看你，随机切换带来小惊喜。',
    plans: [
      plan('追鸟撒欢', [
        ['desktopBird', 20],
        ['desktopRun', 20],
      ]),
      plan('卖萌互动', [
        ['desktopRoll', 15],
        ['desktopApproach', 12],
      ]),
    ],
  }),
  Object.freeze({
    id: 'relaxed',
    name: '佛系慢逛',
    mode: 'auto',
    afterValue: 10,
    afterUnit: 'minutes',
    description: '偶尔在桌面慢慢逛一圈，沿任务栏走走再回窗边打盹。',
    plans: [
      plan('慢慢闲逛', [
        ['desktopWander', 25],
        ['taskbar', 20],
      ]),
      plan('窗边打盹', [['doze', 30]]),
    ],
  }),
]);

export function createLongIdlePreset(id) {
  const p = LONG_IDLE_PRESETS.find((x) => x.id === id);
  if (!p) return null;
  const profiles = p.plans.map((x) => ({
    id: newId(),
    name: x.name,
    actions: x.steps.map(([a]) => a),
    durations: Object.fromEntries(x.steps),
  }));
  return {
    playbackMode: p.mode,
    afterValue: p.afterValue,
    afterUnit: p.afterUnit,
    profiles,
    selectedProfileId: profiles[0].id,
  };
}
