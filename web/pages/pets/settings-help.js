// Explanatory pop-overs for the labelled controls of the pet settings page:
// every label with a description gets a small "?" button (accessible name
// label + "说明") that opens one pop-over at a time on pointer enter, focus
// or click. The scan runs at install and after every change inside the root,
// so controls rebuilt later get their button again, without duplicates.
//
// installPetHelp(root) → uninstall()

export const HELP_TEXTS = Object.freeze({
  // Head row and preview.
  显示预览: '在设置页显示小猫的实时预览，可旋转、缩放，也可脱离成置顶的悬浮窗口。',
  在桌面显示: '显示或隐藏桌面宠物；设置页的预览仍可使用。',
  开机自启显示宠物:
    '需先开启应用的“开机自启”。随系统启动时按此开关显示宠物，手动打开应用时沿用上次“在桌面显示”的设置。',
  预览互动: '开启后，点击画面可体验打字、鼠标跟随和抚摸。',
  显示键鼠: '在预览中显示小猫面前的键盘和鼠标。',
  隐藏配饰: '在预览中暂时摘下头饰和围饰，不改变已保存的装扮。',
  预览视角: '切换预览的观察角度，不影响桌面小猫。',
  旋转预览: '左右转动预览视角，也可在画面上按住右键拖动。',
  预览放大: '放大或缩小预览画面，不影响桌面小猫的大小。',
  缩放预览: '放大或缩小预览，也可在画面上滚动滚轮；Ctrl + 0 复位。',
  实时预览: '修改后立即在预览中显示效果。',
  复位视图: '把预览的角度和缩放恢复到默认。',
  // General.
  键鼠设置: '按键提示、隐私保护与空格键动作。',
  显示与外观: '胡子、桌面背景颜色和整体大小。',
  键盘音效: '小猫面前键盘的敲击声；桌面宠物开启时生效。',
  眼神设置: '小猫眼神的自动变化、固定表情或自定义循环。',
  显示键鼠按键提示: '在小猫面前的键盘和鼠标上标出你正在按的键。',
  密码隐私保护: '按键提示不显示具体的数字键，输入密码或验证码时更安心。',
  展示小猫胡子: '显示或隐藏小猫的胡子。',
  显示胡子: '显示或隐藏小猫的胡子。',
  空格键动作: '你按空格键时，小猫用手、用脚还是用尾巴去按。',
  动作方向: '小猫用左边还是右边去按空格键；用尾巴打时不分方向。',
  显示桌面背景颜色: '在桌面小猫身后铺一块纯色背景。',
  桌面背景颜色: '桌面小猫身后背景的颜色，修改即时生效。',
  整体大小: '调整桌面小猫窗口的大小；设置页的预览保持原来的取景。',
  眼睛状态: '“自动”随情绪变化；选择一种表情会一直保持；“自定义”按你编排的眼神循环播放。',
  眼睛表情: '小猫当前的眼神表情。',
  自定义眼睛循环: '按顺序循环播放的眼神，每一步可设置 1～60 秒，可复制、删除和调整顺序。',
  开启键盘敲击音效: '小猫面前的键盘随你的按键发出敲击声；长按不重复发声。',
  轴体音色: '选择键盘的轴体声音，可点击“试听”先听一听。',
  音效音量: '键盘敲击声的音量，0～100%。',
  // Behaviour.
  开启互动模式: '开启后，鼠标悬浮或点击小猫的身体部位时，小猫按下方的互动规则回应。',
  部位互动反应: '为小猫的每个身体部位分别设置悬浮和点击时的反应。',
  配置一条互动: '先选触发方式和部位，再设置情绪、动作与播放方式；每次修改都会自动保存。',
  触发与部位: '选择鼠标悬浮或点击，以及要设置的身体部位；切换时只载入该部位已有的设置。',
  触发方式: '鼠标悬浮：指针停在部位上时触发；鼠标点击：点击该部位时触发。',
  互动部位: '选择要设置互动的身体部位。',
  设置情绪: '开心时冒出抚摸特效，不开心时出现生气特效。',
  情绪与特效: '设置这条互动的情绪，以及该情绪共用的特效形状。',
  开心时的动作: '开心的互动默认播放的动作。',
  不开心时的动作: '不开心的互动默认播放的动作。',
  '持续悬浮 / 连续点击': '持续悬浮或连续点击时，动作会循环或保持，直到停止互动。',
  '动作间隔（毫秒）': '循环播放时相邻两个动作之间的等待时间，0～2000 毫秒。',
  点击头部反应: '点击小猫头部时的反应。',
  鼠标放到头上: '鼠标停在小猫头上时的反应。',
  生气时播放的状态: '小猫不开心时播放的状态动作。',
  摸头反应: '抚摸小猫头部时的反应。',
  摸肚子反应: '抚摸小猫肚子时的反应。',
  摸尾巴反应: '碰到小猫尾巴时的反应。',
  生气时的尾巴动作: '小猫生气时尾巴的动作。',
  抚摸特效形状: '抚摸小猫时冒出的特效形状，选“关闭”则不显示。',
  生气特效形状: '小猫生气时头顶出现的特效形状，选“关闭”则不显示。',
  开启待机行为: '没有键鼠操作一段时间后，小猫按动作方案自己做些小动作。',
  自动待机动作: '点击卡片把动作加入当前方案，可重复添加；每个动作可设置时长。',
  方案播放方式: '自动：每轮打乱、尽量不重复；随机：每次随机选一套；顺序：按列表依次播放。',
  方案名称: '当前动作方案的名称，最多 40 个字；留空保持原名。',
  头部动作: '张望、歪头、动耳朵、舔手等头部动作，点击添加到当前方案。',
  身体动作: '翻肚皮、踩奶、伸懒腰等身体动作，点击添加到当前方案。',
  尾巴动作: '甩尾、抖尾、趴地扫尾等尾巴动作，点击添加到当前方案。',
  小猫玩具: '加入玩具步骤：随机玩具或指定的玩具；再次点击同一种会再加一步。',
  眼睛动作: '跟随鼠标、安静待机或眨眼，作为方案中的一步。',
  眨眼: '小猫眨一下眼睛。',
  睡觉: '让小猫按所选睡姿休息。',
  窗口互动: '跳上窗口、沿任务栏行走、窗口洗脸或打盹。',
  敲字急眼尾巴: '敲键盘生气时尾巴的动作。',
  开启长时间待机行为: '闲置到设定时间后，桌面小猫开始闲逛、奔跑或跳上窗口等长时间待机方案；有键鼠操作时停止。',
  闲置多久后开始: '没有任何键鼠操作多久之后开始播放，1～7200。',
  时间单位: '“闲置多久后开始”的时间单位：秒、分钟或小时。',
  触发时间: '闲置多长时间后开始长时间待机。',
  是否生气: '开启后，你敲键盘太快时小猫会生气并播放尾巴动作。',
  生气触发速度:
    '设置每秒按键多少次时生气，默认 7 次，可调整为 1～20 次。空格和普通按键统一计数，按住同一个键不重复计数。',
  触发设置: '多快的打字速度会让小猫生气。',
  生气尾巴动作: '小猫生气时按顺序播放的尾巴动作，可重复添加、设置时长和调整顺序。',
  动作顺序: '按列表顺序播放，可调整顺序、复制、删除，并分别设置每一步的秒数。',
  自定义方案名称: '保存为自定义方案时使用的名称，最多 40 个字。',
  // State panel and sounds.
  播放动作音效: '执行所选动作时播放它的声音；每个动作单独保存。',
  选择音频: '“自动匹配”使用该动作默认的实录声音，也可以换成其他录音。',
  奔跑方式: '固定路线、鼠标跟随或随机路线；长时间待机中的奔跑也沿用此设置。',
  走路留下脚印: '闲逛和奔跑时在桌面上留下小脚印，会慢慢淡去。',
  '鼠标跟随加入长时间待机队列时的默认时长（秒）': '鼠标跟随作为长时间待机的一步时默认播放多久。',
  '途中看向你并变化表情（三种活动共用）': '闲逛、奔跑和追鸟时，小猫会不时回头看你并变化表情。',
  追鸟速度: '追逐小鸟的速度，0.5～2 倍。',
  '停留时长（秒）': '小猫在窗口上停留的秒数，0 表示一直停留到手动恢复。',
  窗口选择: '跟随最前方的窗口，或锁定第一次选中的窗口。',
  落地后沿窗边奔跑: '跳上窗口后沿窗边往返奔跑，而不是原地站立。',
  奔跑速度: '沿窗边奔跑的速度，0.5～2 倍。',
  // Desk.
  键盘与鼠标: '键盘布局以及键盘、鼠标的左右位置。',
  地毯: '小猫身下的地毯：款式、大小和位置。',
  键盘布局: '紧凑键盘，或带数字区的全尺寸键盘。',
  键盘左右偏移: '左右移动小猫面前的键盘，拖动时预览即时变化，松开后保存。',
  鼠标左右偏移: '左右移动小猫旁边的鼠标，拖动时预览即时变化，松开后保存。',
  显示地毯: '在小猫和键盘下面铺一块地毯。',
  地毯款式: '选择地毯的款式；隐藏地毯时不可选择。',
  地毯大小: '调整地毯的大小，拖动时预览即时变化，松开后保存。',
  地毯左右位置: '左右移动地毯，0 为默认位置。',
  地毯前后位置: '前后移动地毯，0 为默认位置。',
  尾巴粗细: '调整小猫尾巴的粗细。',
  尾巴形状: '选择小猫尾巴的姿态。',
  长度: '调整长度，可拖动滑块或输入数值。',
  // Wardrobe, coat and shop.
  键鼠套装: '选择小猫面前的键盘和鼠标款式。',
  头饰: '给小猫戴上头饰，或选择不佩戴。',
  围饰: '给小猫戴上围巾等围饰，或选择不佩戴。',
  小猫花色: '选择小猫的花色，或前往创意工坊设计自己的花色。',
  配件商店: '浏览并购买小猫的头饰、围饰、键鼠套装、玩具和地毯。',
  宠物分类: '按宠物筛选商品。',
  配件分类: '按配件类型筛选商品。',
  我的配件: '已经拥有的配件，可直接装扮。',
  当前配件属性: '调整当前配件的位置、旋转、缩放与材质，修改即时预览并自动保存。',
  调属性: '打开配件的属性编辑，调整位置、角度、大小与材质。',
  是否开灯: '为配件打开或关闭发光效果。',
  位置: '调整配件相对小猫的位置。',
  '旋转（度）': '按角度旋转配件。',
  缩放: '放大或缩小配件。',
  X: '左右方向的数值。',
  Y: '上下方向的数值。',
  Z: '前后方向的数值。',
  颜色: '设置材质的颜色，修改即时显示。',
  粗糙度: '数值越高表面越哑光，越低越光滑。',
  金属感: '数值越高越像金属。',
  透明度: '数值越低越透明。',
  刷新: '重新读取列表。',
  // Life.
  开启生活模式: '状态会随时间和互动变化。精力过低时小猫会自动打盹，干饭值达到 100 后会排便并掩埋。',
  桌面餐碗: '拖动桌面上的餐碗可以调整位置，双击餐碗可以添加一份猫粮或水。',
  猫碗: '在桌面上放一个猫碗，小猫饿了会自己走过去吃。',
  水碗: '在桌面上放一个水碗，小猫渴了会自己走过去喝。',
  投喂设置: '选择桌面时，猫粮会落在鼠标所在位置。选择猫碗时，猫粮会直接加入桌面猫碗。',
  投放位置: '猫粮落在鼠标所在的桌面位置，或直接加入桌面猫碗。',
  投喂快捷键: '点击输入框后按下新的组合键：Ctrl、Alt 或 Win 搭配字母、数字或 F1～F24，也可按住修饰键点击鼠标左键。',
  投放方式: '单次：吃完再投；多次：每按一次投一份。',
  生活音效: '吃饭、喝水与排便时的声音和音量。',
  '吃饭、喝水与排便音效': '播放小猫吃饭、喝水与排便的声音。',
  音量: '生活音效的音量，0～100%。',
  快捷测试: '本地测试环境中直接调整状态值。',
  当前状态: '小猫的四项状态值，偏低时会标出。',
  // Data.
  键鼠输入数据: '今天的敲键盘、鼠标点击、滚轮与快捷键次数，来自「键鼠统计」。',
  小猫情绪与打字时长: '桌面小猫记录的打字、开心与生气时长。',
  统计说明: '数据如何统计与保存。',
  // Workshop and collection.
  眼睛样式: '选择眼睛的形状。',
  耳朵形态: '选择耳朵的形状。',
  鼻子形状: '选择鼻子的形状。',
  头型: '选择头部的形状。',
  小猫嘴型: '选择嘴巴的样式。',
  嘴巴位置: '上下移动嘴巴。',
  左右: '左右方向的位置。',
  胡子数量: '每侧胡子的根数。',
  底色: '小猫身体的基础颜色。',
  毛发类型: '蓬松长毛或细密短毛。',
  开启毛发: '为小猫显示立体毛发。',
  短毛长度: '短毛的长度。',
  底绒厚度: '贴近皮肤的绒毛厚度。',
  贴伏程度: '毛发贴近身体的程度。',
  毛流起伏: '毛发的波浪起伏。',
  本笔毛根颜色: '这一笔毛发根部的颜色。',
  本笔毛尖颜色: '这一笔毛发尖端的颜色。',
  本笔着色强度: '这一笔着色的浓淡。',
  本笔毛丝色差: '这一笔毛丝之间的颜色差异。',
  修毛力度: '修剪或梳理毛发的力度。',
  本笔毛型: '这一笔画出的毛发形状。',
  毛根明暗: '毛发根部的明暗。',
  毛尖明暗: '毛发尖端的明暗。',
  毛丝色差: '毛丝之间的颜色差异。',
  全部爪子: '一次设置四只爪子的颜色。',
  花斑形状: '选择花斑的形状。',
  部位: '选择花斑所在的身体部位。',
  水平位置: '左右移动图层。',
  垂直位置: '上下移动图层。',
  宽度: '调整图层的宽度。',
  旋转: '旋转图层。',
  高亮当前图层: '在预览中标出当前编辑的图层。',
  编辑图层: '选择要编辑的花色图层。',
  预览操作: '旋转、缩放或复位预览。',
  作品名字: '保存作品时使用的名字。',
  保存为新作品: '把当前设计保存为一个新作品。',
  更新当前作品: '用当前设计覆盖正在编辑的作品。',
  应用到桌面: '让桌面小猫换上当前设计。',
  导入小猫配置: '从小猫配置文件载入设计。',
  导出配置: '把当前设计导出为小猫配置文件。',
  继续编辑: '在创意工坊中继续编辑这个作品。',
  使用: '让桌面小猫换上这个作品。',
  复制: '复制一份。',
  删除: '删除所选项。',
  撤销: '撤销上一步修改。',
  重做: '恢复刚撤销的修改。',
  添加斑块: '添加一块新的花斑图层。',
  复制图层: '复制当前图层。',
  镜像复制: '在另一侧复制一份对称的图层。',
  上移: '把所选项往前移。',
  下移: '把所选项往后移。',
  删除图层: '删除当前图层。',
  恢复文件默认: '恢复配置文件中的默认值。',
  '导出 JSON': '把当前内容导出为 JSON 文本。',
  眼睛: '眼睛的样式与颜色。',
  耳朵: '耳朵的形状与颜色。',
  体型与底色: '体型比例和身体底色。',
  爪子: '爪子的颜色。',
  尾巴: '尾巴的形状与颜色。',
  左耳轮廓: '左耳外轮廓的形状。',
  右耳轮廓: '右耳外轮廓的形状。',
  异瞳: '左右眼使用不同的颜色。',
  zozar: '收藏的作品与公开作品集。',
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

const has = (label) => Object.hasOwn(HELP_TEXTS, label);
const within = (element, selector) => Boolean(element && element.closest && element.closest(selector));
const COLOR_WORDS = /颜色|闭眼线条|左爪|右爪|左前爪|右前爪|左后爪|右后爪|耳朵内侧|耳朵外侧|鼻子|嘴巴/;
const SIZE_WORDS = /头部大小|头宽|头高|身体|耳朵大小|鼻子大小|尾巴长度|尾巴抬起|尾巴弯曲|胡子/;

// The help text of a label, in the context of its element: a few labels
// mean something else inside one editor.
export function describe(label, element = null) {
  if (typeof label !== 'string' || !label) return null;
  if (label === '生气触发速度（次/秒）') return HELP_TEXTS.生气触发速度;
  if (within(element, '.pet-typing-slot')) {
    if (label === '播放方式')
      return '互动时循环：生气期间按顺序循环尾巴动作。整组播放一次：每次进入生气状态只播放一轮，持续打字不会重新开始。';
    if (label === '动作间隔')
      return '设置相邻尾巴动作之间的等待时间，范围 0～2000 毫秒，0 表示连续播放。循环播放时也用于两轮之间。';
  }
  if (within(element, '.pet-touch-form')) {
    if (label === '动作')
      return '展开头部、身体和尾巴分类，可多选动作，每个动作设置 1～60 秒，按选择顺序播放。可整组播放一次或在持续互动时循环，修改后自动保存当前部位和触发方式的互动。';
    if (label === '头部动作') return '选择头部或眼睛的互动动作，可多选并分别设置持续秒数；再次点击取消选择。';
    if (label === '身体动作') return '选择身体、情绪、桌面活动或睡觉动作，可多选并分别设置持续秒数；再次点击取消选择。';
    if (label === '尾巴动作')
      return '尾巴动作可多选并分别设置持续秒数，与头部和身体动作按选择顺序播放；再次点击取消选择。';
    if (label === '播放方式') return '互动时循环：持续悬浮或连续点击时按顺序循环；整组播放一次：每次触发只播放一轮。';
  }
  if (within(element, '.pet-long-idle-slot')) {
    if (label === '桌面活动')
      return '点击卡片添加动作，卡片上的时长对应队列中第一次出现的该动作。再次点击会沿用这个时长，添加后可在右侧逐项修改。奔跑方式、速度和脚印沿用“状态”中的设置。';
    if (label === '窗口互动')
      return '点击卡片添加窗口动作，可重复添加并在右侧分别调整时长。小猫落稳后开始计时，窗口选择和跑动速度沿用“状态”中的设置。';
  }
  if (label === '窗口互动' && within(element, '.pet-idle-slot')) {
    return '选择加入当前方案的窗口动作，可调整停留时长和顺序。桌面小猫落到窗口后计时，结束后自动返回并继续下一项；找不到窗口时跳过。窗口规则与跑动速度沿用“状态 → 桌面互动”中窗口动作的设置，预览中跳过此类动作。';
  }
  if (has(label)) return HELP_TEXTS[label];
  if (label.startsWith('当前配件属性')) return HELP_TEXTS.当前配件属性;
  if (label.startsWith('花色图层')) return HELP_TEXTS.编辑图层;
  if (COLOR_WORDS.test(label)) return `设置${label}的配色，修改即时显示。左右以小猫正面预览为准。`;
  if (SIZE_WORDS.test(label)) return `调整${label}，可拖动滑块或输入数值；恢复默认可还原本组设置。`;
  if (within(element, '.accessory-field') && element.tagName === 'LEGEND')
    return '调整此部位的材质；颜色与原有纹理和光照叠加，修改即时预览并自动保存。';
  return null;
}

// The label texts that get help: switch rows, field labels, the captions of
// card groups, legends, fold titles and headings. Read-only figures (data
// cards, meters) are not controls and get none.
const TARGETS = [
  '.switch-row > span:first-child',
  '.pet-field > span:first-child',
  '.pet-preview-range > span:first-child',
  '.pet-field-caption',
  'legend',
  'summary > .pet-fold-title',
  'summary',
  'h3',
  'h4',
].join(', ');
const SKIPPED =
  '.pet-help-popover, .pet-stat-card, .pet-meter, .pet-bowl-row .pet-field-caption, .accessory-field .pet-field';

// The one popover that shows the open help.
function createPopover(doc) {
  const pop = doc.createElement('div');
  pop.className = 'pet-help-popover';
  pop.style.whiteSpace = 'pre-line';
  pop.setAttribute('role', 'tooltip');
  pop.id = `pet-help-${Math.random().toString(36).slice(2, 8)}`;
  pop.hidden = true;
  doc.body.append(pop);
  return pop;
}

// A label's own text, without its help button.
function labelText(span) {
  let text = '';
  for (const child of span.childNodes) {
    if (child.nodeType === 3) text += child.textContent;
    else if (!(child.classList && child.classList.contains('pet-help'))) text += child.textContent;
  }
  return text.trim();
}

// The heading a note belongs to: the nearest help target before it, or the
// title of the fold around it.
function headingFor(root, note) {
  for (let node = note; node && node !== root; node = node.parentElement) {
    for (let prev = node.previousElementSibling; prev; prev = prev.previousElementSibling) {
      const found = prev.matches(TARGETS) ? prev : prev.querySelector && [...prev.querySelectorAll(TARGETS)].pop();
      if (found && !found.closest(SKIPPED))
        return found.tagName === 'SUMMARY' ? found.querySelector(':scope > .pet-fold-title') || found : found;
    }
    if (node.parentElement && node.parentElement.tagName === 'DETAILS') {
      const summary = node.parentElement.querySelector(':scope > summary');
      if (summary) return summary.querySelector(':scope > .pet-fold-title') || summary;
    }
  }
  return null;
}

function helpButton(doc, id, label) {
  const button = doc.createElement('button');
  button.type = 'button';
  button.className = 'pet-help';
  button.textContent = '?';
  button.id = id;
  button.setAttribute('aria-label', `${label}说明`);
  button.setAttribute('aria-expanded', 'false');
  return button;
}

export function installPetHelp(root) {
  const doc = root.ownerDocument;
  const win = doc.defaultView;
  const helps = new Map();
  let open = null;
  let counter = 0;

  const pop = createPopover(doc);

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

  // Explanatory notes (paragraphs marked as notes) move into the help of the
  // nearest heading before them: a legend, heading, caption, label, or the
  // enclosing fold's title. The note is hidden where it stood.
  const notes = new WeakMap(); // heading → [text]
  const buttons = new WeakMap(); // heading → its help button
  function moveNotes() {
    for (const note of root.querySelectorAll('p.pet-note:not([data-help-moved])')) {
      const heading = headingFor(root, note);
      if (!heading) continue;
      note.dataset.helpMoved = 'true';
      note.hidden = true;
      const list = notes.get(heading) || [];
      list.push(note.textContent.trim());
      notes.set(heading, list);
      const button = buttons.get(heading);
      if (button && helps.has(button)) helps.set(button, helpText(heading));
    }
  }
  const helpText = (span) => {
    const own = describe(labelText(span), span);
    const moved = notes.get(span) || [];
    return [own, ...moved.filter((t) => t !== own)].filter(Boolean).join('\n') || null;
  };

  function scan() {
    observer.disconnect();
    for (const [button] of helps)
      if (!button.isConnected) {
        if (open === button) close();
        helps.delete(button);
      }
    moveNotes();
    for (const span of root.querySelectorAll(TARGETS)) {
      if (span.closest(SKIPPED)) continue;
      // A fold whose title has a span of its own gets the button there.
      if (span.tagName === 'SUMMARY' && span.querySelector(':scope > .pet-fold-title')) continue;
      const row = span.closest('label');
      const check = row && row.classList.contains('switch-row') ? row.querySelector('input[type="checkbox"]') : null;
      // A switch row keeps its button right after the check box.
      const holder = check ? row : span;
      if (check ? row.querySelector(':scope > .pet-help') : span.querySelector('.pet-help')) continue;
      const text = helpText(span);
      if (!text) continue;
      const button = helpButton(doc, `pet-help-button-${(counter += 1)}`, labelText(span));
      span.closest('label')?.removeAttribute('title');
      if (check) check.after(button);
      else holder.append(button);
      helps.set(button, text);
      buttons.set(span, button);
    }
    observer.observe(root, { subtree: true, childList: true });
  }

  // Text that changes inside a line (progress, status) adds no control: only
  // element changes start a scan.
  const onlyText = (records) =>
    records.every((r) => [...r.addedNodes, ...r.removedNodes].every((n) => n.nodeType === 3));
  const observer = new win.MutationObserver((records) => {
    if (!onlyText(records)) scan();
  });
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
  const onFocus = (event) => {
    if (event.target.classList?.contains('pet-help')) show(event.target);
  };
  const onBlur = (event) => {
    if (event.target === open) close();
  };
  const onPress = (event) => {
    if (open && !open.contains(event.target) && !pop.contains(event.target)) close();
  };
  const onKey = (event) => {
    if (event.key === 'Escape') close();
  };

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
