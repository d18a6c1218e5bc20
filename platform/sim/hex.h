// Hexadecimal text of bytes on the simulated PC: byte fields in sim-machine.json, tokens.
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Bytes as lower-case hexadecimal text, the form byte fields take in sim-machine.json.
inline std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (auto c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// The bytes of a hexadecimal text (either case); an odd length or a character that is no hex digit
// throws, naming `where` the text came from ("sim-machine.json", "the firmware table").
inline std::vector<std::uint8_t> unhex(std::string_view s, std::string_view where) {
    auto v = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::runtime_error("bad hex in " + std::string(where));
    };
    if (s.size() % 2) throw std::runtime_error("odd hex in " + std::string(where));
    std::vector<std::uint8_t> out;
    out.reserve(s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2) out.push_back(std::uint8_t(v(s[i]) << 4 | v(s[i + 1])));
    return out;
}

}  // namespace sim
