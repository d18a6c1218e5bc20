// The pieces of web::request that decide what is sent and which redirects are followed.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "app/src/web/web.h"

namespace web {

// The extra request headers: the Accept line, and the Content-Type line when a type is given, each
// ending in CR LF.
std::string header_block(std::string_view content_type);

// Where a redirect from `from` to the Location `location` leads, when it may be followed: an absolute
// "https://" address on the same host (ASCII case ignored) or a path beginning with "/" on it, either
// passing the URL gate. Anything else (another host, plain HTTP, a relative path) is not followed.
std::optional<Url> redirect_target(const Url& from, std::string_view location);

// Redirects followed for one request, at most.
inline constexpr int MAX_REDIRECTS = 10;

}  // namespace web
