/*
 * Turns a page's HTML into the form that is stored, by searching and editing the text rather than
 * parsing it into a tree. Preparing a page first settles the policy element in the head, then the
 * bridge script in the body; the second search runs on the text the first step may have
 * lengthened, so its offsets are right. A page that already has both in place comes back
 * unchanged. Separate functions name a page's bundled copy and swap the script address it loads.
 */
#include "app/assets/page_build.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "app/assets/content_policy.h"

namespace fw::app::assets {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

struct Tag {
    std::size_t begin = 0;  // '<'
    std::size_t end = 0;    // one past '>'
};

// The first start tag `name` outside comments, scripts and styles.
std::optional<Tag> find_start_tag(std::string_view html, std::string_view name) {
    // Lowercasing byte by byte changes no lengths, so an offset found in this copy is also right
    // in html.
    const std::string low = lower(html);
    std::size_t at = 0;
    while (at < low.size()) {
        std::size_t lt = low.find('<', at);
        if (lt == std::string::npos) return std::nullopt;
        if (low.compare(lt, 4, "<!--") == 0) {
            std::size_t close = low.find("-->", lt + 4);
            if (close == std::string::npos) return std::nullopt;
            at = close + 3;
            continue;
        }
        // The content of a script or style is text, so a body tag inside a string there must not
        // count. Such an element is skipped up to its closing tag, unless it is the one being
        // looked for.
        for (std::string_view raw : {"script", "style"}) {
            if (low.compare(lt + 1, raw.size(), raw) == 0 && name != raw) {
                char after = lt + 1 + raw.size() < low.size() ? low[lt + 1 + raw.size()] : '>';
                if (after == '>' || std::isspace(static_cast<unsigned char>(after)) || after == '/') {
                    std::size_t close = low.find("</" + std::string(raw), lt + 1);
                    if (close == std::string::npos) return std::nullopt;
                    at = close + 2;
                    goto next;
                }
            }
        }
        if (low.compare(lt + 1, name.size(), name) == 0) {
            // The name must end here: a search for "head" passes over a "header" element, where
            // the next character is "e".
            char after = lt + 1 + name.size() < low.size() ? low[lt + 1 + name.size()] : '\0';
            if (after == '>' || after == '/' || std::isspace(static_cast<unsigned char>(after))) {
                // Skip quoted attribute values while looking for the tag's end.
                char quote = 0;
                for (std::size_t i = lt + 1 + name.size(); i < html.size(); ++i) {
                    char c = html[i];
                    if (quote) {
                        if (c == quote) quote = 0;
                    } else if (c == '"' || c == '\'') {
                        quote = c;
                    } else if (c == '>') {
                        return Tag{lt, i + 1};
                    }
                }
                return std::nullopt;
            }
        }
        at = lt + 1;
    next:;
    }
    return std::nullopt;
}

std::size_t skip_blank(std::string_view html, std::size_t at) {
    while (at < html.size() && std::isspace(static_cast<unsigned char>(html[at])))
        ++at;
    return at;
}

// The content attribute of a meta http-equiv="Content-Security-Policy" in the
// head, when there is one.
std::optional<std::string> existing_policy(std::string_view html) {
    const std::string low = lower(html);
    std::size_t at = low.find("content-security-policy");
    while (at != std::string::npos) {
        // The policy name is found first and the element around it after: back to the nearest "<",
        // on to the next ">". A mention inside some other element fails the meta test and the
        // search moves on.
        std::size_t lt = low.rfind('<', at);
        std::size_t gt = low.find('>', at);
        if (lt != std::string::npos && gt != std::string::npos && low.compare(lt, 5, "<meta") == 0) {
            std::string_view tag = std::string_view(html).substr(lt, gt - lt);
            std::string tag_low = lower(tag);
            std::size_t c = tag_low.find("content=");
            // "content=" is 8 characters long, so the opening quote sits at c + 8 and the value
            // starts at c + 9. The "=" keeps the search from stopping at the name
            // "content-security-policy" itself.
            if (c != std::string::npos && c + 8 < tag.size()) {
                char quote = tag[c + 8];
                if (quote == '"' || quote == '\'') {
                    // The value ends at the same quote that opened it, so a policy in double
                    // quotes may hold 'self'.
                    std::size_t close = tag.find(quote, c + 9);
                    if (close != std::string::npos) return std::string(tag.substr(c + 9, close - c - 9));
                }
            }
        }
        at = low.find("content-security-policy", at + 1);
    }
    return std::nullopt;
}

}  // namespace

