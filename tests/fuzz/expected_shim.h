// The part of std::expected the readers under fuzzing use, for clang 14:
// its libstdc++ <expected> needs conditionally trivial special members
// (P0848), which clang 14 does not have, so the header declares nothing
// there. The fuzz build includes this first (-include); with a compiler that
// has std::expected it steps aside.
#pragma once

#include <version>

#if !defined(__cpp_lib_expected)

#include <type_traits>
#include <utility>
#include <variant>

namespace std {

// Stands in for a value-or-error result where the library has none: a failure is wrapped in
// unexpected, and expected takes either a plain value or that wrapper. Both forms of expected keep
// one variant with success at index 0 and the error at index 1, so has_value tests the index and
// each accessor that returns something reads a fixed slot. Reading the slot that is not held makes
// std::get throw bad_variant_access, so callers test the result first.
template <class E>
class unexpected {
public:
    // Leaves unexpected itself out, or this forwarding constructor would compete with the copy
    // constructor.
    template <class G = E>
    requires(!is_same_v<remove_cvref_t<G>, unexpected> &&
             is_constructible_v<E, G>) constexpr explicit unexpected(G&& error)
        : error_(std::forward<G>(error)) {}
    constexpr const E& error() const& { return error_; }
    constexpr E& error() & { return error_; }
    constexpr E&& error() && { return std::move(error_); }

private:
    E error_;
};

template <class E>
unexpected(E) -> unexpected<E>;

template <class T>
inline constexpr bool fw_is_unexpected = false;
template <class E>
inline constexpr bool fw_is_unexpected<unexpected<E>> = true;

template <class T, class E>
class expected {
public:
    using value_type = T;
    using error_type = E;

    constexpr expected() requires is_default_constructible_v<T> : v_(in_place_index<0>) {}
    // Not explicit, so a function can return a bare T. The exclusions keep copies and errors away:
    // a T that accepts almost anything could otherwise swallow an unexpected as its value.
    template <class U = T>
    requires(!is_same_v<remove_cvref_t<U>, expected> && !fw_is_unexpected<remove_cvref_t<U>> &&
             is_constructible_v<T, U>) constexpr expected(U&& value)
        : v_(in_place_index<0>, std::forward<U>(value)) {}
    // The slot is chosen by index, not by type, so T and E may be the same type. G may differ from
    // E as long as E can be built from it.
    template <class G>
    constexpr expected(const unexpected<G>& e) : v_(in_place_index<1>, e.error()) {}
    template <class G>
    constexpr expected(unexpected<G>&& e) : v_(in_place_index<1>, std::move(e).error()) {}

    constexpr bool has_value() const { return v_.index() == 0; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr T& operator*() & { return std::get<0>(v_); }
    constexpr const T& operator*() const& { return std::get<0>(v_); }
    constexpr T&& operator*() && { return std::get<0>(std::move(v_)); }
    constexpr T* operator->() { return &std::get<0>(v_); }
    constexpr const T* operator->() const { return &std::get<0>(v_); }
    constexpr T& value() & { return std::get<0>(v_); }
    constexpr const T& value() const& { return std::get<0>(v_); }
    constexpr T&& value() && { return std::get<0>(std::move(v_)); }
    constexpr E& error() & { return std::get<1>(v_); }
    constexpr const E& error() const& { return std::get<1>(v_); }
    constexpr E&& error() && { return std::get<1>(std::move(v_)); }

private:
    variant<T, E> v_;
};

// A variant cannot hold void, so monostate fills index 0 and has_value works as in the primary
// template.
template <class E>
class expected<void, E> {
public:
    using value_type = void;
    using error_type = E;

    constexpr expected() : v_(in_place_index<0>) {}
    template <class G>
    constexpr expected(const unexpected<G>& e) : v_(in_place_index<1>, e.error()) {}
    template <class G>
    constexpr expected(unexpected<G>&& e) : v_(in_place_index<1>, std::move(e).error()) {}

    constexpr bool has_value() const { return v_.index() == 0; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr void operator*() const {}
    constexpr void value() const {}
    constexpr E& error() & { return std::get<1>(v_); }
    constexpr const E& error() const& { return std::get<1>(v_); }
    constexpr E&& error() && { return std::get<1>(std::move(v_)); }

private:
    variant<monostate, E> v_;
};

}  // namespace std

#endif
