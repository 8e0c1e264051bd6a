// The pop-up rule of the main page: only its own detached preview page may
// open a window ("preview-0", "preview-1", ...); the window starts empty and
// the opening page writes its document.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/shell.h"

namespace fw::app {

inline constexpr std::string_view kDetachedPreviewPath = "/pages/pets/detached-preview.html";

// True for the detached preview page on the application's own origin (the
// custom-scheme form or the web form), query and fragment ignored, with no
// explicit port other than the scheme's default.
bool is_detached_preview_url(std::string_view url);

// Decides one pop-up of the main page: the options of the new window
// ("preview-" and the counter's next value), or nothing to deny it.
std::optional<shell::WindowOptions> on_new_window_request(std::atomic<std::uint64_t>& counter,
                                                          const shell::PopupRequest& request);

// The handler attached to the main window; counter starts at 0 and each
// accepted pop-up takes its next value.
shell::PopupHandler main_popup_handler(std::shared_ptr<std::atomic<std::uint64_t>> counter);

}  // namespace fw::app
