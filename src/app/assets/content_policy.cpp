/*
 * Maps a page key to its content security policy through a fixed table searched from the top. The
 * build uses the answer to add or check a page's meta element, and the page scheme copies it into
 * the response, so both work from the same text. Keywords such as 'self' stand in single quotes
 * and the texts hold no double quote, which lets the build put them between double quotes
 * unescaped.
 */
#include "app/assets/content_policy.h"

#include <array>
#include <utility>

namespace fw::app::assets {

namespace {
// Sources: 'self' is the page origin; pictures from the web ("http: https:")
// only where product covers and marketing pictures are shown. Page-to-native
// calls travel over the web channel, which needs no connect source of its own.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kPolicies{{
    {"/index.html",
     "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
     "img-src 'self' blob: data: http: https:; connect-src 'self' blob:; font-src 'self'; frame-src 'self'"},
    {"/pages/pets/store-experience.html",
     "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
     "img-src 'self' blob: data: http: https:; connect-src 'self' blob:; font-src 'self'"},
    {"/pages/pets/detached-preview.html",
     "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
     "img-src 'self' blob: data: http: https:; connect-src 'self'; font-src 'self'; frame-src 'self'"},
    {"/pages/pets/cat/desktop/cat-desktop.html",
     "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
     "img-src 'self' blob: data:; connect-src 'self' blob:"},
    {"/pages/pets/dog/preview.html", "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:"},
    {"/pages/desktop-skin/desktop.html",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'"},
    {"/renderers/widgets/index.html",
     "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
     "connect-src 'self'"},
    {"/pages/pets/cat/desktop/desktop-props.html",
     "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'; connect-src 'self'"},
    {"/pages/pets/cat/desktop/bowl.html",
     "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'; connect-src 'self'"},
    {"/pages/desktop-skin/christmas-snow/wallpaper.html",
     "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self' data:"},
}};
}  // namespace

// Keys are compared whole and case-sensitively, so "/index.html" matches while "index.html" does
// not. A bundled key such as "/index.bundled.html" has no row either; whoever serves it must take
// the policy from the source page's key. The view returned points at a string literal and stays
// valid for the life of the program.
std::string_view content_policy_for(std::string_view key) {
    for (const auto& [page, policy] : kPolicies)
        if (page == key) return policy;
    return {};
}

}  // namespace fw::app::assets
