// The workshop's MCP tools: the registry of the 15 tools with their strict
// argument schemas, and what each does to the workshop section. The
// dispatcher (bridge/mcp) reads the section, runs a tool against it and
// writes what the tool left as its pending save.
//
// Dependencies are passed in: `z` and `zodToJsonSchema` (the schema library
// and its converter), the cat `model` (templates, ranges and normalisers, see
// cat-model.js), `applyAppearance` (the desktop cat's appearance setter) and
// `randomId` (new work ids).

import {
  DEFAULT_WORK_NAME,
  GRADIENT_PAINT_LIMIT,
  LAYER_LIMIT,
  PAINT_LIMIT,
  TATTOO_LIMIT,
  WORK_LIMIT,
  workName,
} from './workshop-tools.js';
import { createHistory } from '../pets/cat/workshop/history.js';
import { buildToolSchemas } from './tool-schemas.js';
import { registerDraftTools, registerEditTools, registerWorkTools, describeTools } from './tool-registry.js';
import { copy } from '../../utils/values.js';

export const UNKNOWN_TOOL = '未知工坊工具';
export const REVISION_CONFLICT = '草稿版本冲突：请先调用 cat_get_draft，再基于最新草稿修改。';

const GUIDE_INSTRUCTIONS = [
  '先调用 cat_get_draft 读取当前草稿；除非用户要求重置，否则保留用户已有的设计，只修改需要改的部分。',
  '颜色统一使用 #RRGGBB；cat_update_appearance 对对象做局部合并、对数组整体替换；cat_edit_layers 逐个编辑花色图层，index 从 0 开始。',
  'cat_set_fur 切换长毛 long / 短毛 short，并分别记忆两种毛发的设置。',
  'cat_paint_fur 的 mode 为 gradient（渐变，需要 rootColor 和 tipColor）、grow（留长）或 trim（修短）；strength 为修毛力度，colorStrength 为着色强度；lockStyle 为毛型，direction 为部位模型局部坐标的三维毛流方向。',
  '笔画使用部位表面的 UV 坐标 u、v（0..1，u 在接缝处环绕），不是屏幕像素。',
  'cat_paint 默认追加笔画，replace 为 true 时替换全部；最多 128 笔，每笔最多 256 个点。',
  'cat_draw_part 绘制 head/nose/mouth/earLeft/earRight/tail，坐标范围 -1.3..1.3，x 向右、y 向上；头型和鼻子必须围住中心；嘴巴可用 null 分隔多段折线；尾巴从尾根画到尾尖；points=[] 清空；erase 与 radius 擦除线段。',
  'cat_edit_tattoos 使用 PNG/JPEG/WebP 的 base64 data URL，一次添加一张。',
  'cat_reset_section 恢复默认或清空笔画、图层和纹身（fur 只重置当前毛发类型，groom 清除局部毛长、毛型和方向）；cat_history 撤销或重做本次应用运行中的修改；cat_manage_work 读取、载入、更新、改名、复制或删除本地作品。',
  '每次修改都会自动保存到草稿，cat_save_work 另存为新作品；下一次修改请使用修改工具返回的 revision。',
];

// Keeps results readable for a client: large members (tattoo pictures, baked
// grooming maps, long point lists) are summarised. What is stored is untouched.
export function summarizeAppearance(appearance) {
  if (!appearance || typeof appearance !== 'object') return appearance;
  const out = copy(appearance);
  if (Array.isArray(out.tattoos)) {
    out.tattoos = out.tattoos.map((tattoo) => {
      if (!tattoo || typeof tattoo.image !== 'string') return tattoo;
      const kind = (/^data:(image\/[a-z]+)/i.exec(tattoo.image) || [])[1] || 'image';
      return { ...tattoo, image: `[${kind} 图片，${tattoo.image.length} 字符，已省略]` };
    });
  }
  const summarizePoints = (stroke) =>
    stroke && Array.isArray(stroke.points) && stroke.points.length > 32
      ? {
          ...stroke,
          points: [...stroke.points.slice(0, 2), `[共 ${stroke.points.length} 个点，已省略]`, stroke.points.at(-1)],
        }
      : stroke;
  if (Array.isArray(out.paint)) out.paint = out.paint.map(summarizePoints);
  if (out.fur && typeof out.fur === 'object') {
    const fur = out.fur;
    for (const key of ['groomBase', 'groomFlowBase', 'groomLockBase', 'groomDirectionBase']) {
      if (fur[key] && typeof fur[key] === 'object') {
        fur[key] = Object.fromEntries(Object.keys(fur[key]).map((part) => [part, '[64×64 修毛贴图，已省略]']));
      }
    }
    if (Array.isArray(fur.gradientPaint)) fur.gradientPaint = fur.gradientPaint.map(summarizePoints);
    if (Array.isArray(fur.groom) && fur.groom.length > 24) {
      fur.groom = `[${fur.groom.length} 个修毛笔触，已省略]`;
    }
  }
  return out;
}

function describeIssues(error) {
  const issues = (error && error.issues) || [];
  if (!issues.length) return String((error && error.message) || '参数无效');
  return issues.map((issue) => `${issue.path.length ? issue.path.join('.') : '参数'}: ${issue.message}`).join('; ');
}

