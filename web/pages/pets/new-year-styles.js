// The new-year style names shared by the keyboard themes, collars and toy balls.

export const NEW_YEAR_STYLES = Object.freeze([
  'nyDawn',
  'nyFirework',
  'nyClock',
  'nyChampagne',
  'nySnow',
  'nyAurora',
  'nyCandy',
  'nyConfetti',
  'nyWish',
  'nyCrimson',
]);

export function isNewYearStyle(id) {
  return NEW_YEAR_STYLES.includes(id);
}
