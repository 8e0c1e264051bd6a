// The typing anger's preset area: the three system presets, the "自定义"
// card and the user presets, all kept in the behaviour object.
//
// createTypingPresetEditor(root, {getBehavior, save}) → {root, paint(busy)}
import { typingPresetSnapshot, typingPresetSignature } from './cat/behavior/typing-tail.js';
import { TYPING_PRESETS, createTypingPreset } from './typing-presets.js';
import * as presets from './preset-model.js';
import { createPresetArea, uuid } from './editor-kit.js';
import { copy as clone } from '../../utils/values.js';

export const TYPING_ADAPTER = Object.freeze({
  presets: TYPING_PRESETS,
  fresh: createTypingPreset,
  signature: typingPresetSignature,
  read: (b) => ({
    snapshot: typingPresetSnapshot(b.typingAnger),
    kind: b.typingPresetKind,
    systemId: b.selectedTypingSystemPresetId,
    overrides: b.typingSystemPresetOverrides,
    customs: b.typingCustomPresets,
    customId: b.selectedTypingPresetId,
  }),
  write(b, parts) {
    const out = { ...b };
    if (parts.snapshot) out.typingAnger = { ...b.typingAnger, ...clone(parts.snapshot) };
    if ('kind' in parts) out.typingPresetKind = parts.kind;
    if ('systemId' in parts) out.selectedTypingSystemPresetId = parts.systemId;
    if ('overrides' in parts) out.typingSystemPresetOverrides = parts.overrides;
    if ('customs' in parts) out.typingCustomPresets = parts.customs;
    if ('customId' in parts) out.selectedTypingPresetId = parts.customId;
    return out;
  },
});

export function createTypingPresetEditor(root, { getBehavior, save }) {
  const b = () => getBehavior();
  const run = (r) => {
    area.message(r.error || '');
    if (!r.error) save(r.behavior);
  };
  const anyMatch = (behavior) =>
    TYPING_PRESETS.some((p) => presets.presetMatches(TYPING_ADAPTER, p.id, typingPresetSnapshot(behavior.typingAnger)));
  const area = createPresetArea(root.ownerDocument, {
    adapter: TYPING_ADAPTER,
    groupLabel: '系统预设',
    customText: '保存自己的触发速度与尾巴动作，随时切换回来。',
    note: (selected) =>
      selected
        ? '选择预设会替换触发速度与动作方案，可在下方继续调整。'
        : '当前为自定义配置，可在下方调整触发速度、动作与播放方式。',
    cardLines: (p) => [`${p.keyRate} 次/秒`, p.description],
    customState: (_b, active) => (active ? '✓ 当前为自定义' : '点击选择'),
    areaOpen: (behavior) => behavior.typingPresetKind === 'custom' || !anyMatch(behavior),
    customLine: (_p, current) => (current ? '✓ 当前方案' : '点击选择'),
    statusText: (status) =>
      status === 'same'
        ? '当前配置与已保存方案一致。'
        : status === 'changed'
          ? '当前配置已调整，点击“更新此方案”保存。'
          : '在下方搭配动作后，输入名称即可保存为新方案。',
    onSystem: (id, restore) => {
      const current = b();
      const next = presets.pickSystem(TYPING_ADAPTER, current, id, { restore });
      save(next);
    },
    onCustom: () => save(presets.chooseCustom(TYPING_ADAPTER, b())),
    onSave: (name) => run(presets.saveCustom(TYPING_ADAPTER, b(), name, uuid())),
    onUpdate: (name) => run(presets.updateCustom(TYPING_ADAPTER, b(), name)),
    onDelete: () => run(presets.deleteCustom(TYPING_ADAPTER, b())),
    onLoad: (id) => save(presets.loadCustom(TYPING_ADAPTER, b(), id)),
  });
  root.append(area.root);
  return {
    root: area.root,
    paint: (busy) => {
      if (b()) area.paint(b(), busy);
    },
  };
}
