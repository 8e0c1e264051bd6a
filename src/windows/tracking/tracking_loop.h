// The tracking loop: a thread of its own that samples the pointer, the mouse
// buttons, the last-input time and the sticker game's keys, and sends the
// overlay windows and the brain what changed. 16 ms per pass while the pet
// is on screen or the widget or skin window exists, 200 ms otherwise (also
// while the pet's window is minimised or hidden).
#pragma once

#include <chrono>
#include <memory>

#include "windows/overlay/desktop_layers.h"
#include "windows/overlay/overlays.h"
#include "windows/tracking/tracker.h"

namespace fw::shell {
class Shell;
}

namespace fw::windows::tracking {

class TrackingLoop {
public:
    TrackingLoop(shell::Shell& shell, std::shared_ptr<overlay::Overlays> overlays);
    // One pass: reads, decides, sends; answers how long to wait before the
    // next one.
    std::chrono::milliseconds pass();

private:
    Sample sample(bool pet_live, bool widget, bool skin);
    Geometry geometry(const Sample& sample, const std::shared_ptr<shell::Window>& widget,
                      const std::shared_ptr<shell::Window>& skin);
    void send(const std::vector<Event>& events);

    shell::Shell& shell_;
    std::shared_ptr<overlay::Overlays> overlays_;
    Tracker tracker_;
    overlay::FitRecord fit_;
};

// Runs passes forever.
[[noreturn]] void tracking_loop(shell::Shell& shell, std::shared_ptr<overlay::Overlays> overlays);

}  // namespace fw::windows::tracking
