#include "companion/src/narvo/start.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace win {

std::optional<float> decimal(std::string_view t) {
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t from = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t whole = digits(), part = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        part = digits();
    }
    if (whole + part == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    // plain decimal now; the program keeps the C locale, so strtof reads the point as one (and gives
    // infinity beyond a float's range)
    std::string s(t);
    return std::strtof(s.c_str(), nullptr);
}

Start read_args(std::span<const std::string> args) {
    Start s;
    auto at = std::find(args.begin(), args.end(), "--try");
    if (at != args.end()) {
        s.try_mode = true;
        std::optional<float> v;
        if (at + 1 != args.end()) v = decimal(*(at + 1));
        float secs = v && std::isfinite(*v) ? *v : 8.0f;
        s.try_secs = std::clamp(secs, 2.0f, 30.0f);
        return s;
    }
    if (std::find(args.begin(), args.end(), "--start") == args.end()) s.open_app = true;
    return s;
}

}  // namespace win
