// The workshop's AI tab: the switch of the local MCP endpoint, its address
// and the client set-up text.
//
// createMcpPanel({api, beforeEnable, onError, doc}) → {root, refresh()}

import { nodeBuilder } from '../../../../utils/dom.js';
import { messageOf } from '../../../../utils/values.js';

export const MCP_ON = '服务已开启，可在 AI 客户端中连接。';

export function mcpConfigText(url) {
  return JSON.stringify({ mcpServers: { 'fern-wick': { type: 'http', url } } }, null, 2);
}

export function createMcpPanel({ api, beforeEnable = async () => {}, onError = () => {}, doc = document }) {
  const node = nodeBuilder(doc);
  const root = node('section', 'cw-mcp');
  const head = node('label', 'cw-mcp-head');
  const titles = node('span', 'cw-mcp-titles');
  const badge = node('span', 'cw-mcp-badge', '未开启');
  titles.append(node('strong', '', 'AI 绘画'), badge, node('small', '', '用 AI 为小猫设计外观'));
  const toggle = node('input', 'switch');
  toggle.type = 'checkbox';
  toggle.setAttribute('aria-label', '开启 AI 绘画');
  head.append(titles, toggle);
  const intro = node('p', 'cw-note', '连接你的 AI，用文字描述配色、花纹和图案，实时同步到小猫。');
  const details = node('div', 'cw-mcp-details');
  const urlLabel = node('label', 'cw-field');
  const url = node('input', 'cw-mcp-url');
  url.readOnly = true;
  urlLabel.append(node('span', '', '连接地址'), url);
  const copyUrl = node('button', 'cw-button', '复制地址');
  const copyConfig = node('button', 'cw-button', '复制 MCP 配置');
  for (const b of [copyUrl, copyConfig]) b.type = 'button';
  const buttons = node('div', 'cw-row');
  buttons.append(copyUrl, copyConfig);
  details.append(
    urlLabel,
    buttons,
    node('p', 'cw-note', '在支持 Streamable HTTP 的 AI 客户端添加此地址。保持蕨芯小屋运行，即可让 AI 绘制并保存小猫。'),
  );
  const status = node('p', 'cw-mcp-status');
  status.setAttribute('role', 'status');
  root.append(head, intro, details, status);

  let state = { enabled: false, url: '' };
  let note = '';
  let busy = false;
  function paint() {
    toggle.checked = Boolean(state.enabled);
    toggle.disabled = busy;
    badge.textContent = state.enabled ? '已开启' : '未开启';
    root.classList.toggle('is-on', Boolean(state.enabled));
    details.hidden = !state.enabled;
    url.value = state.url || '';
    status.textContent = note || state.error || (state.enabled ? MCP_ON : '');
  }

  toggle.addEventListener('change', async () => {
    const wanted = toggle.checked;
    toggle.checked = Boolean(state.enabled);
    busy = true;
    note = '';
    paint();
    try {
      if (wanted) await beforeEnable();
      const answer = await api().setCatMcpEnabled(wanted);
      state = { enabled: Boolean(answer?.enabled), url: answer?.url || '', error: answer?.error || '' };
    } catch (error) {
      note = messageOf(error);
      onError(note);
    } finally {
      busy = false;
      paint();
    }
  });
  async function copyText(text, done) {
    try {
      const clip = doc.defaultView?.navigator?.clipboard;
      if (clip?.writeText) await clip.writeText(text);
      else if (typeof api().copyTaskText === 'function') await api().copyTaskText(text);
      else throw new Error('剪贴板不可用');
      note = done;
    } catch (error) {
      note = messageOf(error);
    }
    paint();
  }
  copyUrl.addEventListener('click', () => copyText(state.url || '', '连接地址已复制。'));
  copyConfig.addEventListener('click', () =>
    copyText(mcpConfigText(state.url || ''), 'MCP 配置已复制；请按客户端格式粘贴。'),
  );

  async function refresh() {
    try {
      const answer = await api().getCatMcp();
      state = { enabled: Boolean(answer?.enabled), url: answer?.url || '', error: answer?.error || '' };
    } catch (error) {
      note = messageOf(error);
    }
    paint();
  }
  paint();
  refresh();
  return {
    root,
    refresh,
    get state() {
      return { ...state };
    },
  };
}
