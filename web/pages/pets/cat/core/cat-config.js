// Engine defaults; the mount overlays its own values on these.

export const DEFAULT_CONFIG = Object.freeze({
  skin: 'midnight_cat',
  leftHandedMouse: false,
  privacyMode: false,
  showKeyChips: true,
  showRug: false,
  showNumpad: false,
  keyboardLayout: 'compact',
  soundEnabled: true,
  sleepTimeoutSec: 120,
  headphoneStyle: 'classic',
  headphoneColor: '#f3e3ca',
  headphoneMode: 'always',
  deskThemePreset: 'auto',
  deskBaseColor: '#1e1d1b',
  deskKeyColor: '#fffdf9',
  deskAccentColor: '#f39c2b',
  deskMouseColor: '#fffdf9',
});

export const KEYBOARD_LAYOUTS = Object.freeze(['compact', 'full']);
export const HEADPHONE_STYLES = Object.freeze(['classic', 'retro', 'glasses']);
export const HEADPHONE_MODES = Object.freeze(['always', 'off']);
