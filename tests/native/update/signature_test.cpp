// The installer's signature check against signatures made by Debian's
// minisign, with `minisign -V` as the second opinion on every fixture.
#include <gtest/gtest.h>

#include "services/update/installer.h"
#include "services/update/minisign.h"
#include "services/update/release_key.h"
#include "update_test_support.h"

namespace fw::services::update {
namespace {

using namespace fw::test_update;

// Checks verify_installer_with_key against signatures that minisign makes during the test. The
// fixture creates two key pairs and one installer of random bytes; check asks the code under test
// and tool_agrees asks minisign about the same signature. The two verdicts differ on purpose where
// the trusted comment names another file or version, since minisign does not judge that. The
// remaining tests alter the bytes, the comment, the key or the encoding, and look at the error to
// see which step refused.
class SignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        key = make_minisign_key(dir.path(), "release");
        other = make_minisign_key(dir.path(), "other");
        installer_path = dir / "FernWick_1.2.0_x64-setup.exe";
        installer = random_bytes(20000, 7);
        write_file(installer_path, installer);
    }
    // Takes the signature file as plain text and encodes it, because the verifier expects base64
    // of the whole file. Without a key in the last argument the release key is used.
    Status check(std::string_view version, std::string_view bytes, const std::string& signature_file,
                 const MinisignKey* with = nullptr) {
        return verify_installer_with_key((with ? *with : key).public_base64(), version, bytes,
                                         to_base64(signature_file));
    }
    // True when minisign's verdict is the expected one, so a rejection that was expected counts as
    // agreement. It reads the installer from disk, so changed bytes must be written to a file
    // first.
    bool tool_agrees(const std::string& signature_file, bool expected_valid, const fs::path* file = nullptr) {
        return minisign_verifies(key, file ? *file : installer_path, signature_file, dir / "check.minisig") ==
               expected_valid;
    }

    TempDir dir;
    MinisignKey key, other;
    fs::path installer_path;
    std::string installer;
};

struct CommentCase {
    const char* name;
    bool legacy;
    std::string comment;  // empty: minisign's default (time stamp, file name, "hashed")
    const char* version;
    // The verifier's verdict only; minisign accepts every case.
    bool passes;
};

// A comment passes when one whole tab-separated field names the installer of the wanted version
// and no version field differs. The default comment holds the signed file's name, so it passes for
// 1.2.0 and fails for 1.2.1. A version field alone is not enough, and "note file:..." fails
// because the field does not begin with "file:".
TEST_F(SignatureTest, TrustedCommentBindsFileAndVersion) {
    const std::string file = "file:FernWick_1.2.0_x64-setup.exe";
    const CommentCase cases[] = {
        {"prehashed default comment", false, "", "1.2.0", true},
        {"prehashed default comment, other version", false, "", "1.2.1", false},
        {"legacy default comment", true, "", "1.2.0", true},
        {"time stamp, file and version", false, "timestamp:1700000000\t" + file + "\tversion:1.2.0", "1.2.0", true},
        {"time stamp, file and version, other target", false, "timestamp:1700000000\t" + file + "\tversion:1.2.0",
         "1.2.1", false},
        {"legacy with version", true, file + "\tversion:1.2.0", "1.2.0", true},
        {"two version fields, one different", false, file + "\tversion:1.2.0\tversion:1.2.1", "1.2.0", false},
        {"version field without file field", true, "version:1.2.0", "1.2.0", false},
        {"file field of another installer", false, "file:FernWick_1.2.0_x86-setup.exe\tversion:1.2.0", "1.2.0", false},
        {"file name only as part of a field", false, "note " + file, "1.2.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sig = minisign_sign(key, installer_path, c.legacy, c.comment);
        auto result = check(c.version, installer, sig);
        if (c.passes) {
            EXPECT_TRUE(result.has_value()) << result.error();
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), kSignatureVersionMismatch);
        }
        // every one of these is a cryptographically good signature
        EXPECT_TRUE(tool_agrees(sig, true));
    }
}