export class WorkshopTools {
  constructor({ z, zodToJsonSchema, model, applyAppearance, randomId }) {
    this.z = z;
    this.model = model;
    this.applyAppearance = applyAppearance || (async () => {});
    this.randomId = randomId || (() => globalThis.crypto.randomUUID());
    this.history = null;
    this.registry = new Map();
    this.schemas = this.buildSchemas();
    this.register(zodToJsonSchema);
  }

  // One history of drafts for the page's whole run, created on first use.
  historyOf(draft) {
    if (!this.history) this.history = createHistory(draft);
    return this.history;
  }

  historyState() {
    return {
      canUndo: Boolean(this.history && this.history.canUndo),
      canRedo: Boolean(this.history && this.history.canRedo),
    };
  }

  // --- schemas ---------------------------------------------------------------
  buildSchemas() {
    return buildToolSchemas(this.z, this.model);
  }

  // --- registry --------------------------------------------------------------
  tool(name, description, readOnly, shape, run) {
    this.registry.set(name, { name, description, readOnly, schema: shape, run });
  }

  register(zodToJsonSchema) {
    registerDraftTools(this);
    registerEditTools(this);
    registerWorkTools(this);
    describeTools(this, zodToJsonSchema);
  }

  get infos() {
    return Array.from(this.registry.values(), (entry) => entry.info);
  }

  parse(schema, value) {
    const parsed = schema.safeParse(value);
    if (!parsed.success) throw new Error(describeIssues(parsed.error));
    return parsed.data;
  }

  // Validates the arguments of tool `name` (throws the validator's message).
  prepare(name, args) {
    const entry = this.registry.get(name);
    if (!entry) throw new Error(UNKNOWN_TOOL);
    return { entry, args: this.parse(entry.schema, args === undefined || args === null ? {} : args) };
  }

  // --- helpers of the writing tools -----------------------------------------------
  guard(call, revision) {
    if (call.workshop._revision !== revision) throw new Error(REVISION_CONFLICT);
    this.historyOf(call.workshop.draft).push(call.workshop.draft);
  }

  // Records the pending save and answers the common result of a write.
  commit(call, draft, { works, recordHistory = true } = {}) {
    const value = this.model.normalizeWorkshop({
      version: 1,
      draft,
      works: works !== undefined ? works : call.workshop.works,
    });
    call.pending = { value, revision: call.workshop._revision, recordHistory };
    call.workshop = { ...value, _revision: call.workshop._revision };
    return this.view(call.workshop);
  }

  view(workshop) {
    return {
      revision: workshop._revision,
      draft: summarizeAppearance(workshop.draft),
      works: workshop.works.map((work) => ({ id: work.id, name: work.name })),
      history: this.historyState(),
    };
  }

  manageWork(args, call) {
    const works = copy(call.workshop.works);
    const at = works.findIndex((work) => work.id === args.id);
    if (at < 0) throw new Error('作品不存在，请重新读取列表。');
    const work = works[at];
    if (args.action === 'get') {
      return { revision: call.workshop._revision, work: { ...work, appearance: summarizeAppearance(work.appearance) } };
    }
    this.guard(call, args.revision);
    switch (args.action) {
      case 'load':
        return this.commit(call, work.appearance, { works });
      case 'update':
        works[at] = {
          ...work,
          appearance: copy(call.workshop.draft),
          ...(args.name ? { name: workName(args.name) } : {}),
        };
        return this.commit(call, call.workshop.draft, { works });
      case 'rename':
        if (!args.name) throw new Error('请提供作品 name。');
        works[at] = { ...work, name: workName(args.name) };
        return this.commit(call, call.workshop.draft, { works });
      case 'delete':
        works.splice(at, 1);
        return this.commit(call, call.workshop.draft, { works });
      case 'duplicate': {
        if (works.length >= WORK_LIMIT) throw new Error('本地作品已满。');
        const name = args.name ? workName(args.name) : workName(`${work.name} 副本`);
        works.push({ id: this.randomId(), name, appearance: copy(work.appearance) });
        return this.commit(call, call.workshop.draft, { works });
      }
      default:
        throw new Error('未知的作品操作');
    }
  }

  guide() {
    const m = this.model;
    return {
      templates: m.templates.map(({ id, name }) => ({ id, name })),
      parts: m.regions,
      colors: [...m.colorControls, { id: 'eyeLeft', label: '异瞳左眼' }, { id: 'eyeRight', label: '异瞳右眼' }],
      shape: m.shapeControls,
      fur: m.furFields.long,
      shortFur: m.furFields.short,
      furGradient: m.furGradient,
      furStyles: m.furStyles,
      spotShapes: m.spotShapes,
      mouthStyles: m.mouthStyles.map(({ id, label }) => ({ id, label })),
      mouthPosition: m.mouthLimits,
      eyeExpressions: m.eyeExpressions,
      whiskers: { count: [1, 5], length: m.whiskers.length, thickness: m.whiskers.thickness },
      tailPresets: m.tailPresets,
      tailControls: m.tailControls,
      lockStyles: m.lockStyles,
      limits: { paint: PAINT_LIMIT, gradientPaint: GRADIENT_PAINT_LIMIT, layers: LAYER_LIMIT, tattoos: TATTOO_LIMIT },
      instructions: GUIDE_INSTRUCTIONS,
      example: {
        patch: {
          colors: { fur: '#fff4df', earInner: '#f6a0b0' },
          layers: [{ part: 'body', u: 0.25, v: 0.5, rx: 0.12, ry: 0.16, color: '#e5a24c', shape: 'heart' }],
        },
      },
    };
  }
}

export { DEFAULT_WORK_NAME };
