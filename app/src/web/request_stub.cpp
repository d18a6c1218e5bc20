// Stand-in until the HTTPS transport is built: every request fails as if offline.
#include "web.h"

namespace web {

std::expected<Response, std::string> request(std::string_view, std::string_view url, std::string_view,
                                             std::string_view, std::uint64_t) {
    if (!check_url(url)) return std::unexpected(std::string("Not a safe address."));
    return std::unexpected(std::string("Korvelin could not reach the internet."));
}

}  // namespace web
