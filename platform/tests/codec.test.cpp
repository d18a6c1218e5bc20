// The portable readers of the seam: the one JSON reading policy and the hexadecimal codec.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/hex.h"
#include "platform/os/json.h"

namespace {

using os::json::Policy;
using os::json::Where;

// Exactly that many levels: nested(2) is "[[]]".
std::string nested(int containers) { return std::string(containers, '[') + std::string(containers, ']'); }

TEST(JsonPolicy, WhatEveryReaderRefuses) {
    struct Case {
        std::string text;
        const char* why;  // nullptr: accepted
    };
    // The byte in a message counts from 1 and is the first one that cannot belong there: in "[1,]"
    // it is the bracket at 4, since a value must follow the comma. An empty text fails at byte 1.
    // The pair nested(64) and nested(65) holds the default limit from both sides.
    const Case cases[] = {
        {R"({"a":1,"b":[true,null,"x"]})", nullptr},
        {" \t\r\n[1, 2]\r\n \t", nullptr},
        {"\"caf\xC3\xA9\"", nullptr},
        {nested(64), nullptr},
        {"\xEF\xBB\xBF{}", "a byte-order mark"},
        {"{} x", "not valid JSON at byte 4"},
        {"1 2", "not valid JSON at byte 3"},
        {"[1,]", "not valid JSON at byte 4"},
        {"{\"a\":1} // note", "not valid JSON at byte 9"},
        {"\"\xFF\"", "not valid JSON at byte 2"},
        {"", "not valid JSON at byte 1"},
        {nested(65), "nested more than 64 deep"},
        {R"({"a":1,"a":1})", "a repeated key \"a\""},
        {R"({"a":{"b":1,"c":2,"b":3}})", "a repeated key \"b\""},
        {R"([{},{"k":1,"k":2}])", "a repeated key \"k\""},
    };
    for (auto& c : cases) {
        auto r = os::json::read(c.text);
        // gtest evaluates the streamed part only when the check fails, so error() is not called on
        // a result that holds a value.
        if (!c.why) EXPECT_TRUE(r) << c.text << ": " << r.error();
        else EXPECT_EQ(r ? std::string("accepted") : r.error(), c.why) << c.text;
    }
    // The limit belongs to the policy: a reader may raise it above the default or lower it.
    EXPECT_TRUE(os::json::read(nested(100), {.max_depth = 100}));
    EXPECT_FALSE(os::json::read(nested(3), {.max_depth = 2}));
}

TEST(JsonPolicy, WhereAReaderLetsAKeyRepeatTheLaterValueWins) {
    // the top object's keys unique, deeper ones free (narvo.json, app.json)
    EXPECT_EQ(os::json::read(R"({"a":{"b":1,"b":2}})", {.may_repeat = os::json::nested_repeat})->dump(), R"({"a":{"b":2}})");
    // An object directly inside a top array already counts as nested, so its keys may repeat.
    EXPECT_EQ(os::json::read(R"([{"b":1,"b":2}])", {.may_repeat = os::json::nested_repeat})->dump(), R"([{"b":2}])");
    EXPECT_FALSE(os::json::read(R"({"a":1,"a":2})", {.may_repeat = os::json::nested_repeat}));
    EXPECT_EQ(os::json::read(R"({"a":1,"a":2})", {.may_repeat = os::json::any_repeat})->dump(), R"({"a":2})");

    // a reader names the object by the members leading to it
    std::vector<std::string> seen;
    // `where` holds the names leading to the object, without the repeated key itself, which comes
    // apart. For x/k it is {"x"}, so the answer is yes and the second value replaces the first.
    Policy under_x{.may_repeat = [&](Where where, std::string_view key) {
        std::string w;
        for (auto& p : where) w += p + "/";
        seen.push_back(w + std::string(key));
        return where.size() == 1 && where[0] == "x";
    }};
    EXPECT_EQ(os::json::read(R"({"x":{"k":1,"k":2},"y":[{"k":1}]})", under_x)->dump(), R"({"x":{"k":2},"y":[{"k":1}]})");
    EXPECT_EQ(seen, std::vector<std::string>{"x/k"});  // asked only about a key seen before in its object
    EXPECT_FALSE(os::json::read(R"({"y":{"k":1,"k":2}})", under_x));
    // Here the object is also called x, but its path is y, [], x: three steps and not one, so the
    // repeat is refused.
    EXPECT_FALSE(os::json::read(R"({"y":[{"x":{"k":1,"k":2}}]})", under_x));
    seen.clear();
    EXPECT_FALSE(os::json::read(R"({"y":[{"k":1,"k":2}]})", under_x));
    // An array adds the step "[]", without the index of the element.
    EXPECT_EQ(seen, std::vector<std::string>{"y/[]/k"});
}

TEST(JsonPolicy, TooDeepDroppedWhenTheReaderAsks) {
    bool dropped = false;
    // The top object is level 1 and the value of d is level 2, so d goes whole. Without `dropped`
    // the same depth would be an error, as the limit of 2 above shows.
    auto r = os::json::read(R"({"a":1,"d":{"a":2,"a":3,"e":[[[]]]}})", {.max_depth = 1, .dropped = &dropped});
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(dropped);
    EXPECT_EQ(r->dump(), R"({"a":1})");  // the containers past the limit go, and the keys inside them count for nothing
    // Reset by hand, so that the check below does not see the true left by the first read.
    dropped = false;
    EXPECT_TRUE(os::json::read(R"({"a":1})", {.max_depth = 1, .dropped = &dropped}));
    EXPECT_FALSE(dropped);
    // thousands deep costs no stack
    EXPECT_TRUE(os::json::read("{\"args\":" + nested(100000) + "}", {.max_depth = 65, .dropped = &dropped}));
    // The object is level 1 and the arrays reach level 100001, far past the limit of 65.
    EXPECT_TRUE(dropped);
}

TEST(JsonPolicy, UnsignedAtMost) {
    using os::json::value;
    EXPECT_EQ(os::json::unsigned_at_most(value(255u), 255), 255u);
    EXPECT_EQ(os::json::unsigned_at_most(*os::json::read("255"), 255), 255u);
    // The limit itself is allowed, one more is not.
    EXPECT_FALSE(os::json::unsigned_at_most(value(256u), 255));
    EXPECT_FALSE(os::json::unsigned_at_most(value(255), 255));  // signed: parsing gives unsigned ones from 0 up
    EXPECT_FALSE(os::json::unsigned_at_most(value(-1), 255));
    // The kind of number counts as well as its value: 1.0 is a floating-point value and is refused
    // although it is whole.
    EXPECT_FALSE(os::json::unsigned_at_most(value(1.0), 255));
    EXPECT_FALSE(os::json::unsigned_at_most(value("1"), 255));
}

TEST(HexCodec, EncodesAndRefuses) {
    EXPECT_EQ(os::hex(std::string_view()), "");
    // Each byte gives two lower-case digits, so 0x0a keeps its leading zero.
    EXPECT_EQ(os::hex(std::string("\x0a\xff", 2)), "0aff");
    EXPECT_EQ(os::hex("[[],true]"), "5b5b5d2c747275655d");
    const std::uint8_t bytes[] = {0, 0x7f, 0x80, 0xff};
    EXPECT_EQ(os::hex(bytes), "007f80ff");
    // Empty text is a valid encoding of no bytes, not a failure.
    EXPECT_EQ(os::unhex(""), "");
    EXPECT_EQ(os::unhex("0a"), "\n");
    // Digits are read in either case, though they are written in lower case only.
    EXPECT_EQ(os::unhex("5B5b5D2c747275655d"), "[[],true]");
    EXPECT_EQ(os::unhex(std::string(64000, 'a'))->size(), 32000u);
    // Odd lengths, and characters that a lenient number parser would let pass, such as a sign, a
    // space or a 0x prefix. The last one gives its length, because a plain literal would end at
    // the zero byte and only repeat the case "0".
    const std::string refused[] = {"0", "abc", "zz", "+a", " a", "a ", "0x", "g0", "0a:0b", std::string("0\0", 2)};
    for (auto& t : refused) EXPECT_FALSE(os::unhex(t)) << t;
    // a pair that splits a UTF-8 character is not a pair of digits
    EXPECT_FALSE(os::unhex("\xC3\xA9"));
}

}  // namespace
