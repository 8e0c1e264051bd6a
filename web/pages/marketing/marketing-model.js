// Server-supplied texts of the main page without the DOM: the rules of the
// rich-text cleaner, the sidebar marketing panel's view, and when and how the
// latest announcement is shown.

import { OFFICIAL_ACCOUNT_NAME } from '../account/account-model.js';
import { isObject } from '../../utils/values.js';

export const DISMISSED_KEY = 'fernWick.announcement.dismissedVersion';

export const RICH_TAGS = Object.freeze([
  'a',
  'br',
  'strong',
  'b',
  'em',
  'i',
  'u',
  's',
  'span',
  'code',
  'small',
  'p',
  'div',
  'ul',
  'ol',
  'li',
]);
export const ANNOUNCEMENT_TAGS = Object.freeze([...RICH_TAGS, 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'img']);
// Removed together with everything inside them.
export const DROPPED_TAGS = Object.freeze([
  'script',
  'style',
  'iframe',
  'object',
  'embed',
  'svg',
  'math',
  'template',
  'noscript',
  'link',
  'meta',
]);

const DROPPED = new Set(DROPPED_TAGS);
const ATTRIBUTES = { a: new Set(['href', 'title']), img: new Set(['src', 'alt', 'width', 'height']) };

// What the cleaner does with an element: 'drop' it with its content, 'unwrap'
// it (its children take its place) or 'keep' it.
export function elementAction(tag, allowed) {
  const name = String(tag || '').toLowerCase();
  if (DROPPED.has(name)) return 'drop';
  return allowed.includes(name) ? 'keep' : 'unwrap';
}

export function attributeKept(tag, attribute) {
  const name = String(attribute || '').toLowerCase();
  if (name === 'style') return true;
  const kept = ATTRIBUTES[String(tag || '').toLowerCase()];
  return Boolean(kept && kept.has(name));
}

export function isWebAddress(text) {
  return /^https?:\/\//i.test(String(text == null ? '' : text));
}

// The trimmed address a link may keep, or null.
export function safeLink(href) {
  const text = String(href == null ? '' : href).trim();
  return isWebAddress(text) || /^mailto:/i.test(text) ? text : null;
}

// The trimmed address a picture may keep, or null.
export function safePicture(src) {
  const text = String(src == null ? '' : src).trim();
  return isWebAddress(text) ? text : null;
}

// --- marketing panel ------------------------------------------------------------------

export const FOLLOW_FALLBACK = `关注公众号「${OFFICIAL_ACCOUNT_NAME}」，获取最新活动与福利`;

// `text` is the page's marketing lookup (scene, key, fallback, parameters).
export function heroView(text) {
  const read = (key, fallback = '') => String(text('app_header', key, fallback) ?? '');
  const title = read('brandTitle');
  const qr = read('qrImageUrl').trim();
  return {
    follow: read('followHeadline', FOLLOW_FALLBACK),
    title: title.trim() ? title : '',
    body: read('brandBody'),
    qrImageUrl: qr,
    qrHint: read('qrHint'),
  };
}

// --- announcement -------------------------------------------------------------------------

const textOf = (value) => (value === undefined || value === null ? '' : String(value));

export function announcementSignature(announcement) {
  const readKey = announcement ? announcement.readKey : undefined;
  if (readKey !== undefined && readKey !== null && textOf(readKey) !== '') return textOf(readKey);
  return `${textOf(announcement && announcement.id)}:${textOf(announcement && announcement.versionNo)}`;
}

// The signature to show, or null when the answer is nothing to show, or was
// shown in this page life, or the user chose not to see that version again.
export function dueAnnouncement(answer, shownKey, dismissedKey) {
  if (!isObject(answer)) return null;
  if (!textOf(answer.title).trim() && !textOf(answer.content).trim()) return null;
  const signature = announcementSignature(answer);
  if (signature === shownKey || signature === dismissedKey) return null;
  return signature;
}

// The action address resolved against the API server's origin; only a web
// address is usable.
export function actionAddress(raw, apiBaseUrl) {
  const text = textOf(raw).trim();
  if (!text) return null;
  try {
    const resolved = new URL(text, new URL(String(apiBaseUrl)).origin).href;
    return isWebAddress(resolved) ? resolved : null;
  } catch (_) {
    return isWebAddress(text) ? text : null;
  }
}

export function announcementDialog(announcement, apiBaseUrl) {
  const action = actionAddress(announcement.actionUrl, apiBaseUrl);
  const actionText = textOf(announcement.actionText).trim();
  return {
    title: textOf(announcement.title).trim() || '公告',
    content: textOf(announcement.content),
    action,
    secondaryText: action ? actionText || '查看详情' : null,
    primaryText: !action && actionText ? actionText : '我知道了',
  };
}
