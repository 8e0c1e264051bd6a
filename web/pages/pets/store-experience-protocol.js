// The try-on pop-up's message protocol, shared by the opener and the frame.
// Messages go only to the page's own origin and are taken only from it, from
// the one window each side expects and with the request id of this try-on.

export const MSG = Object.freeze({
  render: 'store-preview:render',
  fit: 'store-preview:fit',
  dispose: 'store-preview:dispose',
  ready: 'store-preview:ready',
  fitted: 'store-preview:fitted',
  fitError: 'store-preview:fit-error',
  error: 'store-preview:error',
  close: 'store-preview:close',
});

// The origin messages are posted to: this page's own.
export const ownOrigin = (win) => win.location.origin;

// Whether a message event may be read: from `source` (or one of `sources`),
// of this page's origin, a protocol message.
export function acceptable(event, win, sources) {
  if (!event || event.origin !== ownOrigin(win)) return false;
  if (!sources.some((s) => s && event.source === s)) return false;
  const data = event.data;
  return Boolean(
    data && typeof data === 'object' && typeof data.type === 'string' && data.type.startsWith('store-preview:'),
  );
}

// Category options of a worn accessory (style null: none).
export function categoryOptions(category, style) {
  switch (category) {
    case 'headwear':
      return { santaHat: Boolean(style) && style !== 'headphones', hatStyle: style || 'none' };
    case 'neckwear':
      return { neckwearStyle: style || 'none' };
    case 'keyboard':
      return { keyboardStyle: style || 'base' };
    case 'rug':
      return { showRug: Boolean(style), rugStyle: style || 'none' };
    default:
      return {};
  }
}

export const toyDemoId = (style) => (style === 'ball' ? 'ballToy' : style);
