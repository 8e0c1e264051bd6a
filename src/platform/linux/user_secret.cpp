#include "platform/linux/user_secret.h"

#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/posix_io.h"

namespace fw::platform::linux_ {

namespace {

constexpr std::size_t kKeyBytes = crypto_secretbox_KEYBYTES;

// "what：path：" and the system's text for errno.
std::string key_error(const std::string& what, const std::filesystem::path& path) {
    return what + "：" + path.string() + "：" + core::errno_text(errno);
}

Result<std::string> read_key(const std::filesystem::path& path) {
    // O_NONBLOCK: a FIFO in the key's place must not hold the start
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return error_from_message(key_error("无法读取登录密钥", path));
    struct stat info {};
    std::string key(kKeyBytes + 1, '\0');
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        got = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (got != static_cast<ssize_t>(kKeyBytes)) return error_from_message("登录密钥无效：" + path.string());
    key.resize(kKeyBytes);
    return key;
}

// Writes a fresh key to a private temporary file beside the target and links
// it into place, so the key file appears whole or not at all, and an existing
// one (another instance was quicker) is never replaced.
Result<std::string> create_key(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return error_from_message("无法创建登录密钥目录：" + ec.message());
    std::string key(kKeyBytes, '\0');
    randombytes_buf(key.data(), key.size());

    std::string temp = (path.parent_path() / (".key-XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return error_from_message(key_error("无法创建登录密钥", path));
    bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                   ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        sodium_memzero(key.data(), key.size());
        return error_from_message(key_error("无法写入登录密钥", path));
    }
    int linked = ::link(temp.c_str(), path.c_str());
    int link_errno = errno;
    ::unlink(temp.c_str());
    if (linked != 0) {
        sodium_memzero(key.data(), key.size());
        if (link_errno == EEXIST) return read_key(path);
        errno = link_errno;
        return error_from_message(key_error("无法创建登录密钥", path));
    }
    return key;
}

class SecretBox final : public UserSecret {
public:
    explicit SecretBox(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}

    std::string scheme() const override { return "secretbox"; }

    Result<std::string> seal(std::string_view plain) override {
        std::string key = FW_TRY(load_or_create_key(key_file_));
        std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
        auto* bytes = reinterpret_cast<unsigned char*>(out.data());
        randombytes_buf(bytes, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                              plain.size(), bytes, reinterpret_cast<const unsigned char*>(key.data()));
        sodium_memzero(key.data(), key.size());
        return out;
    }

    Result<std::string> open(std::string_view sealed) override {
        if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
            return error_from_message("登录凭据已损坏");
        std::error_code ec;
        if (!std::filesystem::exists(key_file_, ec)) return error_from_message("登录密钥不存在：" + key_file_.string());
        std::string key = FW_TRY(read_key(key_file_));
        const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
        std::string plain(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
        int rc = crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.data()), bytes + crypto_secretbox_NONCEBYTES,
            sealed.size() - crypto_secretbox_NONCEBYTES, bytes, reinterpret_cast<const unsigned char*>(key.data()));
        sodium_memzero(key.data(), key.size());
        if (rc != 0) return error_from_message("登录凭据无法解密");
        return plain;
    }

private:
    std::filesystem::path key_file_;
};

}  // namespace

std::filesystem::path default_key_file() {
    if (const char* set = std::getenv("FERNWICK_SESSION_KEY_FILE"); set && *set) return set;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "fernwick" / "session.key";
    std::filesystem::path home;
    if (const char* env = std::getenv("HOME"); env && *env)
        home = env;
    else if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        home = entry->pw_dir;
    return home / ".config" / "fernwick" / "session.key";
}

Result<std::string> load_or_create_key(const std::filesystem::path& key_file) {
    if (sodium_init() < 0) return error_from_message("无法初始化加密库");
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(key_file, ec))) return read_key(key_file);
    return create_key(key_file);
}

}  // namespace fw::platform::linux_

namespace fw::platform {

std::unique_ptr<UserSecret> make_user_secret(const std::filesystem::path& key_file) {
    return std::make_unique<linux_::SecretBox>(key_file.empty() ? linux_::default_key_file() : key_file);
}

}  // namespace fw::platform
