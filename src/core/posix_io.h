// File I/O through POSIX descriptors, in one place: the system's text for an
// errno value, reads, writes and polls that are retried when a signal
// interrupts them, and the atomic replacement of a file (new content in a
// temporary file beside the target, flushed to the disk, then renamed over
// it). Temporary files and folders are named ".tmp" followed by six random
// letters or digits, next to what they stand in for so that the final rename
// stays on one file system.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace fw::core {

inline constexpr const char* kTempPrefix = ".tmp";
inline constexpr const char* kPersistFailed = "failed to persist temporary file: ";

// The system's text for an errno value ("No such file or directory").
std::string errno_text(int err);

// One read(2), write(2) or poll(2), again as long as a signal interrupts it;
// the answer and errno are the call's own.
ssize_t read_some(int fd, void* buffer, std::size_t size);
ssize_t write_some(int fd, const void* bytes, std::size_t size);
int poll_some(pollfd* fds, nfds_t count, int timeout_ms);

// The bytes up to the end of `fd` (which the caller keeps and closes), or an
// errno value: EFBIG once more than `limit` bytes were read. The size of the
// file is never trusted: the read stops as soon as more than the limit has
// arrived (a file that grew after it was measured, a FIFO, a device).
std::expected<std::string, int> read_to_end(int fd, std::size_t limit = SIZE_MAX);

// Writes every byte (short writes continue where they stopped); an errno
// value on failure, ENOSPC for a write that made no progress.
std::expected<void, int> write_all(int fd, std::string_view bytes);

// Six characters from [A-Za-z0-9], from the system's secure random source.
std::string random_suffix(std::size_t length = 6);

// An open, newly created (exclusive) file inside `folder`, mode 0600 unless
// given (the process's umask applies to the mode).
struct TempFile {
    int fd = -1;
    std::filesystem::path path;
};
Result<TempFile> create_temp_file(const std::filesystem::path& folder, unsigned mode = 0600);

// Creates the parent folders, writes `bytes` to a new temporary file beside
// `path`, flushes it to the disk (a failed fsync or close fails the write),
// and replaces the target in one rename, then flushes the folder (best
// effort). On failure the temporary file is removed and the target keeps its
// previous content; a failed rename reads "failed to persist temporary file: "
// and the system's text, every other failure the system's text alone.
// The replaced content keeps a second name (".old" and six characters) through
// the rename, removed in the background afterwards (core/file_release.h).
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// The same for a file the user saves into a folder of their own choice (an
// export): the file is as readable as any other file they save (mode 0666
// less the umask), and the replaced content gets no second name, which
// nothing would remove from that folder if the process ended before its
// release.
Status write_user_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace fw::core
