// Runs commands through the dispatcher, as a page would, against a real
// Storage in a temporary data directory and the recording fake shell.
#pragma once

#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "storage/scratch.h"
#include "storage/storage.h"
#include "support/fake_shell.h"

namespace fw::test {

struct CommandTest : ::testing::Test {
    Scratch data;
    FakeShell shell;
    app::SharedState state;
    app::AsyncRuntime runtime{2};
    app::Dispatcher dispatcher{&shell, state, runtime};
    std::shared_ptr<storage::Storage> store;

    void SetUp() override {
        auto opened = storage::open_storage(data.root());
        ASSERT_TRUE(opened) << opened.error();
        store = *opened;
        state.put(store);
    }

    app::CommandResult call(const std::string& command, json args = json::object(), std::string label = "main") {
        return app::dispatch_and_wait(dispatcher, {std::move(label), command, std::move(args)});
    }

    static std::string error_of(const app::CommandResult& r) { return r ? "<ok> " + r->dump() : r.error(); }
};

}  // namespace fw::test
