// The Windows protection of the session token: the system's data protection
// in the current user's scope (only this user on this machine can open it).
#include <windows.h>
#include <dpapi.h>

#include "platform/user_secret.h"
#include "platform/windows/error_text.h"

namespace fw::platform::win {

namespace {

// Mixed into every blob so that other programs' protected data of the same
// user does not open as a FernWick token.
constexpr char kEntropy[] = "FernWick session";

DATA_BLOB blob_of(std::string_view bytes) {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return blob;
}

// "what：" and the system's text for GetLastError().
std::string last_error_text(const char* what) { return std::string(what) + "：" + last_windows_error_text(); }

class DataProtection final : public UserSecret {
public:
    std::string scheme() const override { return "dpapi"; }

    Result<std::string> seal(std::string_view plain) override {
        DATA_BLOB in = blob_of(plain);
        DATA_BLOB entropy = blob_of(std::string_view(kEntropy, sizeof kEntropy - 1));
        DATA_BLOB out{};
        if (!CryptProtectData(&in, L"FernWick", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return error_from_message(last_error_text("无法保护登录凭据"));
        std::string sealed(reinterpret_cast<const char*>(out.pbData), out.cbData);
        LocalFree(out.pbData);
        return sealed;
    }

    Result<std::string> open(std::string_view sealed) override {
        DATA_BLOB in = blob_of(sealed);
        DATA_BLOB entropy = blob_of(std::string_view(kEntropy, sizeof kEntropy - 1));
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return error_from_message(last_error_text("登录凭据无法解密"));
        std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return plain;
    }
};

}  // namespace

}  // namespace fw::platform::win

namespace fw::platform {

std::unique_ptr<UserSecret> make_user_secret(const std::filesystem::path&) {
    return std::make_unique<win::DataProtection>();
}

}  // namespace fw::platform
