// The command dispatcher: the table of the application's 22 commands with
// their kind, page keys, accepted callers and bodies.
//
// A call is matched by its exact name; its page keys are checked against the
// table before the body runs (a failing key answers the invalid-argument
// message naming the key and the command); a main-only command answers
// "仅主窗口可使用该功能" to any other caller. Synchronous commands run on the
// calling (UI) thread; asynchronous ones on the AsyncRuntime: its pool, or a
// thread of their own for the commands that wait on the user or on slow
// peers (files, cursor, update, desktop_input).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/async_runtime.h"
#include "app/command.h"
#include "app/shared_state.h"

namespace fw::shell {
class Shell;
}

namespace fw::app {

enum class CommandKind { Sync, Async };

// Who may call: the dispatcher refuses other callers of Main and MainOrPet;
// Any and Body let every caller through (Body: the body checks the label).
enum class Callers { Main, MainOrPet, Any, Body };

enum class KeyType {
    Text,          // JSON string, required
    Bool,          // JSON true/false, required
    Value,         // any JSON value, key required
    U64,           // non-negative integer, required
    OptionalText,  // missing or null = absent
    OptionalBool,
    OptionalValue,
};

struct KeySpec {
    std::string_view name;
    KeyType type;
};

// The page keys of one call, already checked against the command's KeySpecs.
class CommandArgs {
public:
    explicit CommandArgs(const json& args) : args_(args) {}
    std::string text(std::string_view key) const;
    bool boolean(std::string_view key) const;
    const json& value(std::string_view key) const;
    std::uint64_t u64(std::string_view key) const;
    std::optional<std::string> optional_text(std::string_view key) const;
    std::optional<bool> optional_bool(std::string_view key) const;
    std::optional<json> optional_value(std::string_view key) const;

private:
    const json* find(std::string_view key) const;
    const json& args_;
};

struct CommandSpec {
    std::string_view name;
    CommandKind kind;
    std::vector<KeySpec> keys;
    Callers callers;
    bool own_thread = false;  // async: runs on a thread of its own, not the pool
    std::function<CommandResult(const CommandContext&, const CommandArgs&)> body;
};

// The 22 commands.
const std::vector<CommandSpec>& command_table();
const CommandSpec* find_command(std::string_view name);

// Checks the page keys of a call: the first failing key gives the shell's
// invalid-argument message.
Status check_command_args(const CommandSpec& spec, const json& args);

std::string command_not_found(std::string_view name);
std::string invalid_argument(std::string_view command, std::string_view key, std::string_view reason);

struct CommandCall {
    std::string label;  // of the web view the call came from
    std::string command;
    json args = json::object();
};

using CommandReply = std::function<void(CommandResult)>;

class Dispatcher {
public:
    Dispatcher(shell::Shell* shell, SharedState& state, AsyncRuntime& runtime)
        : shell_(shell), state_(state), runtime_(runtime) {}

    // Answers every call exactly once through reply: synchronous commands
    // before dispatch returns, asynchronous ones later from a worker thread.
    void dispatch(CommandCall call, CommandReply reply);

    // Runs the call's command when its name is one of the table's (exact,
    // case-sensitive) and answers through reply; false, with call and reply
    // untouched, for an unknown name.
    bool invoke_handler(CommandCall& call, CommandReply& reply);

private:
    shell::Shell* shell_;
    SharedState& state_;
    AsyncRuntime& runtime_;
    std::atomic<std::uint64_t> calls_{0};
};

// Runs one command to its end and returns its answer (for tests and tools).
CommandResult dispatch_and_wait(Dispatcher& dispatcher, CommandCall call);

}  // namespace fw::app
