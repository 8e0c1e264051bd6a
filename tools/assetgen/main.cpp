// fernwick_assetgen: builds the embedded asset table.
//
//   fernwick_assetgen --web DIR --node-modules DIR --out-cpp FILE --out-bin FILE
//                     [--cache DIR] [--write-vendor DIR] [--extra DIR]
//
// Takes every file of the front-end folder (web/, except a stale vendor/
// folder) and of the build's generated front-end files (--extra, e.g. the
// synthesised sound clips, laid out like web/), adds the page libraries from node_modules under /vendor/, prepares
// each HTML page (bridge script first in the body, its content security
// policy in the head), compresses every file with Brotli, adds the empty
// marker "/.generated", builds the perfect-hash index and writes a C++ source
// with the entries plus the blob of compressed streams it includes.
// Outputs are rewritten only when their content changes; with --cache, the
// compressed stream of a file whose bytes did not change is reused.
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/assets/asset_table.h"
#include "app/assets/page_build.h"

namespace fs = std::filesystem;
using namespace fw::app::assets;

namespace {

struct Entry {
    std::string key;
    std::string bytes;
    std::vector<std::uint8_t> stream;
};

[[noreturn]] void die(const std::string& message) {
    std::cerr << "fernwick_assetgen: " << message << "\n";
    std::exit(1);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_if_changed(const fs::path& path, const std::string& content) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == content) return;
    }
    fs::create_directories(path.parent_path(), ec);
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) die("cannot write " + tmp.string());
        out << content;
        if (!out) die("cannot write " + tmp.string());
    }
    fs::rename(tmp, path, ec);
    if (ec) die("cannot write " + path.string() + ": " + ec.message());
}

std::string generic(const fs::path& p) { return p.generic_string(); }

bool skipped_name(const std::string& name) {
    return name.ends_with(".swp") || name.ends_with("~") || name == ".DS_Store" || name == "Thumbs.db";
}

// --- the page libraries ------------------------------------------------------

void require_version(const fs::path& modules, const std::string& package, const std::string& prefix) {
    fs::path manifest = modules / package / "package.json";
    if (!fs::exists(manifest)) die("missing " + manifest.string() + " (run npm ci)");
    auto json = nlohmann::json::parse(read_file(manifest), nullptr, false);
    std::string version = json.is_object() && json.contains("version") && json["version"].is_string()
                              ? json["version"].get<std::string>()
                              : "";
    if (!version.starts_with(prefix)) die(package + " is " + version + ", the pages need " + prefix + "* (run npm ci)");
}

