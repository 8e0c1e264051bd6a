// Showing and hiding the workshop: the first show reads the workshop and
// builds the template thumbnail and the bought cats, a handed-over
// appearance replaces the draft, AI edits are listened to, and the cat is
// mounted; hiding docks the preview, saves and disposes the cat. `ed` is the
// editor's context (see workshop-editor.js).

import { CAT_TEMPLATES, createAppearance, normalizeAppearance } from '../core/appearance-config.js';
import { ensureViewControls, mountPreview, unmountPreview } from './editor-preview.js';

async function templateThumbs(ed) {
  try {
    const { createCoatPreviewImages } = await import('../rendering/coat-preview.js');
    const t = CAT_TEMPLATES[0];
    const [url] = await createCoatPreviewImages([createAppearance(t.id)]);
    if (url) ed.state.templateThumbs.set(t.id, url);
    if (ed.visible && ed.state.tab === 'templates') ed.paint();
  } catch (error) {
    console.error('工坊模板缩略图加载失败', error);
  }
}

export async function ensureLoaded(ed) {
  if (ed.draft.loaded) return;
  if (!ed.loading)
    ed.loading = ed.draft.load().finally(() => {
      ed.loading = null;
    });
  await ed.loading;
}

// A workshop written by an MCP client (another revision) replaces the draft.
function listenToAi(ed) {
  if (ed.unsubscribe || typeof ed.api().onCatMcpWorkshop !== 'function') return;
  ed.unsubscribe =
    ed.api().onCatMcpWorkshop((section) => {
      if (section && typeof section === 'object' && ed.draft.loaded && section._revision !== ed.draft.revision) {
        ed.draft.external(section);
      }
    }) || (() => {});
}

export async function show(ed) {
  ed.visible = true;
  ed.setMessage('');
  try {
    const first = !ed.draft.loaded;
    await ensureLoaded(ed);
    if (!ed.visible) return;
    if (ed.state.handOver) {
      ed.draft.replaceDraft(ed.state.handOver);
      ed.state.handOver = null;
    }
    if (first) {
      templateThumbs(ed);
      ed.bought.load();
    }
    listenToAi(ed);
    ed.paint();
    ensureViewControls(ed);
    if (!ed.pet && !(await mountPreview(ed))) return;
    ed.preview();
    ed.paint();
  } catch (error) {
    ed.setMessage(ed.messageOf(error));
  }
}

export function hide(ed) {
  ed.detached?.dock();
  ed.visible = false;
  unmountPreview(ed);
  return ed.draft.hide();
}

export async function showCollection(ed) {
  try {
    await ensureLoaded(ed);
  } catch (error) {
    ed.works.setStatus(ed.messageOf(error));
    return;
  }
  if (ed.state.handOver === null && ed.draft.loaded) ed.works.paint();
}

export function editAppearance(ed, appearance) {
  const a = normalizeAppearance(appearance);
  ed.state.editingWork = null;
  if (ed.draft.loaded && ed.visible) {
    ed.draft.replaceDraft(a);
    ed.preview();
    ed.paint();
  } else ed.state.handOver = a;
}
