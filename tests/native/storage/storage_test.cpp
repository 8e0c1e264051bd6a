/*
 * Drives the settings storage through open_storage, patch_section and read_section on a scratch
 * data directory. Tests lay out files first, open the directory, then compare three views of the
 * outcome: the section a patch returns, what read_section answers from memory, and what is on
 * disk. The PatchWorkshop tests cover the revision text that a patch must name, the PatchSection
 * tests cover merging and failed writes, and the OpenStorage tests cover refused documents and the
 * assembly of sections from earlier files. Later calls in a test often build on the revision or
 * file that an earlier call left behind.
 */
#include "storage/storage.h"

#include <gtest/gtest.h>

#include <thread>

#include "scratch.h"
#include "storage/json_file.h"

namespace fw::storage {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

// Relative to the scratch root, so it is joined as dir / kSettings wherever the real path is
// needed.
constexpr const char* kSettings = "config/vossel-preview.json";

// A data directory whose settings file holds `document`.
std::shared_ptr<Storage> open_with(const Scratch& dir, const json& document) {
    dir.write(kSettings, document.dump());
    auto storage = open_storage(dir.root());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one. A failed open gives a null pointer instead, which callers must
    // check before use.
    EXPECT_TRUE(storage) << storage.error();
    return storage ? *storage : nullptr;
}

// Builds a document that open_storage accepts: all four sections present and each an object. The
// argument replaces only the workshop section.
json four_sections(json workshop = json{{"_revision", "0"}, {"draft", json::object()}, {"works", json::array()}}) {
    return json{{"app", {{"autoUpdate", true}, {"mcpEnabled", true}}},
                {"pet", {{"name", "咪"}}},
                {"widget", json::object()},
                {"workshop", std::move(workshop)}};
}

// Builds a workshop patch whose works have the ids "0" up to works - 1. A discarded revision
// leaves "_revision" out of the patch altogether.
json workshop_patch(const json& revision, std::size_t works = 0) {
    json patch{{"draft", {{"coat", "black"}}}, {"works", json::array()}, {"version", 1}};
    for (std::size_t i = 0; i < works; ++i)
        patch["works"].push_back(json{{"id", std::to_string(i)}});
    if (!revision.is_discarded()) patch["_revision"] = revision;
    return patch;
}

// A discarded value stands for "no such key", which keeps it distinct from a JSON null that could
// really be stored.
const json kAbsent = json(json::value_t::discarded);

struct RevisionCase {
    const char* name;
    json stored;           // the stored section's "_revision" (discarded = absent)
    json given;            // the patch's "_revision" (discarded = absent)
    std::string expected;  // the stored revision after the patch, or the error
};

// A patch must name the stored revision exactly as stored, type included, and success stores the
// next number as plain text. In this table a mismatch gives kStaleRevision even if the given value
// is not text, while kInvalidRevision appears only where both sides hold the same unusable value.
TEST(PatchWorkshop, RevisionRule) {
    // Matching compares text, counting uses the number: "+7" and "07" both parse to 7 and become
    // "8", losing the sign and the zero. 18446744073709551615 is the largest unsigned 64-bit
    // value, so it parses but has no successor; one more no longer parses.
    const RevisionCase cases[] = {
        {"same text", "7", "7", "8"},
        {"plus sign", "+7", "+7", "8"},
        {"leading zero", "07", "07", "8"},
        {"zero", "0", "0", "1"},
        {"number against text", "7", 7, kStaleRevision},
        {"text against number", 7, "7", kStaleRevision},
        {"older text", "8", "7", kStaleRevision},
        {"maximum", "18446744073709551615", "18446744073709551615", kRevisionExhausted},
        {"just past maximum", "18446744073709551616", "18446744073709551616", kInvalidRevision},
        {"negative", "-1", "-1", kInvalidRevision},
        {"lone plus", "+", "+", kInvalidRevision},
        {"double plus", "++1", "++1", kInvalidRevision},
        {"empty", "", "", kInvalidRevision},
        {"both absent", kAbsent, kAbsent, kInvalidRevision},
        // A stored section without a usable revision text counts as "0".
        {"absent stored, zero given", kAbsent, "0", "1"},
        {"number stored, zero given", 7, "0", "1"},
        {"number stored, same number", 7, 7, kInvalidRevision},
        {"invalid text stored, zero given", "abc", "0", "1"},
        {"valid stored, zero given", "5", "0", kStaleRevision},
        {"absent stored, text given", kAbsent, "7", kStaleRevision},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no revision carries over from the case before.
        Scratch dir;
        json stored{{"draft", json::object()}, {"works", json::array()}};
        if (!c.stored.is_discarded()) stored["_revision"] = c.stored;
        auto storage = open_with(dir, four_sections(stored));
        ASSERT_TRUE(storage);
        // Taken before the patch, so that a refused patch can be shown to leave the file byte for
        // byte the same.
        const std::string before = test::read_text(dir / kSettings);

        auto result = storage->patch_section("workshop", workshop_patch(c.given));
        // A leading digit marks an expected revision, anything else an expected error, so the
        // error texts must not begin with a digit. The cast is needed because isdigit is undefined
        // for negative char values.
        if (c.expected.empty() || std::isdigit(static_cast<unsigned char>(c.expected[0]))) {
            ASSERT_TRUE(result) << result.error();
            // Compared with a string, so a revision stored as the number 8 would fail here.
            EXPECT_EQ((*result)["_revision"], c.expected);
            EXPECT_EQ((*result)["draft"], json({{"coat", "black"}}));
            auto file = read_json_file(dir / kSettings);
            ASSERT_TRUE(file);
            EXPECT_EQ((*file)["workshop"], *result);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), c.expected);
            EXPECT_EQ(test::read_text(dir / kSettings), before);
        }
    }
}

