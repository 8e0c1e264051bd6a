// The workshop page's copy of the stored workshop section: the draft with its
// undo history, debounced saves that run one after another, and the handling
// of changes made elsewhere (the MCP tools) while the page edits.
//
// Storage writes the section only when the writer names the revision it read,
// so a save based on an old revision is refused; the page then takes the
// stored section as an external change and the user can undo it.

import { createHistory } from './history.js';

export const SAVE_DELAY_MS = 350;
export const AI_CONFLICT_MESSAGE = 'AI 已更新草稿，请基于最新小猫重试。';
export const AI_UPDATED_MESSAGE = 'AI 已更新小猫，可继续编辑或撤销。';

function copy(value) {
    return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

function conflictError(message = AI_CONFLICT_MESSAGE) {
    const error = new Error(message);
    error.conflict = true;
    return error;
}

function messageOf(error) {
    return String((error && error.message) || error || '操作失败');
}

// options:
//   api: { getCatWorkshop(), saveCatWorkshop(value, revision) }
//   normalize(section) -> {version, draft, works}   (normalizeWorkshop)
//   setTimer(fn, ms) / clearTimer(handle)             (injected clock)
//   onExternal(section)   the page refreshes preview, controls and works list
//   onWorksChanged(works) the host refreshes its coat cards
//   onMessage(text)       the workshop's message line
export function createWorkshopDraft(options) {
    const api = options.api;
    const normalize = options.normalize || ((value) => value);
    const setTimer = options.setTimer || ((fn, ms) => setTimeout(fn, ms));
    const clearTimer = options.clearTimer || ((handle) => clearTimeout(handle));
    const onExternal = options.onExternal || (() => {});
    const onWorksChanged = options.onWorksChanged || (() => {});
    const onMessage = options.onMessage || (() => {});

    let section = null;      // {version, draft, works}
    let revision = null;     // the revision the page last read or saved
    let history = null;
    let timer = null;
    let chain = Promise.resolve();
    let externalCount = 0;

    function accept(stored) {
        const { _revision, ...rest } = stored || {};
        revision = _revision === undefined ? null : _revision;
        section = normalize(rest);
    }

    function cancelTimer() {
        if (timer !== null) {
            clearTimer(timer);
            timer = null;
        }
    }

    function schedule() {
        cancelTimer();
        timer = setTimer(() => {
            timer = null;
            save().catch(() => {});
        }, SAVE_DELAY_MS);
    }

    // A change of the stored section made elsewhere (the "workshop" event,
    // or what a failed save found on re-reading).
    function external(stored) {
        cancelTimer();
        externalCount += 1;
        accept(stored);
        if (history) history.push(section.draft);
        else history = createHistory(section.draft);
        onExternal(copy(section));
        onWorksChanged(copy(section.works));
        onMessage(AI_UPDATED_MESSAGE);
    }

    async function reread() {
        const stored = await api.getCatWorkshop();
        if (stored && stored._revision !== revision) {
            external(stored);
            return true;
        }
        return false;
    }

    function save() {
        cancelTimer();
        if (!section) return Promise.reject(new Error('工坊尚未加载'));
        const value = copy(section);
        const seen = externalCount;
        const run = async () => {
            if (externalCount !== seen) throw conflictError();
            let stored;
            try {
                stored = await api.saveCatWorkshop(value, revision);
            } catch (error) {
                let changed = false;
                try {
                    changed = await reread();
                } catch {
                    // keep the original failure
                }
                const failure = changed ? conflictError(messageOf(error)) : new Error(messageOf(error));
                throw failure;
            }
            revision = stored && stored._revision !== undefined ? stored._revision : revision;
            onWorksChanged(copy(value.works));
            if (externalCount !== seen) throw conflictError();
            return copy(stored);
        };
        const link = chain.then(run, run);
        chain = link.catch(() => {});
        return link.catch((error) => {
            onMessage(messageOf(error));
            throw error;
        });
    }

    return {
        get loaded() {
            return section !== null;
        },
        get section() {
            return copy(section);
        },
        get draft() {
            return section ? copy(section.draft) : null;
        },
        get revision() {
            return revision;
        },
        get canUndo() {
            return Boolean(history && history.canUndo);
        },
        get canRedo() {
            return Boolean(history && history.canRedo);
        },
        get externalChanges() {
            return externalCount;
        },
        // First show: read the section and start a fresh history.
        async load() {
            const stored = await api.getCatWorkshop();
            accept(stored);
            history = createHistory(section.draft);
            return copy(section);
        },
        // An edit of the draft: `change` is the new draft or a function that
        // mutates a copy of the current one.
        edit(change) {
            if (!section) return null;
            let next = copy(section.draft);
            if (typeof change === 'function') next = change(next) ?? next;
            else next = copy(change);
            section = normalize({ ...section, draft: next });
            history.push(section.draft);
            schedule();
            return copy(section.draft);
        },
        // An appearance handed over before (or while) the workshop is shown
        // replaces the draft with a fresh history.
        replaceDraft(appearance) {
            if (!section) return null;
            section = normalize({ ...section, draft: copy(appearance) });
            history = createHistory(section.draft);
            schedule();
            return copy(section.draft);
        },
        // Replaces the works list (the editor's work operations); saves at once.
        setWorks(works) {
            if (!section) return Promise.reject(new Error('工坊尚未加载'));
            section = normalize({ ...section, works: copy(works) });
            return save();
        },
        undo() {
            if (!history) return undefined;
            const value = history.undo();
            if (value === undefined) return undefined;
            section = normalize({ ...section, draft: value });
            schedule();
            return copy(section.draft);
        },
        redo() {
            if (!history) return undefined;
            const value = history.redo();
            if (value === undefined) return undefined;
            section = normalize({ ...section, draft: value });
            schedule();
            return copy(section.draft);
        },
        save,
        external,
        // Hiding the workshop saves at once when the section was loaded.
        hide() {
            if (!section) return Promise.resolve(null);
            return save().catch(() => null);
        },
    };
}
