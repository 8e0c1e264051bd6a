/*
 * Drives the "files" command through the shared fixture and checks both its result and what
 * reached the fixture's shell. A test queues dialog answers where the action needs one, calls the
 * command, then compares the returned JSON or error with the recorded operations, the dialogs
 * shown and the files on disk. Dialog answers are used up in the order they were queued, so each
 * queue must line up with the calls that follow it. Recorded operations pile up until cleared,
 * which is why table-driven tests clear them before each case.
 */
#include "commands/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/file_release.h"

#include "command_fixture.h"

namespace fw::commands {
namespace {

namespace fs = std::filesystem;

struct Files : test::CommandTest {
    app::CommandResult files(const std::string& action, std::optional<json> data = std::nullopt) {
        // The "data" key is left out altogether when no value is given, so a test can tell a
        // missing argument from one that is present.
        json args{{"action", action}};
        if (data) args["data"] = *data;
        return call("files", std::move(args));
    }
    // Keeps only operations whose text begins with "open_", in the order they happened, so other
    // recorded shell activity cannot upset an exact comparison.
    std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (auto& op : shell.operations())
            if (op.starts_with("open_")) out.push_back(op);
        return out;
    }
    // fs::canonical throws for a path that does not exist, so call this only once the path is on
    // disk. It resolves symlinks and "..", giving the form the tests expect the shell to receive.
    std::string canonical(const fs::path& p) { return fs::canonical(p).string(); }
};

TEST_F(Files, UrlOpensOnlyWebLinksInTheirNormalisedForm) {
    struct Case {
        json data;
        // The prefix also picks the branch in the loop: text starting with "open_url" means
        // success, anything else is the exact error. In the third row the outer blanks are dropped
        // and the inner one becomes %20; in the first, scheme and host are lowered but the path
        // keeps its capitals.
        std::string outcome;  // "open_url ..." or the error
    } cases[] = {
        {"HTTPS://Example.COM/Path?q=1#top", "open_url https://example.com/Path?q=1#top"},
        {"http://example.com", "open_url http://example.com/"},
        {"  https://example.com/a b ", "open_url https://example.com/a%20b"},
        {"mailto:cat@example.com", kUnsupportedLink},
        {"file:///etc/passwd", kUnsupportedLink},
        {"javascript:alert(1)", kUnsupportedLink},
        {"JavaScript://%0aalert(1)", kUnsupportedLink},
        {"ftp://example.com/x", kUnsupportedLink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.dump());
        shell.clear_operations();
        auto r = files("url", c.data);
        if (c.outcome.starts_with("open_url")) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(*r, json());
            EXPECT_EQ(opened(), std::vector<std::string>{c.outcome});
        } else {
            EXPECT_EQ(error_of(r), c.outcome);
            EXPECT_TRUE(opened().empty());
        }
    }
}

TEST_F(Files, UrlWithoutTextFailsWithTheParsersMessage) {
    // The loop variable hides the fixture's data directory. The null entry stands for a call with
    // no "data" key at all.
    for (json data : {json(42), json(), json(""), json("not a link"), json("http://")}) {
        SCOPED_TRACE(data.dump());
        auto r = data.is_null() ? files("url") : files("url", data);
        ASSERT_FALSE(r);
        // The message text is left open; it only has to be non-empty and differ from the one for a
        // well-formed link with a refused scheme.
        EXPECT_NE(r.error(), kUnsupportedLink);
        EXPECT_FALSE(r.error().empty());
    }
    // Nothing is cleared inside the loop, so this one check covers all five inputs.
    EXPECT_TRUE(opened().empty());
}

