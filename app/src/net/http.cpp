/*
 * Wraps the system's HTTP session for small HTTPS requests, turning every failed step of a GET
 * into an empty result.
 */
#include "app/src/net/http.h"

#include "app/src/web/web.h"

namespace net {

std::unique_ptr<os::http::Session> http_session(System& sys) { return sys.http_session(); }

std::unique_ptr<os::http::Request> http_open(os::http::Session& s, std::string_view host, std::string_view verb,
                                             std::string_view path) {
    return s.open(os::http::Target{std::string(host), 443, true}, verb, path);
}

std::optional<std::string> http_get(System& sys, std::string_view host, std::string_view path, std::size_t max) {
    auto session = http_session(sys);
    if (!session) return std::nullopt;
    // Declared after session, so the request is destroyed before the session it came from.
    auto req = http_open(*session, host, "GET", path);
    if (!req || !req->send("", 0) || !req->receive()) return std::nullopt;
    // Other success codes, such as 204, also count as no answer.
    if (req->status() != 200u) return std::nullopt;
    auto body = web::read_body(*req, max);  // a longer one is abandoned: bigger than any real answer
    if (!body) return std::nullopt;
    return std::move(*body);
}

}  // namespace net
