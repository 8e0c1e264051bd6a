// Errors travel as values: every native operation returns its result or a
// UTF-8 error text that reaches the page unchanged. Nothing is thrown across
// a command boundary.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace fw {

using Error = std::string;

template <class T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> error_from_message(std::string_view text) {
    return std::unexpected<Error>(std::string(text));
}

inline Status ok() { return {}; }

}  // namespace fw

// Propagates the error of an expression yielding Result/Status; evaluates to
// the value on success (GNU statement expression, as g++ and clang accept).
#define FW_TRY(expr)                                                                    \
    ({                                                                                  \
        auto&& fw_try_result_ = (expr);                                                 \
        if (!fw_try_result_) return std::unexpected(std::move(fw_try_result_).error()); \
        std::move(fw_try_result_).value();                                              \
    })

#define FW_TRY_VOID(expr)                                                               \
    do {                                                                                \
        auto&& fw_try_result_ = (expr);                                                 \
        if (!fw_try_result_) return std::unexpected(std::move(fw_try_result_).error()); \
    } while (0)
