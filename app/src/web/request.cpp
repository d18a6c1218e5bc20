/*
 * Sends one HTTPS request through an os::http session and follows same-host redirects itself,
 * opening a fresh request for each hop. The caller's address and every redirect target go through
 * check_url before they are opened. On each hop send_all delivers the headers and body and waits
 * for the answer, then read_body collects it under the size cap, and only then is the status
 * examined for a redirect. Low-level failures leave request as finished sentences.
 */
#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "app/src/core/product.h"
#include "app/src/web/request_parts.h"
#include "app/src/web/web.h"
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
        // check_url takes any well-formed host, so this comparison is what keeps the redirect on
        // the host it came from.
        if (!u || !os::iequals_ascii(u->host, from.host)) return std::nullopt;
        return u;
    }
    // "//other/x" names another host in URL syntax, so it must not be taken for a path.
    if (location.starts_with("/") && !location.starts_with("//"))
        return check_url("https://" + from.host + std::string(location));
    return std::nullopt;
}

namespace {

bool is_redirect(std::uint16_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

constexpr std::string_view UNREACHABLE = "Korvelin could not reach the internet.";

std::string sentence(BodyFailure f) {
    if (f == BodyFailure::too_big) return "The download was bigger than expected, so Korvelin stopped it.";
    return "The download stopped part way.";
}

// The request line, headers and body; false when any of it could not be sent or no answer came.
bool send_all(os::http::Request& r, std::string_view headers, std::string_view body) {
    if (!r.send(headers, body.size())) return false;
    auto* p = reinterpret_cast<const std::uint8_t*>(body.data());
    // A write may take only part of the data, so the loop goes on from `at`. A write of zero bytes
    // counts as failure, since the loop would otherwise never end.
    for (std::size_t at = 0; at < body.size();) {
        auto n = r.write(std::span(p + at, body.size() - at));
        if (!n || *n == 0) return false;
        // The clamp keeps `at` from passing the end, where the next subtraction would wrap around.
        at += std::min(*n, body.size() - at);
    }
    return r.receive();
}

}  // namespace

std::expected<Response, std::string> request(std::string_view method, std::string_view url, std::string_view body,
                                             std::string_view content_type, std::uint64_t max) {
    auto target = check_url(url);
    if (!target) return std::unexpected(std::string("Not a safe address."));
    // Own copies, because a redirect may change the method and drop the body and its type.
    std::string verb(method), data(body), type(content_type);
    auto agent = core::user_agent();
    // time-outs: 10 s to resolve, 10 s to connect, 20 s to send, 30 s for each receive
    auto session = os::http::session(
        {.agent = agent, .resolve_ms = 10000, .connect_ms = 10000, .send_ms = 20000, .receive_ms = 30000, .strict = true});
    if (!session) return std::unexpected(std::string(UNREACHABLE));
    for (int hops = 0;; ++hops) {
        auto req = session->open({target->host, 443, true}, verb, target->path);
        if (!req || !send_all(*req, header_block(type), data)) return std::unexpected(std::string(UNREACHABLE));
        auto code = req->status();
        // A missing status, or one too large for 16 bits, becomes 0, which is never a redirect.
        std::uint16_t status = code && *code <= 0xFFFF ? std::uint16_t(*code) : 0;
        // A redirect's body is read too, so one over the cap fails the request before the redirect
        // is followed.
        auto answer = read_body(*req, max);
        if (!answer) return std::unexpected(sentence(answer.error()));
        // With MAX_REDIRECTS at 10, hops 0 to 9 may be followed; the eleventh answer goes back as
        // it is, even a 3xx.
        if (is_redirect(status) && hops < MAX_REDIRECTS) {
            if (auto next = redirect_target(*target, req->location())) {
                // 303, and 301/302 after a POST, turn into a GET without a body, as browsers do
                if (status == 303 || ((status == 301 || status == 302) && verb == "POST")) {
                    if (verb != "HEAD") verb = "GET";
                    data.clear();
                    type.clear();
                }
                target = std::move(next);
                continue;
            }
        }
        return Response{status, std::move(*answer)};
    }
}

std::expected<std::string, BodyFailure> read_body(os::http::Request& r, std::uint64_t max) {
    if (auto declared = r.content_length(); declared && *declared > max) return std::unexpected(BodyFailure::too_big);
    std::string body;
    std::vector<std::uint8_t> buf(65536);
    for (;;) {
        auto n = r.read(buf);
        if (!n) return std::unexpected(BodyFailure::short_read);
        if (*n == 0) return body;
        auto got = std::min(*n, buf.size());
        // Checked before appending, so the body never exceeds `max`, while exactly `max` bytes
        // pass. With a cap of 100000, reads of 65536 and then 40000 would make 105536 and are
        // refused.
        if (body.size() + got > max) return std::unexpected(BodyFailure::too_big);
        body.append(reinterpret_cast<const char*>(buf.data()), got);
    }
}

}  // namespace web
