/*
 * Drives the `cursor` command through the dispatcher, with the registry, the system's cursor calls
 * and the file dialogs faked and the files real. A product lies in its own folder; enabling it
 * writes its files into the registry's cursor key, saves the values from before in a backup and
 * records the product as active. Disabling runs the same way back. The tests therefore look at
 * three places together, registry, backup file and the app section's activeProduct, which must
 * agree after success and stay untouched after failure. Calls within a test build on each other,
 * and a dialog's answer must be queued before the action that opens it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "api/client.h"
#include "app/dispatcher.h"
#include "commands/cursor.h"
#include "cursor/fixtures.h"
#include "platform/cursor/scheme.h"
#include "storage/json_file.h"
#include "storage/storage.h"
#include "support/fake_registry.h"
#include "support/fake_shell.h"

namespace fw {
namespace {

namespace fs = std::filesystem;
using platform::kRegExpandSz;
using platform::registry_string;
using platform::cursor::kCursorsKey;

// Members are initialised in the order they are declared, so `dir` must stay ahead of the paths
// built from it, and the shell, state and runtime ahead of the dispatcher that takes them.
struct CursorCommand : ::testing::Test {
    test::Scratch dir;
    // One level below the scratch folder, so that a test can place files outside the data folder
    // and still have them removed with the rest.
    fs::path data = dir / "data-dir";
    fs::path windows_cursors = dir / "Windows/Cursors";
    test::FakeShell shell;
    app::SharedState state;
    app::AsyncRuntime runtime{2};
    app::Dispatcher dispatcher{&shell, state, runtime};
    // Shared with the CursorEnvironment in SetUp: the command works on the same fakes that the
    // tests prepare and inspect.
    std::shared_ptr<test::FakeRegistry> registry = std::make_shared<test::FakeRegistry>();
    std::shared_ptr<test::FakeCursorCalls> calls = std::make_shared<test::FakeCursorCalls>();
    std::shared_ptr<storage::Storage> store;
    test::Bytes cur, ani;

    void SetUp() override {
        fs::create_directories(dir / "tmp");
        // Temporary files of the command and of the tools it shares the process with land in the
        // scratch folder. The variable holds for the whole process, hence the counterpart in
        // TearDown.
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        auto opened = storage::open_storage(data);
        ASSERT_TRUE(opened) << opened.error();
        store = *opened;
        state.put(store);
        api::ApiOptions options;
        options.base_url = "http://127.0.0.1:9";  // never asked
        options.key_file = dir / "keys/session.key";
        auto api_state = api::init_api_state(data, options);
        ASSERT_TRUE(api_state) << api_state.error();
        state.put(*api_state);
        // The command takes its environment from the shared state, so this is the point where the
        // fakes replace the real system.
        state.put(std::make_shared<platform::cursor::CursorEnvironment>(
            platform::cursor::CursorEnvironment{registry, calls, windows_cursors}));
        cur = test::icotool_cursor(dir, 32, 32, 3, 4);
        ani = test::animated_cursor({cur, cur});
        // Only three Windows defaults exist here. Arrow, Help and Wait can fall back to a file; a
        // role such as Pin has none and gets an empty value.
        test::write_bytes(windows_cursors / "aero_arrow.cur", cur);
        test::write_bytes(windows_cursors / "aero_helpsel.cur", cur);
        test::write_bytes(windows_cursors / "aero_busy.ani", ani);
    }
    // The scratch folder goes away with the fixture, and later tests in this process must not be
    // sent to it.
    void TearDown() override { unsetenv("TMPDIR"); }

    // Wraps the action and its data in the one argument object that `cursor` expects. The label is
    // the calling window, "main" unless a test wants to be refused.
    app::CommandResult cursor(const std::string& action, json data = json::object(), std::string label = "main") {
        return app::dispatch_and_wait(
            dispatcher, {std::move(label), "cursor", json{{"action", action}, {"data", std::move(data)}}});
    }
    // Keeps two cases apart that look alike: no value gives nullopt, a value that is present but
    // empty gives "". Enabling a product writes the second, disabling it has to restore the first.
    std::optional<std::string> reg_text(const std::string& role) {
        auto value = registry->get(kCursorsKey, role);
        if (!value) return std::nullopt;
        return *platform::registry_value_text(*value);
    }
    // Read from the storage at each call, so a check never sees a copy from before the last
    // action.
    json app_section() { return store->read_section("app"); }
    fs::path backup() { return data / "config/vossel-cursor-backup.json"; }
    fs::path products() { return data / "data/products"; }

    // A product folder `name` with Arrow.cur and Help.cur, zipped by Debian's zip.
    fs::path product_zip(const std::string& name) {
        test::write_bytes(dir / ("src/" + name + "/cur/Arrow.cur"), cur);
        test::write_bytes(dir / ("src/" + name + "/cur/Help.cur"), cur);
        dir.write("src/" + name + "/大图.png", "picture");
        // The tool runs inside src so that the entries begin with the product's name, as
        // "Fern/cur/Arrow.cur", and not with the path of the scratch folder.
        test::run_tool("cd " + test::quoted(dir / "src") + " && zip -qr " + test::quoted(dir / (name + ".zip")) + " " +
                       name);
        return dir / (name + ".zip");
    }
    // What the main window receives from `snapshot`.
    json state_view() {
        auto r = app::dispatch_and_wait(dispatcher, {"main", "snapshot", json::object()});
        // A helper with a return value cannot use ASSERT. On failure the test is marked and gets
        // an empty object, so the checks that follow fail in turn instead of reading an error as a
        // result.
        EXPECT_TRUE(r) << r.error();
        return r ? *r : json::object();
    }
};

// One chosen path. When no answer is queued, the dialog counts as cancelled and the action answers
// null.
test::DialogAnswer picked(const fs::path& path) { return test::DialogAnswer{{path}, std::nullopt}; }

// A success is turned into text as well, so a check that expected an error prints the result it
// got instead.
std::string error_of(const app::CommandResult& r) { return r ? std::string("<ok ") + r->dump() + ">" : r.error(); }

// Follows one product through its whole life: imported, enabled, disabled, recycled, restored,
// recycled again and purged. Each step relies on the state the one before it left.
TEST_F(CursorCommand, ImportEnableDisableRecycleRestorePurge) {
    // An expandable value with a variable in it: both the text, not expanded, and the registry
    // type have to survive enabling and disabling.
    registry->set(kCursorsKey, "Arrow", registry_string("%USERPROFILE%\\mine.cur", kRegExpandSz));
    shell.queue_dialog(picked(product_zip("Fern")));
    auto imported = cursor("importDialog", {{"mode", "zip"}});
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ((*imported)["installedDir"], (products() / "Fern").string());
    ASSERT_EQ(shell.dialogs_shown.size(), 1u);
    ASSERT_EQ(shell.dialogs_shown[0].filters.size(), 1u);
    EXPECT_EQ(shell.dialogs_shown[0].filters[0].name, "ZIP");
    EXPECT_EQ(shell.dialogs_shown[0].filters[0].extensions, std::vector<std::string>{"zip"});

    json view = state_view();
    ASSERT_EQ(view["products"].size(), 1u);
    EXPECT_EQ(view["products"][0]["name"], "Fern");
    // Two cursors are counted, Arrow.cur and Help.cur; the picture packed beside them is not.
    EXPECT_EQ(view["products"][0]["includedCount"], 2);
    EXPECT_EQ(view["products"][0]["enabled"], false);
    EXPECT_EQ(view["cursorBaseSize"], 32);

    // Enabling with only Arrow mapped: every other role gets the Windows default (or "").
    auto enabled =
        cursor("setProductEnabled", {{"name", "Fern"}, {"files", {{"Arrow", "Arrow.cur"}, {"Help", nullptr}}}});
    ASSERT_TRUE(enabled) << enabled.error();
    // From here three sources can be told apart: Arrow comes from the product, Help and Wait from
    // the Windows files although Help was passed as null, and Pin is empty for want of a file.
    EXPECT_EQ(reg_text("Arrow"), (products() / "Fern/cur/Arrow.cur").string());
    EXPECT_EQ(registry->get(kCursorsKey, "Arrow")->type, kRegExpandSz);
    EXPECT_EQ(reg_text("Help"), (windows_cursors / "aero_helpsel.cur").string());
    EXPECT_EQ(reg_text("Wait"), (windows_cursors / "aero_busy.ani").string());
    EXPECT_EQ(reg_text("Pin"), "");
    // Every role is written, 17 in all, not just the one that was mapped. A role left out would
    // keep the pointer of the scheme before.
    EXPECT_EQ(registry->values(kCursorsKey).size(), 17u);
    EXPECT_EQ(app_section()["activeProduct"], "Fern");
    EXPECT_EQ(state_view()["products"][0]["enabled"], true);
    auto saved = storage::read_json_file(backup());
    ASSERT_TRUE(saved);
    // The backup holds the value as the user had it, with the variable still in place.
    EXPECT_EQ((*saved)["values"]["Arrow"], "%USERPROFILE%\\mine.cur");

    // An active product cannot be recycled, since the registry still points into its folder.
    EXPECT_EQ(error_of(cursor("deleteProducts", {{"names", {"Fern"}}})),
              "无法移入回收站：Fern，请先停用产品或检查同名项");

    // Disabling puts the user's own scheme back, roles without a value removed again.
    ASSERT_TRUE(cursor("disableProduct"));
    EXPECT_EQ(reg_text("Arrow"), "%USERPROFILE%\\mine.cur");
    EXPECT_EQ(registry->get(kCursorsKey, "Arrow")->type, kRegExpandSz);
    EXPECT_FALSE(reg_text("Help"));
    // Only Arrow had a value at the start, so the other 16 roles must be removed. Leaving them
    // empty would not be the earlier state.
    EXPECT_EQ(registry->values(kCursorsKey).size(), 1u);
    EXPECT_TRUE(app_section()["activeProduct"].is_null());
    // The backup has done its work and goes. Had it stayed, the next product would keep it and
    // later restore values that are out of date.
    EXPECT_FALSE(fs::exists(backup()));

    auto deleted = cursor("deleteProducts", {{"names", {"Fern"}}});
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(*deleted, (json{{"count", 1}}));
    EXPECT_EQ(state_view()["products"], json::array());
    auto bin = cursor("listRecycle");
    ASSERT_TRUE(bin);
    ASSERT_EQ(bin->size(), 1u);
    EXPECT_EQ((*bin)[0]["id"], "cursor:Fern");
    EXPECT_TRUE((*bin)[0]["deletedAt"].is_number());

    ASSERT_TRUE(cursor("restoreRecycle", {{"name", "Fern"}}));
    EXPECT_EQ(state_view()["products"].size(), 1u);
    ASSERT_TRUE(cursor("deleteProducts", {{"names", {"Fern"}}}));
    ASSERT_TRUE(cursor("purgeRecycle", {{"name", "Fern"}}));
    EXPECT_EQ(*cursor("listRecycle"), json::array());
    // After purging, the name is no longer in the recycle bin, so a second purge is an error and
    // not a silent success.
    EXPECT_EQ(error_of(cursor("purgeRecycle", {{"name", "Fern"}})), "无效回收项");
}

// Goes through the refusals in the order action name, caller, arguments. Action names and roles
// are case-sensitive, data that is no object counts as missing arguments, and "CON" is turned down
// because Windows reserves it as a device name.
TEST_F(CursorCommand, ActionNamesCallersAndArguments) {
    EXPECT_EQ(error_of(cursor("getsystemcursors")), "未知光标操作");
    EXPECT_EQ(error_of(cursor("getSystemCursors", json::object(), "pet")), "仅主窗口可使用该功能");
    EXPECT_EQ(error_of(cursor("productDetail", {{"name", 3}})), "缺少参数");
    EXPECT_EQ(error_of(cursor("productDetail", json::array({"name"}))), "缺少参数");
    EXPECT_EQ(error_of(cursor("productDetail", {{"name", "CON"}})), "无效的文件名");
    EXPECT_EQ(error_of(cursor("restoreSystemCursor", {{"role", "arrow"}})), "未知光标角色");
    EXPECT_EQ(error_of(cursor("restoreSystemCursor", json::object())), "缺少参数");
    EXPECT_EQ(error_of(cursor("deleteProducts", json::object())), "无效列表");
    struct Level {
        json level;
        std::string error;
    };
    // 4294967296 is one more than 32 bits can hold and fails on conversion, before the range is
    // looked at; 16 converts and is one above the top level. The string "3" is not read as a
    // number.
    for (const Level& c :
         {Level{3.5, "档位无效"}, Level{-1, "档位无效"}, Level{"3", "档位无效"},
          Level{4294967296ull, "number too large to fit in target type"}, Level{16, "鼠标大小应为 1 到 15 档"}})
        EXPECT_EQ(error_of(cursor("setCursorSize", {{"level", c.level}})), c.error) << c.level.dump();
    auto size = cursor("setCursorSize", {{"level", 3}});
    ASSERT_TRUE(size) << size.error();
    // Level 3 stands for a base size of 64, while the untouched state shows level 1 and 32.
    EXPECT_EQ(*size, (json{{"available", true}, {"baseSize", 64}, {"level", 3}}));
    EXPECT_EQ(calls->sizes, std::vector<std::uint32_t>{64});
    // Reading the size back must give the same object as setting it, so a page can use either
    // answer.
    EXPECT_EQ(*cursor("getCursorSize"), *size);
}

TEST_F(CursorCommand, PreviewOnlyInsideTheDataFolder) {
    test::write_bytes(products() / "P/cur/a.cur", cur);
    test::write_bytes(dir / "outside.cur", cur);
    // The ".." here stays within the folder, so the path is resolved before it is judged and not
    // refused for containing dots.
    auto inside = cursor("cursorPreview", {{"path", (products() / "P/cur/../cur/a.cur").string()}});
    ASSERT_TRUE(inside) << inside.error();
    EXPECT_EQ((*inside)["frames"].size(), 1u);
    EXPECT_EQ(error_of(cursor("cursorPreview", {{"path", (dir / "outside.cur").string()}})), "无效的光标路径");
    // From data-dir/data/products three steps up lead to the scratch folder, where outside.cur
    // does exist. It is refused for its place, not because it is missing.
    EXPECT_EQ(error_of(cursor("cursorPreview", {{"path", (products() / "../../../outside.cur").string()}})),
              "无效的光标路径");
    // A folder whose name merely starts like the data folder is not inside it.
    test::write_bytes(data / "data-other/a.cur", cur);
    // The folder that counts is data-dir/data, and dataX beside it begins with the same letters.
    // Comparing paths as plain text would let it in.
    fs::rename(data / "data-other", dir / "data-dir/dataX");
    EXPECT_EQ(error_of(cursor("cursorPreview", {{"path", (data / "dataX/a.cur").string()}})), "无效的光标路径");
    EXPECT_FALSE(cursor("cursorPreview", {{"path", (products() / "P/cur/none.cur").string()}}));
    EXPECT_EQ(error_of(cursor("cursorPreview", {{"path", 5}})), "缺少参数");
}

// A single role is set without a product. The picked file is copied to the custom folder under the
// role's name, and the registry is pointed at the copy, so the original can be moved or deleted
// afterwards.
TEST_F(CursorCommand, ChooseSystemCursorWritesTheCustomFileAndAppliesIt) {
    // The extension .bin says nothing about the content. The copy ends in .ani, so the kind is
    // found from the bytes.
    test::write_bytes(dir / "picked/busy.bin", ani);
    shell.queue_dialog(picked(dir / "picked/busy.bin"));
    ASSERT_TRUE(cursor("chooseSystemCursor", {{"role", "Wait"}}));
    fs::path written = data / "data/vossel-custom/Wait.ani";
    EXPECT_EQ(test::read_bytes(written), ani);
    EXPECT_EQ(reg_text("Wait"), written.string());
    EXPECT_EQ(shell.dialogs_shown.back().filters[0].name, "鼠标光标");
    EXPECT_EQ(shell.dialogs_shown.back().filters[0].extensions, (std::vector<std::string>{"cur", "ani"}));
    EXPECT_TRUE(fs::exists(backup()));
    // A key that is absent reads as null through this operator, so the check holds whether
    // activeProduct was never written or was set to null.
    EXPECT_TRUE(app_section()["activeProduct"].is_null());  // single roles leave the active product alone

    EXPECT_EQ(*cursor("chooseSystemCursor", {{"role", "Wait"}}), nullptr);  // cancelled
    // The reverse of the .bin file: the extension fits but the bytes are no cursor, and the bytes
    // decide.
    dir.write("picked/text.cur", "not a cursor at all, but long enough");
    shell.queue_dialog(picked(dir / "picked/text.cur"));
    EXPECT_EQ(error_of(cursor("chooseSystemCursor", {{"role", "Arrow"}})), "无效的光标");
    shell.queue_dialog(picked(dir / "picked"));
    EXPECT_EQ(error_of(cursor("chooseSystemCursor", {{"role", "Arrow"}})), "无效的文件");
}

TEST_F(CursorCommand, ReplacingACursorOfAnInactiveCustomProduct) {
    ASSERT_TRUE(cursor("createCustom", {{"name", "Mine"}}));
    // A custom product starts with copies of the Windows defaults that exist, which here are the
    // three files from SetUp.
    EXPECT_EQ(test::entry_names(products() / "Mine/cur"),
              (std::vector<std::string>{"Arrow.cur", "Help.cur", "Wait.ani"}));
    test::write_bytes(dir / "picked/arrow.ani", ani);
    shell.queue_dialog(picked(dir / "picked/arrow.ani"));
    ASSERT_TRUE(cursor("replaceProductCursor", {{"name", "Mine"}, {"role", "Arrow"}}));
    // Arrow.cur is gone once Arrow.ani has come. If both stayed, the role would have two files and
    // it would be open which one applies.
    EXPECT_EQ(test::entry_names(products() / "Mine/cur"),
              (std::vector<std::string>{"Arrow.ani", "Help.cur", "Wait.ani"}));
    // The product is not active, so its files can change without a write to the registry, and no
    // backup is needed.
    EXPECT_EQ(registry->changes(), 0);
    EXPECT_FALSE(fs::exists(backup()));

    // A product that is not custom keeps its files; the pick goes to the custom folder and is applied.
    test::write_bytes(products() / "Store/cur/Arrow.cur", cur);
    shell.queue_dialog(picked(dir / "picked/arrow.ani"));
    ASSERT_TRUE(cursor("replaceProductCursor", {{"name", "Store"}, {"role", "Arrow"}}));
    EXPECT_EQ(test::entry_names(products() / "Store/cur"), std::vector<std::string>{"Arrow.cur"});
    EXPECT_EQ(reg_text("Arrow"), (data / "data/vossel-custom/Arrow.ani").string());
}

// The backup always means the user's scheme from before the first product. It is taken once, kept
// while products are switched, used only if complete, and removed when the pointers have been
// restored.
TEST_F(CursorCommand, BackupRules) {
    registry->set(kCursorsKey, "Arrow", registry_string("C:\\user.cur"));
    test::write_bytes(products() / "A/cur/Arrow.cur", cur);
    test::write_bytes(products() / "B/cur/Arrow.cur", cur);
    ASSERT_TRUE(cursor("setProductEnabled", {{"name", "A"}, {"files", {{"Arrow", "Arrow.cur"}}}}));
    // Switching from A to B keeps the backup of the user's own scheme.
    ASSERT_TRUE(cursor("setProductEnabled", {{"name", "B"}, {"files", {{"Arrow", "Arrow.cur"}}}}));
    // Product B was enabled over product A. A backup taken at that moment would hold A's file and
    // the user's own pointer would be lost.
    EXPECT_EQ((*storage::read_json_file(backup()))["values"]["Arrow"], "C:\\user.cur");
    EXPECT_EQ(app_section()["activeProduct"], "B");

    // An incomplete backup refuses the disable and changes nothing.
    json damaged = *storage::read_json_file(backup());
    // The file stays well-formed JSON and lacks a single role. Restoring the others would leave
    // the pointers half A's or B's and half the user's, so the whole action is refused.
    damaged["values"].erase("Person");
    ASSERT_TRUE(storage::write_json_file(backup(), damaged));
    auto before = registry->values(kCursorsKey);
    EXPECT_EQ(error_of(cursor("disableProduct")), "光标备份不完整");
    EXPECT_EQ(registry->values(kCursorsKey), before);
    EXPECT_EQ(app_section()["activeProduct"], "B");

    // restoreDefault applies the Windows defaults whatever the backup says, and drops it.
    ASSERT_TRUE(cursor("restoreDefault"));
    EXPECT_EQ(reg_text("Arrow"), (windows_cursors / "aero_arrow.cur").string());
    EXPECT_TRUE(app_section()["activeProduct"].is_null());
    EXPECT_FALSE(fs::exists(backup()));

    // Without an active product, disabling applies the defaults too.
    registry->set(kCursorsKey, "Arrow", registry_string("C:\\other.cur"));
    // No product is active and no backup is left at this point, so there is no earlier scheme to
    // go back to.
    ASSERT_TRUE(cursor("disableProduct"));
    EXPECT_EQ(reg_text("Arrow"), (windows_cursors / "aero_arrow.cur").string());
}

// A backup that is there but cannot be read is the user's only record of
// their own pointers: "恢复默认光标" and disabling the product fail with a
// text that says so, and the registry, the active product and the backup
// stay as they were. Put back whole, the backup restores the user's scheme.
TEST_F(CursorCommand, ABackupThatCannotBeReadIsKeptAndTheRestoreFails) {
    registry->set(kCursorsKey, "Arrow", registry_string("C:\\user.cur"));
    test::write_bytes(products() / "A/cur/Arrow.cur", cur);
    ASSERT_TRUE(cursor("setProductEnabled", {{"name", "A"}, {"files", {{"Arrow", "Arrow.cur"}}}}));
    // Kept so that the end of the test can put the backup back and show that the refused attempts
    // cost nothing.
    const test::Bytes good = test::read_bytes(backup());
    const test::Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    // The brackets balance, so this is well-formed JSON; what it tries is depth. A parser that
    // calls itself for each of the 100,000 levels could use up the stack.
    test::Bytes deep(100'000, '[');
    deep.insert(deep.end(), 100'000, ']');
    const std::string damaged = "光标备份已损坏，已保留原文件，未做任何更改：" + backup().string();
    // A folder gets another text than the other three: it fails when read, with the system's own
    // reason, whereas the others count as damaged content.
    const std::string refused = "无法读取光标备份（" + std::string(std::strerror(EISDIR)) +
                                "），已保留原文件，未做任何更改：" + backup().string();
    enum Kind { Truncated, Deep, Fifo, Folder };
    for (Kind kind : {Truncated, Deep, Fifo, Folder}) {
        SCOPED_TRACE(kind);
        // remove_all, because the round before may have left a file, a FIFO or a folder here.
        fs::remove_all(backup());
        if (kind == Truncated) test::write_bytes(backup(), truncated);
        if (kind == Deep) test::write_bytes(backup(), deep);
        // A FIFO without a writer would block a plain open for reading, so the test would hang if
        // the file type were not considered first.
        if (kind == Fifo) ASSERT_EQ(::mkfifo(backup().c_str(), 0600), 0);
        if (kind == Folder) fs::create_directories(backup());
        // Taken without following links and compared after each action: the object at this path
        // must be the same kind as before, not replaced by a new file.
        const auto type = fs::symlink_status(backup()).type();
        const auto registry_before = registry->values(kCursorsKey);
        calls->order.clear();
        // Both actions run against the same damaged backup, so the second also proves that the
        // first left it in place.
        for (const char* action : {"restoreDefault", "disableProduct"}) {
            SCOPED_TRACE(action);
            EXPECT_EQ(error_of(cursor(action)), kind == Folder ? refused : damaged);
            EXPECT_EQ(fs::symlink_status(backup()).type(), type);
            if (kind == Truncated) EXPECT_EQ(test::read_bytes(backup()), truncated);
            if (kind == Deep) EXPECT_EQ(test::read_bytes(backup()), deep);
            EXPECT_EQ(registry->values(kCursorsKey), registry_before);
            EXPECT_EQ(app_section()["activeProduct"], "A");
            EXPECT_TRUE(calls->order.empty()) << "nothing was applied";
        }
    }
    fs::remove_all(backup());
    // With the good bytes back, the same action that was refused before restores the user's
    // pointer and then removes the backup.
    test::write_bytes(backup(), good);
    ASSERT_TRUE(cursor("disableProduct"));
    EXPECT_EQ(reg_text("Arrow"), "C:\\user.cur");
    EXPECT_FALSE(fs::exists(backup()));
}

// Applying is all or nothing, and the active product is recorded only after the registry has been
// written.
TEST_F(CursorCommand, AFailedApplyLeavesTheActiveProductAndRegistryAlone) {
    registry->set(kCursorsKey, "Arrow", registry_string("C:\\user.cur"));
    test::write_bytes(products() / "A/cur/Arrow.cur", cur);
    auto before = registry->values(kCursorsKey);
    // The third change fails, so two have already been made. The registry must equal the earlier
    // snapshot, which means that those two are undone.
    registry->fail_change_at(3);
    EXPECT_EQ(error_of(cursor("setProductEnabled", {{"name", "A"}, {"files", {{"Arrow", "Arrow.cur"}}}})),
              "注入的注册表写入失败");
    EXPECT_EQ(registry->values(kCursorsKey), before);
    // Checks for the key itself: a failed attempt must not even leave a null behind.
    EXPECT_FALSE(app_section().contains("activeProduct"));
    // Three requests that are wrong in themselves: a file the product does not have, no file at
    // all, and a product that does not exist. Each has its own text.
    EXPECT_EQ(error_of(cursor("setProductEnabled", {{"name", "A"}, {"files", {{"Arrow", "Nope.cur"}}}})),
              "未找到光标文件");
    EXPECT_EQ(error_of(cursor("setProductEnabled", {{"name", "A"}, {"files", json::object()}})),
              "产品未配置可用的光标");
    EXPECT_EQ(error_of(cursor("applyProductCursor", {{"name", "Z"}, {"files", {{"Arrow", "Arrow.cur"}}}})), "无效产品");
}

// The manifest holds storeId as the string "7". The store entry with the number 7 does not match
// it, the one with the string does, and "8" matches nothing, so the types must agree as well as
// the digits.
TEST_F(CursorCommand, StoreProductsAreMatchedByJsonValue) {
    test::write_bytes(products() / "Seven/cur/Arrow.cur", cur);
    dir.write("data-dir/data/products/Seven/manifest.json", R"({"storeId":"7"})");
    dir.mkdir("data-dir/data/products/.tmpabcdef");  // an install in progress is not listed
    json s = {{"store", {{"products", {{{"productId", 7}}, {{"productId", "7"}}, {{"productId", "8"}}}}}}};
    // cursor_state is called directly here, with a context made by hand, because the store list is
    // put into the state by the test and not by a command.
    app::CommandContext ctx{"main", &shell, &state};
    commands::cursor_state(s, ctx);
    EXPECT_EQ(s["products"].size(), 1u);
    EXPECT_EQ(s["store"]["products"][0]["installed"], false);
    EXPECT_TRUE(s["store"]["products"][0]["installedDir"].is_null());
    EXPECT_EQ(s["store"]["products"][1]["installed"], true);
    EXPECT_EQ(s["store"]["products"][1]["installedDir"], (products() / "Seven").string());
    EXPECT_EQ(s["store"]["products"][2]["installed"], false);
    EXPECT_EQ(s["cursorSize"]["level"], 1);
}

// The product is named after the picked folder up to the dot, so "Winter.theme" becomes "Winter".
// The cur folder is found one level further down and ends up directly below the product.
TEST_F(CursorCommand, FolderImportNamesTheProductAfterTheFolder) {
    test::write_bytes(dir / "pick/Winter.theme/inner/cur/Arrow.cur", cur);
    shell.queue_dialog(picked(dir / "pick/Winter.theme"));
    auto imported = cursor("importDialog", {{"mode", "folder"}});
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ((*imported)["selectedName"], "Winter");
    EXPECT_TRUE(fs::exists(products() / "Winter/cur/Arrow.cur"));
    EXPECT_EQ(*cursor("importDialog", {{"mode", "folder"}}), nullptr);  // cancelled
}

// A FIFO or a device chosen as the archive is refused for what it is (and at
// once: a FIFO has no writer to wait for), not as an archive too large.
TEST_F(CursorCommand, AFifoOrADeviceChosenAsTheArchiveIsNoArchive) {
    ASSERT_EQ(::mkfifo((dir / "pipe.zip").c_str(), 0600), 0);
    // Reading /dev/zero never comes to an end, so it has to be refused by its type, which is seen
    // only by following the link.
    fs::create_symlink("/dev/zero", dir / "zero.zip");
    for (const char* name : {"pipe.zip", "zero.zip"}) {
        SCOPED_TRACE(name);
        shell.queue_dialog(picked(dir / name));
        auto imported = cursor("importDialog", {{"mode", "zip"}});
        ASSERT_FALSE(imported);
        EXPECT_EQ(imported.error(), "无效的压缩包");
    }
    // The products folder may be missing or may exist empty; either shows that nothing was
    // installed.
    EXPECT_FALSE(fs::exists(products()) && !fs::is_empty(products()));
}

// An archive whose manifest is cut off is named in the error as the user
// chose it, with the entry inside it.
TEST_F(CursorCommand, ABadManifestInAChosenArchiveNamesTheArchive) {
    // Written before product_zip is called, since that packs everything found under src/Fern. The
    // JSON stops in the middle of a string.
    dir.write("src/Fern/manifest.json", R"({"name":"Fe)");
    const fs::path zip = product_zip("Fern");
    shell.queue_dialog(picked(zip));
    auto imported = cursor("importDialog", {{"mode", "zip"}});
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error(), "配置文件损坏：" + zip.string() + " 中的 Fern/manifest.json");
    // The manifest is read before the product is put in place, or at least nothing remains of it,
    // so the failed import does not show up as a product.
    EXPECT_FALSE(fs::exists(products() / "Fern"));
}

// The desktop's pointer settings are saved inside the backup and share its life: taken with the
// first apply, kept while products are switched, handed back on restoring.
TEST_F(CursorCommand, TheDesktopsOwnPointerThemeTravelsWithTheBackup) {
    test::write_bytes(products() / "A/cur/Arrow.cur", cur);
    test::write_bytes(products() / "B/cur/Arrow.cur", cur);
    json own = {{"Xcursor.theme", "Adwaita"}, {"Xcursor.size", "24"}};
    calls->own_theme = own;
    ASSERT_TRUE(cursor("setProductEnabled", {{"name", "A"}, {"files", {{"Arrow", "Arrow.cur"}}}}));
    // The fake reports `own` as the desktop's current settings, and the backup must store them
    // unchanged beside the registry values.
    EXPECT_EQ((*storage::read_json_file(backup()))["pointerTheme"], own);
    // Switching products keeps the backup, and with it the theme from before.
    calls->own_theme = {{"Xcursor.theme", "Other"}};
    ASSERT_TRUE(cursor("setProductEnabled", {{"name", "B"}, {"files", {{"Arrow", "Arrow.cur"}}}}));
    // By now the desktop reports another theme. Taking it over would replace the user's settings
    // with those from the time of the first product.
    EXPECT_EQ((*storage::read_json_file(backup()))["pointerTheme"], own);

    // Disabling hands the theme back before the scheme is reloaded.
    calls->order.clear();
    ASSERT_TRUE(cursor("disableProduct"));
    EXPECT_EQ(calls->kept, std::vector<json>{own});
    // The order counts: a reload before the theme is handed back would still work with the
    // product's settings.
    EXPECT_EQ(calls->order, (std::vector<std::string>{"keep", "reload"}));

    // restoreDefault hands back what a backup kept; without one there is nothing to hand.
    calls->own_theme = own;
    ASSERT_TRUE(cursor("applyProductCursor", {{"name", "A"}, {"files", {{"Arrow", "Arrow.cur"}}}}));
    EXPECT_EQ((*storage::read_json_file(backup()))["pointerTheme"], own) << "a single role takes a backup too";
    // Cleared so that the next check counts only what restoreDefault hands back.
    calls->kept.clear();
    ASSERT_TRUE(cursor("restoreDefault"));
    EXPECT_EQ(calls->kept, std::vector<json>{own});
    calls->kept.clear();
    // The call before removed the backup, so this one still applies the defaults but has no theme
    // to give.
    ASSERT_TRUE(cursor("restoreDefault"));
    EXPECT_TRUE(calls->kept.empty());

    // Where the desktop has no such settings the backup is the scheme alone.
    calls->own_theme = nullptr;
    ASSERT_TRUE(cursor("setProductEnabled", {{"name", "A"}, {"files", {{"Arrow", "Arrow.cur"}}}}));
    // The key is left out entirely rather than stored as null, so a later restore finds nothing to
    // hand back.
    EXPECT_FALSE(storage::read_json_file(backup())->contains("pointerTheme"));
}

}  // namespace
}  // namespace fw
