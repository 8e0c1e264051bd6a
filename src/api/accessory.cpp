#include "api/accessory.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "api/accessory_package.h"
#include "api/action.h"
#include "api/download.h"
#include "api/store.h"
#include "core/posix_io.h"
#include "core/base64.h"
#include "core/bounded_json.h"
#include "storage/json_file.h"

namespace fw::api {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

bool flag(const json& options, const char* name) {
    auto found = options.find(name);
    return found != options.end() && *found == true;
}

json member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(name);
    return found == object.end() ? json(nullptr) : *found;
}

// A number id read as its decimal text.
json id_text(json id) {
    if (id.is_number_unsigned() || (id.is_number_integer() && id >= 0)) return id.dump();
    return id;
}

struct Options {
    bool preview = false, defaults = false, reset = false, config_only = false;
    bool has_save = false;
    json save;
};

Options read_options(const json& options) {
    Options out;
    if (!options.is_object()) return out;
    out.preview = flag(options, "preview");
    out.defaults = flag(options, "defaults");
    out.reset = flag(options, "reset");
    out.config_only = flag(options, "configOnly");
    if (auto save = options.find("save"); save != options.end()) {
        out.has_save = true;
        out.save = *save;
    }
    return out;
}

Status same_session(const ApiState& api, const std::string& token) {
    return api.with_state([&](json& state) { return check_same_session(state, token); });
}

Result<std::string> owned_product_id(const ApiState& api, const std::string& token, const std::string& code) {
    std::string pet = code.substr(0, code.find('.'));
    json owned = FW_TRY(send_api_request(api, "GET", "/fern-wick/accessories/owned", token, {{"petType", pet}}));
    if (!owned.is_array()) return error_from_message(kInvalidList);
    for (const json& item : owned) {
        if (!item.is_object() || member(item, "accessoryCode") != code) continue;
        return require_product_id(json{{"id", id_text(member(item, "id"))}});
    }
    return error_from_message(kAccessoryNotOwned);
}

Result<std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error_from_message(core::errno_text(errno));
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return error_from_message(core::errno_text(errno));
    return out.str();
}

// A cached model, or nothing when there is none or it is not a sound GLB
// (cut short, overwritten by something else): such a file is fetched again.
Result<std::optional<std::string>> cached_model(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::optional<std::string>();
    std::string model = FW_TRY(read_bytes(path));
    if (!is_valid_glb(model)) return std::optional<std::string>();
    return std::optional<std::string>(std::move(model));
}

struct Progress {
    const ProgressSink& sink;
    json base;  // scope, productId, code
    Clock::time_point started = Clock::now();

    Status send(const char* phase, std::size_t received, json total, std::optional<std::string> error = {}) const {
        double seconds = std::max(std::chrono::duration<double>(Clock::now() - started).count(), 0.001);
        json event = base;
        event["phase"] = phase;
        event["received"] = received;
        event["total"] = std::move(total);
        event["bytesPerSecond"] = static_cast<std::uint64_t>(std::llround(static_cast<double>(received) / seconds));
        if (error) event["error"] = *error;
        return sink ? sink(event) : ok();
    }
};

// Downloads and unpacks the model, reporting progress. Every download that
// was announced is also ended with "finished", carrying the error when it
// failed, so that no page keeps showing a download that is over.
Result<std::string> download_model(const ApiState& api, const std::string& token, const std::string& url,
                                   Progress& progress) {
    progress.started = Clock::now();
    FW_TRY_VOID(progress.send("downloading", 0, nullptr));

    Clock::time_point last = progress.started;
    DownloadHooks hooks;
    hooks.on_start = [&](std::optional<std::uint64_t>) -> Status {
        last = Clock::now();
        return ok();
    };
    hooks.on_chunk = [&](std::size_t received, std::optional<std::uint64_t> declared) -> Status {
        if (Clock::now() - last < kProgressInterval) return ok();
        last = Clock::now();
        return progress.send("downloading", received, declared ? json(*declared) : json(nullptr));
    };
    auto result = [&]() -> Result<std::string> {
        std::string package = FW_TRY(download_file(DownloadRequest{&api, url, token}, hooks));
        FW_TRY_VOID(progress.send("preparing", package.size(), package.size()));
        return extract_accessory_model(std::move(package));
    }();
    std::optional<std::string> failure;
    if (!result) failure = result.error();
    Status finished = progress.send("finished", 0, nullptr, failure);
    if (!result) return result;
    FW_TRY_VOID(finished);
    return result;
}

