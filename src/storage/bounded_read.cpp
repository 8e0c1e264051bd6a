/*
 * Hands the descriptor and the limit unchanged to the core reader.
 */
#include "storage/bounded_read.h"

#include "core/posix_io.h"

namespace fw::storage {

std::expected<std::string, int> read_all_bounded(int fd, std::size_t limit) { return core::read_to_end(fd, limit); }

}  // namespace fw::storage
