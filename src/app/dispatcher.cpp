/*
 * Takes a call from a page, finds its command in a fixed table, runs the body and hands the result
 * to the reply. Sync commands run and reply on the calling thread before dispatch returns; Async
 * ones are handed to the runtime as a task that replies later. Both go through run_command, which
 * checks the label, the page keys and the caller, in that order, before the handler reads its
 * keys. The CommandArgs getters rely on that check and do not repeat it.
 */
#include "app/dispatcher.h"

#include <exception>
#include <future>
#include <memory>
#include <unordered_map>

#include "app/command_bodies.h"

namespace fw::app {

namespace {

// Describes a value for an error message. Only numbers are shown with their value; strings, arrays
// and objects are named by kind, so their content stays out of the message.
std::string json_kind(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "the number " + v.dump();
        default: return "an unsupported value";
    }
}

// The JSON library keeps signed and unsigned integers apart, so a non-negative number stored as
// signed must be accepted too. 5 passes in either form, while -1 and the float 5.0 fail.
bool is_u64(const json& v) {
    if (v.is_number_unsigned()) return true;
    if (v.is_number_integer()) return v.get<std::int64_t>() >= 0;
    return false;
}

// Missing or null.
bool absent(const json* v) { return v == nullptr || v->is_null(); }

// Arguments that are not an object count as having no keys, so a command without required keys
// accepts even null. The pointer leads into args and is valid only while args lives unchanged.
const json* member(const json& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

// The default branch is not reached from check_command_args, because type_ok accepts every value
// for the two Value types.
std::string reason_for(KeyType type, const json& v) {
    switch (type) {
        case KeyType::Text:
        case KeyType::OptionalText: return "expected a string, found " + json_kind(v);
        case KeyType::Bool:
        case KeyType::OptionalBool: return "expected a boolean, found " + json_kind(v);
        case KeyType::U64: return "expected a non-negative integer, found " + json_kind(v);
        default: return "unexpected value";
    }
}

// Null passes for the optional types and for Value, but not for Text, Bool or U64.
bool type_ok(KeyType type, const json& v) {
    switch (type) {
        case KeyType::Text: return v.is_string();
        case KeyType::Bool: return v.is_boolean();
        case KeyType::Value: return true;
        case KeyType::U64: return is_u64(v);
        case KeyType::OptionalText: return v.is_null() || v.is_string();
        case KeyType::OptionalBool: return v.is_null() || v.is_boolean();
        case KeyType::OptionalValue: return true;
    }
    return false;
}

// Decides only whether a key may be missing; a key that is present but null is judged by type_ok.
bool optional(KeyType type) {
    return type == KeyType::OptionalText || type == KeyType::OptionalBool || type == KeyType::OptionalValue;
}

using commands::CommandContext;
using A = const CommandArgs&;
using C = const CommandContext&;

// The handler of each command: reads its page keys, already checked against
// the table, and runs its body.
CommandResult invoke_update(C c, A a) { return commands::update(c, a.text("action")); }
// In each handler the key names and getters must match the command's row in build_table. A
// required key that the row does not list would go unchecked, and its getter would dereference a
// null pointer when the page leaves it out.
CommandResult invoke_pet_control(C c, A a) {
    return commands::pet_control(c, a.text("action"), a.optional_value("data"));
}
CommandResult invoke_playback(C c, A) { return commands::playback(c); }
CommandResult invoke_overlay(C c, A a) { return commands::overlay(c, a.text("action"), a.optional_value("value")); }
CommandResult invoke_utensil(C c, A a) { return commands::utensil(c, a.text("action"), a.optional_value("data")); }
CommandResult invoke_table(C c, A a) { return commands::table(c, a.text("action"), a.value("data")); }
CommandResult invoke_surfaces(C c, A) { return commands::surfaces(c); }
CommandResult invoke_display(C c, A a) {
    return commands::display(c, a.text("kind"), a.boolean("enabled"), a.optional_bool("warm"), a.value("options"));
}
CommandResult invoke_workshop_changed(C c, A) { return commands::workshop_changed(c); }
CommandResult invoke_mcp_reply(C c, A a) { return commands::mcp_reply(c, a.u64("id"), a.value("result")); }
CommandResult invoke_mcp(C c, A a) { return commands::mcp(c, a.optional_bool("enabled"), a.optional_bool("restore")); }
CommandResult invoke_preview(C c, A a) { return commands::preview(c, a.value("config")); }
CommandResult invoke_accessory(C c, A a) { return commands::accessory(c, a.text("code"), a.value("options")); }
CommandResult invoke_network(C c, A a) { return commands::network(c, a.text("action"), a.optional_value("data")); }
CommandResult invoke_quit(C c, A) { return commands::quit(c); }
CommandResult invoke_files(C c, A a) { return commands::files(c, a.text("action"), a.optional_value("data")); }
CommandResult invoke_startup(C c, A a) { return commands::startup(c, a.optional_bool("enabled")); }
CommandResult invoke_report(C c, A a) { return commands::report(c, a.text("message")); }
CommandResult invoke_settings(C c, A a) { return commands::settings(c, a.text("section"), a.optional_value("patch")); }
CommandResult invoke_cursor(C c, A a) { return commands::cursor(c, a.text("action"), a.value("data")); }
CommandResult invoke_desktop_input(C c, A a) {
    return commands::desktop_input(c, a.boolean("count"), a.boolean("pet"), a.optional_text("key"));
}
CommandResult invoke_snapshot(C c, A) { return commands::snapshot(c); }

// Each row gives the name, the kind, the page keys, the allowed callers, the own_thread flag and
// the handler. Main and MainOrPet are enforced by run_command; Any and Body pass through it
// unchecked, so a body marked Body has to test the label itself.
std::vector<CommandSpec> build_table() {
    using enum CommandKind;
    using enum KeyType;
    using enum Callers;
    std::vector<CommandSpec> t;
    t.push_back({"update", Async, {{"action", Text}}, Main, true, invoke_update});
    t.push_back({"pet_control", Sync, {{"action", Text}, {"data", OptionalValue}}, Main, false, invoke_pet_control});
    t.push_back({"playback", Sync, {}, Any, false, invoke_playback});
    t.push_back({"overlay", Sync, {{"action", Text}, {"value", OptionalValue}}, Body, false, invoke_overlay});
    t.push_back({"utensil", Sync, {{"action", Text}, {"data", OptionalValue}}, Body, false, invoke_utensil});
    // With Value the key must be present, but its null reaches the body as JSON null. With
    // OptionalValue, as in the overlay row, both a missing key and null arrive as an absent
    // optional.
    t.push_back({"table", Async, {{"action", Text}, {"data", Value}}, Main, false, invoke_table});
    t.push_back({"surfaces", Sync, {}, Body, false, invoke_surfaces});
    t.push_back({"display",
                 Async,
                 {{"kind", Text}, {"enabled", Bool}, {"warm", OptionalBool}, {"options", Value}},
                 Main,
                 false,
                 invoke_display});
    t.push_back({"workshop_changed", Sync, {}, Main, false, invoke_workshop_changed});
    t.push_back({"mcp_reply", Sync, {{"id", U64}, {"result", Value}}, Main, false, invoke_mcp_reply});
    t.push_back({"mcp", Async, {{"enabled", OptionalBool}, {"restore", OptionalBool}}, Main, false, invoke_mcp});
    t.push_back({"preview", Sync, {{"config", Value}}, Main, false, invoke_preview});
    t.push_back({"accessory", Async, {{"code", Text}, {"options", Value}}, MainOrPet, false, invoke_accessory});
    t.push_back({"network", Async, {{"action", Text}, {"data", OptionalValue}}, Main, false, invoke_network});
    t.push_back({"quit", Sync, {}, Main, false, invoke_quit});
    t.push_back({"files", Async, {{"action", Text}, {"data", OptionalValue}}, Main, true, invoke_files});
    t.push_back({"startup", Sync, {{"enabled", OptionalBool}}, Main, false, invoke_startup});
    t.push_back({"report", Sync, {{"message", Text}}, Any, false, invoke_report});
    t.push_back({"settings", Async, {{"section", Text}, {"patch", OptionalValue}}, Main, false, invoke_settings});
    t.push_back({"cursor", Async, {{"action", Text}, {"data", Value}}, Main, true, invoke_cursor});
    t.push_back({"desktop_input",
                 Async,
                 {{"count", Bool}, {"pet", Bool}, {"key", OptionalText}},
                 Main,
                 true,
                 invoke_desktop_input});
    t.push_back({"snapshot", Sync, {}, Main, false, invoke_snapshot});
    return t;
}

// Checks, then runs the body; never throws.
CommandResult run_command(const CommandSpec& spec, const CommandContext& ctx, const json& args) {
    // A call without a window label is refused even for commands open to any caller.
    if (ctx.label.empty()) return error_from_message("current webview is not a WebviewWindow");
    // This must come before the handler runs, since the getters dereference their keys unchecked.
    // It also precedes the caller test, so a wrong window that sends bad keys is told about the
    // keys.
    FW_TRY_VOID(check_command_args(spec, args));
    // For accessory, "pet" skips the test, "main" takes it and passes, and "food" takes it and
    // gets the main-window error.
    if (spec.callers == Callers::Main || (spec.callers == Callers::MainOrPet && ctx.label != "pet"))
        FW_TRY_VOID(ensure_main_window(ctx));
    // Whatever a getter or body throws becomes an error result. Otherwise the exception would
    // leave run_command and the reply wrapped around it would never be called.
    try {
        return spec.body(ctx, CommandArgs(args));
    } catch (const std::exception& e) {
        return error_from_message(e.what());
    } catch (...) {
        return error_from_message("command " + std::string(spec.name) + " failed");
    }
}

}  // namespace

// --- CommandArgs

const json* CommandArgs::find(std::string_view key) const { return member(args_, key); }

// The required getters assume that check_command_args has accepted the key: a missing one would be
// a null dereference here, and a wrong type would make get throw.
std::string CommandArgs::text(std::string_view key) const { return find(key)->get<std::string>(); }
bool CommandArgs::boolean(std::string_view key) const { return find(key)->get<bool>(); }
// Returns a reference into the call's arguments, which last only as long as the call, so a body
// that needs the value later must copy it.
const json& CommandArgs::value(std::string_view key) const { return *find(key); }
std::uint64_t CommandArgs::u64(std::string_view key) const { return find(key)->get<std::uint64_t>(); }

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
    auto v = find(key);
    if (absent(v)) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> CommandArgs::optional_bool(std::string_view key) const {
    auto v = find(key);
    if (absent(v)) return std::nullopt;
    return v->get<bool>();
}

// Returns a copy, unlike value(), and never an optional that holds JSON null.
std::optional<json> CommandArgs::optional_value(std::string_view key) const {
    auto v = find(key);
    if (absent(v)) return std::nullopt;
    return *v;
}

// --- the table

const std::vector<CommandSpec>& command_table() {
    // Built on first use, which the language makes thread-safe, and never changed afterwards.
    // Pointers to its rows therefore stay valid, which the index below and queued tasks depend on.
    static const std::vector<CommandSpec> table = build_table();
    return table;
}

// The map holds pointers to the table's rows instead of copies. Should two rows share a name,
// emplace would keep the first.
const CommandSpec* find_command(std::string_view name) {
    static const auto index = [] {
        std::unordered_map<std::string_view, const CommandSpec*> m;
        for (auto& spec : command_table())
            m.emplace(spec.name, &spec);
        return m;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::string invalid_argument(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// Reports the first failing key in the row's order. Keys the row does not list are ignored.
Status check_command_args(const CommandSpec& spec, const json& args) {
    for (auto& key : spec.keys) {
        const json* v = member(args, key.name);
        if (!v) {
            if (optional(key.type)) continue;
            return error_from_message(invalid_argument(
                spec.name, key.name,
                "command " + std::string(spec.name) + " missing required key " + std::string(key.name)));
        }
        // An id of -1 gives the reason "expected a non-negative integer, found the number -1"; a
        // null action gives "expected a string, found null".
        if (!type_ok(key.type, *v))
            return error_from_message(invalid_argument(spec.name, key.name, reason_for(key.type, *v)));
    }
    return {};
}

// --- dispatch

bool Dispatcher::invoke_handler(CommandCall& call, CommandReply& reply) {
    const CommandSpec* spec = find_command(call.command);
    // Returns before anything is moved out of call or reply, because dispatch still needs both to
    // answer an unknown command. Such a call also takes no sequence number.
    if (!spec) return false;
    // fetch_add returns the old count, so adding 1 gives the first call number 1 from a zero
    // start. The number is taken here, before any task is queued, so that it records the order of
    // arrival and not the order in which tasks run.
    CommandContext ctx{call.label, shell_, &state_, calls_.fetch_add(1) + 1};
    if (spec->kind == CommandKind::Sync) {
        reply(run_command(*spec, ctx, call.args));
        return true;
    }
    // The task can outlive this function, so it owns the context, arguments and reply; call.args
    // and reply must not be used after this point. The row is held by plain pointer because the
    // table is never destroyed before exit. The context still points at the shell and the shared
    // state, which must live until the task has finished.
    auto task = [spec, ctx = std::move(ctx), args = std::move(call.args), reply = std::move(reply)] {
        reply(run_command(*spec, ctx, args));
    };
    // The flag is read only here, so setting it on a Sync row would have no effect.
    if (spec->own_thread)
        runtime_.spawn_blocking(std::move(task));
    else
        runtime_.spawn(std::move(task));
    return true;
}

void Dispatcher::dispatch(CommandCall call, CommandReply reply) {
    if (!invoke_handler(call, reply)) reply(error_from_message(command_not_found(call.command)));
}

// Blocks the calling thread until the reply arrives, so it must not be called from a thread that
// the runtime needs to run the task.
CommandResult dispatch_and_wait(Dispatcher& dispatcher, CommandCall call) {
    // Shared with the reply, so that the promise still exists while set_value finishes on another
    // thread, even if get has already returned here.
    auto promise = std::make_shared<std::promise<CommandResult>>();
    auto future = promise->get_future();
    dispatcher.dispatch(std::move(call), [promise](CommandResult r) { promise->set_value(std::move(r)); });
    return future.get();
}

}  // namespace fw::app
