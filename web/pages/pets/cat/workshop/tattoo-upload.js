// A picture chosen as a tattoo: PNG, JPEG or WebP of at most 1 MiB, decoded,
// scaled so its longer side is at most 512 pixels and re-encoded as PNG.
//
// prepareTattooFile(file, doc) → {image (PNG data URL), name, width, height}

export const TATTOO_TYPES = Object.freeze(['image/png', 'image/jpeg', 'image/webp']);
export const TATTOO_MAX_BYTES = 1024 * 1024;
export const TATTOO_MAX_SIDE = 512;

export function tattooSize(width, height) {
  const k = Math.min(1, TATTOO_MAX_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * k)), height: Math.max(1, Math.round(height * k)) };
}

export function checkTattooFile(file) {
  if (!file || !TATTOO_TYPES.includes(file.type)) throw new Error('请选择 PNG、JPG 或 WebP 图片。');
  if (file.size > TATTOO_MAX_BYTES) throw new Error('请选择不超过 1 MB 的图片。');
}

export async function prepareTattooFile(file, doc) {
  checkTattooFile(file);
  let bitmap;
  try {
    bitmap = await doc.defaultView.createImageBitmap(file);
  } catch {
    throw new Error('图片无法读取，请换一张图片。');
  }
  const size = tattooSize(bitmap.width, bitmap.height);
  const canvas = doc.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  canvas.getContext('2d').drawImage(bitmap, 0, 0, size.width, size.height);
  bitmap.close?.();
  const name =
    String(file.name || '图片纹身')
      .replace(/\.[^.]+$/, '')
      .slice(0, 80) || '图片纹身';
  return { image: canvas.toDataURL('image/png'), name, width: size.width, height: size.height };
}