// Rewrites the bare "zod/v3" imports of the converter to the vendored copy.
std::string relink_zod_imports(std::string text, const std::string& key) {
    const std::string target = "/vendor/zod/v3/index.js";
    int depth = static_cast<int>(std::count(key.begin(), key.end(), '/')) - 1;  // folders below the root
    std::string relative;
    for (int i = 0; i < depth; ++i)
        relative += "../";
    relative += target.substr(1);
    for (const char* quote : {"\"", "'"}) {
        std::string from = std::string(quote) + "zod/v3" + quote;
        std::string to = std::string(quote) + relative + quote;
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

void add_tree(std::vector<Entry>& entries, const fs::path& from, const std::string& key_prefix, bool zod_imports) {
    if (!fs::is_directory(from)) die("missing " + from.string() + " (run npm ci)");
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(from))
        if (item.is_regular_file() && item.path().extension() == ".js") files.push_back(item.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string key = key_prefix + generic(fs::relative(file, from));
        std::string bytes = read_file(file);
        if (zod_imports) bytes = relink_zod_imports(std::move(bytes), key);
        entries.push_back({key, std::move(bytes), {}});
    }
}

void add_file(std::vector<Entry>& entries, const fs::path& from, const std::string& key) {
    if (!fs::is_regular_file(from)) die("missing " + from.string() + " (run npm ci)");
    entries.push_back({key, read_file(from), {}});
}

void add_vendor(std::vector<Entry>& entries, const fs::path& modules) {
    require_version(modules, "three", "0.128.0");
    require_version(modules, "three-r187", "0.187.0");
    require_version(modules, "matter-js", "0.20.0");
    require_version(modules, "zod", "3.25.");
    require_version(modules, "zod-to-json-schema", "3.25.");

    // three.js r128 as classic scripts (global THREE) with its glTF loader.
    add_file(entries, modules / "three/build/three.min.js", "/vendor/three/three.min.js");
    add_file(entries, modules / "three/examples/js/loaders/GLTFLoader.js", "/vendor/three/GLTFLoader.js");
    // the name the accessory model loader appends on demand
    add_file(entries, modules / "three/examples/js/loaders/GLTFLoader.js", "/vendor/three/gltf-loader.js");
    add_file(entries, modules / "three/LICENSE", "/vendor/three/LICENSE");
    // three.js r187 as ES modules: three.module.js imports ./three.core.js.
    add_file(entries, modules / "three-r187/build/three.module.js", "/vendor/three-module/three.module.js");
    add_file(entries, modules / "three-r187/build/three.core.js", "/vendor/three-module/three.core.js");
    add_file(entries, modules / "three-r187/LICENSE", "/vendor/three-module/LICENSE");
    // matter-js as a classic script (global Matter).
    add_file(entries, modules / "matter-js/build/matter.min.js", "/vendor/matter.min.js");
    add_file(entries, modules / "matter-js/LICENSE", "/vendor/matter-js.LICENSE");
    // zod 3 and its JSON-schema converter: both ship browser-ready ES module
    // trees with relative imports; /vendor/zod.js is the one module pages
    // import.
    add_file(entries, modules / "zod/index.js", "/vendor/zod/index.js");
    add_tree(entries, modules / "zod/v3", "/vendor/zod/v3/", false);
    add_file(entries, modules / "zod/LICENSE", "/vendor/zod/LICENSE");
    add_tree(entries, modules / "zod-to-json-schema/dist/esm", "/vendor/zod-to-json-schema/", true);
    add_file(entries, modules / "zod-to-json-schema/LICENSE", "/vendor/zod-to-json-schema/LICENSE");
    entries.push_back({"/vendor/zod.js",
                       "// zod 3 with its JSON-schema converter, as one module.\n"
                       "export * from './zod/v3/external.js';\n"
                       "export { z, default } from './zod/index.js';\n"
                       "export { zodToJsonSchema } from './zod-to-json-schema/index.js';\n",
                       {}});
}

// --- references ---------------------------------------------------------------
// A page or module that names an asset the table does not hold gets a 404 at
// run time; the build says so up front (a warning: work in progress may name
// files that come later).

std::string resolve_reference(const std::string& from_key, std::string ref) {
    if (auto cut = ref.find_first_of("?#"); cut != std::string::npos) ref = ref.substr(0, cut);
    std::string path = ref.starts_with('/') ? ref : from_key.substr(0, from_key.rfind('/') + 1) + ref;
    std::vector<std::string> parts;
    std::size_t at = 1;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        std::string part = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (part != "." && !(part.empty() && slash != std::string::npos)) {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

bool local_reference(const std::string& ref) {
    if (ref.empty() || ref.starts_with('#') || ref.starts_with("//")) return false;
    if (!(ref.starts_with("./") || ref.starts_with("../") || ref.starts_with('/'))) {
        // A bare relative name ("bowl.css") in HTML attributes; anything with a
        // scheme ("https:", "data:", "blob:") is not ours.
        auto colon = ref.find(':');
        auto slash = ref.find('/');
        if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return false;
    }
    return ref.find("${") == std::string::npos;
}

std::vector<std::string> module_references(const std::string& text) {
    std::vector<std::string> refs;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char q = text[i];
        if (q != '\'' && q != '"') continue;
        std::size_t end = text.find(q, i + 1);
        if (end == std::string::npos) break;
        std::size_t back = i;
        while (back > 0 && std::isspace(static_cast<unsigned char>(text[back - 1])))
            --back;
        if (back > 0 && text[back - 1] == '(') {
            --back;
            while (back > 0 && std::isspace(static_cast<unsigned char>(text[back - 1])))
                --back;
        }
        auto word_before = [&](std::string_view w) {
            return back >= w.size() && text.compare(back - w.size(), w.size(), w) == 0 &&
                   (back == w.size() || !(std::isalnum(static_cast<unsigned char>(text[back - w.size() - 1])) ||
                                          text[back - w.size() - 1] == '_' || text[back - w.size() - 1] == '.'));
        };
        std::string value = text.substr(i + 1, end - i - 1);
        if ((word_before("from") || word_before("import")) && value.find('\n') == std::string::npos &&
            (value.starts_with("./") || value.starts_with("../") || value.starts_with('/')))
            refs.push_back(value);
        i = end;
    }
    return refs;
}

std::vector<std::string> html_references(const std::string& html) {
    std::vector<std::string> refs;
    for (std::string_view attr : {"src=", "href="}) {
        for (std::size_t at = html.find(attr); at != std::string::npos; at = html.find(attr, at + 1)) {
            if (at > 0 && !std::isspace(static_cast<unsigned char>(html[at - 1]))) continue;
            std::size_t v = at + attr.size();
            if (v >= html.size() || (html[v] != '"' && html[v] != '\'')) continue;
            std::size_t end = html.find(html[v], v + 1);
            if (end == std::string::npos) break;
            refs.push_back(html.substr(v + 1, end - v - 1));
        }
    }
    return refs;
}

void warn_missing_references(const std::vector<Entry>& entries) {
    std::set<std::string> keys;
    for (const auto& e : entries)
        keys.insert(e.key);
    auto exists = [&](const std::string& p) {
        return keys.count(p) || keys.count(p + ".html") || keys.count(p + "/index.html") ||
               (p.ends_with('/') && keys.count(p + "index.html")) || p == "/";
    };
    for (const auto& e : entries) {
        if (e.key.starts_with("/vendor/")) continue;
        std::vector<std::string> refs;
        if (e.key.ends_with(".html"))
            refs = html_references(e.bytes);
        else if (e.key.ends_with(".js") || e.key.ends_with(".mjs"))
            refs = module_references(e.bytes);
        for (const auto& ref : refs) {
            if (!local_reference(ref)) continue;
            std::string target = resolve_reference(e.key, ref);
            if (!exists(target))
                std::cerr << "fernwick_assetgen: warning: " << e.key << " names " << ref << " (" << target
                          << "), which is not in the table\n";
        }
    }
}

// --- module bundles ----------------------------------------------------------

// The generated folder's ".bundles.json" ({page key: {module src: bundle src}})
// names pages whose module script is served as one bundle: the page's bundled
// form (kept under bundled_page_key) loads the bundle where the page loads
// `src`. Each named src must be in its page exactly once, and the bundle must
// be in the table.
using BundleMap = std::map<std::string, std::map<std::string, std::string>>;

BundleMap read_bundles(const fs::path& extra) {
    BundleMap out;
    const fs::path file = extra / ".bundles.json";
    if (!fs::exists(file)) return out;
    auto json = nlohmann::json::parse(read_file(file), nullptr, false, true);
    if (!json.is_object()) die(file.string() + " is not a JSON object");
    for (auto& [page, sources] : json.items()) {
        if (!sources.is_object()) die(file.string() + ": " + page + " is not an object");
        for (auto& [from, to] : sources.items()) {
            if (!to.is_string()) die(file.string() + ": " + page + " " + from + " is not a text");
            out[page][from] = to.get<std::string>();
        }
    }
    return out;
}

std::string point_at_bundles(const std::string& key, std::string html, const std::map<std::string, std::string>& map) {
    for (const auto& [from, to] : map) {
        auto page = point_script_at(key, html, from, to);
        if (!page) die(page.error());
        html = std::move(*page);
    }
    return html;
}

// --- output ------------------------------------------------------------------

bool is_text_key(const std::string& key) {
    for (const char* ext : {".html", ".js", ".mjs", ".css", ".json", ".svg", ".txt", ".md", ".gltf"})
        if (key.ends_with(ext)) return true;
    return key.find('.', key.rfind('/')) == std::string::npos;
}

// The cache file name of one input: a BLAKE2b digest of the bytes and the
// compression settings.
std::string cache_name(const Entry& e) {
    unsigned char digest[24];
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, sizeof digest);
    const std::string settings = is_text_key(e.key) ? "q11w22text" : "q11w22generic";
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(settings.data()), settings.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(e.bytes.data()), e.bytes.size());
    crypto_generichash_final(&state, digest, sizeof digest);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex) + ".br";
}

