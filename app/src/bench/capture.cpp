/*
 * Turns the bytes of a capture into one list of frame times while holding little more than the
 * current line and the accepted values. feed checks a piece as UTF-8 and cuts it into lines; the
 * first non-blank line becomes the header, later ones go to row, which files a frame time under
 * the chain that chain_for finds. finish takes in the last unterminated line and answers the
 * fullest chain. The first error stays in error_ and stops further work, so callers may ignore
 * feed's result and ask finish.
 */
#include "app/src/bench/capture.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "app/src/text/text.h"
#include "platform/os/installer_files.h"
#include "platform/os/text.h"

namespace bench {

namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";

// Sets `next` to the byte after the character at `i`, so callers step over whole UTF-8 characters.
// `i` must be below s.size().
bool white(std::string_view s, std::size_t i, std::size_t& next) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        next = i + 1;
        return (b >= 0x09 && b <= 0x0D) || b == 0x20;
    }
    next = i;
    return text::is_white_space(os::utf8_next(s, next));
}

std::size_t skip_white(std::string_view s, std::size_t i) {
    std::size_t next = 0;
    while (i < s.size() && white(s, i, next)) i = next;
    return i;
}

std::string_view trim_back(std::string_view s) {
    while (!s.empty()) {
        // Walks back over at most three continuation bytes to the lead byte. With E3 80 80 at the
        // end, `start` moves from the last 80 to E3, so the character is decoded whole.
        std::size_t start = s.size() - 1;
        while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t next = 0;
        if (!white(s, start, next) || next != s.size()) break;
        s.remove_suffix(s.size() - start);
    }
    return s;
}

std::string_view trim(std::string_view s) { return trim_back(s.substr(skip_white(s, 0))); }

// Splits a line at the commas outside double quotes and hands each field, trimmed and with its quotes
// removed ("" inside quotes is one quote), to on_field(index, text). A quote opens a quoted field only at
// the start of the field; after the closing quote only white space may come before the comma. The
// number of fields, or nothing when a quote is not closed or text follows a closing quote.
template <class F>
std::optional<std::size_t> split(std::string_view line, std::deque<std::string>& store, F&& on_field) {
    // Fields are handed on before the rest of the line is checked, so callers must look at the
    // count before they use them.
    std::size_t i = 0, pos = 0;
    const std::size_t n = line.size();
    while (true) {
        std::size_t s = skip_white(line, pos);
        if (s < n && line[s] == '"') {
            // In the line "a ""b""",5 the quotes at 3 and 6 are doubled, so the search goes on at
            // 5 and 8; the one at 8 is followed by a comma and closes the field. The content
            // becomes a "b", then 5 is the second field and the count is 2.
            std::size_t j = s + 1, close = 0;
            bool doubled = false;
            while (true) {
                auto q = line.find('"', j);
                if (q == std::string_view::npos) return std::nullopt;
                if (q + 1 < n && line[q + 1] == '"') {
                    doubled = true;
                    j = q + 2;
                    continue;
                }
                close = q;
                break;
            }
            std::string_view content = line.substr(s + 1, close - s - 1);
            std::size_t k = skip_white(line, close + 1);
            if (k < n && line[k] != ',') return std::nullopt;
            if (doubled) {
                // The view handed on points into this string. A deque leaves its elements in place
                // when it grows, so fields stored earlier in the same line stay valid.
                auto& out = store.emplace_back();
                for (std::size_t c = 0; c < content.size(); ++c) {
                    out += content[c];
                    if (content[c] == '"') ++c;
                }
                content = out;
            }
            on_field(i++, content);
            if (k >= n) return i;
            pos = k + 1;
        } else {
            auto c = line.find(',', s);
            std::size_t e = c == std::string_view::npos ? n : c;
            on_field(i++, trim_back(line.substr(s, e - s)));
            if (c == std::string_view::npos) return i;
            pos = c + 1;
        }
    }
}

// A decimal number (the grammar of from_chars: optional minus, digits, fraction, exponent, inf, nan)
// filling the whole field.
std::optional<double> number(std::string_view f) {
    double v = 0;
    auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
    if (ec != std::errc{} || p != f.data() + f.size()) return std::nullopt;
    return v;
}

}  // namespace

CaptureReader::CaptureReader(CaptureLimits limits) : limits_(limits) {}

