// The small inline pictures of the interaction effects.

const PICTURES = Object.freeze({
  fish: '<svg viewBox="0 0 30 18" width="100%" height="100%"><path d="M3 9c4-6 13-7 19-2l5-4v12l-5-4c-6 5-15 4-19-2z" fill="#e9a95c" stroke="#8d5a2c" stroke-width="1.4" stroke-linejoin="round"/><path d="M10 5c2 2 2 6 0 8" fill="none" stroke="#c8813c" stroke-width="1.3"/><circle cx="7" cy="8" r="1.2" fill="#5b3a1e"/></svg>',
  steam:
    '<svg viewBox="0 0 28 28" width="100%" height="100%"><path d="M9 24c-4-4 4-7 0-12s3-8 2-10" fill="none" stroke="#8f8a82" stroke-width="4" stroke-linecap="round"/><path d="M19 24c-4-4 4-7 0-12s3-8 2-10" fill="none" stroke="#9a948b" stroke-width="4" stroke-linecap="round"/><path d="M9 24c-4-4 4-7 0-12s3-8 2-10M19 24c-4-4 4-7 0-12s3-8 2-10" fill="none" stroke="#f3f0ea" stroke-width="1.6" stroke-linecap="round"/></svg>',
  heart:
    '<svg viewBox="0 0 28 28" width="100%" height="100%"><path d="M14 24C6 18 3 14 3 10a5.5 5.5 0 0 1 11-1 5.5 5.5 0 0 1 11 1c0 4-3 8-11 14z" fill="#f28fa2" stroke="#b95370" stroke-width="1.6"/></svg>',
  star: '<svg viewBox="0 0 28 28" width="100%" height="100%"><path d="M14 3l3.3 6.9 7.5 1-5.5 5.2 1.4 7.4L14 20l-6.7 3.5 1.4-7.4-5.5-5.2 7.5-1z" fill="#ffd46c" stroke="#b88535" stroke-width="1.5" stroke-linejoin="round"/></svg>',
  anger:
    '<svg viewBox="0 0 28 28" width="100%" height="100%"><path d="M11 4v5a2 2 0 0 1-2 2H4M17 4v5a2 2 0 0 0 2 2h5M11 24v-5a2 2 0 0 0-2-2H4M17 24v-5a2 2 0 0 1 2-2h5" fill="none" stroke="#de655c" stroke-width="3" stroke-linecap="round"/></svg>',
  lightning:
    '<svg viewBox="0 0 28 28" width="100%" height="100%"><path d="M16 2L6 16h7l-2 10 11-15h-7z" fill="#ffd46c" stroke="#bf8736" stroke-width="1.5" stroke-linejoin="round"/></svg>',
});

export const EFFECT_PICTURES = PICTURES;

// The picture for a particle kind from the behaviour's effect settings:
// petting ("fish" kind) and anger ("anger" kind); "none" shows nothing.
export function interactionEffectSvg(config, kind) {
  const effects = config?.behavior?.effects ?? {};
  let name;
  if (kind === 'fish') name = effects.pet ?? 'fish';
  else if (kind === 'anger') name = effects.angry ?? 'steam';
  else return null;
  if (name === 'none') return null;
  if (!Object.hasOwn(PICTURES, name)) name = kind === 'fish' ? 'fish' : 'steam';
  return PICTURES[name];
}
