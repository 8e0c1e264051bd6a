/*
 * Prints the wall-clock time and a step name to stderr, or returns at once when the switch is
 * unset.
 */
#include "core/start_timing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace fw::core {

void note_start_step(const char* step) {
    // Looked up once, at the first call; setting the variable later changes nothing.
    static const bool on = std::getenv("FW_START_TIMING") != nullptr;
    if (!on) return;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::fprintf(stderr, "start-timing %lld %s\n", static_cast<long long>(ms), step);
}

}  // namespace fw::core
