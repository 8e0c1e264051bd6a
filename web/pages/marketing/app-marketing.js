// Server-supplied texts on the main page: the rich-text cleaner, the sidebar
// marketing panel and the latest announcement. Classic script sharing the
// page shell's globals; the rules without the DOM live in
// pages/marketing/marketing-model.js.
/* eslint-disable no-unused-vars */
'use strict';

var announcementLoading = false;
var announcementShownKey = null;
var brandDismissed = false;
var marketingModel = null;
var marketingModelReady = import('/pages/marketing/marketing-model.js').then((module) => {
  marketingModel = module;
  renderHero();
  return module;
});

// --- rich text ----------------------------------------------------------------------------

// Cleans server HTML for the page: only the allowed elements stay, scripts and
// other active content go with their content, links and pictures keep only
// web addresses. Until the rules have loaded the text is shown as plain text.
function sanitizeRichHtml(raw, allowedTags) {
  const source = raw === null || raw === undefined ? '' : String(raw);
  const model = marketingModel;
  const template = document.createElement('template');
  if (!model) {
    template.content.append(document.createTextNode(source));
    return template.innerHTML;
  }
  template.innerHTML = source;
  const clean = (parent) => {
    for (const node of Array.from(parent.childNodes)) {
      if (node.nodeType === Node.TEXT_NODE) continue;
      if (node.nodeType !== Node.ELEMENT_NODE) {
        node.remove();
        continue;
      }
      const tag = node.localName;
      const action = model.elementAction(tag, allowedTags);
      if (action === 'drop') {
        node.remove();
        continue;
      }
      clean(node);
      if (action === 'unwrap') {
        node.replaceWith(...node.childNodes);
        continue;
      }
      for (const attribute of Array.from(node.attributes)) {
        if (!model.attributeKept(tag, attribute.name)) node.removeAttribute(attribute.name);
      }
      if (tag === 'a') {
        const href = model.safeLink(node.getAttribute('href'));
        if (href) {
          node.setAttribute('href', href);
          node.setAttribute('target', '_blank');
          node.setAttribute('rel', 'noopener noreferrer');
        } else {
          node.removeAttribute('href');
        }
      } else if (tag === 'img') {
        const src = model.safePicture(node.getAttribute('src'));
        if (!src) {
          node.remove();
          continue;
        }
        node.setAttribute('src', src);
        node.setAttribute('loading', 'lazy');
      }
    }
  };
  clean(template.content);
  return template.innerHTML;
}

function sanitizeBrandBodyHtml(raw) {
  return sanitizeRichHtml(raw, marketingModel ? marketingModel.RICH_TAGS : []);
}

function sanitizeAnnouncementHtml(raw) {
  return sanitizeRichHtml(raw, marketingModel ? marketingModel.ANNOUNCEMENT_TAGS : []);
}

// Links inside cleaned content open in the system browser, never in the page.
function routeLinksOutside(node) {
  node.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link) return;
    event.preventDefault();
    openExternalUrl(link.getAttribute('href'));
  });
  return node;
}

// --- marketing panel ---------------------------------------------------------------------

function heroParts(panel) {
  if (!panel.querySelector('.marketing-follow')) {
    panel.textContent = '';
    const close = button('×', 'marketing-close', () => {
      brandDismissed = true;
      renderHero();
    });
    close.setAttribute('aria-label', '关闭推荐');
    close.title = '关闭推荐';
    const title = el('h3', 'marketing-title');
    const body = el('div', 'marketing-body');
    const qr = el('img', 'marketing-qr');
    qr.alt = '公众号二维码';
    qr.width = 76;
    qr.height = 76;
    const hint = el('p', 'marketing-qr-hint');
    const qrBlock = el('div', 'marketing-qr-block');
    qrBlock.append(qr, hint);
    panel.append(close, title, body, qrBlock, el('p', 'marketing-follow'));
  }
  return {
    title: panel.querySelector('.marketing-title'),
    body: panel.querySelector('.marketing-body'),
    qr: panel.querySelector('.marketing-qr'),
    hint: panel.querySelector('.marketing-qr-hint'),
    qrBlock: panel.querySelector('.marketing-qr-block'),
    follow: panel.querySelector('.marketing-follow'),
  };
}

function renderHero() {
  const panel = $('marketing-panel');
  if (!panel || !marketingModel) return;
  if (brandDismissed) {
    panel.hidden = true;
    return;
  }
  const view = marketingModel.heroView(mkt);
  const parts = heroParts(panel);
  parts.follow.textContent = view.follow;
  parts.title.textContent = view.title;
  parts.title.hidden = !view.title;
  const body = sanitizeBrandBodyHtml(view.body);
  if (parts.body.dataset.source !== body) {
    parts.body.innerHTML = body;
    parts.body.dataset.source = body;
  }
  parts.body.hidden = !body.trim();
  if (view.qrImageUrl) {
    if (parts.qr.getAttribute('src') !== view.qrImageUrl) parts.qr.setAttribute('src', view.qrImageUrl);
    parts.qr.hidden = false;
  } else {
    parts.qr.removeAttribute('src');
    parts.qr.hidden = true;
  }
  parts.hint.textContent = view.qrHint;
  parts.hint.hidden = !view.qrHint.trim();
  parts.qrBlock.hidden = parts.qr.hidden && parts.hint.hidden;
  panel.hidden = false;
}

// --- announcement ------------------------------------------------------------------------

function dismissedAnnouncement(model) {
  try {
    return window.localStorage.getItem(model.DISMISSED_KEY);
  } catch (_) {
    return null;
  }
}

async function maybeShowAnnouncement() {
  if (announcementLoading || !state || !state.ready || modal) return;
  announcementLoading = true;
  let answer = null;
  let model = null;
  try {
    model = marketingModel || (await marketingModelReady);
    answer = await api.getLatestAnnouncement();
  } catch (error) {
    console.error('[announcement]', error);
    return;
  } finally {
    announcementLoading = false;
  }
  if (modal) return;
  const signature = model.dueAnnouncement(answer, announcementShownKey, dismissedAnnouncement(model));
  if (!signature) return;
  announcementShownKey = signature;

  const view = model.announcementDialog(answer, state && state.authConfig ? state.authConfig.apiBaseUrl : '');
  const content = routeLinksOutside(el('div', 'announcement-content'));
  content.innerHTML = sanitizeAnnouncementHtml(view.content);
  const box = el('input');
  box.type = 'checkbox';
  const remember = el('label', 'announcement-remember');
  remember.append(box, el('span', '', '此版本不再显示'));
  const footer = [remember, el('span', 'spacer')];
  if (view.action) footer.push(button(view.secondaryText, 'ghost-button', () => openExternalUrl(view.action)));
  footer.push(button(view.primaryText, 'primary-button', () => controller.requestClose()));
  const controller = openModal({
    title: view.title,
    size: 'announcement-modal',
    body: content,
    footer,
    onClose: () => {
      if (!box.checked) return;
      try {
        window.localStorage.setItem(model.DISMISSED_KEY, signature);
      } catch (_) {
        /* only the memory is lost */
      }
    },
  });
}
