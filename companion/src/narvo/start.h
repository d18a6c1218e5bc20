// The companion's command line: a try of some seconds, a normal start, or neither (then the main
// program's Narvo window is opened first).
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace win {

struct Start {
    bool try_mode = false;
    float try_secs = 8;     // 2 to 30
    bool open_app = false;  // neither "--try" nor "--start": open the main program's Narvo window
};

// The arguments after the program name. The first "--try" anywhere wins: the next argument is its
// seconds (missing, not a number, infinite or NaN: 8), kept within 2 to 30. Else any "--start" is a
// normal start.
Start read_args(std::span<const std::string> args);

}  // namespace win
