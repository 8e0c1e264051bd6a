// The accessory shop's rules, apart from its view: the categories and
// filters, which loaded items the list shows, and what a card's main button
// does to an owned accessory (wear it, or play with a toy).

import {
  availablePlans,
  buyable,
  displayedPlans,
  holidayPhase,
  isHoliday,
  isOwned,
  isPermanent,
  onSale,
  productSaleWindow,
  productVisible,
  RIGHTS_FILTERS,
} from './store-sale.js';

export const SHOP_CATEGORIES = Object.freeze([
  { id: 'all', label: '全部配件', icon: 'M4 5h16v14H4z M4 10h16 M10 10v9' },
  { id: 'headwear', label: '头饰', icon: 'M4 16h16 M6 16c0-5 3-9 6-9s6 4 6 9' },
  { id: 'neckwear', label: '围饰', icon: 'M5 8c4 4 10 4 14 0 M12 12v7 M9 19h6' },
  { id: 'keyboard', label: '键鼠套装', icon: 'M3 8h18v9H3z M7 12h1 M11 12h1 M15 12h1' },
  { id: 'toy', label: '玩具', icon: 'M12 20a7 7 0 1 0 0-14 7 7 0 0 0 0 14z M6 10c4 2 8 2 12 0' },
  { id: 'rug', label: '地毯', icon: 'M4 8h16v8H4z M4 8l-1-2 M20 8l1-2 M4 16l-1 2 M20 16l1 2' },
  { id: 'purchased', label: '我的配件', icon: 'M5 8h14l-1 11H6z M9 8a3 3 0 0 1 6 0' },
]);
export const LIST_FILTERS = RIGHTS_FILTERS;
export const MY_CATEGORIES = Object.freeze([
  ['all', '全部'],
  ['headwear', '头饰'],
  ['neckwear', '围饰'],
  ['keyboard', '键鼠套装'],
  ['toy', '玩具'],
  ['rug', '地毯'],
]);
export const NOTE_BEFORE = '购买后可预览 3D 模型；小猫配件的属性请在装扮与设置中调整。';
export const NOTE_LOADED =
  '点击“预览体验”可试穿小猫配件或查看三维模型，未购买也能体验；购买后可使用并调整属性。小狗配件暂不支持穿戴。';

export const categoryLabel = (id) =>
  (SHOP_CATEGORIES.find((c) => c.id === id && id !== 'all' && id !== 'purchased') || {}).label || '其他配件';
export const isCatItem = (item) => (item.petType || String(item.id).split('.')[0]) === 'cat';

// The filters of the list, applied again on the loaded items.
export function listedAccessory(item, { mine, filter, category, myCategory }, now) {
  const holiday = isHoliday(item);
  const owned = isOwned(item) || item.purchased === true;
  if (!(owned || holiday || displayedPlans(item).length)) return false;
  const shown =
    mine ||
    filter === 'temporary' ||
    filter === 'permanent' ||
    ((onSale(item) || (holiday && holidayPhase(item, now) !== 'offline')) && productVisible(item, now));
  if (!shown) return false;
  const rule =
    {
      all: true,
      temporary: isOwned(item) && !isPermanent(item),
      permanent: isOwned(item) && isPermanent(item),
      unowned: !isOwned(item),
      free: availablePlans(item, now).some((p) => (Number(p.pricePoints) || 0) === 0),
      limited: holiday || productSaleWindow(item, now) !== null,
    }[filter] ?? true;
  if (!rule) return false;
  if (mine) return owned && (myCategory === 'all' || item.category === myCategory);
  return category === 'all' || item.category === category;
}

// The setter that wears an owned cat accessory, and whether it is worn.
export function equipCall(item, cfg) {
  const style = item.style;
  switch (item.category) {
    case 'headwear':
      return ['setBuddyV2ShowSantaHat', [style]];
    case 'neckwear':
      return ['setBuddyV2NeckwearStyle', [style]];
    case 'keyboard':
      return ['setBuddyV2KeyboardStyle', [style]];
    case 'rug':
      return ['setBuddyV2Rug', [true, style, cfg ? cfg.rugLayout : undefined]];
    default:
      return null;
  }
}

// The try-on's main button: an owned cat accessory is put on ("使用配件");
// anything else offers its plans, which cannot be opened when the item is
// not buyable now or is already owned for good.
export function tryOnAction(item, now, { use, viewPlans }) {
  if (isCatItem(item) && isOwned(item)) return { label: '使用配件', disabled: false, run: use };
  return {
    label: '查看套餐',
    disabled: !buyable(item, now) || (isOwned(item) && isPermanent(item)),
    run: viewPlans,
  };
}

export function isEquipped(item, cfg) {
  if (!cfg) return false;
  switch (item.category) {
    case 'headwear':
      return cfg.showSantaHat === true && cfg.hatStyle === item.style;
    case 'neckwear':
      return cfg.neckwearStyle === item.style;
    case 'keyboard':
      return cfg.keyboardStyle === item.style;
    case 'rug':
      return cfg.showRug === true && cfg.rugStyle === item.style;
    default:
      return false;
  }
}

export const toyDemo = (style) => (style === 'ball' ? 'ballToy' : style);
