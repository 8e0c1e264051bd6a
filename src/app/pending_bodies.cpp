// Stubs for the command bodies that are not built yet. Each answers a clear
// error; a module that builds its body deletes the stub here and defines the
// body in its own file.
#include "app/command_bodies.h"

namespace fw::commands {

namespace {
CommandResult not_available(const char* name) {

    return error_from_message(std::string("功能尚未提供：") + name);
}
}  // namespace

}  // namespace fw::commands
