// The input thread against a real X server: keys typed by xdotool (through
// XTEST, as another application's input would arrive), the feeding hotkey
// grab, and a grab already held by another client.
#include <gtest/gtest.h>

// Our headers before Xlib's, which defines Status as a macro.
#include "platform/linux/x11_input.h"
#include "support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace fw::platform;
using namespace std::chrono_literals;

namespace {

class Recorder {
public:
    void count(const fw::json& payload) {
        std::lock_guard lock(mutex_);
        counts_.push_back(payload);
        changed_.notify_all();
    }
    void hotkey() {
        std::lock_guard lock(mutex_);
        ++hotkeys_;
        changed_.notify_all();
    }
    // Waits a little for events to settle, then answers what arrived.
    std::vector<fw::json> counts_after(std::chrono::milliseconds settle) {
        std::this_thread::sleep_for(settle);
        std::lock_guard lock(mutex_);
        return counts_;
    }
    int hotkeys_after(std::chrono::milliseconds settle) {
        std::this_thread::sleep_for(settle);
        std::lock_guard lock(mutex_);
        return hotkeys_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        counts_.clear();
        hotkeys_ = 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<fw::json> counts_;
    int hotkeys_ = 0;
};

class X11InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok()) GTEST_SKIP() << "Xvfb could not start";
        input::InputSink sink;
        sink.main_in_background = [] { return true; };
        // The thread outlives the test (it ends when its X server goes), so it
        // shares the recorder rather than pointing into the fixture.
        auto recorder = recorder_;
        sink.background_count = [recorder](const fw::json& p) { recorder->count(p); };
        sink.feeding_hotkey = [recorder] { recorder->hotkey(); };
        std::promise<input::InputChannel> started;
        auto channel = started.get_future();
        thread_ = std::thread([sink, &started] {
            linux_::input_thread(sink, [&started](input::InputChannel c) { started.set_value(std::move(c)); });
        });
        thread_.detach();  // it runs for the life of the process, as in the app
        ASSERT_EQ(channel.wait_for(5s), std::future_status::ready);
        service_ = std::make_unique<input::Input>(channel.get());
    }

    fw::test::Xvfb x_;
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
    std::thread thread_;
    std::unique_ptr<input::Input> service_;
};

TEST_F(X11InputTest, TypingElsewhereCountsOncePerPress) {
    ASSERT_TRUE(service_->configure(true, false, std::nullopt));
    ASSERT_EQ(x_.run("xdotool key a"), 0);
    auto counts = recorder_->counts_after(300ms);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], (fw::json{{"keyboard", 1}}));

    recorder_->clear();
    ASSERT_EQ(x_.run("xdotool keydown b sleep 0.6 keyup b"), 0);  // a held key, auto-repeating
    EXPECT_EQ(recorder_->counts_after(300ms).size(), 1u);

    recorder_->clear();
    ASSERT_EQ(x_.run("xdotool key shift ctrl"), 0);  // modifiers alone count nothing
    EXPECT_TRUE(recorder_->counts_after(300ms).empty());

    recorder_->clear();
    ASSERT_EQ(x_.run("xdotool click 1 click 3 click 4"), 0);
    auto clicks = recorder_->counts_after(300ms);
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[0], (fw::json{{"left", 1}}));
    EXPECT_EQ(clicks[1], (fw::json{{"right", 1}}));
    EXPECT_EQ(clicks[2], (fw::json{{"wheel", 1}}));
}

TEST_F(X11InputTest, PetTapsWithoutCountingIgnoreTheMouse) {
    ASSERT_TRUE(service_->configure(false, true, std::nullopt));
    ASSERT_EQ(x_.run("xdotool key c click 1"), 0);
    auto counts = recorder_->counts_after(300ms);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], (fw::json{{"keyboard", 1}}));

    recorder_->clear();
    ASSERT_TRUE(service_->configure(false, false, std::nullopt));
    ASSERT_EQ(x_.run("xdotool key d"), 0);
    EXPECT_TRUE(recorder_->counts_after(300ms).empty());
}

TEST_F(X11InputTest, FeedingHotkeyFiresAndATakenComboIsRefused) {
    ASSERT_TRUE(service_->configure(false, false, std::string("Ctrl+Alt+K")));
    ASSERT_EQ(x_.run("xdotool key ctrl+alt+k"), 0);
    EXPECT_EQ(recorder_->hotkeys_after(300ms), 1);

    // Another program holds Ctrl+Alt+J.
    Display* other = XOpenDisplay(x_.display().c_str());
    ASSERT_NE(other, nullptr);
    XGrabKey(other, XKeysymToKeycode(other, XK_j), ControlMask | Mod1Mask, DefaultRootWindow(other), True,
             GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    auto taken = service_->configure(false, false, std::string("Ctrl+Alt+J"));
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), "投喂快捷键已被占用，请换一个组合。");

    // The old hotkey keeps firing.
    recorder_->clear();
    ASSERT_EQ(x_.run("xdotool key ctrl+alt+k"), 0);
    EXPECT_EQ(recorder_->hotkeys_after(300ms), 1);
    XCloseDisplay(other);
}

TEST_F(X11InputTest, KeysDownReadsTheKeyboardState) {
    ASSERT_EQ(x_.run("xdotool keydown Left"), 0);
    std::this_thread::sleep_for(100ms);
    // Left, Right, Space, R packed 16 bits each.
    std::uint64_t packed = 0x25 | (0x27ull << 16) | (0x20ull << 32) | (0x52ull << 48);
    auto down = linux_::keys_down(packed);
    EXPECT_EQ(down[0], 1);
    EXPECT_EQ(down[1], 0);
    EXPECT_EQ(down[2], 0);
    EXPECT_EQ(down[3], 0);
    x_.run("xdotool keyup Left");
}

}  // namespace
