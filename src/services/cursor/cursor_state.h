// The cursor part of the application state object the main window receives
// (snapshot and the state refreshes): the installed products, which store
// products are installed, and the pointer size.
#pragma once

#include "core/json.h"
#include "platform/cursor/scheme.h"

namespace fw::storage {
class Storage;
}

namespace fw::services::cursor {

// The settings "app" member `activeProduct` when it is a string, else "".
std::string active_product(const storage::Storage& storage);

// Sets state.products (every product that describes, in name order), marks
// state.store.products[*].installed / installedDir, and sets cursorBaseSize
// and cursorSize when the size can be read. Never fails.
void cursor_state(json& state, const storage::Storage& storage, const platform::cursor::CursorEnvironment& env);

}  // namespace fw::services::cursor
