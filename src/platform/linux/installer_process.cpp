/*
 * Writes bytes to a new executable temporary file and starts programs in a process group of their
 * own. The functions share no state: the path that write_new_temp_file returns is what a caller
 * can hand to start_detached or remove_file_quietly.
 */
#include "platform/installer_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/posix_io.h"

extern char** environ;

namespace fw::platform {

namespace {
std::string temp_folder() {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. Trailing slashes are dropped below, but a lone "/" stays.
    std::string folder = dir && *dir ? dir : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

using core::errno_text;
}  // namespace

Result<std::string> write_new_temp_file(std::string_view prefix, std::string_view suffix, std::string_view bytes) {
    std::string path = temp_folder() + "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
    // mkostemps opens with O_CREAT | O_EXCL, mode 0600, six random characters
    int fd = ::mkostemps(path.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) return error_from_message(errno_text(errno));
    // Removes the partial file. The error arrives as an argument, read before close or unlink can
    // overwrite errno.
    auto fail = [&](int error) -> Result<std::string> {
        ::close(fd);
        ::unlink(path.c_str());
        return error_from_message(errno_text(error));
    };
    if (auto written = core::write_all(fd, bytes); !written) return fail(written.error());
    // The 0600 file gains the execute bit, still for the owner alone.
    if (::fchmod(fd, S_IRWXU) != 0) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    // Not routed through `fail`, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(path.c_str());
        return error_from_message(errno_text(error));
    }
    return path;
}

Status start_detached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // its own process group, so the installer outlives our exit and signals
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns its error number; errno is not where to look.
    if (rc != 0) return error_from_message(errno_text(rc));
    return ok();
}

void remove_file_quietly(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace fw::platform
