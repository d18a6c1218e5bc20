// Portable parts of the seam: error texts, text conversion and the typed registry helpers.
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

#include "platform/os/error.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"

namespace os {

std::string Error::text() const { return message + " (os error " + std::to_string(code) + ")"; }

Error error(std::uint32_t code) {
    // Windows' own descriptions of the codes the simulated platform reports.
    static constexpr std::pair<std::uint32_t, const char*> table[] = {
        {1, "Incorrect function."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {5, "Access is denied."},
        {13, "The data is invalid."},
        {32, "The process cannot access the file because it is being used by another process."},
        {50, "The request is not supported."},
        {87, "The parameter is incorrect."},
        {112, "There is not enough space on the disk."},
        {183, "Cannot create a file when that file already exists."},
        {1223, "The operation was canceled by the user."},
    };
    for (auto& [c, m] : table)
        if (c == code) return Error{code, m};
    // An unlisted code still gets a message with its number, so text() is never without a
    // description. For a listed one, error(5).text() gives "Access is denied. (os error 5)".
    return Error{code, "Unknown error " + std::to_string(code) + "."};
}

// Decodes the code point at i and moves i past it; i must be below s.size(). Malformed input gives
// U+FFFD and moves i by one byte only, so a caller's loop always advances and decoding resumes at
// the very next byte.
char32_t utf8_next(std::string_view s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte or one from 0xF8 up gives 0.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask drops the length bits, leaving 0x1F, 0x0F or 0x07 for two, three or four bytes. For
    // C3 A9 this starts with 3, and the loop makes 3 << 6 | 0x29 = 0xE9.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by len. It refuses overlong forms: C0
    // 80 decodes to 0, below 0x80, and so gives two U+FFFD, one per byte.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

// Does not check c: the caller must pass a code point up to 0x10FFFF that is no surrogate. to_utf8
// replaces lone surrogates before it calls this.
void utf8_append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string to_utf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t u = s[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of i below skips the second half.
            utf8_append(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            utf8_append(out, 0xFFFD);
        } else {
            utf8_append(out, u);
        }
    }
    return out;
}

std::u16string to_utf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = utf8_next(s, i);
        if (c >= 0x10000) {
            // Splits a code point into a pair: 0x1F600 leaves 0xF600, whose upper ten bits give
            // D83D and lower ten DE00. utf8_next never returns a surrogate, so the other branch
            // cannot write half a pair.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::u16string from_le_bytes(const void* data, std::size_t size) {
    auto p = static_cast<const unsigned char*>(data);
    // An odd last byte is dropped. Units are put together byte by byte, so the data needs no
    // alignment and the host's byte order does not matter.
    std::u16string out(size / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    return out;
}

std::string to_le_bytes(std::u16string_view s) {
    std::string out(s.size() * 2, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        out[2 * i] = char(s[i] & 0xFF);
        out[2 * i + 1] = char(s[i] >> 8);
    }
    return out;
}

// Changes only A to Z, whatever the locale, so the bytes of other UTF-8 characters pass through as
// they are.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::optional<double> decimal(std::string_view t) {
    // the grammar first: from_chars alone would also take "inf", "nan" and hexadecimal forms
    if (t.starts_with('+') && !t.substr(1).starts_with('-')) t.remove_prefix(1);  // from_chars takes no plus
    std::size_t i = t.starts_with('-') ? 1 : 0;
    // Moves the shared position i past a run of digits and returns how many there were.
    auto digits = [&] {
        auto from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i - from;
    };
    auto whole = digits();
    std::size_t frac = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        frac = digits();
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (whole + frac == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // A number that fits the grammar but not a double, such as 1e999, gives nothing.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

namespace reg {

Value dword(std::uint32_t v) {
    // The lowest byte comes first: 0x12345678 is stored as 78 56 34 12.
    return Value{type::dword, {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}};
}

Value qword(std::uint64_t v) {
    Value out{type::qword, std::vector<std::uint8_t>(8)};
    for (int i = 0; i < 8; ++i) out.data[i] = std::uint8_t(v >> (8 * i));
    return out;
}

Value sz(std::string_view utf8, std::uint32_t kind) {
    std::u16string u = to_utf16(utf8);
    // The terminating NUL is part of the stored data, so "A" becomes 41 00 00 00.
    u += u'\0';
    std::string b = to_le_bytes(u);
    return Value{kind, std::vector<std::uint8_t>(b.begin(), b.end())};
}

Value binary(std::vector<std::uint8_t> bytes) { return Value{type::binary, std::move(bytes)}; }

// Each item ends with a NUL and one more ends the list. An empty item looks like that end, so
// as_multi would stop there and lose the items after it.
Value multi_sz(const std::vector<std::string>& items) {
    std::u16string u;
    for (auto& s : items) {
        u += to_utf16(s);
        u += u'\0';
    }
    u += u'\0';
    std::string b = to_le_bytes(u);
    return Value{type::multi_sz, std::vector<std::uint8_t>(b.begin(), b.end())};
}

std::optional<std::uint32_t> as_dword(const Value& v) {
    if (v.type != type::dword || v.data.size() != 4) return std::nullopt;
    return std::uint32_t(v.data[0]) | std::uint32_t(v.data[1]) << 8 | std::uint32_t(v.data[2]) << 16 |
           std::uint32_t(v.data[3]) << 24;
}

std::optional<std::uint64_t> as_qword(const Value& v) {
    // A dword is accepted too and widened, so callers can read either size.
    if (v.type == type::dword) return as_dword(v);
    if (v.type != type::qword || v.data.size() != 8) return std::nullopt;
    std::uint64_t out = 0;
    // Goes from the highest byte down, since the data is stored lowest byte first.
    for (int i = 7; i >= 0; --i) out = out << 8 | v.data[i];
    return out;
}

std::optional<std::string> as_text(const Value& v) {
    if (v.type != type::sz && v.type != type::expand_sz) return std::nullopt;
    std::u16string u = from_le_bytes(v.data.data(), v.data.size());
    // Text ends at the first NUL, and data without one is taken whole.
    if (auto nul = u.find(u'\0'); nul != std::u16string::npos) u.resize(nul);
    return to_utf8(u);
}

std::optional<std::vector<std::string>> as_multi(const Value& v) {
    if (v.type != type::multi_sz) return std::nullopt;
    std::u16string u = from_le_bytes(v.data.data(), v.data.size());
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < u.size()) {
        std::size_t nul = u.find(u'\0', start);
        // A last string without its NUL runs to the end of the data and is still kept.
        if (nul == std::u16string::npos) nul = u.size();
        if (nul == start) break;  // the empty string ends the list
        out.push_back(to_utf8(std::u16string_view(u).substr(start, nul - start)));
        start = nul + 1;
    }
    return out;
}

// A value that cannot be read and one of another type both give nothing, so a caller cannot tell
// them apart.
std::optional<std::uint32_t> get_dword(Root root, std::string_view path, std::string_view name) {
    auto v = get(root, path, name);
    if (!v) return std::nullopt;
    return as_dword(*v);
}

std::optional<std::string> get_text(Root root, std::string_view path, std::string_view name) {
    auto v = get(root, path, name);
    if (!v) return std::nullopt;
    return as_text(*v);
}

}  // namespace reg
}  // namespace os
