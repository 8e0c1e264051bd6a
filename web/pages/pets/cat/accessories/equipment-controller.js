// What the cat wears: hats and headphones ride on the head, neckwear on the
// torso (so it stays on the neck through the seated, typing, lying and
// walking poses), each a placeholder that receives its model when it
// arrives. Mixed into the renderer (`this` is the renderer).

import { accessoryPlaceholder } from '../../accessory-model.js';
import { hatStyleOf, neckwearStyleOf, earsUnderHat, disposeFestiveAccessory } from './accessory-runtime.js';
import { createAccessoryDrape, createTorsoClearance } from './accessory-drape.js';
import { createChinClearance } from './neck-clearance.js';
import { createNeckContact, createNeckSurface } from './neck-contact.js';
import { needsPawFit } from './snug-collars.js';
import { animateHats } from './hat-motion.js';
import { updateScarfDrape } from '../rendering/animation/scarf-drape.js';
import {
  createRetroHeadphones,
  createGlassesHeadphones,
  headphonePalette,
  paintHeadphones,
} from './headphone-variants.js';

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

// Festive hats whose models sit differently on this head.
const HAT_PLACES = {
  luckyCoinHat: (slot) => {
    slot.position.z -= 0.2;
  },
  witchKnit: (slot) => slot.scale.setScalar(1.2),
};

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
  if (category === 'headwear') HAT_PLACES[style]?.(slot);
  parent.add(slot);
  table.set(style, slot);
  return slot;
}

// The knit set and the bib set: a hat and a neckwear made to be worn
// together; choosing either part creates both (each shows only for its own
// choice). The bib sits 0.12 higher on the chest than it was modelled.
const SETS = new Set(['christmasKnit', 'santaBib']);

function setPiece(cat, category, style) {
  if (category === 'headwear')
    return slotFor(cat, cat.hatSlots, cat.hatGroup, `cat.headwear.${style}`, category, style);
  const slot = slotFor(cat, cat.neckSlots, cat.neckGroup, `cat.neckwear.${style}`, category, style);
  if (style === 'santaBib') slot.position.y = 0.12;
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
    (root) => {
      paintClassicHeadphones(root, headphoneColors(this.M));
      this.loop && this.requestFrame?.();
    },
    false,
  );
  classic.userData.wearable = { category: 'headwear', style: 'headphones' };
  const palette = headphoneColors(this.M) ?? headphonePalette('#6fa382', this.THREE);
  const retro = createRetroHeadphones(this.THREE, palette);
  const glasses = createGlassesHeadphones(this.THREE, palette);
  retro.visible = false;
  glasses.visible = false;
  group.add(classic, retro, glasses);
  Object.assign(this, {
    headphonesGroup: group,
    headphoneClassic: classic,
    headphoneVariants: { classic, retro, glasses },
  });
}

export function setSantaHat(on, style = this.config.hatStyle) {
  if (!this.hatGroup) this.buildHat();
  const chosen = hatStyleOf(style);
  this.config.hatStyle = chosen;
  this.config.santaHat = Boolean(on);
  if (on) slotFor(this, this.hatSlots, this.hatGroup, `cat.headwear.${chosen}`, 'headwear', chosen);
  if (on && SETS.has(chosen)) setPiece(this, 'neckwear', chosen);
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
  if (chosen !== 'none') setPiece(this, 'neckwear', chosen);
  if (SETS.has(chosen)) setPiece(this, 'headwear', chosen);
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
  const hp = (this.headphones ??= { style: 'classic', mode: 'always' });
  if (HEADPHONE_STYLES.has(style)) hp.style = style;
  if (mode === 'always' || mode === 'off') hp.mode = mode;
  const palette = headphonePalette(color, this.THREE);
  if (palette) {
    hp.color = color;
    // the renderer's headphone palette, which every model is painted from
    if (this.M?.hpMain) {
      this.M.hpMain.color.copy(palette.main);
      this.M.hpAccent.color.copy(palette.accent);
      this.M.hpCushion.color.copy(palette.cushion);
    }
    const colors = headphoneColors(this.M) ?? palette;
    const variants = this.headphoneVariants;
    if (variants) {
      for (const group of [variants.retro, variants.glasses]) paintHeadphones(group, colors);
      paintClassicHeadphones(variants.classic, colors);
    }
  }
  for (const [name, node] of Object.entries(this.headphoneVariants ?? {})) node.visible = name === hp.style;
  this.loop && this.requestFrame?.();
}

