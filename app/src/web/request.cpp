#include <utility>

#include "app/src/core/product.h"
#include "app/src/web/request_parts.h"
#include "app/src/web/web.h"
#include "platform/os/http.h"
#include "platform/os/text.h"

namespace web {

std::string header_block(std::string_view content_type) {
    std::string h = "Accept: application/json, application/octet-stream\r\n";
    if (!content_type.empty()) h += "Content-Type: " + std::string(content_type) + "\r\n";
    return h;
}

std::optional<Url> redirect_target(const Url& from, std::string_view location) {
    if (location.starts_with("https://")) {
        auto u = check_url(location);
        if (!u || !os::iequals_ascii(u->host, from.host)) return std::nullopt;
        return u;
    }
    if (location.starts_with("/") && !location.starts_with("//"))
        return check_url("https://" + from.host + std::string(location));
    return std::nullopt;
}

namespace {

bool is_redirect(std::uint16_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string sentence(os::http::Failure f) {
    switch (f) {
        case os::http::Failure::too_big: return "The download was bigger than expected, so Korvelin stopped it.";
        case os::http::Failure::short_read: return "The download stopped part way.";
        case os::http::Failure::unreachable: break;
    }
    return "Korvelin could not reach the internet.";
}

}  // namespace

std::expected<Response, std::string> request(std::string_view method, std::string_view url, std::string_view body,
                                             std::string_view content_type, std::uint64_t max) {
    auto target = check_url(url);
    if (!target) return std::unexpected(std::string("Not a safe address."));
    std::string verb(method), data(body), type(content_type);
    auto agent = core::user_agent();
    for (int hops = 0;; ++hops) {
        auto headers = header_block(type);
        auto r = os::http::send({verb, target->host, target->path, headers, data, agent, max});
        if (!r) return std::unexpected(sentence(r.error()));
        if (is_redirect(r->status) && hops < MAX_REDIRECTS) {
            if (auto next = redirect_target(*target, r->location)) {
                // 303, and 301/302 after a POST, turn into a GET without a body, as browsers do
                if (r->status == 303 || ((r->status == 301 || r->status == 302) && verb == "POST")) {
                    if (verb != "HEAD") verb = "GET";
                    data.clear();
                    type.clear();
                }
                target = std::move(next);
                continue;
            }
        }
        return Response{r->status, std::move(r->body)};
    }
}

}  // namespace web
