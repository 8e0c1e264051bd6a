#include "app/input_sink.h"

#include "app/main_window.h"
#include "shell/shell.h"
#include "windows/overlay/overlays.h"

namespace fw::app {

// A counted key press also taps the live pet straight from here: the main
// page no longer has to send each one back through `pet_control`, which cost
// the UI thread a command and its reply per key.
platform::input::InputSink input_sink(shell::Shell& shell, std::shared_ptr<windows::overlay::Overlays> overlays) {
    platform::input::InputSink sink;
    sink.main_in_background = [&shell] {
        auto main = shell.find_window(kMainLabel);
        if (!main) return false;
        auto focused = main->is_focused();
        return focused && !*focused;
    };
    sink.background_count = [&shell, overlays](const json& payload) {
        std::vector<std::pair<std::string, json>> events{{"background-count", payload}};
        if (overlays && overlays->pet_alive.load() && payload.contains("keyboard"))
            events.emplace_back("input", json{{"type", "tap"}});
        (void)shell.emit_all_coalesced(std::move(events));
    };
    sink.feeding_hotkey = [&shell] { (void)shell.emit_to_window(kMainLabel, "feeding-hotkey", nullptr); };
    return sink;
}

}  // namespace fw::app
