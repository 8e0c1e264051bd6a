/*
 * Unpacks a zip held in memory in two passes: the first reads only the headers to count entries,
 * the second checks names and writes files. A file entry's name goes from raw bytes to UTF-8, is
 * split into components, and must pass the file name check in every component before its folders
 * are created. One byte budget is shared by all entries. The first error ends the work, and files
 * written before it stay in the folder.
 */
#include "core/zip_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <iconv.h>
#include <locale.h>

#include <fstream>
#include <memory>
#include <vector>

#include "core/file_name.h"
#include "core/posix_io.h"
#include "core/utf8.h"

namespace fw::core {

namespace fs = std::filesystem;

namespace {

// libarchive converts names through the thread's character type locale;
// under a UTF-8 locale it hands UTF-8-flagged names over as UTF-8 and
// unflagged names as their raw bytes, whatever the process locale is.
class Utf8ThreadLocale {
public:
    // The locale names differ between systems, so the first one that loads is used; with none, the
    // thread keeps its current locale.
    Utf8ThreadLocale() {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            locale_ = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
            if (locale_) break;
        }
        if (locale_) previous_ = uselocale(locale_);
    }
    // Switches back before freeing, since a locale still in use by the thread must not be freed.
    ~Utf8ThreadLocale() {
        if (locale_) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
    Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

private:
    locale_t locale_ = static_cast<locale_t>(0);
    locale_t previous_ = static_cast<locale_t>(0);
};

struct ArchiveReader {
    archive* handle = archive_read_new();
    ~ArchiveReader() { archive_read_free(handle); }
    std::string error() const {
        const char* text = archive_error_string(handle);
        return text ? text : "无法读取压缩包";
    }
};

// libarchive reads straight from `bytes` without copying them, so they must outlive the reader.
// The unique_ptr keeps a single owner for the handle, which the reader's destructor frees.
Result<std::unique_ptr<ArchiveReader>> open_zip(std::span<const std::uint8_t> bytes) {
    auto reader = std::make_unique<ArchiveReader>();
    archive_read_support_format_zip(reader->handle);
    if (archive_read_open_memory(reader->handle, bytes.data(), bytes.size()) != ARCHIVE_OK)
        return error_from_message(reader->error());
    return reader;
}

// Splits an entry name into the components of a path inside the folder, or
// fails when the name is absolute or climbs above the folder.
Result<std::vector<std::string>> enclosed_components(const std::string& name) {
    auto invalid = [] { return error_from_message("压缩包路径无效"); };
    if (name.empty() || name.find('\0') != std::string::npos) return invalid();
    if (name.front() == '/' || name.front() == '\\') return invalid();
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return invalid();
    std::vector<std::string> parts;
    // The depth must not fall below zero at any point: "a/../b" counts 1, 0, 1 and passes here,
    // while "a/../../b" reaches -1 and fails. "." and ".." stay in the list, and check_file_name
    // later refuses them for their leading dot.
    int depth = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return invalid();
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        if (!part.empty()) parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

std::optional<std::string> decode_gbk(std::string_view raw) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in(raw);
    // Three output bytes per input byte are enough, since a two-byte GBK character takes at most
    // three in UTF-8.
    std::string out(raw.size() * 3 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t src_left = in.size(), dst_left = out.size();
    std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1) || src_left != 0) return std::nullopt;
    out.resize(out.size() - dst_left);
    return out;
}

// Lowers `budget` by what this entry wrote, so the next entry gets only the rest.
Status copy_entry_data(archive* handle, const fs::path& target, std::uintmax_t& budget) {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return error_from_message(core::errno_text(errno));
    std::uintmax_t written = 0;
    std::vector<char> buffer(64 * 1024);
    // Reads at most one byte more than the budget allows, to tell "fits" from "too big".
    while (written <= budget) {
        // With a budget of 10 bytes, up to 11 are asked for in total; getting the eleventh proves
        // the entry too big, whatever size its header claims.
        std::uintmax_t room = budget - written + 1;
        std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(buffer.size(), room));
        la_ssize_t n = archive_read_data(handle, buffer.data(), want);
        if (n < 0) {
            const char* text = archive_error_string(handle);
            return error_from_message(text ? text : "无法读取压缩包");
        }
        if (n == 0) break;
        out.write(buffer.data(), n);
        if (!out) return error_from_message(core::errno_text(errno));
        written += static_cast<std::uintmax_t>(n);
    }
    // Closing flushes the stream's buffer, so a failed last write may show up only now.
    out.close();
    if (!out) return error_from_message(core::errno_text(errno));
    if (written > budget) return error_from_message("解压后不能超过 64 MB");
    budget -= written;
    return {};
}

}  // namespace

std::optional<std::string> zip_name_text(std::string_view raw) {
    if (is_valid_utf8(raw)) return std::string(raw);
    return decode_gbk(raw);
}

Status unpack_zip_limited(std::span<const std::uint8_t> bytes, const fs::path& folder) {
    // Declared before the readers so that it stays in force for the name conversions of both
    // passes.
    Utf8ThreadLocale utf8;
    archive_entry* entry = nullptr;
    {
        auto counter = FW_TRY(open_zip(bytes));
        std::size_t count = 0;
        while (true) {
            int rc = archive_read_next_header(counter->handle, &entry);
            if (rc == ARCHIVE_EOF) break;
            if (rc < ARCHIVE_WARN) return error_from_message(counter->error());
            // Folders and links count too; the 1,024th entry passes and the next one fails, before
            // anything is written.
            if (++count > kMaxZipEntries) return error_from_message("压缩包文件过多");
        }
    }

    auto reader = FW_TRY(open_zip(bytes));
    std::uintmax_t budget = kMaxUnpackedBytes;
    while (true) {
        int rc = archive_read_next_header(reader->handle, &entry);
        if (rc == ARCHIVE_EOF) break;
        if (rc < ARCHIVE_WARN) return error_from_message(reader->error());
        // A flagged name that is not UTF-8 comes back as null with a warning.
        const char* raw = archive_entry_pathname(entry);
        if (!raw) return error_from_message("文件名无效");
        auto name = zip_name_text(raw);
        if (!name) return error_from_message("文件名无效");
        auto parts = FW_TRY(enclosed_components(*name));
        auto type = archive_entry_filetype(entry);
        // Skipped only after the name was checked, so a folder or link whose path climbs out still
        // fails the archive.
        if (type == AE_IFDIR || type == AE_IFLNK || name->back() == '/' || name->back() == '\\') continue;
        if (type != AE_IFREG && type != 0) continue;  // devices, fifos and other specials
        if (parts.empty()) return error_from_message("压缩包路径无效");
        fs::path target = folder;
        for (const auto& part : parts) {
            FW_TRY(check_file_name(part));
            target /= text_path(part);
        }
        std::error_code ec;
        // Folder entries are skipped, so parents are made here from the file's own path; an
        // existing folder is no error.
        fs::create_directories(target.parent_path(), ec);
        if (ec) return error_from_message(ec.message());
        FW_TRY_VOID(copy_entry_data(reader->handle, target, budget));
    }
    return {};
}

}  // namespace fw::core
