// The frame times of a PresentMon capture: a comma-separated file whose header line names its columns.
// The reader streams: it takes the bytes in pieces of any size, keeps one line at a time and the frame
// times of each swap chain, and refuses a capture that would need more than a fixed amount of memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

enum class CaptureError {
    not_text,      // not UTF-8 (or, for a file, it could not be read at all)
    no_columns,    // no header line, no frame-time column, or a header that is not comma-separated text
    too_many,      // more frame times, swap chains or header bytes than the limits allow
};

struct CaptureLimits {
    std::size_t max_frames = std::size_t(1) << 20;  // usable frame times kept, all swap chains together
    std::size_t max_line = 64 * 1024;               // longer data lines are skipped; a longer header refuses
    std::size_t max_chains = 256;                   // distinct (application, swap chain) spellings
};

// Frame-time fields outside (0, 5000] milliseconds, or not finite, are skipped.
inline constexpr double max_frame_ms = 5000.0;

class CaptureReader {
public:
    explicit CaptureReader(CaptureLimits limits = {});

    // Takes the next bytes of the capture. False once the capture is refused; the rest need not be read.
    bool feed(std::string_view bytes);
    // After the last bytes: the frame times (milliseconds, file order) of the swap chain with the most
    // frames (on a tie the one seen first latest), an empty list when no line held a usable frame time,
    // or why the capture is refused.
    [[nodiscard]] std::expected<std::vector<double>, CaptureError> finish();

private:
    struct Chain {
        std::vector<double> values;
    };

    void line(std::string_view raw, bool terminated);
    void header(std::string_view text);
    void row(std::string_view text, bool terminated);
    std::size_t chain_for(std::string_view app, std::string_view swap);
    bool utf8(std::string_view bytes);

    CaptureLimits limits_;
    std::string pending_;       // the unfinished line
    bool skipping_ = false;     // inside a data line longer than max_line
    bool first_line_ = true;    // byte-order marks are removed at the very start only
    bool have_header_ = false;
    std::optional<CaptureError> error_;
    // incremental UTF-8 check: continuation bytes still due and the range of the next one
    int utf8_due_ = 0;
    unsigned char utf8_lo_ = 0x80, utf8_hi_ = 0xBF;

    std::size_t columns_ = 0;   // fields in the header
    std::size_t frame_col_ = 0;
    std::optional<std::size_t> app_col_, swap_col_;

    std::size_t kept_ = 0;      // frame times kept in all chains
    std::vector<Chain> chains_; // in the order first seen
    // key: application in lower case, a NUL, the swap chain as written -> chain index
    std::map<std::string, std::size_t, std::less<>> by_key_;
    // the spelling of the previous row's application and swap chain, and its chain (most rows repeat it)
    std::string last_app_, last_swap_;
    std::size_t last_chain_ = SIZE_MAX;
    std::size_t spellings_ = 0;
    std::map<std::string, std::size_t, std::less<>> by_spelling_;
    std::deque<std::string> unquoted_;  // storage for quoted fields that held doubled quotes
};

// The pure entry point over a whole capture's bytes.
[[nodiscard]] std::expected<std::vector<double>, CaptureError> read_capture(std::string_view bytes, CaptureLimits limits = {});

// Streams a capture file in pieces; a file that cannot be opened or read is `not_text`.
[[nodiscard]] std::expected<std::vector<double>, CaptureError> read_capture_file(const std::filesystem::path& path,
                                                                   CaptureLimits limits = {});

}  // namespace bench
