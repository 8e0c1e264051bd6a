// The installer hand-over on Windows: CreateFileW with CREATE_NEW in the
// temporary folder, CreateProcessW with a quoted command line.
#include "platform/installer_process.h"
#include "platform/windows/error_text.h"

#include <windows.h>

#include <string>

namespace fw::platform {

namespace {
using win::last_windows_error_text;
using win::windows_error_text;

// The empty case returns early because MultiByteToWideChar treats a length of 0 as an error. The
// explicit length keeps a terminating NUL out of the result.
std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

bool random_bytes(unsigned char* out, ULONG size) {
    // RtlGenRandom, exported by advapi32 as SystemFunction036
    using GenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);
    // Looked up once, on the first call. The module is not freed, so the function pointer stays
    // valid; a failed lookup stays null and makes each call return false.
    static GenRandom gen = [] {
        HMODULE module = LoadLibraryW(L"advapi32.dll");
        return module
                   ? reinterpret_cast<GenRandom>(reinterpret_cast<void*>(GetProcAddress(module, "SystemFunction036")))
                   : nullptr;
    }();
    return gen && gen(out, size);
}

// Quotes one argument by the rules CommandLineToArgvW reads back.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    // Without blanks or quotes an argument goes in as it is, backslashes included. An empty one
    // needs quotes, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line.push_back(L'"');
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote. Two of them and a quote become 2 * 2 +
        // 1 = 5 backslashes and the quote; before another character the two stay two.
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line.push_back(c);
    }
    line.append(backslashes * 2, L'\\');
    line.push_back(L'"');
}

}  // namespace

Result<std::string> write_new_temp_file(std::string_view prefix, std::string_view suffix, std::string_view bytes) {
    wchar_t folder[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // When the buffer is too small, GetTempPathW returns the size it needs, which is above
    // MAX_PATH here. On success the length leaves out the NUL and the folder ends in a backslash.
    if (length == 0 || length > MAX_PATH) return error_from_message(last_windows_error_text());
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char noise[6];
        if (!random_bytes(noise, sizeof noise)) return error_from_message("无法生成临时文件名");
        std::string name(prefix);
        for (unsigned char b : noise)
            name.push_back(kAlphabet[b % 62]);
        name += suffix;
        std::wstring path = std::wstring(folder, length) + widen(name);
        // CREATE_NEW fails when the name exists, so an existing file is not overwritten. Share
        // mode 0 keeps others from opening the file until it is closed.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            // Only a taken name is worth another try with fresh random bytes; other errors end the
            // call.
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return error_from_message(windows_error_text(error));
        }
        std::size_t written = 0;
        bool good = true;
        DWORD error = 0;
        while (written < bytes.size()) {
            // WriteFile counts in a DWORD, so large data goes out in pieces of at most 1 GiB: 2.5
            // GiB takes three. Empty data skips the loop and leaves an empty file.
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
            DWORD n = 0;
            if (!WriteFile(file, bytes.data() + written, chunk, &n, nullptr)) {
                good = false;
                error = GetLastError();
                break;
            }
            written += n;
        }
        if (good && !FlushFileBuffers(file)) {
            good = false;
            error = GetLastError();
        }
        // CloseHandle stands first so that it runs after a failed write too; the first error is
        // the one kept.
        if (!CloseHandle(file) && good) {
            good = false;
            error = GetLastError();
        }
        if (!good) {
            // Deleting comes after closing, since the open handle shares nothing. The error was
            // saved earlier because these calls can replace GetLastError().
            DeleteFileW(path.c_str());
            return error_from_message(windows_error_text(error));
        }
        return narrow(path);
    }
    return error_from_message("无法创建临时文件");
}

// Success means only that the process was started; nothing waits for it or reads its exit code.
Status start_detached(const std::string& program, const std::vector<std::string>& args) {
    std::wstring wide_program = widen(program);
    std::wstring line;
    append_quoted(line, wide_program);
    for (const auto& a : args) {
        line.push_back(L' ');
        append_quoted(line, widen(a));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program is passed by itself, so no search by name takes place, and again as the first
    // word of the line. CreateProcessW may write into the line, hence the mutable buffer.
    if (!CreateProcessW(wide_program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return error_from_message(last_windows_error_text());
    // Closing both handles doesn't end the process; it only gives up this side's references.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ok();
}

// The result is dropped, so a missing or locked file goes unreported.
void remove_file_quietly(const std::string& path) { DeleteFileW(widen(path).c_str()); }

}  // namespace fw::platform
