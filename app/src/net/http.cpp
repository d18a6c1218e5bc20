#include "app/src/net/http.h"

#include <vector>

namespace net {

std::unique_ptr<os::transfer::Session> http_session(System& sys) { return sys.http_session(); }

std::unique_ptr<os::transfer::Request> http_open(os::transfer::Session& s, std::string_view host, std::string_view verb,
                                             std::string_view path) {
    return s.open(os::transfer::Target{std::string(host), 443, true}, verb, path);
}

std::optional<std::string> http_get(System& sys, std::string_view host, std::string_view path, std::size_t max) {
    auto session = http_session(sys);
    if (!session) return std::nullopt;
    auto req = http_open(*session, host, "GET", path);
    if (!req || !req->send("", 0) || !req->receive()) return std::nullopt;
    if (req->status() != 200u) return std::nullopt;
    std::string body;
    std::vector<std::uint8_t> buf(PIECE);
    for (;;) {
        auto n = req->read(buf);
        if (!n) return std::nullopt;
        if (*n == 0) break;
        body.append(reinterpret_cast<const char*>(buf.data()), std::min(*n, buf.size()));
        if (body.size() > max) return std::nullopt;  // abandoned: bigger than any real answer
    }
    return body;
}

}  // namespace net
