// The stage style sheet of the cat host, added once per document.

const CSS = `
.buddy-cat-host { position: relative; overflow: hidden; }
.buddy-cat-host > canvas.cat-3d-canvas { display: block; width: 100%; height: 100%; touch-action: none; }
.key-chip-layer { position: absolute; inset: 0; pointer-events: none; overflow: hidden; }
.key-chip-layer > * { position: absolute; }
.cat-zzz { font: 700 16px/1 system-ui, sans-serif; color: #9cc2f0; transform: translate(-50%, -100%); }
.cat-zzz span { position: absolute; opacity: 0; animation: cat-zzz-drift 2.4s linear infinite; }
.cat-zzz span:nth-child(2) { animation-delay: 0.8s; --zx: 0.95em; }
.cat-zzz span:nth-child(3) { animation-delay: 1.6s; --zx: 1.35em; }
.cat-zzz span:nth-child(1) { --zx: 0.55em; }
@keyframes cat-zzz-drift {
  0% { opacity: 0; transform: translate(0, 0) scale(0.45); }
  18% { opacity: 1; }
  85% { opacity: 1; }
  100% { opacity: 0; transform: translate(var(--zx), -2em) scale(1.45); }
}
.cat-zzz.cat-zzz-still span { animation: none; opacity: 0.9; }
.floating-key-chip { left: 0; top: 0; min-width: 18px; box-sizing: border-box; padding: 2px 5px; border: 1px solid #c6d0de;
  border-radius: 7px; background: rgba(255, 255, 255, 0.94); color: #2c3a50; font: bold 10px/1.2 ui-monospace, monospace;
  text-align: center; white-space: nowrap; box-shadow: 0 2px #b6c2d3; transform-origin: 50% 100%; will-change: transform, opacity; }
.cat-fish-float, .cat-steam-float { left: 0; top: 0; transform-origin: 50% 100%; filter: drop-shadow(0 1px 1px rgba(0, 0, 0, 0.18)); will-change: transform, opacity; }
.cat-fish-float { width: 20px; height: 12px; }
.cat-steam-float { width: 24px; height: 24px; }
.cat-life-bubble { left: 0; top: 0; padding: 6px 10px; border-radius: 13px; background: rgba(255, 252, 246, 0.97);
  border: 1px solid rgba(113, 85, 65, 0.22); color: #644934; font: 600 14px/1.3 "Microsoft YaHei", system-ui, sans-serif;
  white-space: nowrap; transform-origin: 50% 100%; z-index: 3; }
.cat-life-bubble::after { content: ""; position: absolute; left: 50%; bottom: -5px; width: 8px; height: 8px; margin-left: -4px;
  background: inherit; border-right: inherit; border-bottom: inherit; transform: rotate(45deg); }
.cat-life-bubble[hidden] { display: none; }
.cat-zzz.cat-zzz-still span:nth-child(2) { transform: translate(0.6em, 0.3em); }
.cat-zzz.cat-zzz-still span:nth-child(3) { transform: translate(1.2em, 0.6em); }
`;

export function installCatStage(doc) {
  if (!doc?.head || doc.getElementById('fernwick-cat-stage')) return;
  const style = doc.createElement('style');
  style.id = 'fernwick-cat-stage';
  style.textContent = CSS;
  doc.head.appendChild(style);
}
