// Starting an elevated worker: the program's own executable started through the shell with "runas",
// hidden, with its mode switch and one argument (the request as hexadecimal), waited for at most two
// minutes and ended if it is still running then. The boosts' and the NVIDIA profiles' workers both
// start this way; each turns the outcome into its own sentences.
#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/process.h"

namespace core::elevated {

// The longest argument a worker takes: the request as two hexadecimal digits per byte.
inline constexpr std::size_t max_arg = 64000;
// The request a worker was started with, from its argument; nothing when the argument is longer than
// max_arg or is not pairs of hexadecimal digits (either case).
[[nodiscard]] std::optional<std::string> request_of(std::string_view arg);

// Whether `"<exe>" <mode> <argument of arg_size characters>` fits one Windows command line (at most
// 32,767 UTF-16 units with its final NUL).
[[nodiscard]] bool fits(std::string_view mode, std::size_t arg_size);

// Starts the worker and waits for it. A declined prompt is the error CANCELLED (1223); a worker still
// running at the time limit is ended and answers finished = false.
[[nodiscard]] os::Result<os::proc::Exit> run(std::string_view mode, std::string arg);

// The sentences both callers give.
inline constexpr std::string_view text_declined = "Nothing was changed, because Windows did not get permission.";
inline constexpr std::string_view text_cannot_ask = "Windows could not ask for permission.";
inline constexpr std::string_view text_too_long =
    "That change is too large to hand to Korvelin's helper in one go. Nothing was changed.";
inline constexpr std::string_view text_unfinished = "Korvelin's helper did not finish within two minutes and was stopped.";

// Tests: the executable started as the worker (default: this program) and the wait (default: 120 s).
void set_exe(std::optional<std::filesystem::path> exe);
void set_timeout(std::chrono::milliseconds wait);

}  // namespace core::elevated
