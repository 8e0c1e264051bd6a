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
