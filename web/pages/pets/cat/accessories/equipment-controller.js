// What the cat wears: hats and headphones ride on the head, neckwear on the
// torso (so it stays on the neck through the seated, typing, lying and
// walking poses), each a placeholder that receives its model when it
// arrives. Mixed into the renderer (`this` is the renderer).

import { accessoryPlaceholder } from '../../accessory-model.js';
import { hatStyleOf, neckwearStyleOf, earsUnderHat, disposeFestiveAccessory } from './accessory-runtime.js';
import { createAccessoryDrape, createTorsoClearance } from './accessory-drape.js';
import { createChinClearance } from './neck-clearance.js';
import { needsPawFit } from './snug-collars.js';

const HEADPHONE_STYLES = new Set(['classic', 'retro', 'glasses']);
const NECKWEAR_NOT_MOUNTED = '围饰未挂载到小猫';
const NECKWEAR_EMPTY = '围饰模型未加载，请重新点击使用';

// Shows the chosen slot; until its model has arrived (or when it failed),
// the model worn before it stays on, so a bad download leaves the cat as it was.
function showChosen(table, chosen) {
  const target = chosen ? table.get(chosen) : null;
  if (!target) table.current = null;
  else if (target.children.length > 0) table.current = chosen;
  for (const [name, slot] of table) {
    slot.visible = slot === target || (name === table.current && slot.children.length > 0);
  }
  if (target) target.userData.setAccessoryEnabled(true);
}

function slotFor(cat, table, parent, id, category, style) {
  let slot = table.get(style);
  if (slot) return slot;
  slot = accessoryPlaceholder(
    cat.THREE,
    id,
    (root) => {
      const drape = createAccessoryDrape(cat.THREE, root, {
        neck: category === 'neckwear',
        counterBib: style === 'counterBib',
        santaBib: style === 'santaBib',
        houndstooth: style === 'houndstooth',
        style,
      });
      slot.userData.drape = drape;
      if (category === 'neckwear') slot.userData.updateNeckDrape = drape;
      else slot.userData.updateDrape = drape;
      // the arrived model takes over from the one worn before it
      if (category === 'neckwear') cat.setNeckwearStyle(cat.config.neckwearStyle);
      else cat.setSantaHat(cat.config.santaHat, cat.config.hatStyle);
    },
    false,
  );
  slot.userData.wearable = { category, style };
  slot.visible = false;
  parent.add(slot);
  table.set(style, slot);
  return slot;
}

export function buildHat() {
  this.hatSlots ??= new Map();
  this.neckSlots ??= new Map();
  const hat = new this.THREE.Group();
  hat.name = 'hat';
  hat.visible = false;
  this.head.add(hat);
  const neck = new this.THREE.Group();
  neck.name = 'neckwear';
  this.torso.add(neck);
  Object.assign(this, { hatGroup: hat, neckGroup: neck });
  // The cat itself is unlit; the models' own materials are lit by one soft sky light.
  if (!this.accessoryLight) {
    this.accessoryLight = new this.THREE.HemisphereLight(0xffffff, 0x9a8f86, 1.25);
    this.scene.add(this.accessoryLight);
  }
  slotFor(this, this.hatSlots, hat, 'cat.headwear.tree', 'headwear', 'tree');
}

export function buildHeadphones() {
  const group = new this.THREE.Group();
  group.name = 'headphones';
  group.visible = false;
  this.head.add(group);
  const classic = accessoryPlaceholder(
    this.THREE,
    'cat.headwear.headphones',
    () => this.loop && this.requestFrame?.(),
    false,
  );
  classic.userData.wearable = { category: 'headwear', style: 'headphones' };
  group.add(classic);
  Object.assign(this, { headphonesGroup: group, headphoneClassic: classic });
}

export function setSantaHat(on, style = this.config.hatStyle) {
  if (!this.hatGroup) this.buildHat();
  const chosen = hatStyleOf(style);
  this.config.hatStyle = chosen;
  this.config.santaHat = Boolean(on);
  if (on) slotFor(this, this.hatSlots, this.hatGroup, `cat.headwear.${chosen}`, 'headwear', chosen);
  this.hatGroup.visible = Boolean(on);
  showChosen(this.hatSlots, on ? chosen : null);
  const ears = earsUnderHat(Boolean(on), chosen);
  for (const ear of this.ears ?? []) ear.group.visible = ear.side < 0 ? ears.left : ears.right;
  this.setNeckwearStyle(this.config.neckwearStyle ?? 'none');
  this.loop && this.requestFrame?.();
}

export function setNeckwearStyle(style = 'none') {
  if (!this.neckGroup) this.buildHat();
  const chosen = neckwearStyleOf(style);
  this.config.neckwearStyle = chosen;
  if (chosen !== 'none') slotFor(this, this.neckSlots, this.neckGroup, `cat.neckwear.${chosen}`, 'neckwear', chosen);
  showChosen(this.neckSlots, chosen === 'none' ? null : chosen);
  this.loop && this.requestFrame?.();
}

