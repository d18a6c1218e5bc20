// File version resources (GetFileVersionInfoW): the raw VS_VERSIONINFO block, decoded by the modules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/os/error.h"

namespace os {

// The version resource of the file; an error when it has none, or when its size is 0 or above
// `max_size`.
[[nodiscard]] Result<std::vector<std::uint8_t>> file_version_info(const std::filesystem::path& file, std::size_t max_size);

}  // namespace os
