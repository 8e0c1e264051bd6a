// The steps of the process's start, for the start-up benchmarks: with
// FW_START_TIMING set, each step is written to stderr as
// "start-timing AT_MS STEP" (epoch milliseconds), to be laid beside the
// pages' own timings and the page scheme's request log.
#pragma once

namespace fw::core {

void note_start_step(const char* step);

}  // namespace fw::core
