// Explanatory pop-overs for the labelled controls of the pet settings page:
// every label with a description gets a small "?" button (accessible name
// label + "说明") that opens one pop-over at a time on pointer enter, focus
// or click. The scan runs at install and after every change inside the root,
// so controls rebuilt later get their button again, without duplicates.
//
// installPetHelp(root) → uninstall()

export const HELP_TEXTS = Object.freeze({
  显示预览: '在设置页显示小猫的实时预览，可旋转、缩放，也可脱离成置顶的悬浮窗口。',
  在桌面显示: '显示或隐藏桌面宠物；设置页的预览仍可使用。',
  开机自启显示宠物: '需先开启应用的“开机自启”。随系统启动时按此开关显示宠物，手动打开应用时沿用上次“在桌面显示”的设置。',
  显示键鼠按键提示: '在小猫面前的键盘和鼠标上标出你正在按的键。',
  密码隐私保护: '按键提示不显示具体的数字键，输入密码或验证码时更安心。',
  展示小猫胡子: '显示或隐藏小猫的胡子。',
  空格键动作: '你按空格键时，小猫用手、用脚还是用尾巴去按。',
  动作方向: '小猫用左边还是右边去按空格键；用尾巴打时不分方向。',
  显示桌面背景颜色: '在桌面小猫身后铺一块纯色背景。',
  桌面背景颜色: '桌面小猫身后背景的颜色，修改即时生效。',
  整体大小: '调整桌面小猫窗口的大小；设置页的预览保持原来的取景。',
  键盘布局: '紧凑键盘，或带数字区的全尺寸键盘。',
  键盘左右偏移: '左右移动小猫面前的键盘，拖动时预览即时变化，松开后保存。',
  鼠标左右偏移: '左右移动小猫旁边的鼠标，拖动时预览即时变化，松开后保存。',
  显示地毯: '在小猫和键盘下面铺一块地毯。',
  地毯款式: '选择地毯的款式；隐藏地毯时不可选择。',
  地毯大小: '调整地毯的大小，拖动时预览即时变化，松开后保存。',
  地毯左右位置: '左右移动地毯，0 为默认位置。',
  地毯前后位置: '前后移动地毯，0 为默认位置。',
  抚摸特效形状: '抚摸小猫时冒出的特效形状，选“关闭”则不显示。',
  生气特效形状: '小猫生气时头顶出现的特效形状，选“关闭”则不显示。',
  预览互动: '开启后，点击画面可体验打字、鼠标跟随和抚摸。',
  旋转预览: '左右转动预览视角，也可在画面上按住右键拖动。',
  缩放预览: '放大或缩小预览，也可在画面上滚动滚轮；Ctrl + 0 复位。',
});

export const POPOVER_MARGIN = 8;

// Where a pop-over goes: under the button, right-aligned with it, above it
// when it does not fit below, and always at least the margin inside the window.
export function placePopover(button, pop, view) {
  const m = POPOVER_MARGIN;
  let left = button.right - pop.width;
  let top = button.bottom + 6;
  if (top + pop.height > view.height - m) top = button.top - 6 - pop.height;
  left = Math.min(Math.max(m, left), Math.max(m, view.width - m - pop.width));
  top = Math.min(Math.max(m, top), Math.max(m, view.height - m - pop.height));
  return { left, top };
}

export const describe = (label) => (Object.hasOwn(HELP_TEXTS, label) ? HELP_TEXTS[label] : null);

// The label texts that get help: switch rows, field captions, group names.
const TARGETS = '.switch-row > span:first-child, .pet-field > span:first-child, .pet-preview-range > span:first-child';

