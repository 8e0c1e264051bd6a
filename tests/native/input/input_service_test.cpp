/*
 * Tests the desktop input code without touching real hotkeys or devices. parse_hotkey turns text
 * into modifier bits and a key code, and mouse_record and key_record turn raw events into counts.
 * Input::configure is the caller's side: it checks the key, queues a request, wakes the input
 * thread and waits for the reply. On the thread's side apply_request carries the request out
 * through an InputBackend, here a fake that logs its calls. The desktop_input command comes on top
 * and checks the calling window and the service first.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/input/hotkey.h"
#include "platform/input/input_service.h"
#include "platform/input/raw_counter.h"

using namespace fw::platform::input;

namespace {

struct HotkeyCase {
    const char* text;
    std::uint32_t modifiers;  // 0 when an error is expected
    std::uint32_t key;
    const char* error;
};

// The last part is the key and those before it are modifiers, and the key is judged first.
// "Alt+F+05" therefore fails on the key 05, while "Alt+F+5" has a good key and fails on F as a
// modifier. In "Alt+F05" the leading zero is accepted and gives F5.
TEST(ParseHotkey, Table) {
    // The modifiers are the RegisterHotKey bits: 1 Alt, 2 Ctrl, 4 Shift, 8 Win, and 0x4000 against
    // repeats, so Ctrl+Alt is 0x4003. Letters and digits use their ASCII codes. F1 is 0x70, which
    // puts F5 at 0x74 and F24 at 0x87.
    const HotkeyCase cases[] = {
        {"Ctrl+Alt+K", 0x4003, 0x4B, nullptr},
        {"Super+F24", 0x4008, 0x87, nullptr},
        {"Ctrl+Ctrl+A", 0x4002, 0x41, nullptr},
        {"Alt+F+05", 0, 0, "快捷键无效"},
        {"Alt+F05", 0x4001, 0x74, nullptr},
        {"Alt+F+5", 0, 0, "组合键无效"},
        {"Ctrl+Shift+9", 0x4006, 0x39, nullptr},
        {"Shift+F5", 0, 0, "请使用 Ctrl、Alt 或 Win 组合键"},
        {"K", 0, 0, "请使用 Ctrl、Alt 或 Win 组合键"},
        {"ctrl+K", 0, 0, "组合键无效"},
        {"Ctrl++A", 0, 0, "组合键无效"},
        {"Ctrl+k", 0, 0, "快捷键无效"},
        {"Ctrl+F25", 0, 0, "快捷键无效"},
        {"Ctrl+F0", 0, 0, "快捷键无效"},
        {"Ctrl+F", 0x4002, 0x46, nullptr},  // a letter, not a function key
        {"Ctrl+", 0, 0, "快捷键无效"},
        {"", 0, 0, "快捷键无效"},
        {"Alt+MouseLeft", 0, 0, "快捷键无效"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_hotkey(c.text);
        if (c.error) {
            ASSERT_FALSE(parsed) << c.text;
            EXPECT_EQ(parsed.error(), c.error) << c.text;
        } else {
            ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
            EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
            EXPECT_EQ(parsed->virtual_key, c.key) << c.text;
        }
    }
}

TEST(RawCounter, WheelRemainderCarriesPartNotches) {
    CounterState state;
    state.count = true;
    // The wheel movement arrives as an unsigned 16-bit field that holds a signed number: -60 is
    // passed as 65476.
    auto d = [](int v) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(v)); };
    // A full notch is 120. The first 60 is only remembered, and the second completes the notch and
    // is counted.
    EXPECT_FALSE(mouse_record(state, kWheel, d(60)));
    EXPECT_EQ(mouse_record(state, kWheel, d(60)), (fw::json{{"wheel", 1}}));
    EXPECT_FALSE(mouse_record(state, kWheel, d(60)));
    EXPECT_FALSE(mouse_record(state, kWheel, d(-60)));  // opposite part-notches cancel
    EXPECT_EQ(state.wheel_remainder, 0);
    EXPECT_EQ(mouse_record(state, kWheel, d(120)), (fw::json{{"wheel", 1}}));
    EXPECT_EQ(mouse_record(state, kWheel, d(-120)), (fw::json{{"wheel", 1}}));
    // Both directions count upwards: -300 is two notches of 120, with -60 left over.
    EXPECT_EQ(mouse_record(state, kWheel, d(-300)), (fw::json{{"wheel", 2}}));
    EXPECT_EQ(state.wheel_remainder, -60);  // the sign stays
    // One record can carry several buttons at once, and each is counted.
    EXPECT_EQ(mouse_record(state, kLeftDown | kRightDown, 0), (fw::json{{"left", 1}, {"right", 1}}));
    EXPECT_FALSE(mouse_record(state, kLeftUp, 0));
    EXPECT_FALSE(mouse_record(state, kHorizontalWheel, d(240)));
    state.count = false;  // pet taps only: the mouse is not counted
    state.pet = true;
    EXPECT_FALSE(mouse_record(state, kLeftDown, 0));
}

TEST(RawCounter, KeyPressCountsOncePerHold) {
    CounterState state;
    // The press is not remembered as held either; otherwise the same key would be taken for a
    // repeat two lines further down.
    EXPECT_FALSE(key_record(state, 65, false, false));  // nothing switched on
    state.pet = true;
    EXPECT_EQ(key_record(state, 65, false, false), (fw::json{{"keyboard", 1}}));
    EXPECT_FALSE(key_record(state, 65, false, false));  // repeat
    // The last argument marks a release. It counts nothing itself but ends the hold, so the next
    // press counts again.
    EXPECT_FALSE(key_record(state, 65, false, true));
    EXPECT_EQ(key_record(state, 65, false, false), (fw::json{{"keyboard", 1}}));
    EXPECT_FALSE(key_record(state, 50, true, false));  // modifiers never count
    EXPECT_FALSE(key_record(state, 255, false, false));
}

// Logs the calls in order, refused ones included, because the order is what the tests compare. The
// number after the id is the virtual key, so "register 2 75" means K under id 2.
class FakeBackend : public InputBackend {
public:
    std::vector<std::string> calls;
    bool refuse_hotkey = false;
    bool refuse_devices = false;
    bool register_hotkey(int id, std::uint32_t m, std::uint32_t vk) override {
        calls.push_back("register " + std::to_string(id) + " " + std::to_string(vk));
        return !refuse_hotkey;
    }
    void unregister_hotkey(int id) override { calls.push_back("unregister " + std::to_string(id)); }
    // An empty optional leaves that device as it is, so the log names only the devices a request
    // changes.
    bool set_devices(std::optional<bool> mouse, std::optional<bool> keyboard) override {
        std::string c = "devices";
        if (mouse) c += *mouse ? " mouse+" : " mouse-";
        if (keyboard) c += *keyboard ? " keyboard+" : " keyboard-";
        calls.push_back(c);
        return !refuse_devices;
    }
};

// A null key asks for no hotkey. Any other key has to be valid, because the parsed result is used
// without a check.
InputRequest request(const char* key, bool count, bool pet) {
    InputRequest r;
    r.count = count;
    r.pet = pet;
    if (key) {
        auto h = parse_hotkey(key);
        r.has_hotkey = true;
        r.modifiers = h->modifiers;
        r.virtual_key = h->virtual_key;
    }
    return r;
}

TEST(ApplyRequest, HotkeyIdsAlternateAndDevicesFollowFlags) {
    ThreadState state;
    FakeBackend backend;
    ASSERT_TRUE(apply_request(state, backend, request("Ctrl+Alt+K", true, false)));
    // The ids alternate between 1 and 2, so a new hotkey can be registered while the old one is
    // still active. A fresh state moves to 2 first.
    EXPECT_EQ(state.hotkey_id, 2);
    // Same hotkey again: no re-registration, the id stays; pet on changes nothing raw.
    ASSERT_TRUE(apply_request(state, backend, request("Ctrl+Alt+K", true, true)));
    EXPECT_EQ(state.hotkey_id, 2);
    // A new hotkey is registered before the old one goes.
    ASSERT_TRUE(apply_request(state, backend, request("Ctrl+Alt+J", false, true)));
    EXPECT_EQ(state.hotkey_id, 1);
    // Removing the hotkey still moves the id.
    ASSERT_TRUE(apply_request(state, backend, request(nullptr, false, false)));
    EXPECT_EQ(state.hotkey_id, 2);
    EXPECT_FALSE(state.hotkey_registered);
    // The mouse follows count alone, while the keyboard is needed for count or pet. That is why
    // the third request, with only pet on, switches off just the mouse. The second request adds no
    // line, and the old hotkey goes last, after the devices were accepted.
    const std::vector<std::string> expected = {
        "register 2 75", "devices mouse+ keyboard+", "register 1 74", "devices mouse-",
        "unregister 2",  "devices keyboard-",        "unregister 1",
    };
    EXPECT_EQ(backend.calls, expected);
}

TEST(ApplyRequest, RefusalsKeepTheOldState) {
    ThreadState state;
    FakeBackend backend;
    ASSERT_TRUE(apply_request(state, backend, request("Ctrl+Alt+K", false, true)));
    backend.calls.clear();

    // Registration is the first step, so a refusal here ends the request before the devices are
    // touched, and K stays active under id 2.
    backend.refuse_hotkey = true;
    auto taken = apply_request(state, backend, request("Ctrl+Alt+J", true, true));
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), "投喂快捷键已被占用，请换一个组合。");
    EXPECT_EQ(state.hotkey_id, 2);
    EXPECT_EQ(state.virtual_key, 0x4Bu);
    EXPECT_FALSE(state.mouse_on);  // raw input untouched
    // Only the current id fires; a message with the id of the refused hotkey is ignored.
    EXPECT_TRUE(hotkey_fires(state, 2));
    EXPECT_FALSE(hotkey_fires(state, 1));

    backend.refuse_hotkey = false;
    // Now the refusal comes one step later, when J is already registered under id 1, so that
    // registration has to be taken back. The keyboard was already on for pet, which leaves only
    // the mouse in the log.
    backend.refuse_devices = true;
    backend.calls.clear();
    auto refused = apply_request(state, backend, request("Ctrl+Alt+J", true, true));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "无法启用桌面操作计数");
    const std::vector<std::string> expected = {"register 1 74", "devices mouse+", "unregister 1"};
    EXPECT_EQ(backend.calls, expected);
    EXPECT_EQ(state.hotkey_id, 2);
    EXPECT_EQ(state.virtual_key, 0x4Bu);
}

TEST(ApplyRequest, EverySuccessClearsHeldKeysAndWheel) {
    ThreadState state;
    FakeBackend backend;
    state.pet = true;
    // Marks key 65 as held. If the mark outlived the change, the next press would be taken for a
    // repeat and not counted, and the leftover 60 would turn half a notch into a whole one.
    key_record(state, 65, false, false);
    state.wheel_remainder = 60;
    ASSERT_TRUE(apply_request(state, backend, request(nullptr, false, false)));
    EXPECT_FALSE(state.held.test(65));
    EXPECT_EQ(state.wheel_remainder, 0);
}

TEST(InputService, WithoutThreadIsUnavailable) {
    // No channel means there is no input thread to send requests to.
    Input input(std::nullopt);
    auto r = input.configure(true, false, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "系统输入服务不可用");
    // A bad key is refused before anything is sent.
    auto bad = input.configure(true, false, std::string("Ctrl+k"));
    EXPECT_EQ(bad.error(), "快捷键无效");
}

TEST(InputService, FailedWakeWithdrawsTheRequest) {
    auto queue = std::make_shared<RequestQueue>();
    bool deliver = false;
    // The second field wakes the thread and tells whether that worked. It captures deliver by
    // reference, so changing the variable later changes how the same channel behaves.
    InputChannel channel{queue, [&] { return deliver; }, 0};
    Input input(channel);
    auto failed = input.configure(true, false, std::string("Ctrl+Alt+A"), std::chrono::milliseconds(50));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "设置快捷键失败");
    EXPECT_FALSE(queue->pop()) << "an undelivered request must not be applied later";

    // A delivered request is applied by the thread and answered.
    deliver = true;
    ThreadState state;
    FakeBackend backend;
    // Plays the input thread. It looks for a request at most 200 times, 5 ms apart, so join
    // returns after about a second even when none arrives. state and backend belong to this thread
    // until join, and only then does the test read them.
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            if (auto r = queue->pop()) {
                auto status = apply_request(state, backend, *r);
                r->reply->set_value(status);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    auto ok = input.configure(true, true, std::string("Ctrl+Alt+B"));
    worker.join();
    ASSERT_TRUE(ok) << ok.error();
    // Success carries no data, just a JSON null.
    EXPECT_TRUE(ok->is_null());
    EXPECT_EQ(state.virtual_key, 0x42u);
}

TEST(InputService, UnansweredRequestTimesOut) {
    auto queue = std::make_shared<RequestQueue>();
    // The wake reports success but nobody takes the request from the queue, so configure has to
    // give up by itself after 30 ms.
    Input input(InputChannel{queue, [] { return true; }, 0});
    auto r = input.configure(false, true, std::nullopt, std::chrono::milliseconds(30));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "timed out waiting on channel");
    // A closed queue takes no more requests, and the caller gets a different text from the one for
    // a timeout.
    queue->close();
    auto closed = input.configure(false, true, std::nullopt, std::chrono::milliseconds(30));
    EXPECT_EQ(closed.error(), "sending on a closed channel");
}

}  // namespace

#include "app/command_bodies.h"

namespace {

TEST(DesktopInputCommand, MainOnlyAndServiceChecks) {
    fw::app::SharedState state;
    // The window's name decides first: with the same empty state, pet is turned away for being the
    // wrong window, while main gets as far as the missing service.
    fw::app::CommandContext pet{"pet", nullptr, &state};
    EXPECT_EQ(fw::commands::desktop_input(pet, true, true, std::nullopt).error(), "仅主窗口可使用该功能");
    fw::app::CommandContext main{"main", nullptr, &state};
    EXPECT_EQ(fw::commands::desktop_input(main, true, true, std::nullopt).error(), "系统输入服务不可用");
    // The service now exists, though without a thread. The key is checked before the thread is
    // needed, so the error is about Shift+A.
    state.put(std::make_shared<Input>(std::nullopt));
    EXPECT_EQ(fw::commands::desktop_input(main, true, false, std::string("Shift+A")).error(),
              "请使用 Ctrl、Alt 或 Win 组合键");
}

}  // namespace
