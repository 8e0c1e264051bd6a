// Reading a whole file through a descriptor without trusting its size: the
// read stops as soon as more than the limit has arrived (a file that grew
// after it was measured, a FIFO, a device).
#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace fw::storage {

// The bytes up to the end of `fd` (which the caller keeps and closes), or an
// errno value: EFBIG once more than `limit` bytes were read.
std::expected<std::string, int> read_all_bounded(int fd, std::size_t limit);

}  // namespace fw::storage
