// Publishing a local work ("提交小猫审核"): the form (name, description, free
// or for points), then the cover is rendered and the work is uploaded for
// review; afterwards the button leads to "我的发布". `m` is the collection's
// context (see collection-market.js).

import { publishResult } from './market-texts.js';
import { openDialog, closeDialog } from './market-dialogs.js';

// The form's fields: name, description, the way to get it and its price.
function publishForm(m, work) {
  const { node, button } = m;
  const form = node('form', 'cm-publish');
  const field = (label, input) => {
    const l = node('label', 'cw-field');
    l.append(node('span', '', label), input);
    form.append(l);
    return input;
  };
  const name = field('作品名称', node('input'));
  name.maxLength = 40;
  name.value = work.name || '';
  const desc = field('作品介绍', node('textarea'));
  desc.maxLength = 500;
  desc.placeholder = '介绍一下这只小猫';
  const mode = field('获取方式', node('select'));
  for (const [id, label] of [
    ['free', '免费'],
    ['points', '积分获取'],
  ]) {
    const o = node('option', '', label);
    o.value = id;
    mode.append(o);
  }
  const points = field('所需积分', node('input'));
  points.type = 'number';
  points.min = '1';
  points.max = '1000000';
  points.value = '100';
  const pointsRow = points.parentElement;
  const paintMode = () => {
    pointsRow.hidden = mode.value !== 'points';
  };
  mode.addEventListener('change', paintMode);
  paintMode();
  form.append(node('p', 'cw-note', '审核通过后，其他用户才能看到并获取这只小猫。审核奖励以平台当前积分赠送配置为准。'));
  const submit = button('提交审核', 'cw-button primary');
  submit.type = 'submit';
  const msg = node('p', 'cm-dialog-status');
  msg.setAttribute('role', 'status');
  form.append(submit, msg);
  return { form, name, desc, mode, points, submit, msg };
}

export function publishDialog(m, work) {
  const box = openDialog(m, '提交小猫审核');
  const f = publishForm(m, work);
  box.append(f.form);
  let done = false;
  f.form.addEventListener('submit', async (e) => {
    e.preventDefault();
    if (done) {
      closeDialog(m);
      m.choose('mine');
      return;
    }
    const title = f.name.value.trim();
    if (!title) {
      f.msg.textContent = '请填写作品名称';
      return;
    }
    f.submit.disabled = true;
    f.msg.textContent = '正在生成封面、打包 7z 并上传…';
    try {
      const coverData = await m.renderCover(work.appearance);
      const answer = await m.api().publishCatWork({
        sourceId: work.id,
        name: title,
        description: f.desc.value.trim(),
        pricePoints: f.mode.value === 'points' ? Math.round(Number(f.points.value)) : 0,
        appearance: work.appearance,
        coverData,
      });
      f.msg.textContent = publishResult(answer);
      done = true;
      for (const el of [f.name, f.desc, f.mode, f.points]) el.disabled = true;
      f.submit.textContent = '查看我的发布';
    } catch (error) {
      f.msg.textContent = m.messageOf(error);
    } finally {
      f.submit.disabled = false;
    }
  });
}
