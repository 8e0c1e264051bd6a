// The sticker layer: prepared sticker pictures as bodies on a 2D canvas,
// under gravity, bouncing off the edges and each other, pushed by the
// pointer; with the merge game on, the same canvas plays the game. The
// layer page gives it the pointer and the game keys from native events
// (nativeInput); the editor's preview reads its own mouse and keys.

import { prepareSticker } from './image.js';
import { SCENE_WIDTH, DEFAULT_HEIGHT, makeBody, stepStickers, localPoint } from './physics.js';
import {
  MAX_LEVEL,
  createGame,
  resetGame,
  gameArea,
  layoutKey,
  applyInput,
  releaseKeys,
  stepGame,
  drawGame,
  FIELD_HEIGHT,
} from './merge-game.js';
import { REST_FRAMES, REST_TOLERANCE, mayRest, pointerNear, samePicture, scenePicture } from './rest.js';

export const MAX_DT = 0.032;
const CACHE_LIMIT = 100;

const spriteKey = (item) =>
  JSON.stringify([
    item.id,
    item.cutoutRevision,
    item.removeWhite,
    item.threshold,
    item.trim,
    item.outline,
    item.outlineColor,
  ]);

export class SkinScene {
  constructor(canvas, options = {}) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d');
    this.nativeInput = Boolean(options.nativeInput);
    this.onSelect = typeof options.onSelect === 'function' ? options.onSelect : null;
    this.random = options.random || Math.random;
    this.config = null;
    this.bodies = [];
    this.height = DEFAULT_HEIGHT;
    this.cursor = null;
    this.selection = null;
    this.running = false;
    this.frame = 0;
    // Resting: no frame is asked for until something wakes the scene.
    this.resting = false;
    this.stillFrames = 0;
    this.still = null;
    this.drawn = null;
    this.last = 0;
    this.revision = 0;
    this.cache = new Map();
    this.game = createGame();
    this.gameOn = false;
    this.gameLayout = null;
    this.pictures = [];
    this.disposed = false;
    this.resize = typeof ResizeObserver === 'function' ? new ResizeObserver(() => this.measure()) : null;
    if (this.resize) this.resize.observe(canvas);
    this.unbind = this.nativeInput ? () => {} : this.bindInput();
    this.measure();
  }

  measure() {
    const rect = this.canvas.getBoundingClientRect();
    const ratio = Math.min(globalThis.devicePixelRatio || 1, 2);
    const width = Math.round(rect.width * ratio);
    const height = Math.round(rect.height * ratio);
    const before = [this.canvas.width, this.canvas.height, this.height];
    if (width > 0 && height > 0) {
      if (this.canvas.width !== width) this.canvas.width = width;
      if (this.canvas.height !== height) this.canvas.height = height;
      this.height = (SCENE_WIDTH * rect.height) / rect.width;
    } else {
      this.height = rect.width > 0 ? 0 : this.height;
    }
    // A new backing store is blank, and a new floor moves the stickers.
    if (before[0] !== this.canvas.width || before[1] !== this.canvas.height || before[2] !== this.height) {
      this.drawn = null;
      this.wake();
    }
    return this.height;
  }

  sprite(item) {
    const key = spriteKey(item);
    if (!this.cache.has(key)) {
      const pending = prepareSticker(item).catch(() => null);
      this.cache.set(key, pending);
    }
    return this.cache.get(key);
  }

  async setConfig(config) {
    const revision = ++this.revision;
    const items = Array.isArray(config.items) ? config.items : [];
    const sprites = await Promise.all(items.map((item) => (item.source ? this.sprite(item) : null)));
    if (revision !== this.revision || this.disposed) return false;
    const previous = new Map(this.bodies.map((body) => [body.id, body]));
    const bodies = [];
    items.forEach((item, i) => {
      const sprite = sprites[i];
      if (!sprite) return;
      const scale = item.size / Math.max(sprite.width, sprite.height, 1);
      const body = makeBody(
        item,
        sprite.width * scale,
        sprite.height * scale,
        this.height,
        previous.get(item.id),
        this.random,
      );
      body.sprite = sprite;
      bodies.push(body);
    });
    this.config = config;
    this.bodies = bodies;
    this.configureGame(config, bodies);
    if (this.cache.size > CACHE_LIMIT) this.cache.clear();
    this.drawn = null;
    if (!this.running) this.draw();
    this.wake();
    return true;
  }

  setRunning(on) {
    const run = Boolean(on);
    if (run === this.running || this.disposed) return;
    this.running = run;
    if (run) {
      this.resting = true;
      this.wake();
    } else {
      cancelAnimationFrame(this.frame);
      this.frame = 0;
      this.resting = false;
    }
  }

  // Per animation frame: two half steps, and a paint when the picture
  // changed; after REST_FRAMES frames in which no sticker (or game piece)
  // changed its place, and with nothing about to move by itself, no further
  // frame is asked for.
  tick(now) {
    this.frame = 0;
    if (!this.running || this.resting) return;
    const dt = Math.min(MAX_DT, Math.max(0, (now - this.last) / 1000));
    this.last = now;
    this.step(dt / 2);
    this.step(dt / 2);
    const picture = scenePicture(this);
    if (!samePicture(picture, this.drawn)) this.draw();
    if (samePicture(picture, this.still, { angles: false, tolerance: REST_TOLERANCE })) {
      this.stillFrames += 1;
    } else {
      this.still = picture;
      this.stillFrames = 0;
    }
    if (this.stillFrames >= REST_FRAMES && mayRest(this)) {
      this.resting = true;
      return;
    }
    this.frame = requestAnimationFrame((t) => this.tick(t));
  }

  // A resting scene runs again from now (no time passes while it rests).
  wake() {
    if (!this.running || !this.resting || this.disposed) return;
    this.resting = false;
    this.stillFrames = 0;
    this.still = null;
    this.last = performance.now();
    this.frame = requestAnimationFrame((t) => this.tick(t));
  }

  // The game takes its six level pictures from the stickers the levels
  // name, and starts afresh when it was off or its levels or area changed.
  configureGame(config, bodies) {
    const settings = config.game && typeof config.game === 'object' ? config.game : null;
    const on = Boolean(settings && settings.enabled);
    if (!on) {
      releaseKeys(this.game);
      this.gameOn = false;
      this.pictures = [];
      return;
    }
    const sprites = new Map(bodies.map((body) => [body.id, body.sprite]));
    const levels = Array.isArray(settings.levels) ? settings.levels : [];
    this.pictures = Array.from({ length: MAX_LEVEL }, (_, i) => sprites.get(levels[i]) || null);
    const layout = layoutKey(settings);
    if (!this.gameOn || layout !== this.gameLayout) resetGame(this.game);
    this.gameOn = true;
    this.gameLayout = layout;
  }

  // The game plays only with all six pictures; without them nothing moves.
  get gameReady() {
    return this.gameOn && this.pictures.length === MAX_LEVEL && this.pictures.every(Boolean);
  }

  get gameArea() {
    return this.config && this.config.game ? gameArea(this.config.game, this.height) : null;
  }

  // How the game is shown on the canvas: a scene too short for the boxed
  // play area (a wide, low preview) shows the whole field, scaled down and
  // centred, instead of cutting off its bottom where the pile lies.
  gameView() {
    const unit = this.canvas.width / SCENE_WIDTH;
    const fullscreen = this.config && this.config.game && this.config.game.fullscreen === true;
    if (fullscreen || !(this.height > 0) || this.height >= FIELD_HEIGHT) {
      return { scale: unit, x: 0, height: this.height };
    }
    const scale = this.canvas.height / FIELD_HEIGHT;
    return { scale, x: (this.canvas.width - SCENE_WIDTH * scale) / 2, height: FIELD_HEIGHT };
  }

  step(dt) {
    if (!this.config || !this.height) return;
    if (this.gameOn) {
      if (this.gameReady) stepGame(this.game, this.gameArea, dt);
      return;
    }
    stepStickers(this.bodies, this.config, this.cursor, this.height, dt);
  }

  setCursor(point) {
    this.cursor = point && Number.isFinite(point.x) && Number.isFinite(point.y) ? point : null;
    if (this.resting && pointerNear(this.bodies, this.cursor)) this.wake();
  }

  // Held left/right and the drop and restart edges; ignored unless the game
  // can play and the scene runs.
  gameInput(input) {
    if (!input || !this.running || !this.gameReady) return;
    applyInput(this.game, input, this.gameArea, this.random);
    this.wake();
  }

  restartGame() {
    resetGame(this.game);
    this.wake();
  }

  setSelection(id) {
    this.selection = id || null;
    this.drawn = null;
    this.wake();
  }

  hitTest(point) {
    for (let i = this.bodies.length - 1; i >= 0; i -= 1) {
      const body = this.bodies[i];
      const local = localPoint(body, point.x, point.y);
      if (!local) continue;
      const sx = Math.floor((local.x / body.w) * body.sprite.width);
      const sy = Math.floor((local.y / body.h) * body.sprite.height);
      try {
        const alpha = body.sprite.getContext('2d').getImageData(sx, sy, 1, 1).data[3];
        if (alpha > 20) return body.id;
      } catch (_) {
        return body.id;
      }
    }
    return null;
  }

  scatter() {
    for (const body of this.bodies) {
      body.px = 120 + this.random() * 960;
      body.py = 80 + this.random() * 0.35 * this.height;
      body.vx = (this.random() - 0.5) * 500;
      body.vy = -200;
    }
    this.wake();
  }

  draw() {
    const { ctx, canvas } = this;
    this.drawn = scenePicture(this);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    if (!this.config || !canvas.width) return;
    const unit = canvas.width / SCENE_WIDTH;
    ctx.setTransform(unit, 0, 0, unit, 0, 0);
    const height = this.height;
    if (this.config.background !== 'transparent') {
      ctx.fillStyle = this.config.color;
      ctx.fillRect(0, 0, SCENE_WIDTH, height);
      if (this.config.background === 'gingham') {
        ctx.fillStyle = '#ffffff1c';
        for (let x = 0; x < SCENE_WIDTH; x += 100) ctx.fillRect(x, 0, 50, height);
        for (let y = 0; y < height; y += 100) ctx.fillRect(0, y, SCENE_WIDTH, 50);
      }
    }
    if (this.gameOn) {
      if (!this.gameReady) return;
      const view = this.gameView();
      ctx.setTransform(view.scale, 0, 0, view.scale, view.x, 0);
      drawGame(ctx, this.game, this.gameArea, this.pictures, this.config.game, view.height);
      return;
    }
    for (const body of this.bodies) {
      ctx.save();
      ctx.translate(body.px, body.py);
      ctx.rotate(body.angle);
      ctx.shadowColor = '#31271528';
      ctx.shadowBlur = 7;
      ctx.shadowOffsetY = 4;
      ctx.drawImage(body.sprite, -body.w / 2, -body.h / 2, body.w, body.h);
      if (!this.nativeInput && body.id === this.selection) {
        ctx.shadowColor = 'transparent';
        ctx.strokeStyle = '#6366f1';
        ctx.lineWidth = 3;
        ctx.beginPath();
        ctx.roundRect(-body.w / 2 - 7, -body.h / 2 - 7, body.w + 14, body.h + 14, 12);
        ctx.stroke();
      }
      ctx.restore();
    }
  }

  bindInput() {
    const canvas = this.canvas;
    const toScene = (event) => {
      const rect = canvas.getBoundingClientRect();
      return {
        x: ((event.clientX - rect.left) / Math.max(1, rect.width)) * SCENE_WIDTH,
        y: ((event.clientY - rect.top) / Math.max(1, rect.height)) * this.height,
      };
    };
    const move = (event) => this.setCursor(toScene(event));
    const leave = () => this.setCursor(null);
    const down = (event) => {
      if (event.button !== 0) return;
      if (this.gameOn) {
        canvas.focus();
        return;
      }
      const id = this.hitTest(toScene(event));
      if (id && this.onSelect) this.onSelect(id);
    };
    // The game's keys while the canvas has the focus: arrows are held,
    // Space and R count on their first press only.
    const held = { left: false, right: false };
    const keyOf = (event) => ({ ArrowLeft: 'left', ArrowRight: 'right', Space: 'drop', KeyR: 'restart' })[event.code];
    const keydown = (event) => {
      const key = keyOf(event);
      if (!key || !this.gameOn) return;
      event.preventDefault();
      if (key === 'left' || key === 'right') held[key] = true;
      else if (event.repeat) return;
      this.gameInput({ ...held, drop: key === 'drop', restart: key === 'restart' });
    };
    const keyup = (event) => {
      const key = keyOf(event);
      if (key !== 'left' && key !== 'right') return;
      held[key] = false;
      this.gameInput({ ...held });
    };
    const blur = () => {
      held.left = false;
      held.right = false;
      releaseKeys(this.game);
    };
    const listeners = [
      ['pointermove', move],
      ['pointerleave', leave],
      ['pointercancel', leave],
      ['pointerdown', down],
      ['keydown', keydown],
      ['keyup', keyup],
      ['blur', blur],
    ];
    for (const [name, fn] of listeners) canvas.addEventListener(name, fn);
    return () => {
      for (const [name, fn] of listeners) canvas.removeEventListener(name, fn);
    };
  }

  dispose() {
    this.setRunning(false);
    this.disposed = true;
    this.revision += 1;
    if (this.resize) this.resize.disconnect();
    this.unbind();
    this.cache.clear();
  }
}
