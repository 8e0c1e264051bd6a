// The desk palette: chassis, the three key-cap colour groups and the mouse
// take the resolved desk theme of the coat and the user's choice.

import { resolveDeskTheme } from '../core/desk-config.js';
import { isNewYearStyle } from '../../new-year-styles.js';

const KEYBOARD_STYLES = new Set(['base', 'sakura', 'christmas']);

export function applyDeskPalette() {
  const theme = resolveDeskTheme(this.activeSkin, this.config);
  if (!theme) return false;
  for (const base of [this.boardBase, this.boardBase98]) {
    if (base && !base.material.userData?.accessoryColor) base.material.color.set(theme.base);
  }
  const keyCapColors = { plain: theme.keyPlain, mod: theme.keyMod ?? theme.keyPlain, accent: theme.keyAccent };
  for (const key of this.uniqueKeys ?? []) {
    key.baseColor = keyCapColors[key.role] ?? theme.keyPlain;
    key.mesh.material.color.set(key.accessoryColor ?? key.baseColor).lerp(this.keyHitColor, key.glow ?? 0);
  }
  if (this.mouseBody) {
    this.mouseBody.material.color.set(theme.mouseBody);
    this.mouseRim.material.color.set(theme.mouseRim ?? theme.base);
    this.mouseBtn.material.color.set(theme.mouseLine ?? theme.base);
    this.mouseWheel.material.color.set(theme.mouseWheel ?? theme.keyAccent);
  }
  this.keyboardStyleModel?.apply?.(this.config.keyboardStyle);
  return true;
}

export function setKeyboardStyle(style) {
  // catalogue sets are named by a word style; their model brings the colours
  const ok =
    typeof style === 'string' && (KEYBOARD_STYLES.has(style) || isNewYearStyle(style) || /^\w{1,64}$/.test(style));
  this.config.keyboardStyle = ok ? style : 'classic';
  this.applyDeskPalette();
}
