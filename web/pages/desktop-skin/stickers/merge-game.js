// The sticker merge game: pieces of six levels fall into a play area, equal
// levels that touch merge into the next one, and the game ends when the
// pile stays above the top bound. Plain state and pure steps in scene units
// (1,200 wide, y downwards); the scene feeds it input, time and a random
// source, and draws it with drawGame.

export const LEVEL_RADII = [25, 34, 46, 62, 83, 110];
export const MAX_LEVEL = LEVEL_RADII.length;
export const SCENE_WIDTH = 1200;
export const DROPPER_START = 600;
export const DROPPER_SPEED = 460;
export const DROP_COOLDOWN = 0.55;
export const POP_TIME = 0.35;
export const EFFECT_TIME = 0.65;
export const GRAVITY = 950;
export const MAX_FALL = 1100;
export const PASSES = 4;
export const SETTLE_AGE = 1.5;
export const OVERFLOW_LIMIT = 2;
export const OVERFLOW_SPEED = 60;
export const MAX_PIECES = 150;
export const NEXT_ABOVE = 53;

export const TEXT = {
  score: (score) => `合成贴纸 · ${score} 分`,
  best: (level) => (level >= MAX_LEVEL ? '已合成 6 级！' : `最高 ${level} 级`),
  keys: '← → 移动    空格投放    R 重新开始',
  over: '贴纸堆满啦',
  overScore: (score) => `${score} 分 · 按 R 重新开始`,
};

export const radiusOf = (level) => LEVEL_RADII[Math.min(MAX_LEVEL, Math.max(1, level)) - 1];

export function createGame() {
  return {
    bodies: [],
    effects: [],
    score: 0,
    highest: 0,
    dropper: DROPPER_START,
    nextLevel: 1,
    cooldown: 0,
    over: false,
    keys: { left: false, right: false },
    serial: 0,
  };
}

// Back to an empty area; held keys stay held.
export function resetGame(game) {
  const keys = game.keys;
  Object.assign(game, createGame(), { keys });
  return game;
}

// The scene height that holds a boxed play area whole: its bottom never
// rises above 360, and its panel and key hints take 24 more below it.
export const FIELD_HEIGHT = 384;

// The play area for the game settings and the scene height.
export function gameArea(settings, height) {
  const fullscreen = settings.fullscreen === true;
  const width = fullscreen ? SCENE_WIDTH : (SCENE_WIDTH * settings.areaWidth) / 100;
  const left = (SCENE_WIDTH - width) / 2;
  const bottom = fullscreen ? height : Math.max(360, height - 24);
  const top = fullscreen ? 145 : bottom - Math.max(220, ((bottom - 145) * settings.areaHeight) / 100);
  return { left, right: left + width, width, top, bottom, fullscreen };
}

// What restarts the game when it changes.
export const layoutKey = (settings) =>
  JSON.stringify([settings.levels, settings.fullscreen, settings.areaWidth, settings.areaHeight]);

const clampInside = (x, r, area) => Math.min(area.right - r, Math.max(area.left + r, x));

// One input report: held left/right, and drop or restart edges.
export function applyInput(game, input, area, random) {
  game.keys.left = Boolean(input.left);
  game.keys.right = Boolean(input.right);
  if (input.restart) resetGame(game);
  if (input.drop) drop(game, area, random);
}

export function releaseKeys(game) {
  game.keys.left = false;
  game.keys.right = false;
}

export function drop(game, area, random) {
  if (game.over || game.cooldown > 0) return false;
  const level = game.nextLevel;
  const r = radiusOf(level);
  game.serial += 1;
  game.bodies.push({
    id: game.serial,
    level,
    r,
    px: clampInside(game.dropper, r, area),
    py: area.top + r + 1,
    vx: 0,
    vy: 0,
    age: 0,
    overflow: 0,
    pop: 0,
  });
  game.highest = Math.max(game.highest, level);
  game.nextLevel = random() < 0.75 ? 1 : 2;
  game.cooldown = DROP_COOLDOWN;
  if (game.bodies.length >= MAX_PIECES) game.over = true;
  return true;
}

function mergePair(game, a, b) {
  const level = a.level + 1;
  const piece = {
    id: (game.serial += 1),
    level,
    r: radiusOf(level),
    px: (a.px + b.px) / 2,
    py: (a.py + b.py) / 2,
    vx: (a.vx + b.vx) / 2,
    vy: Math.min(-90, (a.vy + b.vy) / 2),
    age: Math.max(a.age, b.age),
    overflow: 0,
    pop: POP_TIME,
  };
  game.bodies = game.bodies.filter((body) => body !== a && body !== b);
  game.bodies.push(piece);
  const points = 2 ** level;
  game.score += points;
  game.highest = Math.max(game.highest, level);
  game.effects.push({ x: piece.px, y: piece.py, r: piece.r, level, points, life: EFFECT_TIME });
}