TEST_F(SignatureTest, TamperedInputsFailLikeMinisign) {
    // Legacy signatures cover the file itself, prehashed ones its hash, so both paths need the
    // same checks.
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "prehashed");
        std::string sig = minisign_sign(key, installer_path, legacy);

        // one changed byte of the installer
        std::string changed = installer;
        // Flips one bit and keeps the length, so only the content can give the change away.
        changed[12345] ^= 0x01;
        fs::path changed_path = dir / "changed.exe";
        write_file(changed_path, changed);
        auto r = check("1.2.0", changed, sig);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), "signature verification failed");
        EXPECT_TRUE(tool_agrees(sig, false, &changed_path));

        // an edited trusted comment: the file signature holds, the global one not
        std::string edited = sig;
        // Searching with the "_x64" suffix finds the file name in the trusted comment; only the
        // five characters of the version are replaced.
        auto at = edited.find("1.2.0_x64");
        ASSERT_NE(at, std::string::npos);
        edited.replace(at, 5, "1.3.0");
        // Asks for 1.3.0, the version the edited comment now claims, so the refusal cannot come
        // from a version mismatch.
        r = check("1.3.0", installer, edited);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), "trusted comment signature verification failed");
        EXPECT_TRUE(tool_agrees(edited, false));

        // a good signature checked against another key
        r = check("1.2.0", installer, sig, &other);
        ASSERT_FALSE(r.has_value());
        // Only the fixed part of the message is compared, as the key ids differ with each
        // generated pair.
        EXPECT_NE(r.error().find("is different from the public key id"), std::string::npos) << r.error();
    }
}

TEST_F(SignatureTest, SignatureOfAnotherKeyWithTheSameIdFails) {
    // forge: another key's signature relabelled with the release key's id
    std::string sig = minisign_sign(other, installer_path, false);
    // The second line of the public key file is 56 base64 characters, that is 42 bytes: 2 for the
    // algorithm, 8 for the key id, 32 for the key.
    auto key_bytes =
        *minisign::decode_base64(read_file(key.public_file).substr(read_file(key.public_file).find('\n') + 1, 56));
    auto lines = sig;
    auto start = sig.find('\n') + 1;
    auto end = sig.find('\n', start);
    auto raw = *minisign::decode_base64(sig.substr(start, end - start));
    // Bytes 2 to 9 hold the key id in the signature too. With equal ids the id check passes, and
    // the signature itself has to fail.
    raw.replace(2, 8, key_bytes.substr(2, 8));
    lines.replace(start, end - start, to_base64(raw));
    auto r = check("1.2.0", installer, lines);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "signature verification failed");
    EXPECT_TRUE(tool_agrees(lines, false));
}

TEST_F(SignatureTest, TextThatIsNotBase64FailsBeforeVerifying) {
    auto r = verify_installer_with_key(key.public_base64(), "1.2.0", installer, "not base64 at all!");
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find("base64"), std::string::npos) << r.error();

    // base64 of something that is not a signature file
    r = verify_installer_with_key(key.public_base64(), "1.2.0", installer, to_base64("hello"));
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find("invalid signature"), std::string::npos) << r.error();

    // a key that is not base64
    r = verify_installer_with_key("@@@@", "1.2.0", installer, to_base64(minisign_sign(key, installer_path, false)));
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find("base64"), std::string::npos) << r.error();
}

TEST_F(SignatureTest, SurroundingBlanksAndWindowsLineEndsAreAccepted) {
    std::string sig = minisign_sign(key, installer_path, false);
    std::string crlf;
    for (char c : sig) {
        // The carriage returns sit inside the base64 and reach the line parser. One left on the
        // trusted comment would spoil the global signature, which covers that text.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    auto r =
        verify_installer_with_key("  " + key.public_base64() + "\n", "1.2.0", installer, "\n" + to_base64(crlf) + "  ");
    EXPECT_TRUE(r.has_value()) << r.error();
}

TEST(ReleaseKey, EmbeddedKeyIsAMinisignPublicKeyFile) {
    // The embedded value is base64 of the whole key file, comment line included, not just of the
    // key line.
    auto text = minisign::decode_base64(release_public_key());
    ASSERT_TRUE(text.has_value()) << text.error();
    EXPECT_TRUE(text->starts_with("untrusted comment: minisign public key "));
    EXPECT_TRUE(minisign::parse_public_key(*text).has_value());
}

}  // namespace
}  // namespace fw::services::update
