// The thread bodies that are not built yet: each returns at once.
#include "app/thread_bodies.h"

namespace fw::windows {
void run_tracking_loop(shell::Shell&) {}
}  // namespace fw::windows
