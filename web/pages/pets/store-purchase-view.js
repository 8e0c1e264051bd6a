// The purchase dialog's body: the item head (cover, name, holiday,
// description, and a cat's rating), a holiday cat's rules, and the plans
// with their prices and sale windows.

import { nodeMaker, coverOf, itemName, text } from './store-cards.js';
import { isHoliday, planWindow, timeOf, timeText } from './store-sale.js';

export function planName(plan) {
  if (plan.key === 'permanent' || plan.type === 'permanent') return '永久套餐';
  const days = Number(plan.durationDays) || Number(String(plan.key).replace(/^days-/, ''));
  return `${days} 天套餐`;
}

export function purchaseHead(doc, item, kind) {
  const node = nodeMaker(doc);
  const head = node('div', 'pet-purchase-head');
  const cover = node('div', 'pet-purchase-cover');
  cover.append(coverOf(doc, item));
  const about = node('div', 'pet-purchase-about');
  about.append(node('strong', 'pet-purchase-name', itemName(item)));
  if (kind === 'cat' && isHoliday(item))
    about.append(node('span', 'pet-purchase-holiday', text(item.holidayName) || '限定活动'));
  if (item.description) about.append(node('p', 'pet-purchase-description', text(item.description)));
  if (kind === 'cat') {
    const rating = Number.isFinite(Number(item.rating)) ? Math.min(5, Math.max(0, Number(item.rating))) : 5;
    about.append(
      node(
        'span',
        'pet-purchase-stats',
        `★${rating.toFixed(1)} 分 · 销量 ${Number(item.salesCount || 0).toLocaleString('zh-CN')}`,
      ),
    );
  }
  head.append(cover, about);
  return head;
}

// "限时活动说明": when the cat goes out of print, and that it cannot be renewed then.
export function holidayRules(doc, item) {
  const node = nodeMaker(doc);
  const rules = node('section', 'pet-purchase-rules');
  rules.append(node('h3', '', '限时活动说明'));
  const end = timeOf(item.holidayEndTime);
  const line = (label, value) => {
    const row = node('p', '');
    row.append(node('strong', '', label), node('span', '', value));
    return row;
  };
  if (end !== null) rules.append(line('绝版时间', timeText(end)));
  rules.append(line('购买与续费', '活动结束后不可购买或续费。'));
  if (item.holidayDescription) rules.append(node('p', 'pet-purchase-rules-text', text(item.holidayDescription)));
  return rules;
}

function planInfo(node, plan) {
  const price = Number(plan.pricePoints) || 0;
  const info = node('span', 'pet-purchase-plan-info');
  info.append(node('strong', '', planName(plan)), node('span', 'pet-purchase-price', `${price}积分`));
  const original = Number(plan.originalPricePoints);
  if (Number.isFinite(original) && original > price)
    info.append(node('s', 'pet-purchase-original', `${original} 积分`));
  const w = planWindow(plan);
  if (w.start !== null && w.end !== null) {
    const limited = node('span', 'pet-purchase-plan-window');
    limited.append(
      node('em', '', '限时购买'),
      node('span', '', `开始 ${timeText(w.start)}`),
      node('span', '', `结束 ${timeText(w.end)}`),
    );
    info.append(limited);
  }
  return info;
}

// One radio a plan; `onChoose(plan)` when one is checked.
export function planChoice(doc, plans, chosen, onChoose) {
  const node = nodeMaker(doc);
  const choice = node('fieldset', 'pet-purchase-plans');
  choice.append(node('legend', '', '选择套餐'));
  const radios = [];
  const group = `plan-${Math.random().toString(36).slice(2)}`;
  for (const plan of plans) {
    const label = node('label', 'pet-purchase-plan');
    const radio = node('input');
    radio.type = 'radio';
    radio.name = group;
    radio.value = text(plan.key);
    radio.checked = plan === chosen;
    radio.addEventListener('change', () => {
      if (radio.checked) onChoose(plan);
    });
    radios.push(radio);
    label.append(radio, planInfo(node, plan));
    choice.append(label);
  }
  return { choice, radios };
}
