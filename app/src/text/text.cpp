/*
 * Walks UTF-8 text one code point at a time with utf8_next and writes results back with
 * utf8_append, so invalid bytes come out as U+FFFD instead of stopping the work. Case mapping asks
 * the several-character table first and the run table second, both by binary search. The functions
 * share no mutable state and need no order of calls; those taking UTF-16 convert first and then
 * use the same white space rules as the UTF-8 ones.
 */
#include "app/src/text/text.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "app/src/text/unicode_case.h"
#include "platform/os/text.h"

namespace text {

namespace {

using os::utf8_append;
using os::utf8_next;

// The single-code-point mapping of c, or c itself.
char32_t map_single(std::span<const unicode::CaseRun> runs, char32_t c) {
    // Finds the first run that starts after c, so the run before it is the only one that can hold
    // c. This needs the table sorted by first.
    auto it = std::upper_bound(runs.begin(), runs.end(), c,
                               [](char32_t v, const unicode::CaseRun& r) { return v < r.first; });
    if (it == runs.begin()) return c;
    --it;
    // A run may skip code points: with first 0x100 and stride 2, 0x102 is mapped while 0x101 comes
    // back unchanged.
    if (c > it->last || (c - it->first) % it->stride != 0) return c;
    // The sum is signed because delta can be negative.
    return char32_t(std::int32_t(c) + it->delta);
}

// The result points into the table and is null when c has no mapping to several characters. The
// table must be sorted by cp.
const unicode::CaseMulti* find_multi(std::span<const unicode::CaseMulti> multi, char32_t c) {
    auto it = std::lower_bound(multi.begin(), multi.end(), c,
                               [](const unicode::CaseMulti& m, char32_t v) { return m.cp < v; });
    return it != multi.end() && it->cp == c ? &*it : nullptr;
}

void map_into(std::span<const unicode::CaseRun> runs, std::span<const unicode::CaseMulti> multi, char32_t c,
              std::string& out) {
    // The several-character mapping wins and ends the call; falling through would append the
    // single mapping as well.
    if (auto* m = find_multi(multi, c)) {
        for (char32_t x : m->out)
            if (x) utf8_append(out, x);
        return;
    }
    utf8_append(out, map_single(runs, c));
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

// The text split at white space and joined with one blank.
std::string words(std::string_view s) {
    std::string out;
    // A blank is only noted here and written once another character follows, so none is left at
    // the end. "  a \t b " gives "a b".
    bool pending = false;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = utf8_next(s, i);
        if (is_white_space(c)) {
            // White space before the first character sets nothing, which drops leading blanks.
            pending = !out.empty();
            continue;
        }
        if (pending) out += ' ';
        pending = false;
        utf8_append(out, c);
    }
    return out;
}

}  // namespace

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_letter_or_digit(char32_t c) {
    auto runs = unicode::alnum_table();
    // The same search as in map_single: only the run before the first later start can contain c.
    auto it = std::upper_bound(runs.begin(), runs.end(), c,
                               [](char32_t v, const unicode::AlnumRun& r) { return v < r.first; });
    return it != runs.begin() && c <= std::prev(it)->last;
}

bool is_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto at = i;
        // utf8_next moves one byte and gives U+FFFD for what it cannot decode; a real U+FFFD takes three
        if (utf8_next(s, i) == 0xFFFD && i - at != 3) return false;
    }
    return true;
}

std::u32string scalars(std::string_view s) {
    std::u32string out;
    // Each code point takes at least one byte, so the byte count is enough room.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(utf8_next(s, i));
    return out;
}

std::string utf8(std::u32string_view cps) {
    std::string out;
    for (char32_t c : cps) utf8_append(out, c);
    return out;
}

std::string lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) utf8_append(out, utf8_next(bytes, i));
    return out;
}

std::string trim(std::string_view s) {
    std::string out;
    std::size_t keep = 0;  // the length up to the last character that is not white space
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = utf8_next(s, i);
        bool white = is_white_space(c);
        if (white && out.empty()) continue;
        // White space after the first character is appended provisionally, as it may turn out to
        // be inside the text. For " a b  " out grows to "a b  " while keep stays at 3, and the
        // resize leaves "a b".
        utf8_append(out, c);
        if (!white) keep = out.size();
    }
    out.resize(keep);
    return out;
}

std::string first_chars(std::string_view s, std::size_t n) {
    std::string out;
    // Counts code points, not bytes, and stops early when the text is shorter than n.
    for (std::size_t i = 0, k = 0; k < n && i < s.size(); ++k) utf8_append(out, utf8_next(s, i));
    return out;
}

std::string lower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    char32_t before = 0;  // the last character that is not case-ignorable (0: none yet)
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = utf8_next(s, i);
        if (c < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c);
        } else if (c == 0x03A3) {  // capital sigma: final form at the end of a word
            char32_t after = 0;  // the next character that is not case-ignorable (0: none)
            // Looks ahead from i without moving it, so the main loop still handles these
            // characters. Clearing after on each ignorable mark makes a text that ends in marks
            // count as having no next letter: the sigma in "ΑΣ." is final, the one in "ΑΣ.Β" is
            // not.
            for (std::size_t k = i; k < s.size();) {
                after = utf8_next(s, k);
                if (!case_ignorable(after)) break;
                after = 0;
            }
            bool final = cased(before) && !cased(after);
            utf8_append(out, final ? char32_t(0x03C2) : char32_t(0x03C3));
        } else {
            map_into(unicode::lower_runs_table(), unicode::lower_multi_table(), c, out);
        }
        // Marks leave before alone, so a sigma after a letter and an apostrophe still sees the
        // letter.
        if (!case_ignorable(c)) before = c;
    }
    return out;
}

std::string upper(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = utf8_next(s, i);
        if (c < 0x80) {
            out += (c >= 'a' && c <= 'z') ? char(c - 32) : char(c);
            continue;
        }
        map_into(unicode::upper_runs_table(), unicode::upper_multi_table(), c, out);
    }
    return out;
}

std::string wide_words(std::u16string_view units, std::size_t limit) {
    // The limit is applied before the search for NUL, so a NUL beyond it plays no part.
    units = units.substr(0, std::min(limit, units.size()));
    if (auto nul = units.find(u'\0'); nul != std::u16string_view::npos) units = units.substr(0, nul);
    return words(os::to_utf8(units));
}

std::string wide_text(const char16_t* units, std::size_t n) {
    // The length is tested before the unit is read, so a buffer filled without a NUL is not read
    // past n.
    std::size_t len = 0;
    while (len < n && units[len] != 0) ++len;
    return trim(os::to_utf8(std::u16string_view(units, len)));
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    // An empty from would match at the same place forever.
    if (from.empty()) return;
    std::string out;
    std::size_t pos = 0;
    while (true) {
        auto hit = s.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(s, pos, hit - pos);
        out += to;
        // Searching goes on behind the match in the untouched s: "aaa" with "aa" replaced by "a"
        // gives "aa", which is not shortened again.
        pos = hit + from.size();
    }
    out.append(s, pos, std::string::npos);
    s = std::move(out);
}

}  // namespace text
