/*
 * Decides what a request body means without touching a socket. A caller checks the headers with
 * request_allowed and declares_json, turns the text into a bounded value with parse_body, and
 * gives that value to classify, which either builds the answer or returns a Forward for the
 * workshop. The functions share no state, so they can run on several threads at once.
 */
#include "mcp/protocol.h"

#include <algorithm>
#include <cctype>

namespace fw::mcp {

std::string address(int port) { return std::string(kHost) + ":" + std::to_string(port); }

std::string endpoint_url(int port) { return "http://" + address(port) + kPath; }

// Compares text exactly, with no lower-casing or name lookup. A web page whose own host name
// resolves to this machine still sends that name as Host and is turned away. A missing Host is
// refused, while a missing Origin passes, as clients other than browsers often send none.
bool request_allowed(std::string_view addr, std::optional<std::string_view> host,
                     std::optional<std::string_view> origin) {
    if (!host || *host != addr) return false;
    if (origin && *origin != "http://" + std::string(addr)) return false;
    return true;
}

bool declares_json(std::string_view content_type) {
    auto semi = content_type.find(';');
    // Without a semicolon find gives npos, and substr then takes the whole text.
    std::string_view mime = content_type.substr(0, semi);
    while (!mime.empty() && std::isspace(static_cast<unsigned char>(mime.front())))
        mime.remove_prefix(1);
    while (!mime.empty() && std::isspace(static_cast<unsigned char>(mime.back())))
        mime.remove_suffix(1);
    std::string lower(mime);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "application/json") return true;
    constexpr std::string_view prefix = "application/";
    constexpr std::string_view suffix = "+json";
    // The strict size test asks for something between the two parts: "application/ld+json" passes,
    // but "application/+json" has exactly 12 + 5 characters and does not.
    return lower.size() > prefix.size() + suffix.size() && lower.starts_with(prefix) && lower.ends_with(suffix);
}

ParsedBody parse_body(std::string_view text) {
    bool too_deep = false;
    json::parser_callback_t bound = [&too_deep](int depth, json::parse_event_t event, json&) {
        const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        // The parser reports depth 0 for the outermost container, hence the + 1: depth 63 is level
        // 64 and is kept, depth 64 is level 65 and is skipped.
        if (opens && static_cast<std::size_t>(depth) + 1 > kMaxNesting) {
            too_deep = true;
            return false;  // the container is skipped, never built
        }
        return true;
    };
    json value = json::parse(text.begin(), text.end(), bound, /*allow_exceptions=*/false);
    // Text that is both too deep and broken counts as NotJson. The too_deep flag is needed because
    // skipping a container leaves an otherwise valid value.
    if (value.is_discarded()) return {BodyProblem::NotJson, nullptr};
    if (too_deep) return {BodyProblem::TooDeep, nullptr};
    return {std::nullopt, std::move(value)};
}

Answer result_answer(const json& id, const json& result) {
    json reply = {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
    return {200, reply.dump()};
}

// A JSON-RPC error still travels with HTTP status 200; the failure is told in the body.
Answer error_answer(const json& id, int code, std::string_view message) {
    json reply = {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", std::string(message)}}}};
    return {200, reply.dump()};
}

std::variant<Answer, Forward> classify(const json& body) {
    if (!body.is_object()) return error_answer(nullptr, kInvalidRequest, "Invalid Request");
    // A missing id and an explicit null look the same from here on.
    json id = body.contains("id") ? body["id"] : json(nullptr);
    auto version = body.find("jsonrpc");
    auto method = body.find("method");
    if (version == body.end() || !version->is_string() || *version != "2.0" || method == body.end() ||
        !method->is_string()) {
        return error_answer(id, kInvalidRequest, "Invalid Request");
    }
    // Comes after the version and method checks, so a malformed message without an id gets an
    // error, while a well-formed one gets 202 even if its method is unknown.
    if (id.is_null()) return Answer{202, ""};  // a notification: nothing to answer

    const std::string& name = method->get_ref<const std::string&>();
    if (name == "ping") return result_answer(id, json::object());
    if (name == "initialize") {
        json result = {{"protocolVersion", std::string(kProtocolVersion)},
                       {"capabilities", {{"tools", json::object()}}},
                       {"serverInfo", {{"name", std::string(kServerName)}, {"version", std::string(kServerVersion)}}},
                       {"instructions", std::string(kInstructions)}};
        return result_answer(id, result);
    }
    if (name == "tools/list" || name == "tools/call") {
        // Handed on as received, whatever its type; nothing here checks its shape.
        json params = body.contains("params") ? body["params"] : json(nullptr);
        return Forward{id, name, params};
    }
    return error_answer(id, kMethodNotFound, "Method not found");
}

}  // namespace fw::mcp
