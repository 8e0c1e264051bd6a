// The pet interface's accessory wait: resolves once the keyboard set and
// every accessory slot in the scene (all, or only those that show) have
// finished loading, and fails with the first load error, the keyboard
// set's included (a set that failed to load is not reported as worn).

import { prepareTattoos } from '../rendering/coat-decal-compositor.js';

const NOT_PREVIEWABLE = '此配件尚不支持穿戴预览';

export async function waitForAccessories(r, id, { visibleOnly = false } = {}) {
  // the coat's tattoo pictures first: a failed picture only logs (the coat
  // is painted without it), it fails no wait
  await prepareTattoos(r.activeSkin?.coatTattoos).catch(() => {});
  const slots = r.accessorySlots?.(Boolean(visibleOnly)) ?? [];
  const keyboard = r.keyboardStyleModel ?? null;
  await Promise.all([...slots.map((slot) => slot.userData.ready), keyboard?.ready]);
  if (keyboard?.loadError) throw new Error(keyboard.loadError);
  for (const slot of slots) if (slot.userData.loadError) throw new Error(slot.userData.loadError);
  if (
    typeof id === 'string' &&
    id &&
    !id.startsWith('cat.keyboard.') &&
    !slots.some((slot) => slot.userData.accessoryId === id && slot.children.length > 0)
  ) {
    throw new Error(NOT_PREVIEWABLE);
  }
  return slots.map((slot) => slot.userData.accessoryId);
}

// What the cat wears right now, for the pages and for tests: the hat and
// neckwear on screen, the rug, the keyboard set and the desk clearance, and
// the active toy.
// How far a toy has a hind foot out (0 when it poses none).
function toyReach(r, toy, foot) {
  if (!toy.poseHindFoot || !r.THREE) return 0;
  return toy.poseHindFoot(new r.THREE.Vector3(), foot.side < 0 ? 'L' : 'R') || 0;
}

export function accessoryStatus(r) {
  const worn = (table) => {
    for (const [style, slot] of table ?? []) {
      let shown = slot.visible;
      for (let n = slot.parent; n && shown; n = n.parent) shown = n.visible !== false;
      if (shown && slot.children.length > 0) return style;
    }
    return null;
  };
  // the placement of the worn hat's model, as its fitting set it
  const fit = (table, style) => {
    const root = style ? table?.get(style)?.children[0] : null;
    return root
      ? {
          id: root.name,
          position: root.position.toArray(),
          rotation: root.rotation.toArray().slice(0, 3),
          scale: root.scale.toArray(),
        }
      : null;
  };
  const rug = r.deskRug;
  const toy = r.activeToy;
  // the worn neckwear's fitting: its lattice revision and how far its stitches were moved
  const neckSlot = r.neckSlots?.get(worn(r.neckSlots));
  const fields = [...(neckSlot?.userData.updateNeckDrape?.fields?.values() ?? [])];
  const neckFit = fields.length
    ? {
        revision: fields.reduce((n, f) => n + (f.lattice?.revision ?? 0), 0),
        chinHeight: r.chinClearance?.chin ?? null,
        walking: Boolean(r.walking),
        // the scarf drape the body gives the cloth, and the fur pressed under the garment
        drape: { lean: Number(r.bodyLean) || 0, sway: Number(r.bodySway) || 0, flutter: Number(r.scarfFlutter) || 0 },
        furContact: r.neckFurContact ? (r.neckFurContact.scarf ? 3 : r.neckFurContact.bibFront ? 2 : 1) : 0,
      }
    : null;
  return {
    hat: worn(r.hatSlots),
    hatFit: fit(r.hatSlots, worn(r.hatSlots)),
    neckwear: worn(r.neckSlots),
    neckFit,
    headphones: r.headphonesGroup?.visible ? (r.headphones?.style ?? 'classic') : null,
    rug: rug
      ? { visible: rug.group.visible, scale: rug.group.scale.x, model: Boolean(rug.modelSlot?.children.length) }
      : null,
    keyboard: {
      set: r.keyboardStyleModel?.style ?? 'base',
      away: Number(r.keyboardAway ?? 0) || 0,
      error: r.keyboardStyleModel?.loadError || '',
    },
    toy: toy
      ? {
          id: toy.id,
          playing: Boolean(toy.playing),
          visible: Boolean(toy.slot?.visible),
          hindFoot: Math.max(0, ...(r.hindFeet ?? []).map((f) => toyReach(r, toy, f))),
        }
      : null,
  };
}
