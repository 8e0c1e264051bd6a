// The query of one catalogue page (accessories or cats): every filter the
// server applies, with its default, checked before any request goes out.
//
// pageFields(input) → the fields in their fixed order (texts)
// pageQuery(input)  → the same as URL query text
// Both throw an Error with the user's message for a value outside its list.

export const PET_TYPES = Object.freeze(['cat', 'dog']);
export const CATEGORIES = Object.freeze(['all', 'headwear', 'neckwear', 'keyboard', 'toy', 'rug']);
export const RIGHTS = Object.freeze(['all', 'temporary', 'permanent', 'unowned', 'free', 'limited']);
export const SOURCES = Object.freeze(['all', 'official', 'user']);
export const EVENTS = Object.freeze(['all', 'regular', 'limited']);
export const MAX_PAGE_NUM = 100000;
export const MAX_PAGE_SIZE = 60;
export const DEFAULT_PAGE_SIZE = 24;

const FILTER_ERROR = '无效的商店筛选条件';
const EVENT_ERROR = '无效的限定活动';
const PAGE_ERROR = '无效的分页参数';
const EVENT_ID = /^[0-9]{1,19}$/;

const absent = (value) => value === undefined || value === null;

function choice(value, list, fallback) {
  if (absent(value)) return fallback;
  if (typeof value === 'string' && list.includes(value)) return value;
  throw new Error(FILTER_ERROR);
}

function eventOf(value) {
  if (absent(value)) return 'all';
  if (typeof value === 'string' && (EVENTS.includes(value) || EVENT_ID.test(value))) return value;
  if (Number.isSafeInteger(value) && value >= 0) return String(value);
  throw new Error(EVENT_ERROR);
}

function integerIn(value, max, fallback) {
  if (absent(value)) return fallback;
  let number = NaN;
  if (typeof value === 'number' && Number.isInteger(value)) number = value;
  else if (typeof value === 'string' && /^[0-9]{1,7}$/.test(value)) number = Number(value);
  if (!(number >= 1 && number <= max)) throw new Error(PAGE_ERROR);
  return number;
}

export function pageFields(input = {}) {
  const q = input !== null && typeof input === 'object' ? input : {};
  return {
    petType: choice(q.petType, PET_TYPES, 'cat'),
    category: choice(q.category, CATEGORIES, 'all'),
    rights: choice(q.rights, RIGHTS, 'all'),
    source: choice(q.source, SOURCES, 'all'),
    event: eventOf(q.event),
    ownedOnly: q.ownedOnly === true ? 'true' : 'false',
    pageNum: String(integerIn(q.pageNum, MAX_PAGE_NUM, 1)),
    pageSize: String(integerIn(q.pageSize, MAX_PAGE_SIZE, DEFAULT_PAGE_SIZE)),
  };
}

export function pageQuery(input = {}) {
  return new URLSearchParams(pageFields(input)).toString();
}
