// The members the desktop life driver adds to the main window's bridge
// object: the settings page's state catalogue and life page, the pet
// statistics and the input statistics. Built from the driver's context (see
// activity.js).

import { isObject } from '../utils/values.js';
import { STATE_GROUPS } from '../pages/pets/cat/behavior/state-controls.js';
import { refresh } from './activity-window.js';
import { startMotion, stopMotion, userInput } from './activity-motion.js';
import { applyInput, syncLife } from './activity-idle.js';

async function runBuddyV2State(ctx, id, category) {
  const { state, modules } = ctx;
  if (!ctx.available()) throw new Error('请先开启桌面小猫。');
  const group = STATE_GROUPS.find((g) => (!category || g.id === category) && g.actions.some((a) => a.id === id));
  if (!group) throw new Error('未知小猫状态');
  userInput(ctx);
  const controls = ctx.currentPet().behavior.stateControls;
  if (group.id === 'desktop') {
    refresh(ctx, await ctx.table('layout'));
    if (!state.bounds) throw new Error('桌面小猫已关闭');
    return startMotion(ctx, id, { ...controls });
  }
  const following =
    modules.adventures &&
    modules.adventures.active &&
    ['desktopFollow', 'desktopFeed'].includes(modules.adventures.current);
  stopMotion(ctx, { restore: !following });
  await ctx.send('action', id);
  const label = group.actions.find((a) => a.id === id).label;
  return { message: id === 'idle' ? '已恢复待机。' : `已执行：${label}` };
}

function petStats(ctx, lifeSnapshot) {
  const { stats, modules } = ctx;
  const input = stats.getStats();
  const today = input.today || {};
  const keyMap = today.keyMap || {};
  let topKey = null;
  for (const [key, count] of Object.entries(keyMap)) if (!topKey || count > topKey.count) topKey = { key, count };
  const focusSnapshot = ctx.focus.snapshot() || {};
  const life = lifeSnapshot();
  return {
    totals: ctx.activityTotals.snapshot(),
    enabled: ctx.available(),
    input: {
      ...input,
      today: {
        ...today,
        mouseLeft: today.mouse ? today.mouse.left || 0 : today.mouseLeft || 0,
        mouseRight: today.mouse ? today.mouse.right || 0 : today.mouseRight || 0,
        topKey,
        topShortcut: Array.isArray(today.shortcutTop) ? (today.shortcutTop[0] ?? null) : null,
      },
    },
    focus: {
      ...focusSnapshot,
      ...(focusSnapshot.config || {}),
      activeTasks: Array.isArray(focusSnapshot.tasks)
        ? focusSnapshot.tasks.filter((t) => t && t.enabled !== false).length
        : 0,
    },
    life: {
      enabled: Boolean(modules.life && modules.life.enabled ? modules.life.enabled() : life.enabled),
      meals: life.meals,
      drinks: life.drinks,
      mood: life.mood,
      ...(life.companionship || {}),
      relationship: life.relationship && life.relationship.name,
    },
  };
}

export function createMembers(ctx) {
  const { modules, stats, state } = ctx;
  const allowQuickTest = async () => {
    try {
      const s = await ctx.invoke('snapshot');
      return Boolean(s && s.authConfig && s.authConfig.apiEnvKey === 'local');
    } catch (_) {
      return false;
    }
  };
  const lifeSnapshot = () => (modules.life && modules.life.snapshot ? modules.life.snapshot() : { enabled: false });

  return {
    syncLife: () => syncLife(ctx),
    setFootprints: (on) => {
      if (modules.adventures && modules.adventures.setFootprints) modules.adventures.setFootprints(on);
    },
    runBuddyV2State: (id, category) => runBuddyV2State(ctx, id, category),
    restoreInput: () => applyInput(ctx, true),
    async getBuddyV2Life() {
      return { ...lifeSnapshot(), allowQuickTest: await allowQuickTest() };
    },
    async configureBuddyV2Life(value) {
      if (!modules.life || !modules.life.configure) throw new Error('小猫生活暂不可用');
      const before = lifeSnapshot().config;
      await modules.life.configure(value);
      try {
        await applyInput(ctx, true);
      } catch (error) {
        // The native side refused the new shortcut: the old settings come back.
        if (before !== undefined) await Promise.resolve(modules.life.configure(before)).catch((e) => ctx.log(e));
        await applyInput(ctx, true).catch((e) => ctx.log(e));
        throw error;
      }
      await state.tableReady;
      return { ...lifeSnapshot(), allowQuickTest: await allowQuickTest() };
    },
    async controlBuddyV2Life(action, id) {
      const quick = await allowQuickTest();
      if (!modules.life || !modules.life.command) throw new Error('小猫生活暂不可用');
      const answer = action !== 'debug' || quick ? await modules.life.command(action, id) : null;
      return { ...(isObject(answer) ? answer : lifeSnapshot()), allowQuickTest: quick };
    },
    getBuddyV2Stats: () => petStats(ctx, lifeSnapshot),
    getStats: stats.getStats,
    getStatsDay: stats.getStatsDay,
    resetStats: stats.resetStats,
    getInputInsights: stats.getInputInsights,
    setStatsRecording: stats.setStatsRecording,
  };
}
