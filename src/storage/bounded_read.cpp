#include "storage/bounded_read.h"

#include <cerrno>
#include <unistd.h>

namespace fw::storage {

std::expected<std::string, int> read_all_bounded(int fd, std::size_t limit) {
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(errno);
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > limit) return std::unexpected(EFBIG);
    }
}

}  // namespace fw::storage
