// The HTTPS client: one request, one answer, to an address that passed the URL gate. HTTPS on port
// 443 only, TLS 1.2 or newer, a size cap on the body, every failure one finished sentence.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/http.h"

namespace web {

struct Url {
    std::string host;
    std::string path;
};

// "https://" (lower case), then a host of 1..253 ASCII letters, digits, '-' and '.', then a path of
// printable ASCII without '#' ("/" when absent); nothing otherwise.
std::optional<Url> check_url(std::string_view url);

struct Response {
    std::uint16_t status = 0;  // any HTTP status; the caller decides what is an error
    std::string body;
};

// Blocks the calling thread: run it on the pool for blocking work. Redirects are followed only to HTTPS
// addresses on the same host, at most 10 times; any other redirect is answered as its own 3xx status.
// Errors: "Not a safe address.",
// "Korvelin could not reach the internet.", "The download was bigger than expected, so Korvelin stopped
// it.", "The download stopped part way.".
[[nodiscard]] std::expected<Response, std::string> request(std::string_view method, std::string_view url, std::string_view body,
                                             std::string_view content_type, std::uint64_t max);

// The body of an answer whose headers have come, at most `max` bytes: a declared length over the cap is
// refused before anything is read, and reading stops as soon as the body would pass it. The one cap of
// every HTTPS answer the program reads.
enum class BodyFailure {
    too_big,     // longer than `max`
    short_read,  // a read failed part way
};
[[nodiscard]] std::expected<std::string, BodyFailure> read_body(os::http::Request& r, std::uint64_t max);

}  // namespace web
