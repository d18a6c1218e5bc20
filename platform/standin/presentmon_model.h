// The stand-in for PresentMon that the simulated PC and the Windows tests start in its place: it takes
// PresentMon's command line, and writes a capture in PresentMon's column layout from a frame-time model,
// or copies a given capture file unchanged; how long it runs, whether it hangs and its exit code are
// settings. Never shipped: the product starts the real PresentMon.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace standin {

// The command line PresentMon is given (without the program): the options the benchmark uses.
struct Args {
    std::string process;  // --process_name
    std::string output;   // --output_file
    std::uint32_t delay = 0, timed = 0;
    bool terminate_after_timed = false, no_console_stats = false, stop_existing_session = false;
    std::string session;  // --session_name
};
// Nothing for an unknown option, a missing value, or no process, output file or length.
std::optional<Args> parse_args(std::span<const std::string> args);

struct Settings {
    // "steady", "stutter" (a frame of 3.2 times the normal one every 97 frames), "hitch" (one 250 ms
    // frame half-way), "closed" (the game ends after `closed_at` of the recording), "empty" (the header
    // and no frames) or "replay" (the file `replay` copied unchanged)
    std::string model = "steady";
    double fps = 240;
    double closed_at = 0.5;
    std::string replay;
    std::uint32_t run_ms = 0;  // how long it runs before it writes its file and ends
    bool hang = false;         // never ends by itself
    std::uint32_t exit_code = 0;
    std::uint32_t seed = 1;
    bool operator==(const Settings&) const = default;
};
void to_json(nlohmann::ordered_json& j, const Settings& s);
void from_json(const nlohmann::ordered_json& j, Settings& s);  // missing keys keep their defaults

// The model's frame times in milliseconds over `secs` seconds of recording ("replay" and "empty": none).
std::vector<double> frames(const Settings& s, double secs);

// PresentMon 2's header line (without its line end).
std::string_view header();
// A capture as PresentMon writes it: the header, then one row per present of the game's swap chain with
// these frame times and, twice a second, one of an overlay's swap chain; CRLF line ends.
std::string capture(std::string_view app, std::uint32_t pid, std::span<const double> frame_ms);

// The stand-in's run: the settings for this start (from the simulated PC, or on Windows from
// PresentMon.standin.json beside the stand-in).
Settings load_settings();

}  // namespace standin
