// One frame-time recording: PresentMon, started elevated for a running program, writes a capture file
// for a fixed number of seconds; its frame times become a stored Run with the boosts that were on and
// the busy programs around it. Only one recording runs at a time.
#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/bench/capture.h"
#include "app/src/bench/runs.h"

namespace bench {

// Whether a text is a plausible executable name: 5 to 64 bytes, ending in ".exe" (any case), of ASCII
// letters, digits, blanks, full stops, hyphens and underscores, not starting with a blank, full stop or
// hyphen.
bool exe_name_ok(std::string_view name);

struct Subject {
    std::string game, name, exe;
    bool operator==(const Subject&) const = default;
};
// A catalogue game (its id, name and the catalogue's spelling of the executable), or another program
// with a plausible name; else "That program name does not look right.".
[[nodiscard]] std::expected<Subject, std::string> subject(std::string_view exe);

// PresentMon's arguments, in order; the seam quotes them for Windows' parser.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> presentmon_args(
    std::string_view exe, std::uint32_t secs, const std::filesystem::path& capture);

// The sentence for a capture the reader refused.
std::string capture_sentence(CaptureError e, std::string_view name);

// Where the recorder lies and which copies of it may be started elevated.
struct RecorderSetup {
    std::filesystem::path dir;         // folder of PresentMon.exe; empty: this program's own folder
    std::vector<std::string> pins;     // SHA-256 digests (lower-case hex) accepted; empty: the build's list
    std::optional<std::chrono::milliseconds> wait;  // how long it may run; none: the length and 25 seconds
};
// Tests point the recording at a stand-in recorder; nothing restores the build's setup.
void set_recorder(std::optional<RecorderSetup> setup);

// The digests of PresentMon.exe builds this program was built to start ("" separated by ';').
std::string_view built_recorder_pins();

// Starts the recorder with the arguments and waits for it: nothing, or the sentence for the user.
[[nodiscard]] std::expected<void, std::string> run_presentmon(const std::vector<std::string>& args, std::uint32_t secs);

// The whole recording of `exe` for `secs` seconds with the label: the stored run or one sentence.
[[nodiscard]] std::expected<Run, std::string> record(std::string_view exe, std::uint32_t secs, std::string_view label);

// Whether a recording is running now.
bool recording();

inline constexpr std::string_view text_bad_name = "That program name does not look right.";
inline constexpr std::string_view text_bad_secs = "Pick between 10 and 120 seconds.";
inline constexpr std::string_view text_busy = "A recording is already running.";
inline constexpr std::string_view text_no_folder = "Korvelin could not make its benchmark folder.";
inline constexpr std::string_view text_odd_folder =
    "Korvelin's benchmark folder is not a normal folder, so nothing was recorded.";
inline constexpr std::string_view text_odd_name = "The benchmark folder has an odd name.";
inline constexpr std::string_view text_missing =
    "PresentMon is missing next to Korvelin. Reinstall Korvelin to put it back.";
inline constexpr std::string_view text_not_ours =
    "The PresentMon next to Korvelin is not the copy Korvelin came with, so it was not started. Reinstall "
    "Korvelin to put it back.";
inline constexpr std::string_view text_declined = "Nothing was recorded, because Windows did not get permission.";
inline constexpr std::string_view text_no_start = "Windows could not start PresentMon.";
inline constexpr std::string_view text_too_long = "The recording took too long and was stopped.";
inline constexpr std::string_view text_not_stopped =
    "The recording took too long, and Windows would not stop PresentMon. Restart the PC to end it.";
inline constexpr std::string_view text_unreadable = "This recording could not be read.";
inline constexpr std::string_view text_too_big = "This recording holds more frames than Korvelin can read.";
inline constexpr std::string_view text_unexpected = "The recording stopped unexpectedly.";

}  // namespace bench
