// The overlay commands through the dispatcher, with the fake shell, a fake
// desktop probe and a primary monitor of 1920 × 1080 (work area 1920 × 1040).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "app/dispatcher.h"
#include "support/fake_probe.h"
#include "support/fake_shell.h"
#include "windows/meals/table.h"
#include "windows/overlay/overlays.h"

namespace fw::test {

// Tests act as a window by passing its label to call(), then look at the fake shell and at the
// shared overlay and meal objects to see what the command did.
struct OverlayFixture : ::testing::Test {
    FakeShell shell;
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    // The tests keep their own pointers to what is put into the shared state, so they can read or
    // preset the objects the commands work on.
    std::shared_ptr<windows::overlay::Overlays> overlays = std::make_shared<windows::overlay::Overlays>(probe);
    std::shared_ptr<windows::meals::Table> table = std::make_shared<windows::meals::Table>();
    app::SharedState state;
    app::AsyncRuntime runtime{2};
    // Must stay below shell, state and runtime: members are initialised in declaration order and
    // destroyed in reverse.
    app::Dispatcher dispatcher{&shell, state, runtime};

    OverlayFixture() {
        state.put(overlays);
        state.put(table);
        // At scale 1.0 logical and physical pixels have the same numbers, so expected sizes need
        // no conversion.
        shell.monitor_list = {shell::Monitor{"primary", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.0}};
        shell.primary_index = 0;
    }

    // Waits for the result, so a test can check the effects right after the call.
    app::CommandResult call(std::string label, std::string command, json args = json::object()) {
        return app::dispatch_and_wait(dispatcher, {std::move(label), std::move(command), std::move(args)});
    }
    app::CommandResult display(json args) { return call("main", "display", std::move(args)); }
    app::CommandResult show_pet(json options, bool enabled = true) {
        return display({{"kind", "pet"}, {"enabled", enabled}, {"options", std::move(options)}});
    }
    app::CommandResult overlay(std::string label, std::string action, json value = nullptr) {
        json args = {{"action", action}};
        // A null value is left out of the arguments, so passing null tests a missing value.
        if (!value.is_null()) args["value"] = value;
        return call(std::move(label), "overlay", args);
    }
    json revision() { return overlays->pet_options.get().value("startupRevision", json(nullptr)); }

    // Events named `name`, in order.
    std::vector<EmittedEvent> events(const std::string& name) {
        std::vector<EmittedEvent> out;
        for (auto& e : shell.emitted())
            if (e.event == name) out.push_back(e);
        return out;
    }
    bool did(const std::string& op) {
        auto ops = shell.operations();
        return std::find(ops.begin(), ops.end(), op) != ops.end();
    }
};

// A success gives "<ok>", which matches no expected error text and reads clearly in a failed
// comparison.
inline std::string error_of(const app::CommandResult& r) { return r ? std::string("<ok>") : r.error(); }

}  // namespace fw::test