export function installPetHelp(root) {
  const doc = root.ownerDocument;
  const win = doc.defaultView;
  const helps = new Map();
  let open = null;
  let counter = 0;

  const pop = doc.createElement('div');
  pop.className = 'pet-help-popover';
  pop.setAttribute('role', 'tooltip');
  pop.id = `pet-help-${Math.random().toString(36).slice(2, 8)}`;
  pop.hidden = true;
  doc.body.append(pop);

  function close() {
    if (!open) return;
    open.setAttribute('aria-expanded', 'false');
    open.removeAttribute('aria-describedby');
    open = null;
    pop.hidden = true;
  }

  function show(button) {
    const text = helps.get(button);
    if (!text) return;
    open?.setAttribute('aria-expanded', 'false');
    open = button;
    pop.textContent = text;
    pop.hidden = false;
    button.setAttribute('aria-expanded', 'true');
    button.setAttribute('aria-describedby', pop.id);
    const b = button.getBoundingClientRect();
    const p = pop.getBoundingClientRect();
    const { left, top } = placePopover(b, p, { width: win.innerWidth, height: win.innerHeight });
    pop.style.left = `${left}px`;
    pop.style.top = `${top}px`;
  }

  function labelText(span) {
    let text = '';
    for (const child of span.childNodes) {
      if (child.nodeType === 3) text += child.textContent;
      else if (!(child.classList && child.classList.contains('pet-help'))) text += child.textContent;
    }
    return text.trim();
  }

  function scan() {
    observer.disconnect();
    for (const [button] of helps) if (!button.isConnected) { if (open === button) close(); helps.delete(button); }
    for (const span of root.querySelectorAll(TARGETS)) {
      if (span.querySelector('.pet-help')) continue;
      const text = describe(labelText(span));
      if (!text) continue;
      const button = doc.createElement('button');
      button.type = 'button';
      button.className = 'pet-help';
      button.textContent = '?';
      button.id = `pet-help-button-${(counter += 1)}`;
      button.setAttribute('aria-label', `${labelText(span)}说明`);
      button.setAttribute('aria-expanded', 'false');
      span.closest('label')?.removeAttribute('title');
      span.append(button);
      helps.set(button, text);
    }
    observer.observe(root, { subtree: true, childList: true });
  }

  const observer = new win.MutationObserver(() => scan());
  const onOver = (event) => {
    const button = event.target.closest && event.target.closest('.pet-help');
    if (button && helps.has(button)) show(button);
  };
  const onOut = (event) => {
    const button = event.target.closest && event.target.closest('.pet-help');
    if (button && button === open && doc.activeElement !== button) close();
  };
  const onClick = (event) => {
    const button = event.target.closest && event.target.closest('.pet-help');
    if (!button || !helps.has(button)) return;
    // A help button inside a label must not toggle the label's control.
    event.preventDefault();
    event.stopPropagation();
    show(button);
  };
  const onFocus = (event) => { if (event.target.classList?.contains('pet-help')) show(event.target); };
  const onBlur = (event) => { if (event.target === open) close(); };
  const onPress = (event) => { if (open && !open.contains(event.target) && !pop.contains(event.target)) close(); };
  const onKey = (event) => { if (event.key === 'Escape') close(); };

  root.addEventListener('pointerover', onOver);
  root.addEventListener('pointerout', onOut);
  root.addEventListener('click', onClick, true);
  root.addEventListener('focusin', onFocus);
  root.addEventListener('focusout', onBlur);
  doc.addEventListener('pointerdown', onPress, true);
  doc.addEventListener('keydown', onKey);
  win.addEventListener('resize', close);
  doc.addEventListener('scroll', close, true);
  scan();

  return function uninstall() {
    observer.disconnect();
    close();
    root.removeEventListener('pointerover', onOver);
    root.removeEventListener('pointerout', onOut);
    root.removeEventListener('click', onClick, true);
    root.removeEventListener('focusin', onFocus);
    root.removeEventListener('focusout', onBlur);
    doc.removeEventListener('pointerdown', onPress, true);
    doc.removeEventListener('keydown', onKey);
    win.removeEventListener('resize', close);
    doc.removeEventListener('scroll', close, true);
    for (const [button] of helps) button.remove();
    helps.clear();
    pop.remove();
  };
}
