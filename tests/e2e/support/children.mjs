// The processes a test file starts (X servers and their helpers, the app,
// the server double) end with the file's own process, however that ends:
// a file stopped on its time limit gets SIGTERM and runs no after hook, and
// what it left running would hold ports and displays and load the machine
// for the files after it.
const live = new Map();

// Keeps `child` until it exits; `group`: its whole process group goes with it.
export function owned(child, { group = false } = {}) {
  if (!child.pid) return child;
  live.set(child, group);
  child.once('exit', () => live.delete(child));
  return child;
}

process.on('exit', () => {
  for (const [child, group] of live) {
    try {
      process.kill(group ? -child.pid : child.pid, 'SIGKILL');
    } catch {}
  }
});
for (const [signal, number] of [
  ['SIGTERM', 15],
  ['SIGINT', 2],
  ['SIGHUP', 1],
])
  process.once(signal, () => process.exit(128 + number));
