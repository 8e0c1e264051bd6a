// The registry of the workshop's MCP tools: each tool's name, description,
// argument schema and what it does, registered in the order clients list
// them. Functions of the WorkshopTools instance `t` (see tools.js).

import {
  PAINT_LIMIT,
  WORK_LIMIT,
  defaultsOf,
  applyFurPatch,
  drawPart,
  editLayers,
  editTattoos,
  mergeAppearancePatch,
  paintFur,
  paintStrokes,
  resetSection,
  workName,
} from './workshop-tools.js';
import { copy } from '../../utils/values.js';

const strictObject = (z) => (fields) => z.object(fields).strict();

// Reading the guide and the draft, and the tools that reshape the whole cat.
export function registerDraftTools(t) {
  const { z } = t;
  const s = t.schemas;
  const obj = strictObject(z);
  t.tool('cat_get_guide', '读取小猫绘画说明、模板、部位和坐标规则。', true, s.none, () => t.guide());
  t.tool('cat_get_draft', '读取当前完整小猫草稿及版本。', true, s.none, (args, call) => {
    t.historyOf(call.workshop.draft).push(call.workshop.draft);
    return t.view(call.workshop);
  });
  t.tool(
    'cat_reset_template',
    '用指定内置模板重置草稿；省略 template 时恢复当前模板默认外观。',
    false,
    obj({ revision: s.revision, template: s.template.optional() }),
    (args, call) => {
      t.guard(call, args.revision);
      const draft = args.template ? t.model.createAppearance(args.template) : defaultsOf(t.model, call.workshop.draft);
      return t.commit(call, draft);
    },
  );
  t.tool(
    'cat_update_appearance',
    '修改配色、体型、长毛/短毛、眼睛表情、嘴巴、胡子、耳朵、自定义轮廓、尾巴和花色图层。对象局部合并，数组整体替换。',
    false,
    obj({ revision: s.revision, patch: s.appearancePatch }),
    (args, call) => {
      t.guard(call, args.revision);
      return t.commit(call, mergeAppearancePatch(t.model, call.workshop.draft, args.patch));
    },
  );
  t.tool(
    'cat_set_fur',
    '开启/关闭毛发，切换长毛 long、短毛 short，调整整体造型和毛根到毛尖渐变。两种毛发分别记忆设置。',
    false,
    obj({ revision: s.revision, patch: s.furPatch }),
    (args, call) => {
      t.guard(call, args.revision);
      return t.commit(call, applyFurPatch(t.model, call.workshop.draft, args.patch));
    },
  );
  t.tool(
    'cat_paint_fur',
    '在长毛或短毛上画渐变毛发、局部留长或修短。复用工坊笔刷插值、毛流方向与毛型，自动保留超出笔刷缓存的旧修毛效果。',
    false,
    obj({ revision: s.revision, strokes: z.array(s.furBrush).min(1).max(128) }),
    (args, call) => {
      t.guard(call, args.revision);
      return t.commit(call, paintFur(t.model, call.workshop.draft, args.strokes));
    },
  );
  t.tool(
    'cat_draw_part',
    '手绘或擦除头型、鼻子、嘴巴、左右耳和尾巴；自动启用对应的自定义形状。points=[] 清空。',
    false,
    obj({
      revision: s.revision,
      part: z.enum(['head', 'nose', 'mouth', 'earLeft', 'earRight', 'tail']),
      points: s.lineDrawing.optional(),
      erase: z.tuple([s.point, s.point]).optional(),
      radius: z.number().min(0.01).max(0.5).default(0.12),
    }),
    (args, call) => {
      t.guard(call, args.revision);
      return t.commit(call, drawPart(t.model, call.workshop.draft, args));
    },
  );
}

