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
    WORK_NAME_LIMIT,
    copy,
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
import { createHistory } from '../pets/cat/workshop/history.js';

export const UNKNOWN_TOOL = '未知工坊工具';
export const REVISION_CONFLICT = '草稿版本冲突：请先调用 cat_get_draft，再基于最新草稿修改。';
const REVISION_HINT = '最近一次 cat_get_draft 或修改工具返回的 revision。版本冲突时重新读取后再修改。';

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
            ? { ...stroke, points: [...stroke.points.slice(0, 2), `[共 ${stroke.points.length} 个点，已省略]`, stroke.points.at(-1)] }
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

function ids(list) {
    return list.map((entry) => entry.id);
}

function enumOf(z, values) {
    return z.enum(values.length ? values : ['']);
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
        return { canUndo: Boolean(this.history && this.history.canUndo), canRedo: Boolean(this.history && this.history.canRedo) };
    }

    // --- schemas ---------------------------------------------------------------
    buildSchemas() {
        const { z, model } = this;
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

    // --- registry --------------------------------------------------------------
    tool(name, description, readOnly, shape, run) {
        this.registry.set(name, { name, description, readOnly, schema: shape, run });
    }

    register(zodToJsonSchema) {
        const { z } = this;
        const s = this.schemas;
        const obj = (fields) => z.object(fields).strict();
        this.tool('cat_get_guide', '读取小猫绘画说明、模板、部位和坐标规则。', true, s.none, () => this.guide());
        this.tool('cat_get_draft', '读取当前完整小猫草稿及版本。', true, s.none, (args, call) => {
            this.historyOf(call.workshop.draft).push(call.workshop.draft);
            return this.view(call.workshop);
        });
        this.tool(
            'cat_reset_template',
            '用指定内置模板重置草稿；省略 template 时恢复当前模板默认外观。',
            false,
            obj({ revision: s.revision, template: s.template.optional() }),
            (args, call) => {
                this.guard(call, args.revision);
                const draft = args.template ? this.model.createAppearance(args.template) : defaultsOf(this.model, call.workshop.draft);
                return this.commit(call, draft);
            },
        );
        this.tool(
            'cat_update_appearance',
            '修改配色、体型、长毛/短毛、眼睛表情、嘴巴、胡子、耳朵、自定义轮廓、尾巴和花色图层。对象局部合并，数组整体替换。',
            false,
            obj({ revision: s.revision, patch: s.appearancePatch }),
            (args, call) => {
                this.guard(call, args.revision);
                return this.commit(call, mergeAppearancePatch(this.model, call.workshop.draft, args.patch));
            },
        );
        this.tool(
            'cat_set_fur',
            '开启/关闭毛发，切换长毛 long、短毛 short，调整整体造型和毛根到毛尖渐变。两种毛发分别记忆设置。',
            false,
            obj({ revision: s.revision, patch: s.furPatch }),
            (args, call) => {
                this.guard(call, args.revision);
                return this.commit(call, applyFurPatch(this.model, call.workshop.draft, args.patch));
            },
        );
        this.tool(
            'cat_paint_fur',
            '在长毛或短毛上画渐变毛发、局部留长或修短。复用工坊笔刷插值、毛流方向与毛型，自动保留超出笔刷缓存的旧修毛效果。',
            false,
            obj({ revision: s.revision, strokes: z.array(s.furBrush).min(1).max(128) }),
            (args, call) => {
                this.guard(call, args.revision);
                return this.commit(call, paintFur(this.model, call.workshop.draft, args.strokes));
            },
        );
        this.tool(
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
                this.guard(call, args.revision);
                return this.commit(call, drawPart(this.model, call.workshop.draft, args));
            },
        );
        const index = z.number().int().min(0);
        this.tool(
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
                this.guard(call, args.revision);
                const validate = (value) => this.parse(s.layer, value);
                return this.commit(call, editLayers(call.workshop.draft, args, validate));
            },
        );
        this.tool(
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
                this.guard(call, args.revision);
                const validate = (value) => this.parse(s.tattoo, value);
                return this.commit(call, editTattoos(call.workshop.draft, args, validate));
            },
        );
        this.tool(
            'cat_reset_section',
            '恢复眼睛、嘴巴、胡子、耳朵、鼻子、头型、身体、爪子、尾巴或当前毛发类型默认；清空毛色笔画、局部渐变、修毛、图层或纹身。',
            false,
            obj({
                revision: s.revision,
                section: z.enum(['eyes', 'mouth', 'whiskers', 'ears', 'nose', 'head', 'body', 'paws', 'tail', 'fur', 'paint', 'gradient', 'groom', 'layers', 'tattoos']),
            }),
            (args, call) => {
                this.guard(call, args.revision);
                return this.commit(call, resetSection(this.model, call.workshop.draft, args.section));
            },
        );
        this.tool(
            'cat_history',
            '撤销或重做草稿外观修改，保留本地收藏。历史记录保存在本次应用运行期间。',
            false,
            obj({ revision: s.revision, action: z.enum(['undo', 'redo']) }),
            (args, call) => {
                this.guard(call, args.revision);
                const history = this.historyOf(call.workshop.draft);
                const value = args.action === 'undo' ? history.undo() : history.redo();
                if (value === undefined) throw new Error(args.action === 'undo' ? '没有可撤销的修改。' : '没有可重做的修改。');
                call.historyStep = args.action;
                return this.commit(call, value, { recordHistory: false });
            },
        );
        this.tool(
            'cat_paint',
            '在小猫表面绘制彩色笔画。UV 坐标见 cat_get_guide。',
            false,
            obj({ revision: s.revision, strokes: z.array(s.stroke).max(PAINT_LIMIT), replace: z.boolean().default(false) }),
            (args, call) => {
                this.guard(call, args.revision);
                return this.commit(call, paintStrokes(call.workshop.draft, args.strokes, args.replace));
            },
        );
        this.tool('cat_save_work', '把当前草稿另存为zozar的新作品。', false, obj({ revision: s.revision, name: s.workName }), (args, call) => {
            this.guard(call, args.revision);
            const works = call.workshop.works;
            if (works.length >= WORK_LIMIT) throw new Error('本地作品已满，请在zozar整理后再保存。');
            const work = { id: this.randomId(), name: workName(args.name), appearance: copy(call.workshop.draft) };
            return { ...this.commit(call, call.workshop.draft, { works: [...works, work] }), work: { id: work.id, name: work.name } };
        });
        this.tool(
            'cat_manage_work',
            '读取本地作品完整外观、载入草稿、用草稿更新作品、改名、复制或删除。作品 id 来自 cat_get_draft。',
            false,
            obj({
                revision: s.revision,
                id: z.string().min(1).max(80),
                action: z.enum(['get', 'load', 'update', 'rename', 'duplicate', 'delete']),
                name: s.workName.optional(),
            }),
            (args, call) => this.manageWork(args, call),
        );
        this.tool('cat_apply_draft', '把草稿应用为当前桌面小猫外观。', false, obj({ revision: s.revision }), async (args, call) => {
            this.guard(call, args.revision);
            await this.applyAppearance(copy(call.workshop.draft));
            return { applied: true, revision: call.workshop._revision };
        });

        for (const entry of this.registry.values()) {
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
                works[at] = { ...work, appearance: copy(call.workshop.draft), ...(args.name ? { name: workName(args.name) } : {}) };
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
