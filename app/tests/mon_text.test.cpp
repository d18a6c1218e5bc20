// f32 numbers in the monitor's answers (its texts are tested with the shared helpers, text.test.cpp).
#include "app/src/mon/text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace mon;

TEST(MonText, ShortestF32) {
    EXPECT_EQ(f32_json(25.1f).dump(), "25.1");
    EXPECT_EQ(f32_json(17.5f).dump(), "17.5");
    EXPECT_EQ(f32_json(0.3f).dump(), "0.3");
    EXPECT_EQ(f32_json(100.0f).dump(), "100.0");
    EXPECT_EQ(f32_json(std::numeric_limits<float>::infinity()).dump(), "null");
    EXPECT_EQ(f32_json(std::numeric_limits<float>::quiet_NaN()).dump(), "null");
}

}  // namespace
