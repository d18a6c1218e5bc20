// The state of one service through the service manager (OpenSCManagerW, OpenServiceW,
// QueryServiceStatus); the handles are closed before the call returns.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace os::svc {

inline constexpr std::uint32_t stopped = 1, running = 4;  // SERVICE_STOPPED, SERVICE_RUNNING

struct Status {
    bool manager = false;                 // false: the service manager could not be opened
    std::optional<std::uint32_t> state;   // the current state; nothing when the service could not be
                                          // opened or asked
};

[[nodiscard]] Status query(std::string_view service);

}  // namespace os::svc
