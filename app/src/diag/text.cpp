/*
 * Decodes UTF-8 into code points, works on those and encodes the result again, so cutting and
 * trimming cannot split a character's bytes. Bad input bytes turn into U+FFFD while decoding, so
 * the later steps need no error path. Case mapping asks a table of special mappings first and a
 * table of runs second; both are searched by halving and so must stay sorted by code point.
 * Nothing is kept between calls.
 */
#include "text.h"

#include <algorithm>
#include <vector>

#include "../../../platform/os/text.h"
#include "unicode_case.h"

namespace diag {

namespace {

// Decodes UTF-8 into code points; an invalid or truncated sequence gives one U+FFFD per bad byte.
std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t c = 0;
        std::size_t n = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // n is the number of continuation bytes and c starts with the payload bits of the lead
        // byte: for E2 82 AC, c goes 2, 0x82, 0x20AC. A stray continuation byte, or F8 and above,
        // matches none of the three patterns.
        if ((b & 0xE0) == 0xC0) c = b & 0x1F, n = 1;
        else if ((b & 0xF0) == 0xE0) c = b & 0x0F, n = 2;
        else if ((b & 0xF8) == 0xF0) c = b & 0x07, n = 3;
        else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (std::size_t k = 1; ok && k <= n; ++k) {
            if (i + k >= s.size()) {
                ok = false;
                break;
            }
            auto x = static_cast<unsigned char>(s[i + k]);
            if ((x & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (x & 0x3F);
        }
        // overlong forms, surrogates and values past U+10FFFF are not valid UTF-8
        if (ok && ((n == 1 && c < 0x80) || (n == 2 && c < 0x800) || (n == 3 && c < 0x10000) ||
                   (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            ok = false;
        // Only the lead byte is given up and the next byte is tried as a new start: E2 82 41
        // yields U+FFFD, U+FFFD, A.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += n + 1;
    }
    return out;
}

// Expects a Unicode scalar value; the range is not checked here.
void encode(char32_t c, std::string& out) {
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

// The single-code-point mapping of c, or c itself.
char32_t map_single(std::span<const unicode::CaseRun> runs, char32_t c) {
    // upper_bound finds the first run that starts after c, so the run before it is the only one
    // that can hold c. This needs runs that do not overlap.
    auto it = std::upper_bound(runs.begin(), runs.end(), c,
                               [](char32_t v, const unicode::CaseRun& r) { return v < r.first; });
    if (it == runs.begin()) return c;
    --it;
    // A run may cover only every stride-th code point: with first 0x100 and stride 2, 0x102 is
    // mapped and 0x101 stays. The stride must not be 0.
    if (c > it->last || (c - it->first) % it->stride != 0) return c;
    return char32_t(std::int32_t(c) + it->delta);
}

const unicode::CaseMulti* find_multi(std::span<const unicode::CaseMulti> multi, char32_t c) {
    auto it = std::lower_bound(multi.begin(), multi.end(), c,
                               [](const unicode::CaseMulti& m, char32_t v) { return m.cp < v; });
    return it != multi.end() && it->cp == c ? &*it : nullptr;
}

void map_into(std::span<const unicode::CaseRun> runs, std::span<const unicode::CaseMulti> multi, char32_t c,
              std::string& out) {
    // A special mapping wins over the runs; zeros in its output are unused places and are skipped.
    if (auto* m = find_multi(multi, c)) {
        for (char32_t x : m->out)
            if (x) encode(x, out);
        return;
    }
    encode(map_single(runs, c), out);
}

// A letter with case: one that changes under lower or upper case (close enough to the Cased property
// for the final-sigma rule).
bool cased(char32_t c) {
    return map_single(unicode::lower_runs_table(), c) != c || map_single(unicode::upper_runs_table(), c) != c ||
           find_multi(unicode::upper_multi_table(), c) != nullptr;
}

// Case-ignorable marks between a letter and a final sigma (apostrophes, combining marks and the like).
bool case_ignorable(char32_t c) {
    return c == U'\'' || c == U'.' || c == U':' || c == 0x00B7 || c == 0x2019 || (c >= 0x0300 && c <= 0x036F);
}

}  // namespace

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string wide_words(std::u16string_view units, std::size_t limit) {
    // The limit is applied before the search for a NUL, so a full buffer without a terminator is
    // read no further than the limit.
    units = units.substr(0, std::min(limit, units.size()));
    if (auto nul = units.find(u'\0'); nul != std::u16string_view::npos) units = units.substr(0, nul);
    auto cps = decode(os::to_utf8(units));
    std::string out;
    bool pending = false;
    for (char32_t c : cps) {
        if (is_white_space(c)) {
            // A blank is only noted here and written once another character follows, so white
            // space at either end leaves none.
            pending = !out.empty();
            continue;
        }
        if (pending) out += ' ';
        pending = false;
        encode(c, out);
    }
    return out;
}

std::string lower(std::string_view utf8) {
    auto cps = decode(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        if (c < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c);
            continue;
        }
        if (c == 0x03A3) {  // capital sigma: final form at the end of a word
            std::size_t b = i;
            while (b > 0 && case_ignorable(cps[b - 1])) --b;
            std::size_t a = i + 1;
            while (a < cps.size() && case_ignorable(cps[a])) ++a;
            // The neighbours come from the input, beyond any ignorable marks. In U+03A3 U+0391
            // U+03A3 the first sigma has no letter before it and becomes U+03C3, the last one
            // U+03C2.
            bool before = b > 0 && cased(cps[b - 1]);
            bool after = a < cps.size() && cased(cps[a]);
            encode(before && !after ? char32_t(0x03C2) : char32_t(0x03C3), out);
            continue;
        }
        map_into(unicode::lower_runs_table(), unicode::lower_multi_table(), c, out);
    }
    return out;
}

// Unlike lower, this needs no look at neighbouring characters. A mapping may give several
// characters, so the reserved size is only a starting point.
std::string upper(std::string_view utf8) {
    auto cps = decode(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (char32_t c : cps) {
        if (c < 0x80) {
            out += (c >= 'a' && c <= 'z') ? char(c - 32) : char(c);
            continue;
        }
        map_into(unicode::upper_runs_table(), unicode::upper_multi_table(), c, out);
    }
    return out;
}

// Counts code points, so a letter and a combining mark after it count as two and can be parted. An
// n beyond the end keeps the whole text.
std::string cut_chars(std::string_view utf8, std::size_t n) {
    auto cps = decode(utf8);
    std::string out;
    for (std::size_t i = 0; i < cps.size() && i < n; ++i) encode(cps[i], out);
    return out;
}

std::string trim(std::string_view utf8) {
    auto cps = decode(utf8);
    std::size_t a = 0, b = cps.size();
    while (a < b && is_white_space(cps[a])) ++a;
    while (b > a && is_white_space(cps[b - 1])) --b;
    std::string out;
    for (std::size_t i = a; i < b; ++i) encode(cps[i], out);
    return out;
}

std::u32string scalars(std::string_view s) { return decode(s); }

std::string utf8(std::u32string_view cps) {
    std::string out;
    for (char32_t c : cps) encode(c, out);
    return out;
}

}  // namespace diag
