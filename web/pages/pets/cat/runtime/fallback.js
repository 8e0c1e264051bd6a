// The portrait cat used when the engine's own modules cannot be loaded: a
// flat drawing on a 2D canvas.

export function mountFallback(host, ...rest) {
  const doc = host.ownerDocument ?? globalThis.document;
  const canvas = doc.createElement('canvas');
  canvas.className = 'cat-3d-canvas';
  host.replaceChildren(canvas);
  let angry = false;
  const draw = () => {
    const w = (canvas.width = host.clientWidth || 320);
    const h = (canvas.height = host.clientHeight || 240);
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    ctx.clearRect(0, 0, w, h);
    const s = Math.min(w, h) / 240;
    ctx.fillStyle = '#111111';
    ctx.beginPath(); ctx.ellipse(w / 2, h * 0.7, 70 * s, 60 * s, 0, 0, Math.PI * 2); ctx.fill();
    ctx.beginPath(); ctx.ellipse(w / 2, h * 0.38, 62 * s, 48 * s, 0, 0, Math.PI * 2); ctx.fill();
    for (const d of [-1, 1]) {
      ctx.beginPath();
      ctx.moveTo(w / 2 + d * 55 * s, h * 0.3); ctx.lineTo(w / 2 + d * 45 * s, h * 0.12); ctx.lineTo(w / 2 + d * 18 * s, h * 0.22);
      ctx.fill();
      ctx.save();
      ctx.strokeStyle = '#ffffff'; ctx.lineWidth = 4 * s;
      ctx.beginPath(); ctx.arc(w / 2 + d * 24 * s, h * 0.37, 10 * s, angry ? Math.PI : 0, angry ? 2 * Math.PI : Math.PI * 2); ctx.stroke();
      ctx.restore();
    }
  };
  draw();
  const portrait = { activity(event) { if (event?.type === 'key' && event.down) angry = true; if (event?.type === 'clear') angry = false; draw(); }, args: rest };
  return {
    ...portrait,
    canvas,
    source: 'FernWick 自绘版（未安装本地资源）',
    states: [{ id: 'idle', label: '待机' }, { id: 'angry', label: '生气' }],
    tailStates: [],
    demo(name) {
      if (name === 'idle') portrait.activity({ type: 'clear' });
      if (name === 'angry') {
        for (let i = 0; i < 6; i += 1) {
          portrait.activity({ type: 'key', code: 'KeyA', down: true });
          portrait.activity({ type: 'key', code: 'KeyA', down: false });
        }
      }
    },
    dispose() { host.replaceChildren(); },
  };
}
