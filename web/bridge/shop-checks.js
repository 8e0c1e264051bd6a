// The checks of the shop client that need no network: purchase quotes, the
// cat designs and works the server sends, and the payload of a published
// work. Plain functions; the errors carry the messages the pages show.

import { normalizeAppearance, downloadedAppearance } from '../pages/pets/cat/core/appearance-config.js';
import { isBuiltinCoatId, resolveCatCoat } from '../pages/pets/cat/core/cat-coat-catalog.js';
import { isObject } from '../utils/values.js';

export const CONFIG_LIMIT = 2097152;
export const COVER_LIMIT = 400000;
export const WORK_PRICE_LIMIT = 1000000;
const PLAN_KEY = /^(permanent|days-[1-9][0-9]{0,3})$/;
const PRICE = /^[0-9]{1,8}$/;
const WORK_PRICE = /^[0-9]{1,7}$/;

const configText = (value) => typeof value === 'string' && value.length > 0 && value.length <= CONFIG_LIMIT;

// {planKey, pricePoints} of a valid quote, else "套餐或价格无效".
export function checkQuote(planKey, price) {
  const pricePoints = Number(price);
  if (
    typeof planKey !== 'string' ||
    !PLAN_KEY.test(planKey) ||
    !PRICE.test(String(price)) ||
    !Number.isSafeInteger(pricePoints)
  ) {
    throw new Error('套餐或价格无效');
  }
  return { planKey, pricePoints };
}

// A work's price in points: 1 to 7 digits and at most 1,000,000 (0 is free).
export function checkWorkPrice(price, message = '积分价格无效') {
  const text = String(price);
  if (price === null || price === undefined || !WORK_PRICE.test(text) || Number(text) > WORK_PRICE_LIMIT)
    throw new Error(message);
  return Number(text);
}

// The appearance of a downloaded cat design (preview or resource).
export function catDesign(reply, id) {
  if (!isObject(reply) || String(reply.id) !== String(id) || !configText(reply.configJson))
    throw new Error('无效的小猫配置');
  const config = JSON.parse(reply.configJson);
  if (!isObject(config) || config.templateId !== reply.templateId) throw new Error('商品与小猫配置不匹配');
  return { appearance: downloadedAppearance(config, String(id)) };
}

// A published work with the JSON text of its appearance added.
export function checkedWork(item) {
  if (!isObject(item) || !configText(item.configJson)) throw new Error('作品配置无效');
  const appearance = downloadedAppearance(JSON.parse(item.configJson), String(item.id));
  return { ...item, appearanceJson: JSON.stringify(appearance) };
}

// The request data of publishing a work (value = {appearance, sourceId,
// coverData, pricePoints, description, name}); uuid() makes the template id.
export function publishPayload(value, uuid) {
  const v = isObject(value) ? value : {};
  const appearance = normalizeAppearance(v.appearance);
  let skin = null;
  if (isObject(appearance.baseSkin)) skin = structuredClone(appearance.baseSkin);
  else if (isBuiltinCoatId(appearance.template)) skin = structuredClone(resolveCatCoat(appearance.template));
  const cover = typeof v.coverData === 'string' ? v.coverData : '';
  const invalid =
    !skin ||
    typeof v.sourceId !== 'string' ||
    !v.sourceId ||
    v.sourceId.length > 80 ||
    !cover.startsWith('data:image/png;base64,') ||
    cover.length > COVER_LIMIT;
  if (invalid) throw new Error('作品信息无效');
  const pricePoints = checkWorkPrice(v.pricePoints, '作品信息无效');
  const templateId = `user_${uuid().replace(/-/g, '')}`;
  skin.id = templateId;
  appearance.template = templateId;
  appearance.baseSkin = skin;
  delete appearance.productId;
  const name = typeof v.name === 'string' ? v.name : '';
  return {
    sourceId: v.sourceId,
    pricePoints: String(pricePoints),
    description: typeof v.description === 'string' ? v.description.slice(0, 500) : '',
    name,
    bytes: cover.slice(cover.indexOf(',') + 1),
    config: { format: 'fernwick-cat', version: 1, name, templateId, skin, appearance },
  };
}
