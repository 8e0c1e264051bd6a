// Line icons of the reminder clock, shared by its settings view and the
// task strip above the cat: stroked drawings on a 24 × 24 view box, drawn in
// the current text colour without fill.

export const FOCUS_ICON_PATHS = Object.freeze({
  water: ['M12 3c-3.4 4.4-6 7.8-6 10.9a6 6 0 0 0 12 0C18 10.8 15.4 7.4 12 3z'],
  offwork: ['M3 18h18', 'M7 18a5 5 0 0 1 10 0', 'M12 6v3', 'M5.3 10.3l1.8 1.3', 'M18.7 10.3l-1.8 1.3', 'M8 21h8'],
  stretch: [
    'M13.5 4.5a1.5 1.5 0 1 1-3 0a1.5 1.5 0 1 1 3 0',
    'M5 4.5l4 4.5h6l4-4.5',
    'M12 9v5',
    'M12 14l-3.5 6',
    'M12 14l3.5 6',
  ],
  eye: ['M2 12s3.6-6 10-6 10 6 10 6-3.6 6-10 6S2 12 2 12z', 'M15 12a3 3 0 1 1-6 0a3 3 0 1 1 6 0'],
  coffee: [
    'M4 9h12v5a5 5 0 0 1-5 5H9a5 5 0 0 1-5-5V9z',
    'M16 10h1.5a2.5 2.5 0 0 1 0 5H16',
    'M8 3.5v2.5',
    'M12 3.5v2.5',
  ],
  pill: ['M10.6 4.4a5 5 0 0 1 7 7l-6.2 6.2a5 5 0 0 1-7-7z', 'M7.5 7.5l7 7'],
  bell: ['M6 16v-5a6 6 0 0 1 12 0v5l1.5 2h-15z', 'M10 20.5a2 2 0 0 0 4 0'],
  clock: ['M21 12a9 9 0 1 1-18 0a9 9 0 1 1 18 0', 'M12 7v5l3.2 2'],
  wallet: ['M4 7h14a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2H4z', 'M4 7V6a2 2 0 0 1 2-2h10v3', 'M15 13.5h2'],
  calendar: [
    'M5 5h14a1 1 0 0 1 1 1v13a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1z',
    'M4 10h16',
    'M8 3v4',
    'M16 3v4',
  ],
  trend: ['M3 17l6-6 4 4 8-8', 'M15 7h6v6'],
  check: ['M5 12.5l4.5 4.5L19 7'],
  eyeOff: [
    'M2 12s3.6-6 10-6c1.7 0 3.2.4 4.5 1',
    'M19.6 8.8C21.2 10.4 22 12 22 12s-3.6 6-10 6c-1.6 0-3-.4-4.3-1',
    'M14.1 9.9a3 3 0 0 0-4.2 4.2',
    'M3 3l18 18',
  ],
  sliders: ['M4 6h9', 'M17 6h3', 'M15 4v4', 'M4 12h3', 'M11 12h9', 'M9 10v4', 'M4 18h11', 'M19 18h1', 'M17 16v4'],
});

export const focusIconKey = (key) => (typeof key === 'string' && Object.hasOwn(FOCUS_ICON_PATHS, key) ? key : 'clock');

const SVG = 'http://www.w3.org/2000/svg';

// An <svg> of the icon (an unknown key draws the clock).
export function createFocusIconSvg(key, size = 12, doc = globalThis.document) {
  const svg = doc.createElementNS(SVG, 'svg');
  const attrs = {
    viewBox: '0 0 24 24',
    width: String(size),
    height: String(size),
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': '2',
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
    'aria-hidden': 'true',
    focusable: 'false',
  };
  for (const [name, value] of Object.entries(attrs)) svg.setAttribute(name, value);
  const name = focusIconKey(key);
  svg.dataset.icon = name;
  for (const d of FOCUS_ICON_PATHS[name]) {
    const path = doc.createElementNS(SVG, 'path');
    path.setAttribute('d', d);
    svg.append(path);
  }
  return svg;
}
