// The argument schemas of the workshop's MCP tools, built from the schema
// library `z` and the cat `model` (its templates, ranges and part lists).

import { LAYER_LIMIT, WORK_NAME_LIMIT } from './workshop-tools.js';

const REVISION_HINT = '最近一次 cat_get_draft 或修改工具返回的 revision。版本冲突时重新读取后再修改。';

const ids = (list) => list.map((entry) => entry.id);

function enumOf(z, values) {
  return z.enum(values.length ? values : ['']);
}

// Colours, coordinates, ranges and the part lists every tool shares.
function primitives(z, model) {
  const color = z.string().regex(/^#[0-9a-fA-F]{6}$/, '颜色需要 #RRGGBB');
  const unit = z.number().min(0).max(1);
  const revision = z.string().describe(REVISION_HINT);
  const coord = z.number().min(-1.3).max(1.3);
  const point = z.tuple([coord, coord]);
  const drawing = z.array(point).max(128);
  const lineDrawing = z.array(z.union([point, z.null()])).max(32 * 129 - 1);
  const uv = z.tuple([unit, unit]);
  const region = enumOf(z, ids(model.regions));
  const angle = z.number().min(-Math.PI).max(Math.PI);
  const range = (lo, hi) => z.number().min(lo).max(hi);
  return { color, unit, revision, coord, point, drawing, lineDrawing, uv, region, angle, range };
}

// Paint strokes, coat layers and tattoos.
function surfaceSchemas(z, model, { color, unit, region, angle, range, drawing, uv }) {
  const stroke = z
    .object({ part: region, color, radius: range(0.005, 0.15), points: z.array(uv).min(1).max(256) })
    .strict();
  const layerFields = {
    part: z.enum(['head', 'body', 'tail']),
    u: unit,
    v: unit,
    rx: range(0.015, 0.65),
    ry: range(0.015, 0.5),
    rotation: angle.optional(),
    roughness: range(0, 0.4).optional(),
    color,
    shape: enumOf(z, ids(model.spotShapes)).optional(),
    mirrored: z.boolean().optional(),
    name: z.string().max(40).optional(),
    drawing: drawing.optional(),
  };
  const layer = z.object(layerFields).strict();
  const partialLayer = layer.partial().strict();
  const tattooFields = {
    part: region,
    image: z
      .string()
      .max(1_500_000)
      .regex(/^data:image\/(png|jpeg|webp);base64,[A-Za-z0-9+/]+=*$/, '需要 PNG/JPEG/WebP 的 base64 data URL')
      .describe('PNG/JPEG/WebP 的 base64 data URL，可逐张添加。'),
    name: z.string().max(80).optional(),
    u: unit,
    v: unit,
    width: range(0.02, 1),
    height: range(0.02, 1),
    rotation: angle.optional(),
    opacity: unit.optional(),
    mirrored: z.boolean().optional(),
  };
  const tattoo = z.object(tattooFields).strict();
  const partialTattoo = tattoo.partial().strict();
  return { stroke, layer, partialLayer, tattoo, partialTattoo };
}

// The fur settings and the fur brush.
function furSchemas(z, { color, unit, region, range, uv }) {
  const furPatch = z
    .object({
      enabled: z.boolean().optional(),
      style: z.enum(['long', 'short']).optional(),
      gradient: z
        .object({
          mode: z.enum(['natural', 'custom']).optional(),
          rootColor: color.optional(),
          tipColor: color.optional(),
          strength: unit.optional(),
          rootShade: range(-1, 1).optional(),
          tipShade: range(-1, 1).optional(),
          variation: unit.optional(),
        })
        .strict()
        .optional(),
      length: range(0.15, 2).optional(),
      fullness: unit.optional(),
      softness: unit.optional(),
      curl: unit.optional(),
      cheeks: range(0, 2).optional(),
      chest: range(0, 2).optional(),
      tail: range(0, 2).optional(),
    })
    .strict();
  const furBrush = z
    .object({
      part: region,
      mode: z.enum(['gradient', 'grow', 'trim']),
      radius: range(0.01, 0.12),
      points: z.array(uv).min(1).max(256),
      strength: range(0.05, 1).default(0.35).describe('每个路径点的修毛力度；gradient 同时留长和着色。'),
      rootColor: color.optional(),
      tipColor: color.optional(),
      colorStrength: unit.default(1),
      variation: unit.default(0.3),
      lockStyle: z.enum(['fluffy', 'flat']).default('fluffy'),
      outward: unit.default(0),
      direction: z
        .tuple([range(-1, 1), range(-1, 1), range(-1, 1)])
        .optional()
        .describe('部位模型局部坐标的毛流方向 [x,y,z]，不是屏幕坐标。'),
    })
    .strict();
  return { furPatch, furBrush };
}

// The appearance patch of cat_update_appearance.
function appearanceSchema(z, model, { color, range, drawing, lineDrawing }, { furPatch, layer }) {
  const colorKeys = [...ids(model.colorControls), 'eyeLeft', 'eyeRight'];
  const colors = z.object(Object.fromEntries(colorKeys.map((key) => [key, color.optional()]))).strict();
  const shape = z
    .object(Object.fromEntries(model.shapeControls.map((c) => [c.id, range(c.min, c.max).optional()])))
    .strict();
  const limits = model.mouthLimits;
  const whiskers = model.whiskers;
  const tailRange = (id) => model.tailControls.find((c) => c.id === id) || { min: 0, max: 2 };
  const appearancePatch = z
    .object({
      eyeState: enumOf(z, ['auto', ...model.eyeExpressions]).optional(),
      mouthStyle: enumOf(z, ids(model.mouthStyles)).optional(),
      mouthPosition: z
        .object({ x: range(limits.x[0], limits.x[1]).optional(), y: range(limits.y[0], limits.y[1]).optional() })
        .strict()
        .optional(),
      whiskers: z
        .object({
          visible: z.boolean().optional(),
          count: z.number().int().min(1).max(5).optional(),
          color: color.optional(),
          tipColor: color.optional(),
          length: range(whiskers.length[0], whiskers.length[1]).optional(),
          thickness: range(whiskers.thickness[0], whiskers.thickness[1]).optional(),
        })
        .strict()
        .optional(),
      tailShape: z
        .object({
          preset: enumOf(z, ['custom', ...ids(model.tailPresets)]).optional(),
          drawMode: z.boolean().optional(),
          drawing: drawing.optional(),
          length: range(tailRange('length').min, tailRange('length').max).optional(),
          lift: range(tailRange('lift').min, tailRange('lift').max).optional(),
          curl: range(tailRange('curl').min, tailRange('curl').max).optional(),
        })
        .strict()
        .optional(),
      customParts: z
        .object({ head: z.boolean().optional(), nose: z.boolean().optional(), mouth: z.boolean().optional() })
        .strict()
        .optional(),
      customDrawings: z
        .object({ head: drawing.optional(), nose: drawing.optional(), mouth: lineDrawing.optional() })
        .strict()
        .optional(),
      earDrawings: z.object({ left: drawing.optional(), right: drawing.optional() }).strict().optional(),
      colors: colors.optional(),
      shape: shape.optional(),
      fur: furPatch.optional(),
      heterochromia: z.boolean().optional(),
      headStyle: enumOf(z, model.headStyles).optional(),
      noseStyle: enumOf(z, model.noseStyles).optional(),
      earStyle: enumOf(z, model.earStyles).optional(),
      eyeStyle: enumOf(z, model.eyeStyles).optional(),
      layers: z.array(layer).max(LAYER_LIMIT).optional(),
    })
    .strict();
  return appearancePatch;
}

export function buildToolSchemas(z, model) {
  const base = primitives(z, model);
  const { revision, lineDrawing, point } = base;
  const { stroke, layer, partialLayer, tattoo, partialTattoo } = surfaceSchemas(z, model, base);
  const { furPatch, furBrush } = furSchemas(z, base);
  const appearancePatch = appearanceSchema(z, model, base, { furPatch, layer });
  return {
    none: z.object({}).strict(),
    revision,
    layer,
    partialLayer,
    tattoo,
    partialTattoo,
    stroke,
    furPatch,
    furBrush,
    appearancePatch,
    lineDrawing,
    point,
    template: enumOf(z, ids(model.templates)),
    workName: z.string().trim().min(1).max(WORK_NAME_LIMIT),
  };
}
