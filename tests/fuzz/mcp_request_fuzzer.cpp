// libFuzzer target for what the MCP endpoint reads from a client: the bytes
// of a connection (where a request ends) and a request body (parsed with the
// nesting bound, classified, and answered or forwarded as the server would).
// Built with clang's -fsanitize=fuzzer,address,undefined; scripts run it for
// a bounded time from the seeds beside it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "mcp/protocol.h"
#include "mcp/request_framing.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    read_body(input);
    frame(input);
    return 0;
}