// State carries over between calls, so a character may be split between pieces: E2 82 at the end
// of one leaves one byte due, and AC at the start of the next completes it. Between characters the
// range is back at 80 to BF, which is why a lead byte sets only the bound it narrows.
bool CaptureReader::utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        if (utf8_due_ == 0) {
            // eight ASCII bytes at a time
            while (i + 8 <= n) {
                std::uint64_t w;
                std::memcpy(&w, p + i, 8);
                if (w & 0x8080808080808080ull) break;
                i += 8;
            }
            if (i >= n) break;
        }
        unsigned char b = p[i++];
        if (utf8_due_ > 0) {
            if (b < utf8_lo_ || b > utf8_hi_) return false;
            --utf8_due_;
            utf8_lo_ = 0x80;
            utf8_hi_ = 0xBF;
            continue;
        }
        if (b < 0x80) continue;
        if (b >= 0xC2 && b <= 0xDF) utf8_due_ = 1;
        else if (b == 0xE0) utf8_due_ = 2, utf8_lo_ = 0xA0;        // no overlong forms
        else if (b == 0xED) utf8_due_ = 2, utf8_hi_ = 0x9F;        // no surrogates
        else if (b >= 0xE1 && b <= 0xEF) utf8_due_ = 2;
        else if (b == 0xF0) utf8_due_ = 3, utf8_lo_ = 0x90;
        else if (b == 0xF4) utf8_due_ = 3, utf8_hi_ = 0x8F;        // nothing past U+10FFFF
        else if (b >= 0xF1 && b <= 0xF3) utf8_due_ = 3;
        else return false;
    }
    return true;
}

bool CaptureReader::feed(std::string_view b) {
    if (error_) return false;
    if (!utf8(b)) {
        error_ = CaptureError::not_text;
        return false;
    }
    // a line longer than the limit: a header refuses the capture, a data line is skipped unread
    auto too_long = [&] {
        if (!have_header_) error_ = CaptureError::no_columns;
        else skipping_ = true;
        pending_.clear();
    };
    while (!b.empty() && !error_) {
        auto nl = b.find('\n');
        if (nl == std::string_view::npos) {
            if (skipping_) return true;
            // Tested before appending, so pending_ never grows past max_line; a line of exactly
            // that length is still read.
            if (pending_.size() + b.size() > limits_.max_line) too_long();
            else pending_.append(b);
            break;
        }
        std::string_view piece = b.substr(0, nl);
        b.remove_prefix(nl + 1);
        if (skipping_) {
            skipping_ = false;
            first_line_ = false;
            continue;
        }
        if (pending_.size() + piece.size() > limits_.max_line) {
            too_long();
            // The line feed of the long line is already consumed here. Left set, skipping_ would
            // throw away the next line as well.
            if (skipping_) {
                skipping_ = false;
                first_line_ = false;
            }
            continue;
        }
        if (pending_.empty()) {
            line(piece, true);
        } else {
            pending_.append(piece);
            line(pending_, true);
            pending_.clear();
        }
    }
    return !error_;
}

void CaptureReader::line(std::string_view raw, bool terminated) {
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (first_line_) {
        while (raw.starts_with(bom)) raw.remove_prefix(bom.size());
        first_line_ = false;
    }
    auto text = trim(raw);
    if (text.empty()) return;
    if (!have_header_) header(text);
    else row(text, terminated);
}

void CaptureReader::header(std::string_view text) {
    std::vector<std::string> names;
    unquoted_.clear();
    auto count = split(text, unquoted_, [&](std::size_t, std::string_view f) { names.emplace_back(f); });
    unquoted_.clear();
    if (!count) {
        error_ = CaptureError::no_columns;
        return;
    }
    auto first = [&](std::string_view want) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (os::iequals_ascii(names[i], want)) return i;
        return std::nullopt;
    };
    // FrameTime wins over MsBetweenPresents wherever the two stand; case is ignored, and of equal
    // names the first counts.
    auto frame = first("FrameTime");
    if (!frame) frame = first("MsBetweenPresents");
    if (!frame) {
        error_ = CaptureError::no_columns;
        return;
    }
    have_header_ = true;
    columns_ = *count;
    frame_col_ = *frame;
    // Either column may be missing; its field then stays empty in every row, and with both missing
    // all rows share one chain.
    app_col_ = first("Application");
    swap_col_ = first("SwapChainAddress");
}

