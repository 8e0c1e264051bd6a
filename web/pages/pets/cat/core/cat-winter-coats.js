// Winter coats: festive designs with long fur.

import { compilePatternedCoat } from './cat-pattern-library.js';

export const WINTER_COAT_DEFAULTS = Object.freeze({
  eyeColor: '#d0aa52',
  earInner: '#d6b2ab',
  headScale: [0.87, 0.97, 0.91],
  bodyScale: [0.89, 1, 1.03],
  noseColor: '#b97f80',
  hasWhiskers: true,
  whiskerColor: '#f4e9d8',
  whiskerOut: '#d4c6ad',
  mouthColor: '#574039',
  furSettings: { enabled: true, length: 0.88, fullness: 0.78, softness: 0.8, cheeks: 1, chest: 1.25, tail: 1.35 },
});

const DESIGNS = [
  {
    id: 'christmas_snowball',
    name: '圣诞雪团',
    colors: ['#fbfbf8', '#dfe8ef', '#c8393b'],
    eyeColor: '#6aa6e0',
    spots: [
      ['head', 0.25, 0.74, 0.045, 0.045, 0, 2, 'star'],
      ['body', 0.75, 0.6, 0.2, 0.2, 0, 1],
      ['tail', 0.25, 0.9, 0.65, 0.1, 0, 1],
    ],
  },
  {
    id: 'christmas_gingerbread',
    name: '姜饼小猫',
    colors: ['#b9753f', '#f7efe3', '#8a4f27'],
    eyeColor: '#3b2a1e',
    noseColor: '#7a4425',
    paw: '#f7efe3',
    spots: [
      ['body', 0.25, 0.6, 0.06, 0.06, 0, 1, 'heart'],
      ['body', 0.25, 0.45, 0.03, 0.03, 0, 1, 'round'],
      ['body', 0.25, 0.35, 0.03, 0.03, 0, 1, 'round'],
      ['head', 0.14, 0.45, 0.03, 0.03, 0, '#e58a8a', 'round'],
      ['head', 0.36, 0.45, 0.03, 0.03, 0, '#e58a8a', 'round'],
      ['tail', 0.25, 0.92, 0.65, 0.06, 0, 1],
    ],
  },
  {
    id: 'christmas_candy_cane',
    name: '拐杖糖布偶',
    colors: ['#fbf6f1', '#c8393b', '#f3d9d9'],
    eyeColor: '#5f93d8',
    spots: [
      ['head', 0.25, 0.55, 0.13, 0.15, 0, 2],
      ['body', 0.75, 0.5, 0.05, 0.3, 0.5, 1],
      ['body', 0.55, 0.5, 0.04, 0.25, 0.5, 1],
      ['tail', 0.25, 0.3, 0.65, 0.04, 0.4, 1],
      ['tail', 0.25, 0.55, 0.65, 0.04, 0.4, 1],
      ['tail', 0.25, 0.8, 0.65, 0.04, 0.4, 1],
    ],
  },
  {
    id: 'christmas_reindeer',
    name: '圣诞小麋鹿',
    colors: ['#9a6a45', '#f2e4cf', '#c8393b'],
    noseColor: '#d8343a',
    noseScale: [0.06, 0.05],
    spots: [
      ['body', 0.25, 0.52, 0.16, 0.28, 0, 1],
      ['head', 0.25, 0.42, 0.13, 0.09, 0, 1],
      ['body', 0.68, 0.62, 0.03, 0.03, 0, 1, 'round'],
      ['body', 0.78, 0.55, 0.03, 0.03, 0, 1, 'round'],
      ['body', 0.86, 0.66, 0.025, 0.025, 0, 1, 'round'],
    ],
  },
  {
    id: 'christmas_holly',
    name: '冬青森林猫',
    colors: ['#8d7a62', '#e9e0cf', '#2f6b3a', '#c8393b'],
    eyeColor: '#7fae5a',
    spots: [
      ['body', 0.25, 0.52, 0.16, 0.28, 0, 1],
      ['head', 0.2, 0.8, 0.045, 0.025, 0.5, 2, 'diamond'],
      ['head', 0.3, 0.8, 0.045, 0.025, -0.5, 2, 'diamond'],
      ['head', 0.25, 0.82, 0.018, 0.018, 0, 3, 'round'],
      ['tail', 0.25, 0.9, 0.65, 0.1, 0, 1],
    ],
  },
  {
    id: 'christmas_starry_night',
    name: '平安夜星星猫',
    colors: ['#1f2a44', '#f3d27a', '#3a4a70'],
    eyeColor: '#f3d27a',
    earInner: '#8c7f9c',
    noseColor: '#8c7f9c',
    spots: [
      ['body', 0.75, 0.5, 0.2, 0.3, 0, 2],
      ['head', 0.25, 0.74, 0.04, 0.04, 0, 1, 'star'],
      ['body', 0.7, 0.62, 0.035, 0.035, 0.3, 1, 'star'],
      ['body', 0.85, 0.45, 0.03, 0.03, -0.2, 1, 'star'],
      ['body', 0.58, 0.38, 0.025, 0.025, 0.1, 1, 'star'],
      ['tail', 0.25, 0.8, 0.03, 0.03, 0, 1, 'star'],
    ],
  },
];

export const WINTER_COATS = Object.freeze(DESIGNS.map((d) => compilePatternedCoat(d, 'winter', WINTER_COAT_DEFAULTS)));
