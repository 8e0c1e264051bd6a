// Long-coat breeds: patterned coats with long fur and their shared defaults.

import { compilePatternedCoat } from './cat-pattern-library.js';

export const LONG_COAT_DEFAULTS = Object.freeze({
  eyeColor: '#c4b25d',
  earInner: '#d0aaa0',
  headScale: [0.86, 0.96, 0.9],
  bodyScale: [0.88, 1, 1.03],
  hasWhiskers: true,
  whiskerColor: '#eee5d4',
  whiskerOut: '#b7a895',
  mouthColor: '#51463f',
  furSettings: { enabled: true, length: 0.9, fullness: 0.72, softness: 0.8, cheeks: 1, chest: 1.2, tail: 1.3 },
});

const fur = (over) => ({ ...LONG_COAT_DEFAULTS.furSettings, ...over });

// The colour-pointed face mask, ears and tail.
const points = (c) => [
  ['head', 0.25, 0.5, 0.14, 0.16, 0, c],
  ['tail', 0.25, 0.7, 0.65, 0.32, 0, c],
  ['tail', 0.75, 0.7, 0.65, 0.32, 0, c],
];

const DESIGNS = [
  {
    id: 'persian', name: '波斯猫', colors: ['#f3ede4', '#e2d6c6'],
    eyeColor: '#d98a2b', headScale: [0.92, 0.9, 0.92], noseScale: [0.04, 0.03],
    furSettings: fur({ length: 1.15, fullness: 0.85, cheeks: 1.3, chest: 1.4 }),
    spots: [['head', 0.25, 0.45, 0.16, 0.1, 0, 1], ['body', 0.25, 0.55, 0.2, 0.3, 0, '#fbf8f2']],
  },
  {
    id: 'chinchilla', name: '金吉拉猫', colors: ['#f1eeea', '#b9b3ad'],
    eyeColor: '#4fa36a', noseColor: '#e39aa0', furSettings: fur({ length: 1.1, fullness: 0.8 }),
    spots: [['body', 0.75, 0.6, 0.25, 0.3, 0, '#d8d3cd'], ['tail', 0.75, 0.7, 0.3, 0.3, 0, '#cfc9c2'], ['head', 0.75, 0.7, 0.2, 0.15, 0, '#dcd7d1']],
  },
  {
    id: 'himalayan', name: '喜马拉雅猫', colors: ['#f2e8da', '#7a5a48'],
    eyeColor: '#5b8fd6', earLeft: '#6e5040', earRight: '#6e5040', headScale: [0.9, 0.92, 0.9],
    furSettings: fur({ length: 1.1, fullness: 0.82, cheeks: 1.25 }), spots: points(1),
  },
  {
    id: 'norwegian_forest', name: '挪威森林猫', colors: ['#9a8168', '#e8dccb', '#4a3a2e'],
    eyeColor: '#8db35a', bodyScale: [0.92, 1.02, 1.06], furSettings: fur({ length: 1.05, chest: 1.45, tail: 1.45 }),
    spots: [
      ['body', 0.75, 0.55, 0.16, 0.32, 0, 2], ['body', 0.25, 0.5, 0.16, 0.3, 0, 1], ['head', 0.25, 0.7, 0.06, 0.1, 0, 2],
      ['head', 0.25, 0.42, 0.12, 0.08, 0, 1], ['tail', 0.25, 0.55, 0.65, 0.05, 0, 2], ['tail', 0.25, 0.85, 0.65, 0.05, 0, 2],
    ],
  },
  {
    id: 'siberian', name: '西伯利亚猫', colors: ['#b49a7a', '#efe5d6', '#5c4a3a'],
    eyeColor: '#c9a23a', bodyScale: [0.92, 1, 1.05], furSettings: fur({ length: 1, fullness: 0.8, chest: 1.35 }),
    spots: [['body', 0.75, 0.55, 0.18, 0.3, 0, 2], ['body', 0.25, 0.52, 0.16, 0.28, 0, 1], ['head', 0.25, 0.42, 0.12, 0.08, 0, 1], ['head', 0.25, 0.74, 0.05, 0.08, 0, 2]],
  },
  {
    id: 'neva_masquerade', name: '涅瓦假面猫', colors: ['#efe6da', '#6b5447'],
    eyeColor: '#6a9ad8', earLeft: '#5e4a3f', earRight: '#5e4a3f', bodyScale: [0.92, 1, 1.05],
    furSettings: fur({ length: 1, fullness: 0.8, chest: 1.35 }), spots: points(1),
  },
  {
    id: 'turkish_angora', name: '土耳其安哥拉猫', colors: ['#fbfaf7', '#ece7df'],
    eyeColor: '#6aa6e0', headScale: [0.84, 0.96, 0.88], bodyScale: [0.84, 0.98, 1.02],
    furSettings: fur({ length: 0.85, fullness: 0.62, softness: 0.9 }), spots: [['body', 0.25, 0.5, 0.16, 0.26, 0, 1]],
  },
  {
    id: 'turkish_van', name: '土耳其梵猫', colors: ['#faf8f3', '#c9803f'],
    eyeColor: '#d0a13a',
    spots: [['head', 0.15, 0.75, 0.1, 0.1, 0, 1], ['head', 0.35, 0.75, 0.1, 0.1, 0, 1], ['tail', 0.25, 0.6, 0.65, 0.45, 0, 1], ['tail', 0.75, 0.6, 0.65, 0.45, 0, 1]],
  },
  {
    id: 'birman', name: '伯曼猫', colors: ['#f1e6d3', '#6f5444'],
    eyeColor: '#4f86d0', earLeft: '#604838', earRight: '#604838', paw: '#fdfbf7', spots: points(1),
  },
  {
    id: 'balinese', name: '巴厘猫', colors: ['#f3ecdf', '#5d4a40'],
    eyeColor: '#5a8ee0', earLeft: '#54433a', earRight: '#54433a', headScale: [0.82, 1, 0.9],
    furSettings: fur({ length: 0.8, fullness: 0.6 }), spots: points(1),
  },
  {
    id: 'somali', name: '索马里猫', colors: ['#c07a45', '#e8c39a', '#6a3f22'],
    eyeColor: '#b3a43a',
    spots: [['body', 0.75, 0.55, 0.14, 0.32, 0, 2], ['body', 0.25, 0.5, 0.15, 0.26, 0, 1], ['tail', 0.25, 0.92, 0.65, 0.08, 0, 2], ['head', 0.25, 0.42, 0.11, 0.07, 0, 1]],
  },
  {
    id: 'ragamuffin', name: '褴褛猫', colors: ['#e9e2d8', '#a89888', '#fbf8f3'],
    eyeColor: '#7fae5a', bodyScale: [0.92, 1, 1.05],
    spots: [['body', 0.75, 0.6, 0.25, 0.28, 0, 1], ['head', 0.25, 0.78, 0.16, 0.1, 0, 1], ['body', 0.25, 0.5, 0.17, 0.3, 0, 2]],
  },
  {
    id: 'british_longhair', name: '英国长毛猫', colors: ['#7d8491', '#9aa0ab'],
    eyeColor: '#d28a2a', earStyle: 'british', headScale: [0.92, 0.92, 0.9], noseColor: '#6e707c',
    spots: [['body', 0.25, 0.52, 0.16, 0.28, 0, 1]],
  },
  {
    id: 'highland_fold', name: '苏格兰高地折耳猫', colors: ['#d9c7ae', '#f5eee3', '#8c6f52'],
    eyeColor: '#c99a3a', earStyle: 'folded', headScale: [0.9, 0.92, 0.9],
    spots: [['body', 0.25, 0.52, 0.16, 0.28, 0, 1], ['body', 0.75, 0.45, 0.05, 0.2, 0.3, 2], ['body', 0.75, 0.65, 0.05, 0.2, -0.3, 2], ['head', 0.25, 0.72, 0.05, 0.08, 0, 2]],
  },
  {
    id: 'american_curl_longhair', name: '美国卷耳长毛猫', colors: ['#e3d2bb', '#f7f1e7', '#9b7b5b'],
    spots: [['body', 0.25, 0.52, 0.16, 0.28, 0, 1], ['tail', 0.25, 0.9, 0.65, 0.1, 0, 2], ['head', 0.25, 0.74, 0.05, 0.08, 0, 2]],
  },
  {
    id: 'selkirk_rex_longhair', name: '塞尔凯克长毛卷毛猫', colors: ['#cdbba5', '#efe6d8'],
    eyeColor: '#c7853a', earStyle: 'british', headScale: [0.9, 0.94, 0.9],
    furSettings: fur({ length: 0.95, curl: 0.8, fullness: 0.82 }), spots: [['body', 0.25, 0.52, 0.16, 0.28, 0, 1], ['head', 0.25, 0.42, 0.12, 0.08, 0, 1]],
  },
  {
    id: 'laperm_longhair', name: '拉波长毛猫', colors: ['#c49a6c', '#ecd8bc', '#8a623f'],
    headScale: [0.84, 0.98, 0.9], furSettings: fur({ curl: 0.9, softness: 0.7 }),
    spots: [['body', 0.25, 0.52, 0.15, 0.26, 0, 1], ['body', 0.75, 0.55, 0.12, 0.3, 0, 2], ['tail', 0.25, 0.9, 0.65, 0.1, 0, 2]],
  },
  {
    id: 'oriental_longhair', name: '东方长毛猫', colors: ['#5b4b44', '#7a6a62'],
    eyeColor: '#6bb36a', earInner: '#c99a92', headScale: [0.8, 1.02, 0.92], bodyScale: [0.82, 1, 1.04],
    furSettings: fur({ length: 0.75, fullness: 0.55 }), spots: [['body', 0.25, 0.5, 0.14, 0.26, 0, 1]],
  },
];

export const LONG_COAT_BREEDS = Object.freeze(DESIGNS.map((d) => compilePatternedCoat(d, 'long', LONG_COAT_DEFAULTS)));
