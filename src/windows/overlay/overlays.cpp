/*
 * Carries the shared overlay state between threads: the grab offset is copied in and out under its
 * own mutex, and the pet window is looked up only while the pet is flagged live, so a prepared,
 * not yet live window yields null.
 */
#include "windows/overlay/overlays.h"

#include "platform/desktop/probe.h"

namespace fw::windows::overlay {

Overlays::Overlays(std::shared_ptr<platform::desktop::Probe> desktop)
    : desktop_(desktop ? std::move(desktop) : platform::desktop::system_probe()) {}

std::optional<std::pair<double, double>> Overlays::grab_offset() const {
    std::lock_guard lock(grab_mutex_);
    return grab_offset_;
}

void Overlays::set_grab_offset(std::optional<std::pair<double, double>> offset) {
    std::lock_guard lock(grab_mutex_);
    grab_offset_ = offset;
}

std::shared_ptr<shell::Window> live_pet_window(shell::Shell& shell, const Overlays& overlays) {
    if (!overlays.pet_alive.load()) return nullptr;
    return shell.find_window(kPetLabel);
}

}  // namespace fw::windows::overlay
