// The elevated NVIDIA worker's request: its exact compact form and the strict reader.
#include <gtest/gtest.h>

#include "app/src/gpu/op.h"
#include "app/src/gpu/worker.h"
#include "platform/os/hex.h"

using gpu::Op;
using gpu::State;

namespace {

// Holds both kinds of operation and the three forms of State, so the round trip below takes each
// of them through the writer and the reader.
const std::vector<Op> sample = {
    Op{Op::Set{"cs2", "Counter-strike 2", false, {{0x1057EB71, 1}, {0x10835002, 141}},
               {{0x007BA09E, State::Predef(1)}, {0x00A879CF, State::Unset()}, {0x0005F543, State::User(2)}}}},
    Op{Op::Delete{"dota2", "Korvelin - Dota 2"}},
};

TEST(GpuRequest, CompactJsonRoundTrip) {
    // Ids go out as decimal numbers, so 0x10835002 appears as 277041154. The text is compared
    // whole, which also fixes the order of the keys and the absence of blanks.
    const std::string want =
        R"([{"Set":{"game":"cs2","profile":"Counter-strike 2","create":false,"set":[[274197361,1],[277041154,141]],)"
        R"("restore":[[8102046,{"Predef":1}],[11041231,"Unset"],[390467,{"User":2}]]}},)"
        R"({"Delete":{"game":"dota2","profile":"Korvelin - Dota 2"}}])";
    EXPECT_EQ(gpu::request_json(sample), want);
    auto back = gpu::parse_request(want);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample);
}

TEST(GpuRequest, NamesOutsideAsciiTravelAsUtf8) {
    std::vector<Op> ops = {Op{Op::Delete{"cs2", "Korvelin - Ünïcødé ゲーム"}}};
    auto back = gpu::parse_request(gpu::request_json(ops));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, ops);
}

TEST(GpuRequest, TheReaderTakesOnlyValidLists) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Strict does not mean one fixed spelling: fields may come in another order, and an unknown
    // one is skipped. A missing or repeated field refuses the whole list, as does a number that is
    // not a plain unsigned 32-bit integer, such as 4294967296, which is one too large, 1.0 or -1.
    const Case cases[] = {
        {"[]", true},
        {" [ ]\r\n\t", true},
        {R"([{"Delete":{"game":"cs2","profile":"p","why":"skipped"}}])", true},
        {R"([{"Set":{"profile":"p","game":"cs2","restore":[],"set":[[1,2]],"create":true}}])", true},
        {R"([{"Delete":{"game":"cs2","profile":"p"}}] x)", false},
        {R"({"Delete":{"game":"cs2","profile":"p"}})", false},
        {R"([{"Set":{},"Delete":{"game":"cs2","profile":"p"}}])", false},
        {R"([{"Remove":{"game":"cs2","profile":"p"}}])", false},
        {R"([{"Delete":{"game":"cs2"}}])", false},
        {R"([{"Delete":{"game":"cs2","profile":"p","profile":"q"}}])", false},
        {R"([{"Set":{"game":"cs2","profile":"p","create":false,"set":[]}}])", false},
        {R"([{"Set":{"game":"cs2","profile":"p","create":0,"set":[],"restore":[]}}])", false},
        {R"([{"Set":{"game":"cs2","profile":"p","create":false,"set":[[4294967296,1]],"restore":[]}}])", false},
        {R"([{"Set":{"game":"cs2","profile":"p","create":false,"set":[[1,1.0]],"restore":[]}}])", false},
        {R"([{"Set":{"game":"cs2","profile":"p","create":false,"set":[[1,-1]],"restore":[]}}])", false},
        {R"([{"Set":{"game":"cs2","profile":"p","create":false,"set":[[1]],"restore":[]}}])", false},
        {R"([{"Set":{"game":"cs2","profile":"p","create":false,"set":[],"restore":[[1,"unset"]]}}])", false},
        {R"([{"Set":{"game":"cs2","profile":"p","create":false,"set":[],"restore":[[1,{"User":-2}]]}}])", false},
        {R"([{"Set":{"game":7,"profile":"p","create":false,"set":[],"restore":[]}}])", false},
        {"\xEF\xBB\xBF[]", false},
    };
    // Only acceptance is compared here; the values that are read are covered by the round trip
    // above.
    for (auto& c : cases) EXPECT_EQ(gpu::parse_request(c.text).has_value(), c.ok) << c.text;
}

TEST(GpuRequest, TheWorkerRefusesWhatItCannotDecodeWithCode1) {
    // Has an even number of valid hex digits, so neither an odd length nor a bad digit explains
    // its refusal. The other texts fail elsewhere: 5b5 has an odd length, zz is not hex, and the
    // last two decode well but hold no valid request.
    const std::string too_long(64002, 'a');
    for (std::string hex : {std::string("5b5"), std::string("zz"), too_long, std::string(""),
                            os::hex("[{\"Delete\":{}}]"), os::hex("not json")})
        EXPECT_EQ(gpu::admin(hex), gpu::exit_bad_request) << hex.substr(0, 40);
}

}  // namespace
