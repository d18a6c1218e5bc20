/*
 * Splits an address into host and path and refuses it on the first character outside the allowed
 * sets, so a port or user name in the host never gets through.
 */
#include "app/src/web/web.h"

namespace web {

std::optional<Url> check_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
    auto rest = url.substr(scheme.size());
    auto slash = rest.find('/');
    Url u;
    // Without a slash, find gives npos and substr takes the whole rest as host.
    u.host = std::string(rest.substr(0, slash));
    u.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (u.host.empty() || u.host.size() > 253) return std::nullopt;
    for (char c : u.host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return std::nullopt;
    }
    // Blanks and control characters are out, so a path cannot break the request line.
    for (char c : u.path)
        if (c < '!' || c > '~' || c == '#') return std::nullopt;
    return u;
}

}  // namespace web