// The default fitting configuration that an accessory record carries as text.
Result<json> read_configuration(const std::string& text) {
    auto value = core::parse_json_bounded(text, core::JsonBounds{});
    if (value) return std::move(*value);
    std::string reason = value.error() == core::JsonProblem::TooDeep ? "nested too deep" : "not JSON";
    std::fprintf(stderr, "配件配置无法解析：%s\n", reason.c_str());
    return error_from_message(kRequestFailed);
}

}  // namespace

fs::path accessory_cache_dir(const ApiState& api, const std::string& product_id) {
    return api.data_dir() / "data" / "vossel-accessories" / product_id;
}

Result<json> load_accessory(const ApiState& api, const std::string& label, const std::string& code,
                            const json& options_value, const ProgressSink& sink) {
    if (label != "pet" && label != "main") return error_from_message("仅主窗口可使用该功能");
    const Options options = read_options(options_value);

    json session = api.with_state([](json& state) { return member(state, "session"); });
    json token_value = member(session, "token");
    if (!token_value.is_string()) return error_from_message(kLoginRequired);
    const std::string token = token_value.get<std::string>();

    auto found_id = options.preview ? require_product_id(options_value) : owned_product_id(api, token, code);
    if (!found_id) return error_from_message(found_id.error());
    const std::string product_id = std::move(*found_id);

    const std::string path = "/fern-wick/accessories/" + product_id;
    json record = FW_TRY(send_api_request(api, "GET", options.preview ? path + "/preview" : path, token));
    if (!record.is_object() || id_text(member(record, "id")) != product_id || member(record, "accessoryCode") != code)
        return error_from_message(kAccessoryMismatch);
    FW_TRY_VOID(same_session(api, token));

    json version_value = member(record, "modelVersion");
    auto version =
        valid_model_version(version_value.is_string() ? std::optional(version_value.get<std::string>()) : std::nullopt);
    if (!version) return error_from_message(kInvalidModelVersion);
    const std::string model_name = *version + ".glb";

    json config_text = member(record, "configJson");
    if (!config_text.is_string()) return error_from_message(kMissingAccessoryConfig);
    // The server's configuration text enters like any answer: depth-bounded,
    // and the parser's own text goes to the log, not the page.
    json defaults = FW_TRY(read_configuration(config_text.get_ref<const std::string&>()));
    // The fitting configuration is named by the accessory code (the id the
    // catalogue, the model package and the pages use), not the product id.
    if (member(defaults, "id") != code || member(defaults, "model") != model_name)
        return error_from_message(kAccessoryMismatch);

    const fs::path folder = accessory_cache_dir(api, product_id);
    const fs::path saved = folder / (*version + ".json");
    json config = defaults;
    if (!options.preview && !options.defaults) {
        if (options.has_save) {
            if (label != "main") return error_from_message(kSaveMainOnly);
            if (options.reset) {
                std::error_code ec;
                fs::remove(saved, ec);
                if (ec) return error_from_message(ec.message());
            } else {
                if (!options.save.is_object() || member(options.save, "id") != code ||
                    member(options.save, "model") != member(defaults, "model"))
                    return error_from_message(kInvalidAccessoryConfig);
                FW_TRY_VOID(storage::write_json_file(saved, options.save));
            }
        }
        std::error_code ec;
        if (fs::exists(saved, ec)) config = FW_TRY(storage::read_json_file(saved));
    }

    json result = {
        {"config", std::move(config)}, {"configVersion", member(record, "configVersion")}, {"modelVersion", *version}};
    if (!options.config_only) {
        const fs::path model_file = folder / model_name;
        std::optional<std::string> model;
        if (!options.preview) model = FW_TRY(cached_model(model_file));
        if (!model) {
            std::string expected = path + (options.preview ? "/preview-model" : "/model") + "?version=" + *version;
            if (member(record, "modelUrl") != expected) return error_from_message(kModelUrlMismatch);
            json scope = member(session, "subAccountId");
            Progress progress{sink, {{"code", code}, {"productId", product_id}, {"scope", scope}}};
            model = FW_TRY(download_model(api, token, expected, progress));
            // written whole under a temporary name, then renamed: a reader
            // never sees half a model, and two downloads of one model just
            // replace each other
            if (!options.preview) FW_TRY_VOID(storage::write_text_file_atomic(model_file, *model));
        }
        result["bytes"] =
            core::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(model->data()), model->size()));
    }
    FW_TRY_VOID(same_session(api, token));
    return result;
}

}  // namespace fw::api