TEST(PatchWorkshop, ReadShowsZeroForAStoredSectionWithoutAUsableRevision) {
    // The null entry means that "_revision" is left out of the stored section, not that null is
    // stored.
    for (json stored : {json(), json(7), json("x7")}) {
        Scratch dir;
        json section{{"works", json::array()}};
        if (!stored.is_null()) section["_revision"] = stored;
        auto storage = open_with(dir, four_sections(section));
        ASSERT_TRUE(storage);
        json read = storage->read_section("workshop");
        EXPECT_EQ(read["_revision"], "0");
        // Naming what was read is then accepted.
        auto saved = storage->patch_section("workshop", workshop_patch(read["_revision"]));
        ASSERT_TRUE(saved) << saved.error();
        // The accepted "0" was really counted on from: the section now holds "1".
        EXPECT_EQ(storage->read_section("workshop")["_revision"], "1");
    }
}

TEST(PatchWorkshop, ReplacesTheWholeSectionAndChecksItsShape) {
    Scratch dir;
    // The stored section has an extra key and neither draft nor works, so opening does not demand
    // the shape that a patch must have.
    auto storage = open_with(dir, four_sections(json{{"_revision", "3"}, {"old", true}}));
    ASSERT_TRUE(storage);

    // 100 works is the most that passes, and 101 is refused below. This success also moves the
    // revision from "3" to "4".
    auto ok100 = storage->patch_section("workshop", workshop_patch("3", 100));
    ASSERT_TRUE(ok100) << ok100.error();
    EXPECT_FALSE(ok100->contains("old"));
    EXPECT_EQ((*ok100)["works"].size(), 100u);

    // The refused patches all name "4", the current revision, so the shape alone causes the error.
    // A refusal does not advance the revision, which is why "4" stays right for the next one.
    EXPECT_EQ(storage->patch_section("workshop", workshop_patch("4", 101)).error(), kInvalidDraft);
    json no_draft = workshop_patch("4");
    no_draft.erase("draft");
    EXPECT_EQ(storage->patch_section("workshop", no_draft).error(), kInvalidDraft);
    json works_object = workshop_patch("4");
    works_object["works"] = json::object();
    EXPECT_EQ(storage->patch_section("workshop", works_object).error(), kInvalidDraft);
}

