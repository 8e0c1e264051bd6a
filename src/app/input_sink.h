// Where the desktop input thread's counts and hotkey go: "background-count"
// to every page while the main window is in the background (with the live
// pet's tap for a key press), "feeding-hotkey" to the main window.
#pragma once

#include <memory>

#include "platform/input/input_service.h"

namespace fw::shell {
class Shell;
}
namespace fw::windows::overlay {
class Overlays;
}

namespace fw::app {

platform::input::InputSink input_sink(shell::Shell& shell, std::shared_ptr<windows::overlay::Overlays> overlays);

}  // namespace fw::app