// The headphone colours of the renderer's palette (null without one).
function headphoneColors(M) {
  if (!M?.hpMain) return null;
  return { main: M.hpMain.color, accent: M.hpAccent.color, cushion: M.hpCushion.color, metal: M.hpMetal.color };
}

// The classic model names its materials by role ("hp_main", "hp_accent",
// "hp_cushion"); each mesh gets its own copy of the material before it is
// recoloured, so no other copy of the model changes colour with it.
const CLASSIC_ROLES = { hp_main: 'main', hp_accent: 'accent', hp_cushion: 'cushion' };
function paintClassicHeadphones(root, colors) {
  if (!root || !colors) return;
  root.traverse((node) => {
    const role = CLASSIC_ROLES[node.material?.name];
    if (!node.isMesh || !role) return;
    if (!node.userData.ownHeadphoneMaterial) {
      node.material = node.material.clone();
      node.userData.ownHeadphoneMaterial = true;
    }
    node.material.color.copy(colors[role]);
  });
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

// Per painted frame, after the pose passes: the scarf drape's lean, sway and
// flutter follow the body; the hats' animated parts follow the head and
// ears; hats and neckwear follow the head and the body they hang on; the neckwear is fitted under the chin and onto the torso (and
// hangs from the neck while walking); the named cloth nodes swing.
export function _updateHeadwearDrape(frame) {
  const T = this.THREE;
  if (typeof frame?.ease === 'function') updateScarfDrape(this, frame);
  animateHats(this, frame);
  const motion = {
    now: frame?.now ?? 0,
    reduced: Boolean(this.reduceMotion),
    lean: Number(this.bodyLean ?? 0) || 0,
    sway: Number(this.bodySway ?? 0) || 0,
    flutter: Number(this.scarfFlutter ?? 0) || 0,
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
  const hats = worn.filter((slot) => slot.userData.updateDrape && slot.children.length > 0);
  this.neckFurContact = null;
  if (!this.bodyMesh || !this.head || necks.length + hats.length === 0) return;
  const walking = Boolean(this.walking);
  // the head and what it wears, with up-to-date world matrices
  this.head.updateWorldMatrix(true, true);
  this.torsoClearance ??= createTorsoClearance(T);
  this.torsoClearance.update(this.bodyMesh, walking);
  for (const slot of hats) slot.userData.updateDrape(this.torsoClearance);
  if (necks.length === 0) return;
  const style = this.config.neckwearStyle;
  const snug = needsPawFit(style) || style === 'hollyBell' || style === 'treePom';
  const neck = placeNeckwearOnNeck(this, walking, snug);
  this.chinClearance ??= createChinClearance(T);
  const torso = this.torsoClearance;
  const chin = this.chinClearance;
  const radii = this.headMesh?.scale ?? { x: 1, y: 1, z: 1 };
  chin.update(this.head, this.bodyMesh, radii, walking);
  // where the fur meets the garment: the neck's centre and axis, and the chest front under a bib
  const toWorld = this.bodyMesh.matrixWorld;
  const turn = neck?.rotation ?? new T.Quaternion();
  const bibbed = snug || style === 'santaBib' || style === 'counterBib';
  this.neckFurContact = {
    scarf: snug,
    bibFront: bibbed ? new T.Vector3(0, 0, 1).applyQuaternion(turn).transformDirection(toWorld) : null,
    centre: (neck?.centre ?? new T.Vector3(0, 1.65, -0.06)).clone().applyMatrix4(toWorld),
    axis: new T.Vector3(0, 1, 0).applyQuaternion(turn).transformDirection(toWorld),
  };
  const context = walking ? walkingContext(this, motion, torso, chin, snug, neck) : null;
  // seated, the ends of a garment fitted round the forelegs keep clear of them
  torso.pawContact = null;
  if (!walking && needsPawFit(style)) {
    torso.pawContact = this.neckContact ??= createNeckContact(T);
    torso.pawContact.update(this);
  }
  for (const slot of necks) slot.userData.updateNeckDrape(torso, chin, context);
}

// The garment point placed on the neck, in the slot's space.
function neckAnchorOf(T, slot) {
  let anchor = null;
  slot.updateMatrixWorld(true);
  const toSlot = new T.Matrix4().copy(slot.matrixWorld).invert();
  slot.traverse((node) => {
    const a = node.userData?.neckAnchor;
    if (anchor || !Array.isArray(a) || a.length !== 3 || !a.every(Number.isFinite)) return;
    anchor = new T.Vector3(...a).applyMatrix4(node.matrixWorld).applyMatrix4(toSlot);
  });
  if (anchor) return anchor;
  const profile = slot.userData.drape?.fields?.values().next().value?.profile;
  return new T.Vector3(...(profile?.anchor ?? [0, 1.85, -0.06]));
}

// Walking: each garment on the torso turns with the neck, from the shoulder
// towards the head, and its neck anchor lands on the neck centre (a pure
// translation would leave its rear half inside the shoulders). Leaving the
// walk gives every garment back its seated place. Returns the neck's centre
// and rotation while walking (in the torso's space), else null.
function placeNeckwearOnNeck(cat, walking, snug) {
  const T = cat.THREE;
  const slots = [...(cat.neckSlots?.values() ?? [])];
  for (const slot of slots) {
    const seated = (slot.userData.seatedPlace ??= { q: slot.quaternion.clone(), p: slot.position.clone() });
    if (!walking) {
      slot.quaternion.copy(seated.q);
      slot.position.copy(seated.p);
      slot.userData.neckAnchorPoint = null;
    }
  }
  if (!walking) return null;
  const wp = cat.windowPose;
  const crouch = (Number(wp?.rollCrouch) || 0) + (Number(wp?.pounceCrouch) || 0);
  // the neck in the torso's space; the garments' group is scaled down on
  // the walking body (updateBody), so the centre is carried into it
  const parent = cat.neckGroup;
  cat.torso.updateMatrixWorld(true);
  const head = cat.head.getWorldPosition(new T.Vector3());
  cat.torso.worldToLocal(head);
  const shoulder = new T.Vector3(0, 1.02 - 0.24 * crouch, 0.66);
  const up = head.clone().sub(shoulder);
  if (up.lengthSq() < 1e-9) return null;
  const neck = new T.Quaternion().setFromUnitVectors(new T.Vector3(0, 1, 0), up.normalize());
  const centre = shoulder.lerp(head, snug ? 0.34 : 0.55);
  parent.updateMatrix();
  const inParent = centre.clone().applyMatrix4(new T.Matrix4().copy(parent.matrix).invert());
  for (const slot of slots) {
    if (slot.children.length === 0) continue;
    const seated = slot.userData.seatedPlace;
    slot.quaternion.copy(neck).multiply(seated.q);
    slot.position.copy(seated.p);
    slot.updateMatrixWorld(true);
    const anchor = (slot.userData.neckAnchorPoint ??= neckAnchorOf(T, slot));
    const placed = anchor.clone().multiply(slot.scale).applyQuaternion(slot.quaternion);
    slot.position.copy(inParent).sub(placed);
    // the garment is fitted in this frame's place, not the one it had before
    slot.updateMatrixWorld(true);
  }
  return { centre, rotation: neck };
}

// While walking, garment points leave the body: snug bands correct only an
// actual intersection (the torso, else the chin, else the floor), so distant
// cheeks do not pull the band; other garments are resolved along one ray
// from the neck against the torso, the head and the legs.
function walkingContext(cat, motion, torso, chin, snug, neck) {
  const T = cat.THREE;
  const contact = (cat.neckContact ??= createNeckContact(T));
  contact.update(cat);
  const surface = (cat.neckSurface ??= createNeckSurface(T));
  const centre = neck?.centre ?? new T.Vector3(0, 1.65, -0.06);
  const axis = new T.Vector3(0, 1, 0).applyQuaternion(neck?.rotation ?? new T.Quaternion());
  return {
    now: motion.now,
    reduced: motion.reduced,
    supports: [cat.bodyMesh, cat.headMesh],
    neckCenter: centre.clone().applyMatrix4(cat.bodyMesh.matrixWorld),
    contact,
    resolve(p, outward) {
      if (snug) return torso.project(p, false) || chin.project(p) || contact.clampFloor(p);
      return surface(p, torso, chin, contact, centre, axis, outward ?? null);
    },
  };
}

// Whether the worn neckwear shows and needs the forelegs fitted around it.
export function wearsArmFitGarment(cat) {
  const style = cat.config?.neckwearStyle;
  if (!needsPawFit(style)) return false;
  const slot = cat.neckSlots?.get(style);
  return Boolean(slot?.visible && slot.children.length > 0);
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
  for (const group of Object.values(this.headphoneVariants ?? {})) disposeFestiveAccessory(group);
  this.deskRug?.dispose();
}