void compress_all(std::vector<Entry>& entries, const std::optional<fs::path>& cache) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::string> names(entries.size());
    auto worker = [&] {
        for (std::size_t i = next++; i < entries.size(); i = next++) {
            Entry& e = entries[i];
            if (e.bytes.empty()) continue;
            if (cache) {
                names[i] = cache_name(e);
                std::ifstream in(*cache / names[i], std::ios::binary);
                if (in) {
                    e.stream.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                    if (!e.stream.empty()) continue;
                }
            }
            std::size_t size = BrotliEncoderMaxCompressedSize(e.bytes.size());
            e.stream.resize(size);
            bool ok = BrotliEncoderCompress(11, 22, is_text_key(e.key) ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                                            e.bytes.size(), reinterpret_cast<const std::uint8_t*>(e.bytes.data()),
                                            &size, e.stream.data());
            if (!ok) failed = true;
            e.stream.resize(size);
            if (cache && ok) {
                fs::path tmp = *cache / (names[i] + ".tmp" + std::to_string(i));
                {
                    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
                    out.write(reinterpret_cast<const char*>(e.stream.data()),
                              static_cast<std::streamsize>(e.stream.size()));
                }
                std::error_code ec;
                fs::rename(tmp, *cache / names[i], ec);
            }
        }
    };
    unsigned n = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < n; ++i)
        threads.emplace_back(worker);
    for (auto& t : threads)
        t.join();
    if (failed) die("compression failed");
    if (cache) {
        // Drop what this table no longer uses.
        std::set<std::string> used(names.begin(), names.end());
        std::error_code ec;
        for (const auto& item : fs::directory_iterator(*cache, ec))
            if (!used.count(item.path().filename().string())) fs::remove(item.path(), ec);
    }
}

