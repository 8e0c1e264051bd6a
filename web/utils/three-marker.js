// Two builds of three.js share a page by design: the pets draw with the
// revision 128 global build, the desktop skin scenes and the portrait cat
// with the module build of a later revision, and no object passes from one
// to the other. Each build leaves a marker on the window when it loads and
// warns of "multiple instances" when it finds one already there; the marker
// serves nothing else, so each loader takes it away once its build is in.

export function forgetThreeMarker() {
  delete globalThis.__THREE__;
}