TEST(PatchSection, ShallowMergeKeepsEverythingElse) {
    Scratch dir;
    json document = four_sections();
    // A fifth key that is not one of the four sections must survive patches and stay readable.
    document["extra"] = {{"kept", 1}};
    auto storage = open_with(dir, document);
    ASSERT_TRUE(storage);

    auto app = storage->patch_section("app", json{{"autoUpdate", false}});
    ASSERT_TRUE(app) << app.error();
    EXPECT_EQ(*app, json({{"autoUpdate", false}, {"mcpEnabled", true}}));
    // A null in a patch is stored as null; it does not delete the key, as it would in a JSON merge
    // patch.
    app = storage->patch_section("app", json{{"activeProduct", nullptr}});
    ASSERT_TRUE(app);
    EXPECT_EQ(*app, json({{"activeProduct", nullptr}, {"autoUpdate", false}, {"mcpEnabled", true}}));

    auto file = read_json_file(dir / kSettings);
    ASSERT_TRUE(file);
    // Starts from the original document and replaces only "app", so comparing whole files catches
    // a change to any other section.
    json expected = document;
    expected["app"] = *app;
    EXPECT_EQ(*file, expected);
    EXPECT_EQ(storage->read_section("pet"), document["pet"]);
    EXPECT_EQ(storage->read_section("extra"), document["extra"]);
    // Reading a name that the document does not have gives null rather than an error.
    EXPECT_EQ(storage->read_section("nothing"), json());
}

TEST(PatchSection, RejectsUnknownSectionsAndNonObjects) {
    Scratch dir;
    auto storage = open_with(dir, four_sections());
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->patch_section("skin", json::object()).error(), kUnknownSection);
    EXPECT_EQ(storage->patch_section("app", json::array()).error(), kPatchNotObject);
    // Both the name and the patch are wrong here, and the patch's type is reported, so that check
    // comes before the one on the name.
    EXPECT_EQ(storage->patch_section("nothing", json(1)).error(), kPatchNotObject);
}

TEST(PatchSection, FailedWriteChangesNeitherFileNorMemory) {
    Scratch dir;
    auto storage = open_with(dir, four_sections());
    ASSERT_TRUE(storage);
    // The file has to go first, since a folder cannot be created on a path that a regular file
    // holds.
    fs::remove(dir / kSettings);
    dir.mkdir(kSettings);  // the file's place is taken by a folder

    auto result = storage->patch_section("app", json{{"autoUpdate", false}});
    ASSERT_FALSE(result);
    // Only the start is compared, which leaves room for details after the fixed text.
    EXPECT_TRUE(result.error().starts_with(kPersistFailed)) << result.error();
    EXPECT_EQ(storage->read_section("app")["autoUpdate"], true);
    // The folder is the sole entry, so the failed write left no temporary file beside it.
    EXPECT_EQ(test::entry_names(dir / "config"), (std::vector<std::string>{"vossel-preview.json"}));

    // Once the folder is gone the next patch writes the whole document.
    fs::remove(dir / kSettings);
    ASSERT_TRUE(storage->patch_section("pet", json{{"age", 2}}));
    auto file = read_json_file(dir / kSettings);
    ASSERT_TRUE(file);
    // Still true: the failed patch was not kept in memory and so did not slip into this later
    // write.
    EXPECT_EQ((*file)["app"]["autoUpdate"], true);
    EXPECT_EQ((*file)["pet"], json({{"age", 2}, {"name", "咪"}}));
}

TEST(PatchSection, ConcurrentPatchesAreSerialised) {
    Scratch dir;
    auto storage = open_with(dir, four_sections());
    ASSERT_TRUE(storage);
    constexpr int kThreads = 8, kEach = 10;
    std::vector<std::thread> threads;
    // Odd threads patch "pet" and even ones "widget", so threads compete both within one section
    // and across two sections of the same file.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const char* section = t % 2 ? "pet" : "widget";
                // Keys are unique over all threads: thread 3 at step 4 writes "k34", and the range
                // is k0 to k79.
                auto done = storage->patch_section(section, json{{"k" + std::to_string(t * kEach + i), i}});
                EXPECT_TRUE(done) << done.error();
            }
        });
    for (auto& thread : threads)
        thread.join();
    auto file = read_json_file(dir / kSettings);
    ASSERT_TRUE(file);
    // 8 * 10 new keys plus the "name" that "pet" began with make 81. Two patches starting from the
    // same old state would lose a key and lower the sum.
    EXPECT_EQ((*file)["pet"].size() + (*file)["widget"].size(), std::size_t(kThreads * kEach + 1));
    EXPECT_EQ((*file)["pet"], storage->read_section("pet"));
    EXPECT_EQ((*file)["widget"], storage->read_section("widget"));
}