std::string c_string(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '?' || c < 0x20 || c >= 0x7f) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string asm_path(const fs::path& p) {
    std::string out;
    for (char c : generic(fs::absolute(p))) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2)
        args[argv[i]] = argv[i + 1];
    for (const char* need : {"--web", "--node-modules", "--out-cpp", "--out-bin"})
        if (!args.count(need)) die(std::string("missing ") + need);
    const fs::path web = args["--web"];
    const fs::path modules = args["--node-modules"];

    std::vector<Entry> entries;
    if (!fs::is_directory(web)) die("missing front-end folder " + web.string());
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(web); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = generic(fs::relative(it->path(), web));
        if (it->is_directory() && (rel == "vendor" || it->path().filename().string().starts_with("."))) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && !skipped_name(it->path().filename().string()) &&
            !it->path().filename().string().starts_with("."))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::pair<fs::path, fs::path>> sources;
    for (const auto& file : files)
        sources.emplace_back(file, web);
    BundleMap bundles;
    if (args.count("--extra")) {
        const fs::path extra = args["--extra"];
        if (!fs::is_directory(extra)) die("missing generated folder " + extra.string());
        bundles = read_bundles(extra);
        std::vector<fs::path> generated;
        for (const auto& item : fs::recursive_directory_iterator(extra))
            if (item.is_regular_file() && !item.path().filename().string().starts_with("."))
                generated.push_back(item.path());
        std::sort(generated.begin(), generated.end());
        for (const auto& file : generated) {
            std::string rel = generic(fs::relative(file, extra));
            if (fs::exists(web / rel)) die("generated file " + rel + " would shadow web/" + rel);
            sources.emplace_back(file, extra);
        }
    }
    for (const auto& [file, from] : sources) {
        std::string key = "/" + generic(fs::relative(file, from));
        std::string bytes = read_file(file);
        if (key.ends_with(".html")) {
            if (auto it = bundles.find(key); it != bundles.end()) {
                // The bundled form beside the source form; the app serves
                // the bundled one (serve_app_page), the tests the source.
                auto bundled = prepare_page(key, point_at_bundles(key, bytes, it->second));
                if (!bundled) die(bundled.error());
                entries.push_back({bundled_page_key(key), std::move(*bundled), {}});
                bundles.erase(it);
            }
            auto page = prepare_page(key, bytes);
            if (!page) die(page.error());
            bytes = std::move(*page);
        }
        entries.push_back({key, std::move(bytes), {}});
    }
    for (const auto& [page, map] : bundles)
        die(".bundles.json names " + page + ", which is not a page of the table");
    if (args.count("--extra"))
        for (const auto& [page, map] : read_bundles(args["--extra"]))
            for (const auto& [from, to] : map) {
                const std::string target = resolve_reference(page, to);
                if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == target; }))
                    die(page + " is pointed at " + to + " (" + target + "), which is not in the table");
            }
    add_vendor(entries, modules);
    entries.push_back({"/.generated", "", {}});

    warn_missing_references(entries);
    if (args.count("--write-vendor")) {
        // The page libraries also land on disk (web/vendor/, ignored by git)
        // so page modules resolve them outside the table too, e.g. in the
        // node tests.
        const fs::path vendor_dir = args["--write-vendor"];
        for (const auto& e : entries)
            if (e.key.starts_with("/vendor/")) write_if_changed(vendor_dir / e.key.substr(8), e.bytes);
    }

    std::optional<fs::path> cache;
    if (args.count("--cache")) {
        cache = fs::path(args["--cache"]);
        std::error_code ec;
        fs::create_directories(*cache, ec);
        if (ec) die("cannot create " + cache->string() + ": " + ec.message());
    }
    if (sodium_init() < 0) die("libsodium does not start");
    compress_all(entries, cache);

    std::vector<std::string_view> keys;
    for (const auto& e : entries)
        keys.push_back(e.key);
    std::vector<std::int32_t> slots;
    auto displacements = build_asset_displacements(keys, slots);
    if (!displacements) die(displacements.error());

    std::string blob;
    std::vector<std::size_t> offsets;
    for (const auto& e : entries) {
        offsets.push_back(blob.size());
        blob.append(reinterpret_cast<const char*>(e.stream.data()), e.stream.size());
    }

    const fs::path out_bin = args["--out-bin"];
    std::ostringstream cpp;
    cpp << "// Generated by fernwick_assetgen from web/ and the page libraries; do not edit.\n"
        << "#include <cstdint>\n\n#include \"app/assets/asset_table.h\"\n\n"
        << "#if defined(_WIN32)\n#define FW_ASSET_SECTION \".section .rdata,\\\"dr\\\"\\n\"\n#define FW_ASSET_HIDDEN \"\"\n"
        << "#else\n#define FW_ASSET_SECTION \".section .rodata\\n\"\n"
        << "#define FW_ASSET_HIDDEN \".hidden fw_embedded_asset_blob\\n\"\n#endif\n"
        << "__asm__(FW_ASSET_SECTION \".balign 16\\n.globl fw_embedded_asset_blob\\n\" FW_ASSET_HIDDEN\n"
        << "        \"fw_embedded_asset_blob:\\n.incbin \\\"" << asm_path(out_bin) << "\\\"\\n.byte 0\\n.text\\n\");\n"
        << "extern \"C\" const std::uint8_t fw_embedded_asset_blob[];\n\n"
        << "namespace fw::app::assets {\nnamespace {\n\n"
        << "// " << entries.size() << " assets, " << blob.size() << " compressed bytes\n"
        << "const Asset kAssets[] = {\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        cpp << "    {std::string_view(" << c_string(entries[i].key) << ", " << entries[i].key.size() << "), "
            << "{fw_embedded_asset_blob + " << offsets[i] << ", " << entries[i].stream.size() << "}, "
            << entries[i].bytes.size() << "},\n";
    }
    cpp << "};\n\nconst std::uint32_t kDisplacements[] = {";
    for (std::size_t i = 0; i < displacements->size(); ++i)
        cpp << (i % 12 ? " " : "\n    ") << (*displacements)[i] << ",";
    cpp << "\n};\n\nconst std::int32_t kSlots[] = {";
    for (std::size_t i = 0; i < slots.size(); ++i)
        cpp << (i % 16 ? " " : "\n    ") << slots[i] << ",";
    cpp << "\n};\n\n}  // namespace\n\n"
        << "const AssetTable& embedded_assets() {\n"
        << "    static const AssetTable table(kAssets, AssetIndex{kDisplacements, kSlots});\n"
        << "    return table;\n}\n\n}  // namespace fw::app::assets\n";

    write_if_changed(out_bin, blob);
    write_if_changed(args["--out-cpp"], cpp.str());
    std::cout << "fernwick_assetgen: " << entries.size() << " assets, " << blob.size() << " compressed bytes\n";
    return 0;
}
