// The main program's start: the command-line modes, the WebView2 check, the Narvo-only window, single
// instance, the framework with its set-up hook, and the event loop.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/frame.h"

namespace shell {

// The framework's identifier; it names the single-instance lock of the normal window.
inline constexpr std::string_view APP_ID = "app.korvelin.desktop";
// The Narvo-only window's title, by which a second Narvo-only start finds the first (U+00B7 in UTF-8).
inline constexpr std::string_view NARVO_TITLE = "Narvo \xC2\xB7 Korvelin";
inline constexpr std::string_view NARVO_MUTEX = "Local\\KorvelinNarvoApp";
// The information box shown when WebView2 is missing.
inline constexpr std::string_view WEBVIEW2_MISSING =
    "Korvelin's window needs Microsoft WebView2, which this PC does not have yet.\n\n"
    "Search for \"WebView2 Runtime\" on Microsoft's website, install it, then open Korvelin again. "
    "Narvo works without it.";

// The process entry: never returns in the window modes except through the event loop's end.
int main(int argc, char** argv);

// The work behind the headless modes (modes.h in the program; tests give their own).
struct ModeWork {
    std::function<int()> agent;
    std::function<int(std::string_view)> boost_admin;
    std::function<int(std::string_view)> gpu_admin;
    std::function<std::string()> report;  // pretty JSON
    std::function<std::string()> scan;    // pretty JSON
    std::function<bool(std::string_view)> missing;  // the mode's module is not built yet
};
ModeWork builtin_modes();

// The exit code of the headless mode this command line asks for, after running it; nothing when the
// command line is no mode (the window start). Modes count the arguments exactly, argument 0 included.
std::optional<int> run_mode(const std::vector<std::string>& args, const ModeWork& work);

// The window and page configuration handed to the framework.
os::frame::Config window_config();

// The framework's command handler: the compiled-in table (and, with KORVELIN_TEST_COMMANDS set, the
// test commands test_echo and test_wait).
bool invoke_page_command(os::frame::Request& r);

// The set-up hook: the Narvo-only title and icon, the show-main callback, the show fallback thread.
void setup(bool narvo_only, std::chrono::milliseconds fallback = std::chrono::seconds(15));
// Shows the window "main" when it is still hidden after `delay` (the body of the fallback thread).
void show_fallback(std::chrono::milliseconds delay);
// A later normal start handed over its arguments: bring the window forward, tell the page.
void on_second_instance(const std::vector<std::string>& args, const std::string& cwd);

// Compiled-in files: the page (Brotli-compressed) and the companion icon PNG of the Narvo-only window.
std::span<const os::frame::Asset> page_files();
std::string_view narvo_icon_png();

}  // namespace shell
