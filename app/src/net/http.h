// The network tests' small HTTPS helpers over the system's HTTP session: secure, port 443, the body read
// through web::read_body.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/src/net/system.h"

namespace net {


// A session with user agent "Korvelin" and 5-second time-outs; null when none can be opened.
std::unique_ptr<os::http::Session> http_session(System& sys);
// A secure request to host:443; null when it cannot be opened.
std::unique_ptr<os::http::Request> http_open(os::http::Session& s, std::string_view host, std::string_view verb,
                                             std::string_view path);

// GET https://host/path: the body when the status is 200 and the body is at most `max` bytes; nothing
// on any failure (no session or connection, send or receive failure, another status, a longer body).
std::optional<std::string> http_get(System& sys, std::string_view host, std::string_view path, std::size_t max);

}  // namespace net
