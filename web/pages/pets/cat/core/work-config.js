// The cat configuration file ("小猫配置"): one work or the draft as a small
// JSON document that the workshop exports and imports.

import { normalizeAppearance, DEFAULT_WORK_NAME } from './appearance-config.js';
import { isBuiltinCoatId } from './cat-coat-catalog.js';
import { CAT_CONFIG_FORMAT } from './downloaded-skin.js';
import { isObject } from '../../../../utils/values.js';

export { CAT_CONFIG_FORMAT };
export const CAT_CONFIG_VERSION = 1;
export const CAT_CONFIG_FILE_NAME = 'FernWick-cat.json';
const NAME_LIMIT = 40;

function configName(value) {
  const text = String(value ?? DEFAULT_WORK_NAME).trim();
  const cut = Array.from(text).slice(0, NAME_LIMIT).join('');
  return cut || DEFAULT_WORK_NAME;
}

// {name, appearance} -> the document; the appearance is normalised (and may
// throw with the appearance model's messages).
export function createCatConfig(work) {
  const source = isObject(work) ? work : {};
  return {
    format: CAT_CONFIG_FORMAT,
    version: CAT_CONFIG_VERSION,
    name: configName(source.name),
    appearance: normalizeAppearance(source.appearance),
  };
}

// The text of a file -> {name, appearance}; throws a TypeError with the
// message the workshop shows.
export function parseCatConfig(text) {
  const source = String(text ?? '').replace(/^\uFEFF/, '');
  let document;
  try {
    document = JSON.parse(source);
  } catch {
    throw new TypeError('配置文件不是有效的 JSON 文件。');
  }
  if (!isObject(document) || document.format !== CAT_CONFIG_FORMAT) throw new TypeError('请选择导出的“小猫配置”文件。');
  if (document.version !== CAT_CONFIG_VERSION) throw new TypeError('暂不支持此版本的小猫配置。');
  const appearance = document.appearance;
  const complete =
    isObject(appearance) &&
    appearance.version === 1 &&
    appearance.baseModel === 'cat-v1' &&
    (isObject(appearance.baseSkin) ||
      (typeof appearance.template === 'string' && isBuiltinCoatId(appearance.template))) &&
    isObject(appearance.colors) &&
    Array.isArray(appearance.layers);
  if (!complete) throw new TypeError('小猫外观配置不完整或模板不受支持。');
  const config = createCatConfig({ name: document.name, appearance });
  return { name: config.name, appearance: config.appearance };
}
