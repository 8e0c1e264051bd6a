// Companion actions: the small acts of a cat keeping the user company.

const entry = ([id, label, group, seconds]) => Object.freeze({ id, label, group, seconds });

export const COMPANION_ACTIONS = Object.freeze(
  [
    ['stretch', '伸懒腰', 'body', 3.6],
    ['loaf', '揣手手', 'body', 5],
    ['noseLick', '舔鼻子', 'head', 1.8],
    ['chestLick', '舔胸口', 'head', 4],
    ['headShake', '甩头理毛', 'head', 2.4],
    ['pawShake', '抖爪子', 'body', 2.8],
    ['sneeze', '打喷嚏', 'head', 2.6],
    ['resettle', '换个坐姿', 'body', 3.4],
    ['tailHug', '抱尾巴', 'body', 5],
    ['tailWatch', '回头看尾巴', 'head', 4],
    ['headBump', '顶头讨摸', 'head', 2.8],
    ['cheekRub', '蹭脸', 'head', 3.4],
    ['reachBack', '伸爪挽留', 'body', 3],
    ['hideFace', '遮脸', 'body', 4],
    ['sneakKey', '偷按键盘', 'body', 3.6],
    ['keyboardRest', '趴键盘', 'body', 5],
    ['mouseHug', '抱住鼠标', 'body', 4.6],
    ['bugHunt', '盯虫拍虫', 'body', 5],
    ['doze', '坐着打盹', 'head', 5.5],
    ['welcome', '迎接你回来', 'body', 3],
  ].map(entry),
);

// Affection actions are interrupted by mousing too, not only by typing.
export const AFFECTION_ACTIONS = Object.freeze(['knead', 'headBump', 'cheekRub', 'reachBack']);

export const HEAD_COMPANION_ACTIONS = Object.freeze(COMPANION_ACTIONS.filter((a) => a.group === 'head'));
export const BODY_COMPANION_ACTIONS = Object.freeze(COMPANION_ACTIONS.filter((a) => a.group === 'body'));

export function companionAction(id) {
  return COMPANION_ACTIONS.find((a) => a.id === id) ?? null;
}
