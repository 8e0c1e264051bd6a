// The widget's poses: each APNG decoded once into one canvas per frame, and
// the pose on show advanced by the frame clock. Functions of the renderer's
// context `w` (see widget-renderer.js): {s, win, doc, fetchBytes, posesHost}.

import { parseApng, dataUrlBytes, timeline, frameAt, checkComposedSize, PictureLimitError } from './apng.js';

export async function decodePose(w, name, pose) {
  const { win, doc, s } = w;
  let bytes;
  try {
    bytes = pose.src.startsWith('/packages/') ? await w.fetchBytes(pose.src) : dataUrlBytes(pose.src);
    const picture = parseApng(bytes);
    const width = pose.width > 0 ? pose.width : picture.width;
    const height = pose.height > 0 ? pose.height : picture.height;
    checkComposedSize(width, height, picture.frames.length);
    const work = doc.createElement('canvas');
    work.width = width;
    work.height = height;
    const ctx = work.getContext('2d');
    const frames = [];
    let previous = null;
    let snapshot = null;
    for (const frame of picture.frames) {
      if (previous) {
        if (previous.dispose === 2 && snapshot) {
          ctx.clearRect(0, 0, width, height);
          ctx.putImageData(snapshot, 0, 0);
        } else if (previous.dispose === 1) {
          ctx.clearRect(previous.x, previous.y, previous.width, previous.height);
        }
      }
      snapshot = frame.dispose === 2 ? ctx.getImageData(0, 0, width, height) : null;
      const bitmap = await win.createImageBitmap(new win.Blob([frame.png], { type: 'image/png' }));
      if (frame.blend === 0) ctx.clearRect(frame.x, frame.y, frame.width, frame.height);
      ctx.drawImage(bitmap, frame.x, frame.y);
      if (bitmap.close) bitmap.close();
      const kept = doc.createElement('canvas');
      kept.width = width;
      kept.height = height;
      kept.getContext('2d').drawImage(work, 0, 0);
      frames.push(kept);
      previous = frame;
    }
    const canvas = doc.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.className = 'widget-pose';
    canvas.dataset.pose = name;
    w.posesHost.appendChild(canvas);
    if (!(pose.width > 0)) pose.width = width;
    if (!(pose.height > 0)) pose.height = height;
    s.players[name] = {
      canvas,
      frames,
      line: timeline(picture.frames.map((f) => f.delay)),
      elapsed: 0,
      shown: -1,
    };
  } catch (error) {
    const reason = error instanceof PictureLimitError ? `（${error.message}）` : '';
    throw new Error('角色图片加载失败：' + name + reason);
  }
}

// A frame interval counts for at most FRAME_CAP_MS (no jump after a stall);
// a page that rested passes the whole time it stood still (cap Infinity).
const FRAME_CAP_MS = 100;

function drawPlayer(w, player, interval, cap) {
  if (player.frames.length > 1) player.elapsed += Math.min(cap, interval) * w.s.config.speed;
  const index = frameAt(player.line, player.elapsed);
  if (index === player.shown) return;
  player.shown = index;
  const ctx = player.canvas.getContext('2d');
  ctx.clearRect(0, 0, player.canvas.width, player.canvas.height);
  ctx.drawImage(player.frames[index], 0, 0);
}

// Shows the named pose (the active one when it has none) from its start when
// it changes, and advances it by `interval` ms (at most `cap`). → its player,
// or null.
export function showPose(w, name, interval, cap = FRAME_CAP_MS) {
  const { s } = w;
  const player = s.players[name] || s.players.active;
  if (!player) return null;
  if (s.current !== player) {
    if (s.current) s.current.canvas.classList.remove('is-current');
    player.canvas.classList.add('is-current');
    player.elapsed = 0;
    player.shown = -1;
    s.current = player;
    s.currentName = name;
  }
  drawPlayer(w, player, interval, cap);
  return player;
}