void CaptureReader::row(std::string_view text, bool terminated) {
    std::string_view frame, app, swap;
    bool has_frame = false;
    unquoted_.clear();
    auto count = split(text, unquoted_, [&](std::size_t i, std::string_view f) {
        if (i == frame_col_) frame = f, has_frame = true;
        if (app_col_ && i == *app_col_) app = f;
        if (swap_col_ && i == *swap_col_) swap = f;
    });
    // A short row that ends in a line feed is accepted as long as it reaches the frame-time
    // column.
    if (!count || !has_frame) return;
    // the last line without its line feed was cut while being written unless it has every column
    if (!terminated && *count < columns_) return;
    // Judged before the chain is looked up, so a row without a usable time neither creates a chain
    // nor uses up one of the allowed spellings.
    auto v = number(frame);
    if (!v || !std::isfinite(*v) || !(*v > 0) || *v > max_frame_ms) return;
    auto c = chain_for(app, swap);
    if (error_) return;
    // The default limit of 1,048,576 doubles is 8 MiB of values; one more usable row refuses the
    // whole capture instead of shortening it.
    if (kept_ >= limits_.max_frames) {
        error_ = CaptureError::too_many;
        return;
    }
    chains_[c].values.push_back(*v);
    ++kept_;
}

// Answers an index into chains_. Applications that differ only in case share a chain: Game.exe and
// game.exe with one swap chain are two entries in by_spelling_ and one in by_key_. After a refusal
// the 0 may name no chain, so the caller has to check error_ first.
std::size_t CaptureReader::chain_for(std::string_view app, std::string_view swap) {
    if (last_chain_ != SIZE_MAX && app == last_app_ && swap == last_swap_) return last_chain_;
    std::string spelling;
    spelling.reserve(app.size() + 1 + swap.size());
    // The NUL keeps the pair ab, c apart from a, bc.
    spelling.append(app).push_back('\0');
    spelling.append(swap);
    std::size_t c = 0;
    if (auto it = by_spelling_.find(spelling); it != by_spelling_.end()) {
        c = it->second;
    } else {
        // Counts spellings rather than chains; this bounds both maps, since a new key arises only
        // from a new spelling.
        if (by_spelling_.size() >= limits_.max_chains) {
            error_ = CaptureError::too_many;
            return 0;
        }
        std::string key = text::lower(app);
        key.push_back('\0');
        key.append(swap);
        auto [k, fresh] = by_key_.try_emplace(std::move(key), chains_.size());
        if (fresh) chains_.emplace_back();
        c = k->second;
        by_spelling_.emplace(std::move(spelling), c);
    }
    last_app_.assign(app);
    last_swap_.assign(swap);
    last_chain_ = c;
    return c;
}

std::expected<std::vector<double>, CaptureError> CaptureReader::finish() {
    if (!error_) {
        // a character cut at the very end belongs to a last line cut while being written
        if (utf8_due_ == 0 && !skipping_ && !pending_.empty()) line(pending_, false);
        pending_.clear();
    }
    if (error_) return std::unexpected(*error_);
    if (!have_header_) return std::unexpected(CaptureError::no_columns);
    // A later chain replaces an equal one: of chains with 3, 5 and 5 frames the third is taken.
    std::size_t best = SIZE_MAX;
    for (std::size_t i = 0; i < chains_.size(); ++i)
        if (best == SIZE_MAX || chains_[i].values.size() >= chains_[best].values.size()) best = i;
    if (best == SIZE_MAX) return std::vector<double>{};
    // The values are moved out, so finish is meant to be called once per reader.
    return std::move(chains_[best].values);
}

std::expected<std::vector<double>, CaptureError> read_capture(std::string_view bytes, CaptureLimits limits) {
    CaptureReader r(limits);
    r.feed(bytes);
    return r.finish();
}

std::expected<std::vector<double>, CaptureError> read_capture_file(const std::filesystem::path& path,
                                                                   CaptureLimits limits) {
    auto f = os::HeldFile::open(path);
    if (!f) return std::unexpected(CaptureError::not_text);
    CaptureReader r(limits);
    std::vector<char> buf(256 * 1024);
    while (true) {
        auto n = f->read(buf);
        if (!n) return std::unexpected(CaptureError::not_text);
        if (*n == 0) break;
        if (!r.feed(std::string_view(buf.data(), *n))) break;
    }
    return r.finish();
}

}  // namespace bench
