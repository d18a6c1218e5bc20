#include "platform/os/hex.h"

#include <sodium.h>

namespace os {

std::string hex(std::span<const std::uint8_t> bytes) {
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
    out.pop_back();  // the terminating NUL
    return out;
}

std::string hex(std::string_view bytes) {
    return hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::string> unhex(std::string_view text) {
    if (text.size() % 2) return std::nullopt;
    std::string out(text.size() / 2, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    // no characters to skip, and the text must be digits to its last byte
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                       &len, &end) != 0 ||
        len != out.size() || end != text.data() + text.size())
        return std::nullopt;
    return out;
}

}  // namespace os