// Walks the pairs once: the first touching pair of one level below the top
// merges and ends the pass; other overlaps are parted by inverse area.
function contactPass(game) {
  const bodies = game.bodies;
  for (let i = 0; i < bodies.length; i += 1) {
    for (let j = i + 1; j < bodies.length; j += 1) {
      const a = bodies[i];
      const b = bodies[j];
      const dx = b.px - a.px;
      const dy = b.py - a.py;
      const distance = Math.hypot(dx, dy);
      const overlap = a.r + b.r - distance;
      if (overlap <= 0) continue;
      if (a.level === b.level && a.level < MAX_LEVEL && a.pop === 0 && b.pop === 0) {
        mergePair(game, a, b);
        return;
      }
      let nx = 1;
      let ny = 0;
      if (distance > 0) {
        nx = dx / distance;
        ny = dy / distance;
      }
      const wa = 1 / (a.r * a.r);
      const wb = 1 / (b.r * b.r);
      const share = overlap / (wa + wb);
      a.px -= nx * share * wa;
      a.py -= ny * share * wa;
      b.px += nx * share * wb;
      b.py += ny * share * wb;
      const approach = (a.vx - b.vx) * nx + (a.vy - b.vy) * ny;
      if (approach > 0) {
        const impulse = (1.12 * approach) / (wa + wb);
        a.vx -= impulse * wa * nx;
        a.vy -= impulse * wa * ny;
        b.vx += impulse * wb * nx;
        b.vy += impulse * wb * ny;
      }
    }
  }
}

function walls(game, area) {
  for (const body of game.bodies) {
    if (body.px < area.left + body.r) {
      body.px = area.left + body.r;
      if (body.vx < 0) body.vx = -body.vx * 0.15;
    }
    if (body.px > area.right - body.r) {
      body.px = area.right - body.r;
      if (body.vx > 0) body.vx = -body.vx * 0.15;
    }
    if (body.py > area.bottom - body.r) {
      body.py = area.bottom - body.r;
      if (body.vy > 0) body.vy = body.vy < 40 ? 0 : -body.vy * 0.12;
      body.vx *= 0.96;
    }
  }
}

// One step of dt seconds.
export function stepGame(game, area, dt) {
  for (const effect of game.effects) effect.life -= dt;
  game.effects = game.effects.filter((effect) => effect.life > 0);
  const rNext = radiusOf(game.nextLevel);
  const steer = (game.keys.right ? 1 : 0) - (game.keys.left ? 1 : 0);
  game.dropper = clampInside(game.dropper + steer * DROPPER_SPEED * dt, rNext, area);
  if (game.over) return game;
  game.cooldown = Math.max(0, game.cooldown - dt);
  for (const body of game.bodies) {
    body.vy = Math.min(MAX_FALL, body.vy + GRAVITY * dt);
    body.vx *= Math.exp(-0.8 * dt);
    body.px += body.vx * dt;
    body.py += body.vy * dt;
    body.age += dt;
    body.pop = Math.max(0, body.pop - dt);
  }
  for (let pass = 0; pass < PASSES; pass += 1) {
    contactPass(game);
    walls(game, area);
  }
  for (const body of game.bodies) {
    const above = body.age > SETTLE_AGE && body.py - body.r < area.top && Math.abs(body.vy) < OVERFLOW_SPEED;
    body.overflow = above ? body.overflow + dt : 0;
    if (body.overflow > OVERFLOW_LIMIT) game.over = true;
  }
  if (game.bodies.length >= MAX_PIECES) game.over = true;
  return game;
}

// --- drawing -------------------------------------------------------------------

function roundedRect(ctx, x, y, w, h, r) {
  ctx.beginPath();
  if (typeof ctx.roundRect === 'function') ctx.roundRect(x, y, w, h, r);
  else ctx.rect(x, y, w, h);
}

function drawPiece(ctx, piece, picture, scale = 1) {
  const r = piece.r * scale;
  ctx.fillStyle = '#ffffffb0';
  ctx.beginPath();
  ctx.arc(piece.px, piece.py, r, 0, Math.PI * 2);
  ctx.fill();
  if (!picture) return;
  const side = r * 1.6;
  const fit = side / Math.max(picture.width, picture.height, 1);
  const w = picture.width * fit;
  const h = picture.height * fit;
  ctx.drawImage(picture, piece.px - w / 2, piece.py - h / 2, w, h);
}