bool page_gets_bridge(std::string_view key) { return key != "/pages/pets/detached-preview.html"; }

// A directive becomes its lowercased name plus its sources, which keep their case but lose
// repeats. For example "img-src data: 'self' ; default-src 'none'" gives "default-src
// 'none';img-src 'self' data:;", so texts that differ just in order and blanks compare equal.
std::string normalize_content_policy(std::string_view policy) {
    std::vector<std::string> out;
    std::stringstream directives{std::string(policy)};
    std::string directive;
    while (std::getline(directives, directive, ';')) {
        std::stringstream words(directive);
        std::string name, word;
        if (!(words >> name)) continue;
        std::set<std::string> sources;
        while (words >> word)
            sources.insert(word);
        std::string line = lower(name);
        for (const auto& s : sources)
            line += " " + s;
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    std::string joined;
    for (const auto& line : out)
        joined += line + ";";
    return joined;
}

Result<std::string> prepare_page(std::string_view key, std::string_view html) {
    std::string page(html);

    if (std::string_view policy = content_policy_for(key); !policy.empty()) {
        if (auto present = existing_policy(page)) {
            if (normalize_content_policy(*present) != normalize_content_policy(policy))
                return error_from_message(std::string(key) + ": its content security policy must be \"" +
                                          std::string(policy) + "\"");
        } else {
            auto head = find_start_tag(page, "head");
            if (!head) return error_from_message(std::string(key) + ": the page has no <head>");
            std::size_t at = head->end;
            // Keep a leading charset declaration first.
            auto charset = find_start_tag(std::string_view(page).substr(at), "meta");
            // Offsets in charset count from at. If the head tag ends at 6 and a newline precedes
            // the meta, charset->begin is 1 and both sides are 7: nothing but blanks stands
            // between them, so the policy goes in after the declaration.
            if (charset && skip_blank(page, at) == at + charset->begin &&
                lower(std::string_view(page).substr(at + charset->begin, charset->end - charset->begin))
                        .find("charset") != std::string::npos)
                at += charset->end;
            // A policy in a meta element governs what comes after it, so it has to stand ahead of
            // the page's scripts and styles.
            page.insert(at, "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(policy) + "\">");
        }
    }

    if (page_gets_bridge(key)) {
        auto body = find_start_tag(page, "body");
        if (!body) return error_from_message(std::string(key) + ": the page has no <body>");
        std::size_t first = skip_blank(page, body->end);
        if (std::string_view(page).substr(first).starts_with(kBridgeScriptTag)) return page;
        page.insert(body->end, kBridgeScriptTag);
    }
    return page;
}

std::string bundled_page_key(std::string_view key) {
    if (!key.ends_with(".html")) return {};
    return std::string(key.substr(0, key.size() - 5)) + ".bundled.html";
}

Result<std::string> point_script_at(std::string_view key, std::string_view html, std::string_view from,
                                    std::string_view to) {
    std::string page(html);
    std::size_t found = std::string::npos;
    int count = 0;
    for (char quote : {'"', '\''}) {
        // Both quotes are part of the search text, so a longer path that merely starts with from
        // does not match.
        const std::string attr = std::string("src=") + quote + std::string(from) + quote;
        for (std::size_t at = page.find(attr); at != std::string::npos; at = page.find(attr, at + 1)) {
            // Only a script element's own attribute (not "data-src=", not a
            // link or an image).
            const std::size_t lt = page.rfind('<', at);
            // The nearest "<" must open a script element, and its ">" must come after the match,
            // which rules out text following a closed tag. A match at offset 0 has no character
            // before it to test.
            const bool script = lt != std::string::npos && lower(page.substr(lt, 8)) == "<script " &&
                                page.find('>', lt) > at && at > 0 &&
                                std::isspace(static_cast<unsigned char>(page[at - 1]));
            if (!script) continue;
            found = at;
            ++count;
        }
    }
    if (count != 1)
        return error_from_message(std::string(key) + " loads " + std::string(from) + " " + std::to_string(count) +
                                  " times; pointing it at " + std::string(to) + " needs exactly one");
    // Both forms of the attribute open with five characters, so the offset fits single quotes as
    // well, and the page's own quotes stay. Replacing after the search keeps found valid.
    page.replace(found + std::string_view("src=\"").size(), from.size(), to);
    return page;
}

}  // namespace fw::app::assets
