// The fake native side of the main window that browser tests open pages
// over: it records every call as [name, args], answers what the main page
// asks at start (snapshot, startup, window.is_maximized), and hands every
// other command to the test's own answers.
//
//   snapshot   the state object (answered as a fresh copy each time), or a
//              function answering it
//   commands   { name: (args) => answer }: a test's own commands; an entry
//              also replaces the answers above; a thrown error rejects the
//              call with its message. Commands without an entry answer null.
//
// → { calls, handler, of(name) }: of(name) lists the args of the calls of one
//   command, in order.
export const SIGNED_OUT = Object.freeze({ ready: true, session: null, products: [], store: { products: [] } });
// The same against the production server, as the pet pages' tests read it.
export const SIGNED_OUT_PRODUCTION = Object.freeze({ ...SIGNED_OUT, authConfig: { apiEnvKey: 'production' } });

export function mainHost({ snapshot = SIGNED_OUT, commands = {} } = {}) {
  const calls = [];
  const handler = async (name, args) => {
    calls.push([name, args]);
    if (Object.hasOwn(commands, name)) return commands[name](args);
    switch (name) {
      case 'snapshot':
        return typeof snapshot === 'function' ? snapshot() : structuredClone(snapshot);
      case 'startup':
        return false;
      case 'window.is_maximized':
        return false;
      default:
        return null;
    }
  };
  const of = (name) => calls.filter(([n]) => n === name).map(([, args]) => args);
  return { calls, handler, of };
}

// The settings of the pet pages' tests: a read answers a copy of the stored
// section (the pet's, or one of `sections`; others are empty), a write is
// recorded in `saves` as { section, patch } and answers the patch.
export function petSettings({ pet, sections = {}, saves = [] }) {
  return (args) => {
    if (args.patch) {
      saves.push({ section: args.section, patch: args.patch });
      return args.patch;
    }
    if (args.section === 'pet') return structuredClone(pet);
    return structuredClone(sections[args.section] ?? {});
  };
}

// The answer of a `network` call from a table of { action: answer, or
// (data) => answer }; an action without an entry answers null.
export function answerFrom(table, { action, data }) {
  const answer = table[action];
  if (typeof answer === 'function') return answer(data);
  return answer === undefined ? null : answer;
}
