// f32 numbers in the live monitor's answers, written as the shortest decimal text that reads back to
// the same f32. (The monitor's Unicode text helpers are the shared ones in text/text.h.)
#pragma once
#include <nlohmann/json.hpp>

namespace mon {

// An f32 as the shortest decimal that reads back to the same f32; null when it is not finite.
nlohmann::ordered_json f32_json(float v);

}  // namespace mon
