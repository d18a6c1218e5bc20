// The mouse parameters Windows uses now (SystemParametersInfoW SPI_SETMOUSE, broadcast, the user
// profile not written: the registry already holds the values).
#pragma once
#include <cstdint>

namespace os::mouse {

// Threshold 1, threshold 2 and the acceleration level, in this order.
void apply(std::int32_t threshold1, std::int32_t threshold2, std::int32_t speed);

}  // namespace os::mouse
