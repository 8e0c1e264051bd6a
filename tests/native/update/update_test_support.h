// Helpers of the updater's tests: a temporary folder, whole-file reads and
// writes, running a real outside tool (minisign, sha256sum) without a shell,
// and a release key made with Debian's minisign at test time.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sodium.h>

namespace fw::test_update {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "fw-update-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data()) ? tmpl : throw std::runtime_error("mkdtemp failed");
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (auto& c : out)
        c = static_cast<char>(gen() & 0xFF);
    return out;
}

inline std::string to_base64(std::string_view bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

// Runs a program (looked up in PATH) with stdin from /dev/null; answers its
// exit status (or -1).
inline int run(const std::vector<std::string>& argv, std::string* output = nullptr) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipefd[0]);
        ::dup2(pipefd[1], 1);
        ::dup2(pipefd[1], 2);
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0) return -1;
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A minisign key pair made with `minisign -G -W` in the folder.
struct MinisignKey {
    fs::path public_file, secret_file;
    std::string public_base64() const { return to_base64(read_file(public_file)); }
};

inline MinisignKey make_minisign_key(const fs::path& folder, const std::string& name) {
    MinisignKey key{folder / (name + ".pub"), folder / (name + ".key")};
    int rc = run({"minisign", "-G", "-W", "-f", "-p", key.public_file.string(), "-s", key.secret_file.string()});
    if (rc != 0) throw std::runtime_error("minisign -G failed");
    return key;
}

// Signs the file with `minisign -S` (prehashed) or `-S -l` (legacy), with the
// trusted comment when one is given; answers the signature file's text.
inline std::string minisign_sign(const MinisignKey& key, const fs::path& file, bool legacy,
                                 const std::string& trusted_comment = {}) {
    fs::path sig = file.string() + (legacy ? ".legacy.minisig" : ".minisig");
    std::vector<std::string> argv{"minisign", "-S",          "-s", key.secret_file.string(),
                                  "-m",       file.string(), "-x", sig.string()};
    if (legacy) argv.push_back("-l");
    if (!trusted_comment.empty()) {
        argv.push_back("-t");
        argv.push_back(trusted_comment);
    }
    std::string out;
    if (run(argv, &out) != 0) throw std::runtime_error("minisign -S failed: " + out);
    return read_file(sig);
}

// `minisign -V`'s verdict on the file and the signature text.
inline bool minisign_verifies(const MinisignKey& key, const fs::path& file, const std::string& signature_text,
                              const fs::path& scratch) {
    write_file(scratch, signature_text);
    return run({"minisign", "-V", "-p", key.public_file.string(), "-m", file.string(), "-x", scratch.string()}) == 0;
}

}  // namespace fw::test_update
