// Element builders shared by the page modules. Each takes the document to
// build in last, so a view can build into the document it was given.

const SVG_NS = 'http://www.w3.org/2000/svg';

const defaultDocument = () => globalThis.document;

// An element with an optional class name and text.
export function node(tag, className, text, doc = defaultDocument()) {
  const n = doc.createElement(tag);
  if (className) n.className = className;
  if (text !== undefined && text !== null) n.textContent = text;
  return n;
}

// An SVG element with its attributes.
export function svg(tag, attrs = {}, doc = defaultDocument()) {
  const n = doc.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) n.setAttribute(k, String(v));
  return n;
}

// A builder of elements from a tag, properties and children, for the given
// document (the global one when none is given). Properties: `text` is the text, `class` or `className` the class
// name, `on<event>` a listener, a property the element has takes a non-text
// value as is, anything else is an attribute (true for an empty one). Null,
// undefined and false properties and children are skipped; arrays of
// children are flattened one level.
export function elementBuilder(doc) {
  return function el(tag, props = {}, ...children) {
    const n = (doc || defaultDocument()).createElement(tag);
    for (const [key, value] of Object.entries(props)) {
      if (value === undefined || value === null || value === false) continue;
      if (key === 'text') n.textContent = value;
      else if (key === 'class' || key === 'className') n.className = value;
      else if (key.startsWith('on')) n.addEventListener(key.slice(2).toLowerCase(), value);
      else if (key in n && typeof value !== 'string') n[key] = value;
      else n.setAttribute(key, value === true ? '' : String(value));
    }
    for (const child of children.flat()) if (child !== null && child !== undefined && child !== false) n.append(child);
    return n;
  };
}

// The same as node(), bound to one document.
export function nodeBuilder(doc) {
  return (tag, className, text) => node(tag, className, text, doc || defaultDocument());
}

// A one-path line icon drawn in the current text colour, hidden from
// assistive technology (the button beside it carries the label).
export function strokeIcon(d, { viewBox = '0 0 24 24', width = 2 } = {}, doc = defaultDocument()) {
  const icon = svg('svg', { viewBox, 'aria-hidden': 'true' }, doc);
  icon.append(
    svg(
      'path',
      {
        d,
        fill: 'none',
        stroke: 'currentColor',
        'stroke-width': width,
        'stroke-linecap': 'round',
        'stroke-linejoin': 'round',
      },
      doc,
    ),
  );
  return icon;
}

// Sends a CustomEvent `name` carrying `detail` to `target` (a window, as a
// page's controllers tell its views); nothing without a target that takes events.
export function dispatchDetail(target, name, detail) {
  if (!target || typeof target.dispatchEvent !== 'function') return;
  const Custom = target.CustomEvent || globalThis.CustomEvent;
  if (typeof Custom === 'function') target.dispatchEvent(new Custom(name, { detail }));
}