export async function waitForNeckwear(style = this.config.neckwearStyle) {
  const chosen = neckwearStyleOf(style);
  if (chosen === 'none') return;
  const slot = this.neckSlots?.get(chosen);
  if (!slot) throw new Error(NECKWEAR_NOT_MOUNTED);
  if (slot.userData.loadError) slot.userData.retryAccessory();
  await slot.userData.ready;
  if (this.config.neckwearStyle !== chosen) return;
  if (slot.userData.loadError) throw new Error(slot.userData.loadError);
  if (slot.children.length === 0) throw new Error(NECKWEAR_EMPTY);
}

export function setHeadphoneConfig(style, color, mode) {
  this.headphones = {
    ...(this.headphones ?? { style: 'classic', mode: 'always' }),
    ...(HEADPHONE_STYLES.has(style) ? { style } : { style: this.headphones?.style ?? 'classic' }),
    ...(mode === 'always' || mode === 'off' ? { mode } : {}),
    ...(typeof color === 'string' ? { color } : {}),
  };
  this.loop && this.requestFrame?.();
}

// Headphones show while switched on, awake and without a hat (glasses go with hats).
export function syncHeadphones(asleep) {
  const group = this.headphonesGroup;
  if (!group) return;
  const hp = this.headphones ?? { style: 'classic', mode: 'always' };
  const show =
    this.config.showHeadphones === true &&
    hp.mode === 'always' &&
    !asleep &&
    (!this.config.santaHat || hp.style === 'glasses');
  group.visible = show;
  if (show && hp.style === 'classic') this.headphoneClassic.userData.setAccessoryEnabled(true);
}

// Per painted frame: hats and neckwear follow the head and the body they
// hang on; the neckwear is fitted under the chin and onto the torso (and
// hangs from the neck while walking); the named cloth nodes swing.
export function _updateHeadwearDrape(frame) {
  const T = this.THREE;
  const motion = {
    now: frame?.now ?? 0,
    reduced: Boolean(this.reduceMotion),
    lean: Number(this.bodyLean ?? 0) || 0,
    sway: Number(this.bodySway ?? 0) || 0,
    tilt: this.head ? this.head.rotation.z : 0,
    nod: this.head ? this.head.rotation.x : 0,
    asleep: Boolean(frame?.asleep),
  };
  const worn = [];
  for (const table of [this.hatSlots, this.neckSlots]) {
    if (!table) continue;
    for (const slot of table.values()) {
      if (!slot.visible || !slot.userData.drape) continue;
      slot.userData.drape.swing(motion);
      worn.push(slot);
    }
  }
  this.syncHeadphones(motion.asleep);
  const necks = worn.filter((slot) => slot.userData.updateNeckDrape && slot.children.length > 0);
  this.neckFurContact = null;
  if (!this.bodyMesh || !this.head || necks.length === 0) return;
  const walking = Boolean(this.walking);
  this.torsoClearance ??= createTorsoClearance(T);
  this.chinClearance ??= createChinClearance(T);
  const torso = this.torsoClearance;
  const chin = this.chinClearance;
  this.head.updateMatrixWorld(true);
  torso.update(this.bodyMesh, walking);
  const radii = this.headMesh?.scale ?? { x: 1, y: 1, z: 1 };
  chin.update(this.head, this.bodyMesh, [radii.x, radii.y, radii.z], walking);
  const style = this.config.neckwearStyle;
  const snug = needsPawFit(style) || style === 'hollyBell' || style === 'treePom';
  this.neckFurContact = {
    scarf: snug,
    centre: new T.Vector3(0, 1.65, -0.06).applyMatrix4(this.bodyMesh.matrixWorld),
    axis: new T.Vector3(0, 1, 0).transformDirection(this.bodyMesh.matrixWorld),
  };
  const context = walking ? walkingContext(this, motion, torso, chin, snug) : null;
  for (const slot of necks) slot.userData.updateNeckDrape(torso, chin, context);
}

// While walking, garment points leave the body along their outward direction.
function walkingContext(cat, motion, torso, chin, snug) {
  const floor = cat.desktopAction ? 0.06 : undefined;
  const clampFloor = (p) => {
    if (Number.isFinite(floor) && p.y < floor) {
      p.y = floor;
      return true;
    }
    return false;
  };
  return {
    now: motion.now,
    reduced: motion.reduced,
    supports: [cat.bodyMesh, cat.headMesh],
    floor,
    resolve(p) {
      let moved = false;
      for (let i = 0; i < 4; i += 1) {
        const a = torso.project(p, false);
        const b = chin.project(p);
        const c = !snug && clampFloor(p);
        if (!a && !b && !c) break;
        moved = true;
      }
      return moved;
    },
  };
}

// Every wearable slot in the scene (optionally only those that show).
export function accessorySlots(visibleOnly = false) {
  const out = [];
  this.scene?.traverse((node) => {
    if (!node.userData?.wearable && !node.userData?.toySlot) return;
    if (!node.userData.accessoryEnabled?.()) return;
    if (visibleOnly) {
      for (let n = node; n; n = n.parent) if (n.visible === false) return;
    }
    out.push(node);
  });
  return out;
}

export function disposeEquipment() {
  for (const table of [this.hatSlots, this.neckSlots])
    for (const slot of table?.values() ?? []) disposeFestiveAccessory(slot);
  if (this.headphoneClassic) disposeFestiveAccessory(this.headphoneClassic);
  this.deskRug?.dispose();
}
