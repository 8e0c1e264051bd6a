// The pet interface's accessory wait: resolves once the keyboard set and
// every accessory slot in the scene (all, or only those that show) have
// finished loading, and fails with the first load error, the keyboard
// set's included (a set that failed to load is not reported as worn).

const NOT_PREVIEWABLE = '此配件尚不支持穿戴预览';

export async function waitForAccessories(r, id, { visibleOnly = false } = {}) {
  const slots = r.accessorySlots?.(Boolean(visibleOnly)) ?? [];
  const keyboard = r.keyboardStyleModel ?? null;
  await Promise.all([...slots.map((slot) => slot.userData.ready), keyboard?.ready]);
  if (keyboard?.loadError) throw new Error(keyboard.loadError);
  for (const slot of slots) if (slot.userData.loadError) throw new Error(slot.userData.loadError);
  if (typeof id === 'string' && id && !id.startsWith('cat.keyboard.')
    && !slots.some((slot) => slot.userData.accessoryId === id && slot.children.length > 0)) {
    throw new Error(NOT_PREVIEWABLE);
  }
  return slots.map((slot) => slot.userData.accessoryId);
}