TEST(OpenStorage, RefusesADocumentWithoutItsFourSections) {
    // Valid JSON in each case, but wrong in shape: no sections, "pet" missing, "widget" an array,
    // "workshop" null.
    json broken[] = {json::object(), four_sections(), four_sections(), four_sections()};
    broken[1].erase("pet");
    broken[2]["widget"] = json::array();
    broken[3]["workshop"] = nullptr;
    for (const json& document : broken) {
        SCOPED_TRACE(document.dump());
        Scratch dir;
        dir.write(kSettings, document.dump());
        auto storage = open_storage(dir.root());
        ASSERT_FALSE(storage);
        EXPECT_EQ(storage.error(), kUnknownDocument);
        EXPECT_EQ(test::read_text(dir / kSettings), document.dump());
    }
}

TEST(OpenStorage, DamagedSettingsFileFailsWithItsPathAndIsKept) {
    Scratch dir;
    // Cut off in the middle of "true", so it does not parse. The text must still be there
    // afterwards, not replaced by empty sections.
    auto path = dir.write(kSettings, R"({"app": {"autoUpdate": tru)");
    auto storage = open_storage(dir.root());
    ASSERT_FALSE(storage);
    EXPECT_EQ(storage.error(), "配置文件损坏：" + path.string());
    EXPECT_EQ(test::read_text(path), R"({"app": {"autoUpdate": tru)");
}

TEST(OpenStorage, DamagedLegacyFileFailsWithItsPath) {
    Scratch dir;
    // "[]" parses, but an earlier settings file must hold an object, so it counts as damaged too.
    auto path = dir.write("config/pet-settings.json", "[]");
    auto storage = open_storage(dir.root());
    ASSERT_FALSE(storage);
    EXPECT_EQ(storage.error(), "配置文件损坏：" + path.string());
}

TEST(OpenStorage, WithoutAnyFileAssemblesEmptySectionsInMemoryOnly) {
    Scratch dir;
    dir.mkdir("data/packages/snow-globe");
    dir.mkdir("data/packages/paper-plane");
    // A plain file among the packages; only folders are listed as installed.
    dir.write("data/packages/stray-file.json", "{}");
    auto storage = open_storage(dir.root());
    ASSERT_TRUE(storage) << storage.error();
    EXPECT_EQ((*storage)->read_section("app"), json::object());
    EXPECT_EQ((*storage)->read_section("pet"), json::object());
    json widget = (*storage)->read_section("widget");
    ASSERT_EQ(widget.size(), 1u);
    std::vector<std::string> installed = widget["installed"];
    // Directory iteration has no fixed order, so the names are sorted before comparing.
    std::ranges::sort(installed);
    EXPECT_EQ(installed, (std::vector<std::string>{"paper-plane", "snow-globe"}));
    EXPECT_EQ((*storage)->read_section("workshop"), json({{"_revision", "0"}, {"works", json::array()}}));
    EXPECT_FALSE(fs::exists(dir / kSettings));
    EXPECT_FALSE(fs::exists(dir / "config/vossel-skin.json"));

    // The first patch writes all four sections.
    ASSERT_TRUE((*storage)->patch_section("app", json{{"autoUpdate", true}}));
    auto file = read_json_file(dir / kSettings);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 4u);
    // Patching "app" writes the workshop section out but does not advance its revision.
    EXPECT_EQ((*file)["workshop"]["_revision"], "0");
}

