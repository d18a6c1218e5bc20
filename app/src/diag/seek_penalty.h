// The kind of drive behind a volume, as the checkup and the clean-up's drive list show it.
#pragma once
#include <cstdint>
#include <string_view>

namespace diag {

// volume: a drive letter and colon ("C:"). 0 solid-state, 1 spinning, 2 unknown; never fails.
std::uint8_t seek_penalty(std::string_view volume);

}  // namespace diag
