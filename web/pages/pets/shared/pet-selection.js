// The pet types: the cat, and the beagle that only a stored "dog" selects.

import { isObject } from '../../../utils/values.js';

export const PET_TYPES = Object.freeze([
  Object.freeze({ petType: 'cat', name: '小猫', breed: 'cat', breedName: '小猫' }),
  Object.freeze({ petType: 'dog', name: '小狗', breed: 'beagle', breedName: '比格犬' }),
]);

// Pet type and breed: the beagle when the stored type is "dog" (whatever
// the breed), else the cat.
export function normalizePetSelection(value) {
  const type = isObject(value) ? value.petType : value;
  return type === 'dog' ? { petType: 'dog', breed: 'beagle' } : { petType: 'cat', breed: 'cat' };
}
