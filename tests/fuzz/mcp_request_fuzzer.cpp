// libFuzzer target for what the MCP endpoint reads from a client: the bytes
// of a connection (where a request ends) and a request body (parsed with the
// nesting bound, classified, and answered or forwarded as the server would).
// The same bytes also go through the two other readers of outside JSON: the
// storage reader (as the content of a settings file) and the API envelope
// reader (as a server's answer), each followed by what their callers do with
// a value they accept (copy it, write it out as text).
// Built with clang's -fsanitize=fuzzer,address,undefined; scripts run it for
// a bounded time from the seeds beside it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include <sys/mman.h>
#include <unistd.h>

#include "api/envelope.h"
#include "mcp/protocol.h"
#include "mcp/request_framing.h"
#include "storage/json_file.h"

namespace {

void read_body(std::string_view input) {
    using namespace fw::mcp;
    auto parsed = parse_body(input);
    if (!parsed) return;
    auto decision = classify(parsed.value);
    if (auto* answer = std::get_if<Answer>(&decision)) {
        if (answer->status != 200 && answer->status != 202) __builtin_trap();
        return;
    }
    auto& call = std::get<Forward>(decision);
    // What the main window would be sent, and the answer its reply makes.
    fw::json payload = {{"id", 1}, {"method", call.method}, {"params", call.params}};
    (void)payload.dump();
    (void)result_answer(call.id, call.params);
    (void)error_answer(call.id, kServerError, kTimeout);
}

void frame(std::string_view input) {
    using fw::mcp::RequestFramer;
    RequestFramer whole(1024, 4096);
    const auto state = whole.advance(input);
    // However the bytes arrive, the request ends at the same place.
    RequestFramer parts(1024, 4096);
    parts.advance(input.substr(0, input.size() / 3));
    parts.advance(input.substr(0, 2 * input.size() / 3));
    if (parts.advance(input) != state) __builtin_trap();
    if (state == RequestFramer::State::Complete &&
        (whole.request_length() > input.size() || whole.request_length() != parts.request_length()))
        __builtin_trap();
}

// The bytes as the content of a file on disk, read by the storage reader
// through its own open (a memory file stands in for the disk).
void read_file(std::string_view input) {
    static const int fd = ::memfd_create("fuzz-settings", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) __builtin_trap();
    if (!input.empty() && ::pwrite(fd, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size()))
        __builtin_trap();
    auto value = fw::storage::read_json_file(path, fw::storage::kSettingsFileLimit);
    if (!value) {
        if (value.error().rfind(fw::storage::kDamagedFile, 0) != 0) __builtin_trap();
        return;
    }
    if (!value->is_object()) __builtin_trap();
    fw::json copy = *value;  // what read_section hands out
    (void)copy.dump();       // what the file writer and the page bridge do
}

void read_reply(std::string_view input) {
    auto value = fw::api::read_envelope(input);
    if (!value) return;
    fw::json copy = *value;
    (void)copy.dump(-1, ' ', false, fw::json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    read_body(input);
    frame(input);
    read_file(input);
    read_reply(input);
    return 0;
}