function drawEffect(ctx, effect) {
  const progress = 1 - effect.life / EFFECT_TIME;
  const radius = effect.r * (1 + 0.7 * progress);
  const colour = effect.level >= MAX_LEVEL ? '#f59e0b' : '#8b5cf6';
  ctx.save();
  ctx.globalAlpha = Math.max(0, 1 - progress);
  ctx.strokeStyle = colour;
  ctx.fillStyle = colour;
  ctx.lineWidth = 4;
  ctx.beginPath();
  ctx.arc(effect.x, effect.y, radius, 0, Math.PI * 2);
  ctx.stroke();
  for (let k = 0; k < 12; k += 1) {
    const a = (k * Math.PI * 2) / 12;
    ctx.beginPath();
    ctx.arc(effect.x + Math.cos(a) * (radius + 10), effect.y + Math.sin(a) * (radius + 10), 4, 0, Math.PI * 2);
    ctx.fill();
  }
  ctx.font = 'bold 28px sans-serif';
  ctx.textAlign = 'center';
  ctx.fillText(`+${effect.points}`, effect.x, effect.y - effect.r - 40 * progress);
  ctx.restore();
}

// Draws the game in scene units; `pictures` are the six level sprites.
export function drawGame(ctx, game, area, pictures, settings, height) {
  const fullscreen = area.fullscreen;
  if (!fullscreen) {
    roundedRect(ctx, area.left - 12, area.top - 12, area.width + 24, area.bottom - area.top + 24, 22);
    ctx.fillStyle = '#ffffffb8';
    ctx.fill();
    ctx.strokeStyle = '#ffffffdf';
    ctx.lineWidth = 2;
    ctx.stroke();
    if (settings.showGuides) {
      ctx.save();
      ctx.setLineDash([10, 8]);
      ctx.strokeStyle = '#ef444499';
      ctx.lineWidth = 2;
      ctx.beginPath();
      ctx.moveTo(area.left, area.top);
      ctx.lineTo(area.right, area.top);
      ctx.stroke();
      ctx.strokeStyle = '#6366f166';
      ctx.beginPath();
      ctx.moveTo(game.dropper, area.top);
      ctx.lineTo(game.dropper, area.bottom);
      ctx.stroke();
      ctx.restore();
    }
  }
  const next = { px: game.dropper, py: area.top - NEXT_ABOVE, r: radiusOf(game.nextLevel) };
  ctx.save();
  ctx.globalAlpha = game.cooldown > 0 ? 0.5 : 1;
  drawPiece(ctx, next, pictures[game.nextLevel - 1]);
  ctx.restore();
  for (const piece of game.bodies) {
    const swell = piece.pop > 0 ? 1 + 0.18 * Math.sin((Math.PI * piece.pop) / POP_TIME) : 1;
    drawPiece(ctx, piece, pictures[piece.level - 1], swell);
  }
  for (const effect of game.effects) drawEffect(ctx, effect);
  if (settings.showHints) {
    ctx.save();
    ctx.fillStyle = '#1f2937';
    ctx.font = 'bold 26px sans-serif';
    ctx.textBaseline = 'top';
    const y = Math.max(16, area.top - 120);
    ctx.textAlign = 'left';
    ctx.fillText(TEXT.score(game.score), area.left + 8, y);
    ctx.textAlign = 'right';
    ctx.fillText(TEXT.best(game.highest), area.right - 8, y);
    ctx.font = '20px sans-serif';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'bottom';
    ctx.fillText(TEXT.keys, (area.left + area.right) / 2, Math.min(height - 4, area.bottom + 22));
    ctx.restore();
  }
  if (game.over) {
    const cx = (area.left + area.right) / 2;
    const cy = (area.top + area.bottom) / 2;
    ctx.save();
    roundedRect(ctx, cx - 220, cy - 70, 440, 140, 18);
    ctx.fillStyle = '#111827d9';
    ctx.fill();
    ctx.fillStyle = '#ffffff';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.font = 'bold 40px sans-serif';
    ctx.fillText(TEXT.over, cx, cy - 22);
    ctx.font = '24px sans-serif';
    ctx.fillText(TEXT.overScore(game.score), cx, cy + 30);
    ctx.restore();
  }
}
