// The shop's paged loader with infinite scrolling. A reset starts a new
// generation: answers of an older query are dropped, and the cards already
// shown stay until the first page of the new query arrives.
//
// createStorePager({request, onChange, pageSize}) → {snapshot, next, update, reset, clear}
// observeStorePager(element, pager, isVisible) → repaint()

export function createStorePager({ request, onChange = () => {}, pageSize = 24 }) {
  let items = [];
  let page = 0;
  let total = null;
  let loading = false;
  let error = null;
  let enabled = false;
  let query = {};
  let generation = 0;
  let replacing = false;

  const hasMore = () => enabled && (page === 0 || total === null || items.length < total);
  const snapshot = () => ({ items: items.slice(), page, total, loading, error, hasMore: hasMore() });
  const changed = () => {
    try {
      onChange(snapshot());
    } catch (e) {
      console.error(e);
    }
  };

  function merge(list) {
    if (replacing) {
      items = [];
      replacing = false;
    }
    const at = new Map(items.map((item, i) => [item.id, i]));
    for (const item of list) {
      if (!item || item.id === undefined) continue;
      if (at.has(item.id)) items[at.get(item.id)] = item;
      else {
        at.set(item.id, items.length);
        items.push(item);
      }
    }
  }

  async function next() {
    if (!enabled || loading || !hasMore()) return;
    const mine = generation;
    loading = true;
    error = null;
    changed();
    try {
      const answer = await request({ ...query, pageNum: page + 1, pageSize });
      if (mine !== generation) return;
      const list = answer && Array.isArray(answer.items) ? answer.items : [];
      merge(list);
      page += 1;
      if (!list.length) total = items.length;
      else if (answer && Number.isFinite(answer.total)) total = answer.total;
      else total = list.length < pageSize ? items.length : null;
    } catch (failure) {
      if (mine !== generation) return;
      if (replacing) {
        items = [];
        replacing = false;
      }
      error = (failure && failure.message) || '加载失败';
    } finally {
      if (mine === generation) {
        loading = false;
        changed();
      }
    }
  }

  return {
    snapshot,
    next,
    // Replaces loaded items by id (an owned state that changed).
    update(values) {
      const byId = new Map((values || []).map((v) => [v.id, v]));
      items = items.map((item) => (byId.has(item.id) ? { ...item, ...byId.get(item.id) } : item));
      changed();
    },
    reset(nextQuery = {}) {
      generation += 1;
      enabled = true;
      query = { ...nextQuery };
      replacing = items.length > 0;
      page = 0;
      total = null;
      error = null;
      loading = false;
      return next();
    },
    clear() {
      generation += 1;
      enabled = false;
      items = [];
      page = 0;
      total = null;
      error = null;
      loading = false;
      replacing = false;
      changed();
    },
    retry() {
      error = null;
      return next();
    },
  };
}

export function observeStorePager(element, pager, isVisible = () => true) {
  element.classList.add('pet-store-load-more');
  element.setAttribute('role', 'status');
  const Observer = element.ownerDocument.defaultView.IntersectionObserver;
  let observer = null;
  if (typeof Observer === 'function') {
    observer = new Observer(
      (entries) => {
        if (!entries.some((e) => e.isIntersecting)) return;
        const s = pager.snapshot();
        if (isVisible() && !s.error) pager.next();
      },
      { rootMargin: '0px 0px 200px 0px' },
    );
  }
  return function repaint() {
    const s = pager.snapshot();
    const doc = element.ownerDocument;
    element.replaceChildren();
    element.hidden = false;
    if (s.error) {
      const retry = doc.createElement('button');
      retry.type = 'button';
      retry.className = 'ghost-button';
      retry.textContent = '加载失败，点击重试';
      retry.addEventListener('click', () => pager.retry());
      element.append(retry);
    } else if (s.loading) {
      element.textContent = '正在加载…';
    } else if (s.hasMore) {
      element.textContent = '向下滚动加载更多';
    } else {
      element.hidden = true;
    }
    // Observing again reports the element's current state, so a list
    // shorter than the view keeps filling.
    if (observer) {
      observer.unobserve(element);
      if (!element.hidden && !s.error && !s.loading) observer.observe(element);
    }
  };
}
