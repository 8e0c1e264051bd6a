// The purchase dialog of the accessory shop and the cat catalogue: the
// refusals before it opens, the plan choice, the checks again on confirm,
// the purchase through the shop client and what follows it. One purchase
// runs at a time on the page.
//
// openPurchase({item, kind: 'cat' | 'accessory', api, shell, onBought, onChanged})
//   onBought(item, reply)  after a purchase (the caller reloads and applies)
//   onChanged()            the server changed the offer (the caller reloads)

import { nodeMaker, coverOf, itemName } from './store-cards.js';
import {
  availablePlans,
  holidayPhase,
  isHoliday,
  planWindow,
  productInWindow,
  timeOf,
  timeText,
  onSale,
  inSaleWindow,
} from './store-sale.js';

let buying = false;
export const purchaseRunning = () => buying;

const text = (value) => (value === undefined || value === null ? '' : String(value));
const CHANGED_OFFER = /已调整|已下架|已结束|尚未开始/;

function planName(plan) {
  if (plan.key === 'permanent' || plan.type === 'permanent') return '永久套餐';
  const days = Number(plan.durationDays) || Number(String(plan.key).replace(/^days-/, ''));
  return `${days} 天套餐`;
}

// The refusal before the dialog opens, or null.
export function refusalBefore(item, now, { loggedIn }) {
  if (!loggedIn) return '请先登录';
  const holiday = holidayPhase(item, now);
  if (holiday === 'offline') return '限定活动已下架';
  if (holiday === 'ended') return '活动已结束，该商品已绝版';
  if (holiday === 'upcoming') return '限定活动尚未开始';
  if (buying) return '正在处理购买请求';
  if (!onSale(item)) return '商品已下架';
  if (!productInWindow(item, now) || !availablePlans(item, now).length) return '商品或套餐不在购买时间内，请刷新商店';
  return null;
}

export function successText(reply) {
  if (reply && reply.alreadyPermanent) return '已拥有永久权益';
  const expires = reply ? timeOf(reply.expiresAt) : null;
  return expires === null ? '购买成功，永久有效' : `购买成功，有效至 ${timeText(expires)}`;
}

export function openPurchase({ item, kind, api, shell, onBought = () => {}, onChanged = () => {} }) {
  const doc = globalThis.document;
  const node = nodeMaker(doc);
  const now = shell.now();
  const refusal = refusalBefore(item, now, { loggedIn: shell.loggedIn() });
  if (refusal) {
    shell.toast(refusal, 'error');
    if (!shell.loggedIn()) shell.login();
    return null;
  }
  const scope = shell.scope();
  const plans = availablePlans(item, now);
  let chosen = plans[0];

  const body = node('div', 'pet-purchase');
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
  body.append(head);

  if (kind === 'cat' && isHoliday(item)) {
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
    body.append(rules);
  }

  const choice = node('fieldset', 'pet-purchase-plans');
  choice.append(node('legend', '', '选择套餐'));
  const note = node('p', 'pet-purchase-note');
  const total = node('p', 'pet-purchase-total');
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
      if (radio.checked) {
        chosen = plan;
        paintChoice();
      }
    });
    radios.push(radio);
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
    label.append(radio, info);
    choice.append(label);
  }
  const points = shell.points();
  const balance = node('p', 'pet-purchase-balance');
  balance.append(node('span', '', '当前可用积分'), node('strong', '', points === null ? '—' : String(points)));
  const status = node('p', 'pet-purchase-status');
  status.setAttribute('role', 'alert');
  status.hidden = true;
  body.append(choice, note, balance, total, status);

  function paintChoice() {
    for (const radio of radios) radio.closest('label').classList.toggle('is-chosen', radio.checked);
    note.textContent =
      chosen.key === 'permanent' || chosen.type === 'permanent'
        ? '永久有效，无需续费。'
        : '按天套餐在有效期内续费，到期时间会顺延。';
    total.replaceChildren(node('span', '', '应付'), node('strong', '', `${Number(chosen.pricePoints) || 0}积分`));
  }
  paintChoice();

  const showStatus = (message) => {
    status.textContent = message;
    status.hidden = !message;
  };
  const cancel = node('button', 'ghost-button', '取消');
  cancel.type = 'button';
  const confirm = node('button', 'primary-button pet-purchase-confirm', '确认购买');
  confirm.type = 'button';
  let running = false;

  const setRunning = (flag) => {
    running = flag;
    buying = flag;
    controller.closable = !flag;
    cancel.disabled = flag;
    for (const radio of radios) radio.disabled = flag;
    confirm.textContent = flag ? '购买中…' : '确认购买';
    confirm.classList.toggle('is-busy', flag);
    confirm.setAttribute('aria-disabled', String(flag));
    const x = controller.panel.querySelector('.modal-close');
    if (x) x.disabled = flag;
  };

  const purchase = (plan) =>
    kind === 'cat'
      ? api().purchaseCat(item.productId, plan.key, plan.pricePoints)
      : api().purchaseAccessory(item.productId, plan.key, plan.pricePoints);

  async function onConfirm() {
    // While a purchase runs, a second click goes to the shop client, which
    // refuses it: the user sees why nothing else happens.
    if (running) {
      try {
        await purchase(chosen);
      } catch (error) {
        showStatus(shell.errorText(error));
      }
      return;
    }
    const at = shell.now();
    if (shell.scope() !== scope) {
      showStatus('账号已切换，请重新打开购买窗口');
      return;
    }
    const holiday = holidayPhase(item, at);
    if (holiday !== null && holiday !== 'active') {
      showStatus('活动已下架、尚未开始或已结束，请刷新商店');
      return;
    }
    if (!productInWindow(item, at) || !inSaleWindow(planWindow(chosen), at)) {
      showStatus('商品或套餐购买时间已结束，请刷新商店');
      return;
    }
    showStatus('');
    setRunning(true);
    let reply;
    try {
      reply = await purchase(chosen);
    } catch (error) {
      setRunning(false);
      const message = shell.errorText(error);
      if (CHANGED_OFFER.test(message)) {
        controller.close();
        shell.toast(message, 'error');
        onChanged();
      } else {
        showStatus(message);
      }
      return;
    }
    setRunning(false);
    controller.close();
    shell.toast(successText(reply), 'success');
    onBought(item, reply);
  }

  const controller = shell.modal({
    title: kind === 'cat' ? '购买小猫' : '购买配件',
    body,
    footer: [node('span', 'spacer'), cancel, confirm],
    closeGuard: () => !running,
  });
  controller.panel.classList.add('pet-purchase-modal');
  cancel.addEventListener('click', () => {
    if (!running) controller.close();
  });
  confirm.addEventListener('click', onConfirm);
  return controller;
}
