// Portable part of the socket seam: reading IPv4 address texts.
#include "platform/os/sock.h"

namespace os::sock {

std::optional<std::uint32_t> parse_ipv4(std::string_view t) {
    if (t.empty() || t.size() > 15) return std::nullopt;
    std::uint32_t out = 0;
    std::size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part) {
            if (i >= t.size() || t[i] != '.') return std::nullopt;
            ++i;
        }
        std::size_t begin = i;
        // Three digits at most are read, so v stays at or below 999 and cannot overflow.
        unsigned v = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - begin < 3) v = v * 10 + unsigned(t[i++] - '0');
        std::size_t len = i - begin;
        if (len == 0 || v > 255 || (len > 1 && t[begin] == '0')) return std::nullopt;
        out |= v << (8 * part);
    }
    // Catches whatever the fourth part left unread: in "1.2.3.1234" it stops at 123 and the 4
    // remains.
    if (i != t.size()) return std::nullopt;
    return out;
}

}  // namespace os::sock
