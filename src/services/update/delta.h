// The delta package: a gzip stream that rebuilds the new installer from the
// bytes of the running executable. Decompressed it holds the magic "FWD1", the
// output size N (u32 LE, 1..0x10000000) and records until N bytes are out:
// L (u32), L literal bytes, then, while output is still short, O and C (u32;
// C >= 256), a copy of old[O .. O+C]. The stream must end right after.
// The framing is checked in a first pass over the stream; the output is
// allocated only for a patch that passed it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace fw::services::update {

inline constexpr std::uint32_t kMaxDeltaOutput = 0x10000000;  // 256 MiB
inline constexpr std::uint32_t kMinDeltaCopy = 256;
inline constexpr const char* kInvalidDelta = "无效的增量包";

// The new bytes, exactly N long, or an error text ("无效的增量包" for a
// malformed package, the gzip reader's text for a broken or short stream).
Result<std::string> apply_delta(std::string_view old_bytes, std::string_view patch);

}  // namespace fw::services::update
