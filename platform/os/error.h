// Failures of the calls below the seam, as values: the Windows error code and the system's own text.
#pragma once
#include <cstdint>
#include <expected>
#include <string>

namespace os {

struct Error {
    std::uint32_t code = 0;   // Windows error code (ERROR_*), also on the simulated platform
    std::string message;      // the system's description (FormatMessage text without its line break)

    // "<message> (os error <code>)", the form in which an input/output failure reaches the user
    [[nodiscard]] std::string text() const;
};

template <class T>
using Result = std::expected<T, Error>;

// The Windows codes the modules test for.
inline constexpr std::uint32_t FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ACCESS_DENIED = 5;
inline constexpr std::uint32_t INVALID_DATA = 13;
inline constexpr std::uint32_t SHARING_VIOLATION = 32;
inline constexpr std::uint32_t NOT_SUPPORTED = 50;
inline constexpr std::uint32_t INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ALREADY_EXISTS = 183;
inline constexpr std::uint32_t CANCELLED = 1223;

[[nodiscard]] inline bool not_found(const Error& e) { return e.code == FILE_NOT_FOUND || e.code == PATH_NOT_FOUND; }

// An Error carrying the standard description of a Windows code (used by the simulated platform and tests).
[[nodiscard]] Error error(std::uint32_t code);

}  // namespace os