TEST(OpenStorage, AMissingDataDirectoryStaysMissingUntilTheFirstWrite) {
    Scratch dir;
    auto storage = open_storage(dir / "not-yet");
    ASSERT_TRUE(storage) << storage.error();
    EXPECT_FALSE(fs::exists(dir / "not-yet"));
    ASSERT_TRUE((*storage)->patch_section("pet", json{{"name", "Tofu"}}));
    // The first write also creates the data directory and its config folder.
    EXPECT_TRUE(fs::exists(dir / "not-yet" / kSettings));
}

TEST(OpenStorage, AssemblesTheEarlierLayoutsFiles) {
    Scratch dir;
    // Only the draft is taken from this file: its works give way to those of cat-collection.json,
    // and its revision "41" is dropped for a fresh "0".
    dir.write("config/cat-draft.json", R"({"draft":{"coat":"tabby"},"works":["ignored"],"_revision":"41"})");
    dir.write("config/cat-collection.json", R"({"works":{"odd":"kept as it is"}})");
    dir.write("config/app-settings.json", R"({"autoUpdate":false})");
    dir.write("config/active_config.json", R"({"enabled":true,"product":{"name":"Neon"}})");
    dir.write("config/widget-settings.json", R"({"installed":["rope-cat"],"size":3})");
    dir.write("config/pet-settings.json", R"({"name":"Tofu"})");
    // Because widget-settings.json exists, its own "installed" list stands and this folder is not
    // added to it.
    dir.mkdir("data/packages/not-listed");
    auto storage = open_storage(dir.root());
    ASSERT_TRUE(storage) << storage.error();
    EXPECT_EQ((*storage)->read_section("workshop"),
              json::parse(R"({"draft":{"coat":"tabby"},"works":{"odd":"kept as it is"},"_revision":"0"})"));
    EXPECT_EQ((*storage)->read_section("app"), json::parse(R"({"autoUpdate":false,"activeProduct":{"name":"Neon"}})"));
    EXPECT_EQ((*storage)->read_section("widget"), json::parse(R"({"installed":["rope-cat"],"size":3})"));
    EXPECT_EQ((*storage)->read_section("pet"), json::parse(R"({"name":"Tofu"})"));
}

TEST(OpenStorage, ActiveProductOnlyWhenEnabledIsTrue) {
    // Only the JSON value true counts as enabled, not the text "true". Enabled without a product
    // still sets "activeProduct", to null.
    struct Case {
        const char* active;
        json expected_app;
    } cases[] = {
        {R"({"enabled":true})", json{{"activeProduct", nullptr}}},
        {R"({"enabled":"true","product":"A"})", json::object()},
        {R"({"enabled":false,"product":"A"})", json::object()},
        {R"({"product":"A"})", json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        Scratch dir;
        dir.write("config/active_config.json", c.active);
        auto storage = open_storage(dir.root());
        ASSERT_TRUE(storage) << storage.error();
        EXPECT_EQ((*storage)->read_section("app"), c.expected_app);
    }
}

TEST(OpenStorage, MigratesTheEarlierSkinFolderWhenTheSkinFileIsMissing) {
    Scratch dir;
    dir.write("data/desktop-skin/skin.json", R"({"items":[{"id":"builtin-star"}],"enabled":true})");
    // Opening alone runs the migration; no patch is needed.
    ASSERT_TRUE(open_storage(dir.root()));
    auto skin = read_json_file(dir / "config/vossel-skin.json");
    ASSERT_TRUE(skin);
    // The migrated skin is switched off although the earlier file had it enabled, and its items
    // move under "config".
    EXPECT_EQ((*skin)["enabled"], false);
    EXPECT_EQ((*skin)["config"]["items"], json::parse(R"([{"id":"builtin-star"}])"));

    // An existing skin file is left alone.
    ASSERT_TRUE(write_json_file(dir / "config/vossel-skin.json", json{{"mine", true}}));
    ASSERT_TRUE(open_storage(dir.root()));
    EXPECT_EQ(test::read_text(dir / "config/vossel-skin.json"), R"({"mine":true})");
}

}  // namespace
}  // namespace fw::storage
