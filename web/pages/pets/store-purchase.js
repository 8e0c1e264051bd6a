// The purchase dialog of the accessory shop and the cat catalogue: the
// refusals before it opens, the plan choice, the checks again on confirm,
// the purchase through the shop client and what follows it. One purchase
// runs at a time on the page.
//
// openPurchase({item, kind: 'cat' | 'accessory', api, shell, onBought, onChanged})
//   onBought(item, reply)  after a purchase (the caller reloads and applies)
//   onChanged()            the server changed the offer (the caller reloads)

import { nodeMaker } from './store-cards.js';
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
import { holidayRules, planChoice, purchaseHead } from './store-purchase-view.js';

let buying = false;
export const purchaseRunning = () => buying;

const CHANGED_OFFER = /已调整|已下架|已结束|尚未开始/;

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

function paintChoice(p) {
  const { node, chosen } = p;
  for (const radio of p.radios) radio.closest('label').classList.toggle('is-chosen', radio.checked);
  p.note.textContent =
    chosen.key === 'permanent' || chosen.type === 'permanent'
      ? '永久有效，无需续费。'
      : '按天套餐在有效期内续费，到期时间会顺延。';
  p.total.replaceChildren(node('span', '', '应付'), node('strong', '', `${Number(chosen.pricePoints) || 0}积分`));
}

const showStatus = (p, message) => {
  p.status.textContent = message;
  p.status.hidden = !message;
};

function setRunning(p, flag) {
  const { controller, confirm } = p;
  p.running = flag;
  buying = flag;
  controller.closable = !flag;
  p.cancel.disabled = flag;
  for (const radio of p.radios) radio.disabled = flag;
  confirm.textContent = flag ? '购买中…' : '确认购买';
  confirm.classList.toggle('is-busy', flag);
  confirm.setAttribute('aria-disabled', String(flag));
  const x = controller.panel.querySelector('.modal-close');
  if (x) x.disabled = flag;
}

const purchase = ({ kind, api, item }, plan) =>
  kind === 'cat'
    ? api().purchaseCat(item.productId, plan.key, plan.pricePoints)
    : api().purchaseAccessory(item.productId, plan.key, plan.pricePoints);

// The checks again at the moment of confirming: the refusal, or null.
function refusalOnConfirm(p, at) {
  if (p.shell.scope() !== p.scope) return '账号已切换，请重新打开购买窗口';
  const holiday = holidayPhase(p.item, at);
  if (holiday !== null && holiday !== 'active') return '活动已下架、尚未开始或已结束，请刷新商店';
  if (!productInWindow(p.item, at) || !inSaleWindow(planWindow(p.chosen), at))
    return '商品或套餐购买时间已结束，请刷新商店';
  return null;
}

async function confirmPurchase(p) {
  const { shell, controller } = p;
  // While a purchase runs, a second click goes to the shop client, which
  // refuses it: the user sees why nothing else happens.
  if (p.running) {
    try {
      await purchase(p, p.chosen);
    } catch (error) {
      showStatus(p, shell.errorText(error));
    }
    return;
  }
  const refusal = refusalOnConfirm(p, shell.now());
  if (refusal) {
    showStatus(p, refusal);
    return;
  }
  showStatus(p, '');
  setRunning(p, true);
  let reply;
  try {
    reply = await purchase(p, p.chosen);
  } catch (error) {
    setRunning(p, false);
    const message = shell.errorText(error);
    if (CHANGED_OFFER.test(message)) {
      controller.close();
      shell.toast(message, 'error');
      p.onChanged();
    } else {
      showStatus(p, message);
    }
    return;
  }
  setRunning(p, false);
  controller.close();
  shell.toast(successText(reply), 'success');
  p.onBought(p.item, reply);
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
  const plans = availablePlans(item, now);
  const p = {
    node,
    item,
    kind,
    api,
    shell,
    onBought,
    onChanged,
    scope: shell.scope(),
    chosen: plans[0],
    running: false,
  };

  const body = node('div', 'pet-purchase');
  body.append(purchaseHead(doc, item, kind));
  if (kind === 'cat' && isHoliday(item)) body.append(holidayRules(doc, item));
  const { choice, radios } = planChoice(doc, plans, p.chosen, (plan) => {
    p.chosen = plan;
    paintChoice(p);
  });
  p.radios = radios;
  p.note = node('p', 'pet-purchase-note');
  p.total = node('p', 'pet-purchase-total');
  const points = shell.points();
  const balance = node('p', 'pet-purchase-balance');
  balance.append(node('span', '', '当前可用积分'), node('strong', '', points === null ? '—' : String(points)));
  p.status = node('p', 'pet-purchase-status');
  p.status.setAttribute('role', 'alert');
  p.status.hidden = true;
  body.append(choice, p.note, balance, p.total, p.status);
  paintChoice(p);

  p.cancel = node('button', 'ghost-button', '取消');
  p.cancel.type = 'button';
  p.confirm = node('button', 'primary-button pet-purchase-confirm', '确认购买');
  p.confirm.type = 'button';
  const controller = shell.modal({
    title: kind === 'cat' ? '购买小猫' : '购买配件',
    body,
    footer: [node('span', 'spacer'), p.cancel, p.confirm],
    closeGuard: () => !p.running,
  });
  p.controller = controller;
  controller.panel.classList.add('pet-purchase-modal');
  p.cancel.addEventListener('click', () => {
    if (!p.running) controller.close();
  });
  p.confirm.addEventListener('click', () => confirmPurchase(p));
  return controller;
}