TEST_F(Files, FoldersMustLieInsideTheDataDirectory) {
    data.mkdir("data/products/Neon");
    data.write("config/file.json", "{}");
    test::Scratch outside;
    // The link's own path lies inside the data directory but its target does not, so comparing
    // path text alone would let it through.
    fs::create_directory_symlink(outside.root(), data / "data/escape");
    // A sibling whose name begins with the data directory's name.
    fs::path sibling = data.root().string() + "-other";
    fs::create_directories(sibling);

    struct Case {
        fs::path path;
        std::string outcome;  // "open" or the error
    } cases[] = {
        {data.root(), "open"},
        {data / "data/products/Neon", "open"},
        {data / "data/products/../products", "open"},
        {data / "data/../..", kOutsideDataDir},
        {data / "data/escape", kOutsideDataDir},
        {data / "config/file.json", kOutsideDataDir},
        {sibling, kOutsideDataDir},
        {data / "missing", std::error_code(ENOENT, std::generic_category()).message()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        shell.clear_operations();
        auto r = files("folder", c.path.string());
        if (c.outcome == "open") {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(opened(), std::vector<std::string>{"open_path " + canonical(c.path)});
        } else {
            // A regular file inside the directory gets the same error as an outside path, while a
            // missing path reports the system's ENOENT text instead.
            EXPECT_EQ(error_of(r), c.outcome);
            EXPECT_TRUE(opened().empty());
        }
    }
    // The sibling stands beside the data root, so removing that root would not take it along.
    fs::remove_all(sibling);
}

TEST_F(Files, RootAndProductsAreCreatedThenOpened) {
    ASSERT_TRUE(files("products"));
    EXPECT_TRUE(fs::is_directory(data / "data/products"));
    ASSERT_TRUE(files("root"));
    // Built after both calls because canonical() needs data/products to exist. The list also fixes
    // the order of the two openings.
    EXPECT_EQ(opened(), (std::vector<std::string>{"open_path " + canonical(data / "data/products"),
                                                  "open_path " + canonical(data.root())}));
}

TEST_F(Files, ImportCatReadsAJsonFileOfAtMost24MiB) {
    auto exact = data.write("exact.json", "");
    // resize_file fills the new length with zero bytes. That is valid UTF-8 but not JSON, so the
    // later success shows that import checks size and encoding without parsing.
    fs::resize_file(exact, kImportLimit);
    auto over = data.write("over.json", "");
    fs::resize_file(over, kImportLimit + 1);
    auto cat = data.write("cat.json", R"({"name":"小猫 😺"})");
    // The byte 0xff can never occur in UTF-8, so this file fails on encoding although its size is
    // fine.
    auto broken = data.write("broken.json", "{\"a\":\"\xff\"}");

    shell.queue_dialog({{cat}, std::nullopt});
    shell.queue_dialog({{exact}, std::nullopt});
    shell.queue_dialog({{over}, std::nullopt});
    shell.queue_dialog({{broken}, std::nullopt});
    shell.queue_dialog({{}, std::nullopt});  // cancelled

    // The expected value is a JSON string holding the file's text, not a parsed object.
    EXPECT_EQ(*files("importCat"), json(R"({"name":"小猫 😺"})"));
    auto big = files("importCat");
    ASSERT_TRUE(big) << big.error();
    EXPECT_EQ(big->get_ref<const std::string&>().size(), kImportLimit);
    EXPECT_EQ(error_of(files("importCat")), kImportTooLarge);
    EXPECT_EQ(error_of(files("importCat")), kNotUtf8);
    // An empty selection without an error counts as cancelling: the call succeeds with null.
    EXPECT_EQ(*files("importCat"), json());

    ASSERT_FALSE(shell.dialogs_shown.empty());
    const auto& dialog = shell.dialogs_shown.front();
    ASSERT_EQ(dialog.filters.size(), 1u);
    EXPECT_EQ(dialog.filters[0].name, "JSON");
    EXPECT_EQ(dialog.filters[0].extensions, std::vector<std::string>{"json"});
}

TEST_F(Files, ExportWritesTwoBlankIndentedJsonToAJsonFileOnly) {
    const json design = json::parse(R"({"version":1,"appearance":{"coat":"黑","spots":[1,2]},"empty":{}})");
    // Keys come out sorted, so "version" moves from first to last. Non-ASCII text is written as it
    // is, an empty object stays on one line, and no newline ends the file.
    const std::string pretty =
        "{\n  \"appearance\": {\n    \"coat\": \"黑\",\n    \"spots\": [\n      1,\n      2\n    ]\n  },\n"
        "  \"empty\": {},\n  \"version\": 1\n}";

    // The extension is matched without regard to case, and the chosen spelling is kept in the
    // returned path.
    auto upper = data / "out/My-Cat.JSON";
    fs::create_directories(upper.parent_path());
    shell.queue_dialog({{upper}, std::nullopt});
    auto r = files("exportCat", design);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, json({{"canceled", false}, {"filePath", upper.string()}}));
    EXPECT_EQ(test::read_text(upper), pretty);
    EXPECT_EQ(shell.dialogs_shown.back().file_name, kCatExportName);

    // Only the last extension counts, so "cat.json.bak" is refused, and no ".json" is added to a
    // bare name.
    for (const char* name : {"out/cat.txt", "out/cat", "out/cat.json.bak"}) {
        SCOPED_TRACE(name);
        shell.queue_dialog({{data / name}, std::nullopt});
        EXPECT_EQ(error_of(files("exportWidget", design)), kNotJsonTarget);
        EXPECT_FALSE(fs::exists(data / name));
        EXPECT_EQ(shell.dialogs_shown.back().file_name, kWidgetExportName);
    }

    shell.queue_dialog({{data / "out/none.json"}, std::nullopt});
    // With no "data" argument the export still succeeds and writes the JSON literal null.
    ASSERT_TRUE(files("exportWidget"));
    EXPECT_EQ(test::read_text(data / "out/none.json"), "null");

    shell.queue_dialog({{}, std::nullopt});
    EXPECT_EQ(*files("exportCat", design), json({{"canceled", true}}));
}

// An export is the user's own file: readable like any file they save (the
// umask decides), and replacing one leaves no second name in their folder.
TEST_F(Files, AnExportHonoursTheUmaskAndReplacesWithoutLeavingAnOldName) {
    // The umask belongs to the whole process, hence the restore below. With 022, a file created as
    // 0666 ends up as 0644, the mode expected further down.
    const mode_t previous = ::umask(022);
    auto target = data / "mine/FernWick-cat.json";
    fs::create_directories(target.parent_path());
    for (int i = 0; i < 2; ++i) {
        shell.queue_dialog({{target}, std::nullopt});
        ASSERT_TRUE(files("exportCat", json{{"round", i}}));
    }
    ::umask(previous);
    // read at once: no second name of the replaced export was ever made
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(target.parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"FernWick-cat.json"});
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(test::read_text(target), "{\n  \"round\": 1\n}");
    // Comes after the directory listing, so the checks above have to hold without it.
    core::settle_releases();
}

TEST_F(Files, UnknownActionsAndDialogErrors) {
    EXPECT_EQ(error_of(files("delete")), kUnknownFileAction);
    // No path but an error text: the text is passed on unchanged, unlike a plain cancel, which
    // succeeds.
    shell.queue_dialog({{}, std::string("no display")});
    EXPECT_EQ(error_of(files("importCat")), "no display");
    // The same "root" action works with the fixture's default caller; here only the "pet" label
    // makes it fail.
    EXPECT_EQ(error_of(call("files", {{"action", "root"}}, "pet")), app::kMainOnly);
}

}  // namespace
}  // namespace fw::commands
