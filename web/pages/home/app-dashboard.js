// The product area of the main window: the grid and the side panel drawn for
// the view that is shown (the cursor store or the local cursor library).
import { bindLocalToolbar, renderLocalGrid, renderLocalSide, renderLocalToolbar } from '../cursor/app-products.js';
import { renderStoreFilters, renderStoreGrid, renderStoreSummary } from '../store/app-catalog.js';
import '../cursor/app-details.js';

const cursorKind = () => activeKind === 'cursor';

function renderGrid() {
  const grid = $('product-grid');
  if (!grid) return;
  renderLocalToolbar();
  if (!cursorKind()) return;
  if (activeView === 'store') {
    renderStoreFilters();
    renderStoreGrid(grid);
  } else if (activeView === 'local') {
    renderLocalGrid(grid);
  }
}

function renderSide() {
  renderStoreSummary(activeView === 'store' && cursorKind());
  const panel = $('side-panel');
  if (panel && activeView === 'local' && cursorKind()) renderLocalSide(panel);
}

window.renderGrid = renderGrid;
window.renderSide = renderSide;
bindLocalToolbar();

// Module scripts run after the page's classic scripts: when the boot has
// already drawn the page or asked for the store, catch up now.
if (state) {
  syncSelection();
  renderAll();
  window.ensureStoreLoaded();
}
