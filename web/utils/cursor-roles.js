// The 17 Windows cursor roles in their fixed order, the file names that
// cursor products commonly use for each role (tried in this order), and the
// title and description the pages show for each role.

export const CURSOR_ROLES = Object.freeze(
  [
    ['Arrow', ['fern_arrow.cur', '01_arrow.cur', 'arrow.cur']],
    ['Help', ['fern_help.cur', '02_help.cur', 'help.cur']],
    [
      'AppStarting',
      [
        'fern_working.cur',
        'fern_working.ani',
        '03_appstarting.cur',
        '03_appstarting.ani',
        'appstarting.cur',
        'appstarting.ani',
        'working.cur',
        'working.ani',
      ],
    ],
    ['Wait', ['fern_wait.cur', 'fern_wait.ani', '04_wait.cur', '04_wait.ani', 'wait.cur', 'wait.ani']],
    ['Crosshair', ['fern_crosshair.cur', '05_crosshair.cur', 'crosshair.cur']],
    ['IBeam', ['fern_ibeam.cur', '06_ibeam.cur', 'ibeam.cur']],
    ['NWPen', ['fern_pen.cur', '07_nwpen.cur', 'nwpen.cur', 'pen.cur']],
    ['No', ['fern_no.cur', '08_no.cur', 'no.cur']],
    ['SizeNS', ['fern_size_ns.cur', '09_sizens.cur', 'sizens.cur', 'size_ns.cur']],
    ['SizeWE', ['fern_size_we.cur', '10_sizewe.cur', 'sizewe.cur', 'size_we.cur']],
    ['SizeNWSE', ['fern_size_nwse.cur', '11_sizenwse.cur', 'sizenwse.cur', 'size_nwse.cur']],
    ['SizeNESW', ['fern_size_nesw.cur', '12_sizenesw.cur', 'sizenesw.cur', 'size_nesw.cur']],
    ['SizeAll', ['fern_size_all.cur', '13_sizeall.cur', 'sizeall.cur', 'size_all.cur']],
    ['UpArrow', ['fern_up.cur', '14_uparrow.cur', 'uparrow.cur', 'up.cur']],
    ['Hand', ['fern_hand.cur', '15_hand.cur', 'hand.cur']],
    ['Pin', ['fern_pin.cur', '16_pin.cur', 'pin.cur']],
    ['Person', ['fern_person.cur', '17_person.cur', 'person.cur']],
  ].map(([registryName, candidates]) => Object.freeze({ registryName, candidates: Object.freeze(candidates) })),
);

export const CURSOR_ROLE_NAMES = Object.freeze(CURSOR_ROLES.map((role) => role.registryName));

export const CURSOR_ROLE_DETAILS = Object.freeze({
  Arrow: { title: '普通选择', description: '默认鼠标指针，用于日常点击、选择和移动。' },
  Help: { title: '帮助选择', description: '带帮助含义的指针，用于说明、提示或帮助入口。' },
  AppStarting: { title: '后台运行', description: '程序正在后台启动，但你仍然可以继续操作。' },
  Wait: { title: '忙碌等待', description: '系统或程序正在处理任务，需要暂时等待。' },
  Crosshair: { title: '精确选择', description: '十字准星，用于绘图、截图或精准定位。' },
  IBeam: { title: '文本选择', description: '输入、编辑或选择文字时显示的光标。' },
  NWPen: { title: '手写输入', description: '用于手写、批注或笔形输入场景。' },
  No: { title: '不可用', description: '表示当前位置无法执行拖拽、点击或放置操作。' },
  SizeNS: { title: '垂直调整', description: '上下拖拽，用于改变窗口或元素高度。' },
  SizeWE: { title: '水平调整', description: '左右拖拽，用于改变窗口或元素宽度。' },
  SizeNWSE: { title: '斜向调整', description: '左上到右下方向缩放窗口或元素。' },
  SizeNESW: { title: '斜向调整', description: '右上到左下方向缩放窗口或元素。' },
  SizeAll: { title: '移动对象', description: '四向移动，用于拖动窗口、图形或选中对象。' },
  UpArrow: { title: '向上选择', description: '系统备用指针，常见于特殊选择或候选场景。' },
  Hand: { title: '链接选择', description: '表示链接、按钮或可点击区域。' },
  Pin: { title: '位置选择', description: '用于固定位置、地图地点或定位相关场景。' },
  Person: { title: '人员选择', description: '用于联系人、账户或人员相关选择场景。' },
});
