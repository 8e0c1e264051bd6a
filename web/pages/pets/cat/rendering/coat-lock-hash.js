// The integer hash behind the procedural lock textures: a seeded value in
// 0..1 for a cell (x, y) and a salt.

export function lockHash(x, y, salt) {
  let bits = Math.imul(x + 37, 374761393) ^ Math.imul(y + 71, 668265263) ^ salt;
  bits = Math.imul(bits ^ (bits >>> 13), 1274126177);
  return ((bits ^ (bits >>> 16)) >>> 0) / 4294967295;
}

// The region class a part's lock texture belongs to.
export function lockClass(part) {
  return part === 'head' || part === 'tail' ? part : 'body';
}
