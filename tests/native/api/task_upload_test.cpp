// The task center actions and the two multipart uploads.
#include <gtest/gtest.h>

#include <cstdlib>

#include "api/api_fixture_tools.h"
#include "api/dispatch.h"
#include "api/task.h"
#include "api/upload.h"
#include "api_fixture.h"
#include "core/base64.h"

namespace fw::api::test {
namespace {

// Takes the length from the string and not from a terminator, so bytes of value zero inside it
// would be encoded too. The cast is needed because the encoder reads unsigned bytes.
std::string b64(const std::string& bytes) {
    return core::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The literal is the eight-byte PNG signature, and resize fills the rest with 'p'. png_bytes(64)
// is therefore 8 signature bytes and 56 filler bytes. It is not a decodable image, so it only
// suits checks that look at the signature and the size. A size below 8 would cut the signature
// itself.
std::string png_bytes(std::size_t size) {
    std::string out = "\x89PNG\r\n\x1a\n";
    out.resize(size, 'p');
    return out;
}

// Checks the translation from an action to a request without any server. Null args stand for a
// request that carries no arguments. The claim row passes platformCode "x" and expects "fernWick",
// so a caller cannot choose its own platform. The cancel row keeps "0012" as text, because reading
// it as a number would lose the leading zeros from the path.
TEST(TaskRequest, MethodsPathsAndArguments) {
    struct Case {
        const char* action;
        json data;
        const char* method;
        std::string path;
        json args;
    } cases[] = {
        {"tasks", nullptr, "GET", "/task-center?platformCode=fernWick", nullptr},
        {"signIn", json::object(), "POST", "/task-center/sign-in", {{"platformCode", "fernWick"}}},
        {"claim",
         {{"taskCode", "t"}, {"platformCode", "x"}},
         "POST",
         "/task-center/claim",
         {{"platformCode", "fernWick"}, {"taskCode", "t"}}},
        {"submit", {{"a", 1}}, "POST", "/task-submissions", {{"a", 1}, {"platformCode", "fernWick"}}},
        {"submissions",
         {{"taskCode", "t"}},
         "GET",
         "/task-submissions/my",
         {{"platformCode", "fernWick"}, {"taskCode", "t"}}},
        {"resolve", {"f1", "f2"}, "POST", "/file/resolve", {"f1", "f2"}},
        {"cancel", "0012", "DELETE", "/task-submissions/0012", nullptr},
    };
    for (const auto& c : cases) {
        // The result is asserted before it is dereferenced; a refused action stops the test with
        // its name and error text.
        auto got = task_request(c.action, c.data);
        ASSERT_TRUE(got) << c.action << ": " << got.error();
        EXPECT_EQ(got->method, c.method) << c.action;
        EXPECT_EQ(got->path, c.path) << c.action;
        EXPECT_EQ(got->args, c.args) << c.action;
    }
    // A task id has to be a string of digits with at least one digit. The number 12 is refused
    // although its digits would be fine, and null and the empty string are refused as well, so no
    // DELETE can be built with an empty last path segment.
    for (json bad : {json(12), json("12a"), json(""), json(nullptr)})
        EXPECT_EQ(task_request("cancel", bad).error(), kInvalidTaskId) << bad;
    // These actions need an object, even an empty one for signIn, while "tasks" in the table above
    // accepts null.
    for (const char* action : {"signIn", "claim", "submit", "submissions"})
        EXPECT_EQ(task_request(action, nullptr).error(), kInvalidTaskArgs) << action;
    EXPECT_EQ(task_request("other", nullptr).error(), kUnknownTaskRequest);
}

// Each row must fail inside upload_request, before there is a request to send. Which error comes
// back matters as much as the refusal, since the rows tell a missing file, a bad size, bad base64,
// a bad part header, an unacceptable work and missing work details apart.
TEST(UploadRequest, RefusalsBeforeAnythingIsWritten) {
    json cover = b64(png_bytes(64));
    // A complete publication. The publish rows each spoil one field of it, so a refusal can be
    // traced to that field.
    json work = {{"bytes", cover},     {"config", {{"format", "fernwick-cat"}}},
                 {"sourceId", "s"},    {"name", "n"},
                 {"description", "d"}, {"pricePoints", "10"}};
    // Works on a copy, which leaves the complete publication unchanged for the next row.
    auto with = [&](const char* name, json value) {
        json out = work;
        out[name] = std::move(value);
        return out;
    };
    // Bytes that are null or not a string count as no file, while an empty string is a file of
    // invalid size. A quote in the name would end the quoted header parameter, and a line break in
    // the type would start a new header line. The price must be text: the number 10 is refused,
    // though "10" is accepted. A null description is missing, but an empty one gets through in the
    // failed publication test further down.
    struct Case {
        const char* action;
        json data;
        std::string error;
    } cases[] = {
        {"upload", nullptr, kEmptyFile},
        {"upload", {{"bytes", 5}}, kEmptyFile},
        {"upload", {{"bytes", ""}}, kInvalidFileSize},
        {"upload", {{"bytes", "a*=="}}, kInvalidBase64},
        {"upload", {{"bytes", "YQ"}}, kInvalidBase64},  // padding left out
        {"upload", {{"bytes", "YQ=="}, {"name", "a\"; name=\"bizType"}}, kInvalidPartHeader},
        {"upload", {{"bytes", "YQ=="}, {"type", "text/plain\r\nX-Forged: 1"}}, kInvalidPartHeader},
        {"publish", with("bytes", b64(png_bytes(300'001))), kInvalidWork},
        {"publish", with("bytes", b64("\xff\xd8\xff\xe0 jpeg")), kInvalidWork},
        {"publish", with("config", std::string(2'097'152, 'x')), kInvalidWork},
        {"publish", with("pricePoints", 10), kMissingWorkInfo},
        {"publish", with("description", nullptr), kMissingWorkInfo},
    };
    // Some rows hold hundreds of thousands of characters, so failure messages show the first 200
    // of the dump.
    for (const auto& c : cases) {
        auto got = upload_request(c.action, c.data);
        ASSERT_FALSE(got) << c.data.dump().substr(0, 200);
        EXPECT_EQ(got.error(), c.error) << c.data.dump().substr(0, 200);
    }
}

// Starts each test logged in, with an empty request log and with a temporary folder of its own, so
// that leftovers of a publication can be found by looking into one folder.
class TaskActions : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        tmp = root / "tmp";
        // The folder has to exist before it is used, as the standard lookup of the temporary
        // folder fails on a path that is no directory.
        std::filesystem::create_directories(tmp);
        // the publication's temporary folder is made in the system's temporary folder
        setenv("TMPDIR", tmp.c_str(), 1);
        api = open();
        ASSERT_TRUE(api);
        ASSERT_TRUE(api_dispatch(*api, "login", {{"captcha", "1234"}}));
        // Drops the login traffic. The tests index the log from 0 and one expects it to be empty,
        // so both would be off without this.
        server.clear_requests();
    }
    void TearDown() override {
        // The environment belongs to the whole process; left set, it would point later tests at
        // this test's folder.
        unsetenv("TMPDIR");
        ApiFixture::TearDown();
    }
    Result<json> run(const std::string& action, json data = nullptr) { return api_dispatch(*api, action, data); }

    std::filesystem::path tmp;
    std::shared_ptr<ApiState> api;
};

// The steps build on each other on one server. Sign-in brings the points to 125, a second sign-in
// is refused, and the claim adds 10, which gives the 135 in the summary text. The submission made
// next supplies the id that is cancelled, and the list must then go from one entry to none.
TEST_F(TaskActions, SignInAndClaimUpdateThePoints) {
    auto signed_in = run("signIn", json::object());
    ASSERT_TRUE(signed_in) << signed_in.error();
    EXPECT_EQ(api->copy_state()["session"]["points"], 125);
    EXPECT_EQ(run("signIn", json::object()).error(), "今日已签到");
    ASSERT_TRUE(run("claim", {{"taskCode", "daily-typing"}}));
    EXPECT_EQ(api->copy_state()["session"]["summaryText"], "当前积分：135");
    EXPECT_EQ(server.requests_to("/task-center/claim")[0].json_body(),
              (json{{"platformCode", "fernWick"}, {"taskCode", "daily-typing"}}));

    auto submitted = run("submit", {{"taskCode", "promo-share"}, {"fileIds", {"f1"}}});
    ASSERT_TRUE(submitted) << submitted.error();
    std::string id = (*submitted)["id"];
    auto mine = run("submissions", {{"taskCode", "promo-share"}});
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->size(), 1u);
    ASSERT_TRUE(run("cancel", id));
    EXPECT_EQ(server.requests().back().method, "DELETE");
    EXPECT_TRUE(server.requests().back().body.empty());
    EXPECT_TRUE(run("submissions", {{"taskCode", "promo-share"}})->empty());
    auto tasks = run("tasks");
    ASSERT_TRUE(tasks) << tasks.error();
    // The path built by task_request is sent behind the prefix "/server-api/c", with its query
    // intact.
    EXPECT_EQ(server.requests().back().path, "/server-api/c/task-center?platformCode=fernWick");
}

// The first upload gives neither name nor type and so shows the defaults; the second gives both.
// The order of the parts is checked as well, file first and bizType second.
TEST_F(TaskActions, UploadSendsTheFileThenTheBusinessType) {
    auto got = run("upload", {{"bytes", b64("attachment bytes")}});
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((*got)["name"], "upload");
    auto request = server.requests_to("/file/upload").at(0);
    ASSERT_EQ(request.parts.size(), 2u);
    EXPECT_EQ(request.parts[0].name, "file");
    EXPECT_EQ(request.parts[0].filename, "upload");
    EXPECT_EQ(request.parts[0].content_type, "application/octet-stream");
    EXPECT_EQ(request.parts[0].content, "attachment bytes");
    EXPECT_EQ(request.parts[1].name, "bizType");
    EXPECT_EQ(request.parts[1].content, "task-submission");
    // rfind with position 0 can only match at the start, so this tests a prefix and leaves the
    // rest of the token open.
    EXPECT_EQ(request.header("authorization").rfind("Bearer dbl-42-", 0), 0u);

    ASSERT_TRUE(run("upload", {{"bytes", b64("x")}, {"name", "截图.png"}, {"type", "image/png"}}));
    auto named = server.requests_to("/file/upload").at(1);
    EXPECT_EQ(named.parts[0].filename, "截图.png");
    EXPECT_EQ(named.parts[0].content_type, "image/png");
}

TEST_F(TaskActions, PublishSendsTheFieldsCoverAndASevenZipHoldingOnlyCatJson) {
    // The nested object and the non-ASCII key make the final comparison sensitive to any change in
    // how the config is written into the archive.
    json config = {{"format", "fernwick-cat"}, {"version", 1}, {"coat", {{"base", "#ffaa00"}}}, {"名", "雪团"}};
    std::string cover = png_bytes(2048);
    auto got = run("publish", {{"bytes", b64(cover)},
                               {"config", config},
                               {"sourceId", "draft-1"},
                               {"name", "雪团"},
                               {"description", "一只橘猫"},
                               {"pricePoints", "10"}});
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((*got)["name"], "雪团");
    // Checked before this test makes a folder of its own for unpacking.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));  // the temporary folder went away

    auto request = server.requests_to("/fern-wick/cat-works").at(0);
    std::vector<std::string> names;
    for (const auto& part : request.parts)
        names.push_back(part.name);
    EXPECT_EQ(names, (std::vector<std::string>{"sourceId", "name", "description", "pricePoints", "cover", "archive"}));
    EXPECT_EQ(request.part("pricePoints")->content, "10");
    // A plain field must carry no filename, otherwise a receiver would treat it as a file.
    EXPECT_EQ(request.part("pricePoints")->filename, "");
    EXPECT_EQ(request.part("cover")->filename, "cover.png");
    EXPECT_EQ(request.part("cover")->content_type, "image/png");
    EXPECT_EQ(request.part("cover")->content, cover);
    const auto* archive = request.part("archive");
    EXPECT_EQ(archive->filename, "work.7z");
    EXPECT_EQ(archive->content_type, "application/x-7z-compressed");

    // what an outside 7z reader finds in it
    TempFolder dir;
    write_file(dir.path() / "work.7z", archive->content);
    std::string listing = output_of("cd '" + dir.path().string() + "' && 7z l -slt work.7z");
    std::size_t paths = 0;
    // The search text begins with a line break, so it matches only at the start of a line;
    // continuing at at + 1 steps past the previous hit.
    for (std::size_t at = listing.find("\nPath = "); at != std::string::npos; at = listing.find("\nPath = ", at + 1))
        ++paths;
    EXPECT_EQ(paths, 2u) << listing;  // the archive itself and one entry
    // The line breaks on both sides pin the whole name, so "x/cat.json" or "cat.json.bak" would
    // not match.
    EXPECT_NE(listing.find("\nPath = cat.json\n"), std::string::npos) << listing;
    // The qualified name is needed because the fixture's own run would be found first. The macro
    // stops this test when the helper fails fatally, since a fatal assertion returns only from the
    // function it is in.
    ASSERT_NO_FATAL_FAILURE(test::run(("cd '" + dir.path().string() + "' && 7z x -oout work.7z").c_str()));
    EXPECT_EQ(read_file(dir.path() / "out" / "cat.json"), config.dump());
}

// The null config, empty description and price "0" pass the local checks, which is why the error
// carries the server's 500. The temporary folder must be removed on this path too, not just after
// a success.
TEST_F(TaskActions, AFailedPublicationLeavesNoFilesBehind) {
    server.set_fault("/fern-wick/cat-works", {fw::testing::FaultKind::HttpError, 500});
    auto got = run("publish", {{"bytes", b64(png_bytes(64))},
                               {"config", nullptr},
                               {"sourceId", "s"},
                               {"name", "n"},
                               {"description", ""},
                               {"pricePoints", "0"}});
    ASSERT_FALSE(got);
    EXPECT_NE(got.error().find("500"), std::string::npos) << got.error();
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// An empty object is no valid id for cancel, yet the answer is the login message, so the session
// is checked before the arguments. The empty log also shows that neither logout nor the refused
// actions reach the server.
TEST_F(TaskActions, EveryTaskActionNeedsASession) {
    ASSERT_TRUE(api_dispatch(*api, "logout", nullptr));
    for (const char* action :
         {"tasks", "claim", "signIn", "submit", "submissions", "cancel", "resolve", "upload", "publish"})
        EXPECT_EQ(run(action, json::object()).error(), "请先登录") << action;
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace fw::api::test