// Layers, tattoos, section resets, the history and paint strokes.
export function registerEditTools(t) {
  const { z } = t;
  const s = t.schemas;
  const obj = strictObject(z);
  const index = z.number().int().min(0);
  t.tool(
    'cat_edit_layers',
    '添加、局部修改、复制、镜像复制、移动排序或删除花色图层。后面的图层覆盖前面；index 从 0 开始。',
    false,
    obj({
      revision: s.revision,
      action: z.enum(['add', 'update', 'duplicate', 'mirror', 'move', 'delete', 'clear']),
      index: index.optional(),
      toIndex: index.optional(),
      layer: s.partialLayer.optional(),
    }),
    (args, call) => {
      t.guard(call, args.revision);
      const validate = (value) => t.parse(s.layer, value);
      return t.commit(call, editLayers(call.workshop.draft, args, validate));
    },
  );
  t.tool(
    'cat_edit_tattoos',
    '添加图片纹身，修改部位、UV 位置、大小、旋转、透明度或镜像，删除或清空纹身。图片使用 base64 data URL。',
    false,
    obj({
      revision: s.revision,
      action: z.enum(['add', 'update', 'delete', 'clear']),
      index: index.optional(),
      tattoo: s.partialTattoo.optional(),
    }),
    (args, call) => {
      t.guard(call, args.revision);
      const validate = (value) => t.parse(s.tattoo, value);
      return t.commit(call, editTattoos(call.workshop.draft, args, validate));
    },
  );
  t.tool(
    'cat_reset_section',
    '恢复眼睛、嘴巴、胡子、耳朵、鼻子、头型、身体、爪子、尾巴或当前毛发类型默认；清空毛色笔画、局部渐变、修毛、图层或纹身。',
    false,
    obj({
      revision: s.revision,
      section: z.enum([
        'eyes',
        'mouth',
        'whiskers',
        'ears',
        'nose',
        'head',
        'body',
        'paws',
        'tail',
        'fur',
        'paint',
        'gradient',
        'groom',
        'layers',
        'tattoos',
      ]),
    }),
    (args, call) => {
      t.guard(call, args.revision);
      return t.commit(call, resetSection(t.model, call.workshop.draft, args.section));
    },
  );
  t.tool(
    'cat_history',
    '撤销或重做草稿外观修改，保留本地收藏。历史记录保存在本次应用运行期间。',
    false,
    obj({ revision: s.revision, action: z.enum(['undo', 'redo']) }),
    (args, call) => {
      t.guard(call, args.revision);
      const history = t.historyOf(call.workshop.draft);
      const value = args.action === 'undo' ? history.undo() : history.redo();
      if (value === undefined) throw new Error(args.action === 'undo' ? '没有可撤销的修改。' : '没有可重做的修改。');
      call.historyStep = args.action;
      return t.commit(call, value, { recordHistory: false });
    },
  );
  t.tool(
    'cat_paint',
    '在小猫表面绘制彩色笔画。UV 坐标见 cat_get_guide。',
    false,
    obj({ revision: s.revision, strokes: z.array(s.stroke).max(PAINT_LIMIT), replace: z.boolean().default(false) }),
    (args, call) => {
      t.guard(call, args.revision);
      return t.commit(call, paintStrokes(call.workshop.draft, args.strokes, args.replace));
    },
  );
}

// The local works and applying the draft to the desktop cat.
export function registerWorkTools(t) {
  const { z } = t;
  const s = t.schemas;
  const obj = strictObject(z);
  t.tool(
    'cat_save_work',
    '把当前草稿另存为zozar的新作品。',
    false,
    obj({ revision: s.revision, name: s.workName }),
    (args, call) => {
      t.guard(call, args.revision);
      const works = call.workshop.works;
      if (works.length >= WORK_LIMIT) throw new Error('本地作品已满，请在zozar整理后再保存。');
      const work = { id: t.randomId(), name: workName(args.name), appearance: copy(call.workshop.draft) };
      return {
        ...t.commit(call, call.workshop.draft, { works: [...works, work] }),
        work: { id: work.id, name: work.name },
      };
    },
  );
  t.tool(
    'cat_manage_work',
    '读取本地作品完整外观、载入草稿、用草稿更新作品、改名、复制或删除。作品 id 来自 cat_get_draft。',
    false,
    obj({
      revision: s.revision,
      id: z.string().min(1).max(80),
      action: z.enum(['get', 'load', 'update', 'rename', 'duplicate', 'delete']),
      name: s.workName.optional(),
    }),
    (args, call) => t.manageWork(args, call),
  );
  t.tool(
    'cat_apply_draft',
    '把草稿应用为当前桌面小猫外观。',
    false,
    obj({ revision: s.revision }),
    async (args, call) => {
      t.guard(call, args.revision);
      await t.applyAppearance(copy(call.workshop.draft));
      return { applied: true, revision: call.workshop._revision };
    },
  );
}

// Each registered tool's listing: its JSON schema and hints.
export function describeTools(t, zodToJsonSchema) {
  for (const entry of t.registry.values()) {
    const inputSchema = zodToJsonSchema(entry.schema, { $refStrategy: 'none', target: 'jsonSchema7' });
    delete inputSchema.$schema;
    entry.info = {
      name: entry.name,
      description: entry.description,
      inputSchema,
      annotations: { readOnlyHint: entry.readOnly, destructiveHint: !entry.readOnly, openWorldHint: false },
    };
  }
}
