// The shop's masonry grid: cards of at least 140 px in as many columns as
// fit (9 px gaps), each card placed in the shortest column. Laid out on the
// next frame after a resize, and at once when cards are added.
//
// installStoreMasonry(root) → dispose()

export const GRID_SELECTOR = '.pet-store-grid';
export const GAP = 9;
export const MIN_CARD = 140;

export const columnCount = (width) => Math.max(1, Math.floor((width + GAP) / (MIN_CARD + GAP)));

export function layoutGrid(grid) {
  const width = grid.clientWidth;
  if (!width) return;
  const columns = columnCount(width);
  const cardWidth = (width - GAP * (columns - 1)) / columns;
  const cards = [...grid.children].filter((c) => c.classList.contains('pet-store-card'));
  for (const card of cards) {
    card.style.position = 'absolute';
    card.style.width = `${cardWidth}px`;
  }
  const heights = new Array(columns).fill(0);
  for (const card of cards) {
    let column = 0;
    for (let i = 1; i < columns; i += 1) if (heights[i] < heights[column]) column = i;
    card.style.left = `${column * (cardWidth + GAP)}px`;
    card.style.top = `${heights[column]}px`;
    heights[column] += card.offsetHeight + GAP;
  }
  grid.style.position = 'relative';
  grid.style.height = `${Math.max(0, Math.max(...heights) - GAP)}px`;
}

export function installStoreMasonry(root) {
  const win = root.ownerDocument.defaultView;
  const pending = new Set();
  let frame = 0;
  const flush = () => {
    frame = 0;
    for (const grid of pending) if (grid.isConnected) layoutGrid(grid);
    pending.clear();
  };
  const schedule = (grid) => {
    pending.add(grid);
    if (!frame) frame = win.requestAnimationFrame(flush);
  };
  const resize =
    typeof win.ResizeObserver === 'function'
      ? new win.ResizeObserver((entries) => {
          for (const entry of entries) {
            const grid = entry.target.matches(GRID_SELECTOR) ? entry.target : entry.target.closest(GRID_SELECTOR);
            if (grid) schedule(grid);
          }
        })
      : null;
  const watch = (grid) => {
    if (resize) {
      resize.observe(grid);
      for (const card of grid.children) resize.observe(card);
    }
    layoutGrid(grid);
  };
  const mutations = new win.MutationObserver((records) => {
    const grids = new Set();
    for (const record of records) {
      for (const added of record.addedNodes) {
        if (added.nodeType !== 1) continue;
        if (added.matches(GRID_SELECTOR)) grids.add(added);
        else if (added.parentElement && added.parentElement.matches(GRID_SELECTOR)) grids.add(added.parentElement);
        for (const inner of added.querySelectorAll(GRID_SELECTOR)) grids.add(inner);
      }
    }
    for (const grid of grids) watch(grid);
  });
  mutations.observe(root, { childList: true, subtree: true });
  for (const grid of root.querySelectorAll(GRID_SELECTOR)) watch(grid);
  return () => {
    mutations.disconnect();
    if (resize) resize.disconnect();
    if (frame) win.cancelAnimationFrame(frame);
  };
}
