// The framework's shared parts: the invoke channel's messages, the hand-over, asset lookup and the policy.
#include "platform/os/frame.h"

#include <gtest/gtest.h>

namespace {

using os::frame::json;
namespace codec = os::frame::codec;

// Counts levels as the depth limit does: nested(63) inside one object makes 64.
std::string nested(int levels) { return std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']'); }

TEST(FrameCodec, Requests) {
    struct Case {
        std::string text;
        bool ok;
        std::uint64_t id = 0;
        std::string name = {};
        // Also the expected value where a request has no args, as in the boot case: the decoder
        // then gives an empty object.
        std::string args = "{}";
        bool deep = false;
    };
    // The second case puts the name before the id and uses the largest 64-bit number, which would
    // lose digits if it passed through a double. An id that is negative, fractional or a string is
    // refused.
    const Case cases[] = {
        {R"({"id":7,"name":"set_sound","args":{"on":true}})", true, 7, "set_sound", R"({"on":true})"},
        {R"({"name":"boot","id":18446744073709551615})", true, 18446744073709551615ull, "boot"},
        {R"({"id":1,"name":"x","args":[1,2]})", true, 1, "x", "[1,2]"},
        // args nested 64 deep are read; one level more is refused unread
        {R"({"id":2,"name":"save_pc","args":{"pc":)" + nested(63) + "}}", true, 2, "save_pc",
         R"({"pc":)" + nested(63) + "}"},
        {R"({"id":3,"name":"save_pc","args":{"pc":)" + nested(64) + "}}", true, 3, "save_pc", "{}", true},
        {R"({"id":4,"name":"save_pc","args":)" + nested(200000) + "}", true, 4, "save_pc", "{}", true},
        {R"({"id":-1,"name":"boot"})", false},
        {R"({"id":1.5,"name":"boot"})", false},
        {R"({"id":"1","name":"boot"})", false},
        {R"({"id":1,"name":5})", false},
        {R"({"id":1})", false},
        {R"([1,"boot"])", false},
        {R"({"id":1,"name":"boot"} x)", false},
        {"{\"id\":1,\"name\":\"b\xff\"}", false},  // not UTF-8
        {"", false},
    };
    for (auto& c : cases) {
        auto in = codec::decode_request(c.text);
        // Stops at the first mismatch, since the checks below read through `in`. The text is cut
        // to 80 characters because one case is some 400000 long.
        ASSERT_EQ(bool(in), c.ok) << c.text.substr(0, 80);
        if (!in) continue;
        EXPECT_EQ(in->id, c.id);
        EXPECT_EQ(in->name, c.name);
        // Args that are too deep do not fail the request: id and name still arrive, so the caller
        // can send its error under the right id.
        EXPECT_EQ(in->args_too_deep, c.deep);
        // The "{}" in the deep cases is just the default of Case and is not compared.
        if (!c.deep) {
            EXPECT_EQ(in->args.dump(), c.args);
        }
    }
}

TEST(FrameCodec, RepliesEventsAndHandOver) {
    // "on" comes before "a", so the message keeps the order in which members were added instead of
    // sorting them.
    EXPECT_EQ(codec::encode_reply(3, json{{"on", true}, {"a", json::array()}}), R"({"id":3,"ok":{"on":true,"a":[]}})");
    // A command without a result still sends the ok member, with null, so success and err stay
    // distinguishable.
    EXPECT_EQ(codec::encode_reply(4, json(nullptr)), R"({"id":4,"ok":null})");
    EXPECT_EQ(codec::encode_reply(5, std::unexpected(std::string("Command Boot not found"))),
              R"({"id":5,"err":"Command Boot not found"})");
    // a text that is not UTF-8 still makes a valid message
    EXPECT_EQ(codec::encode_reply(6, json("a\xff")), "{\"id\":6,\"ok\":\"a\xEF\xBF\xBD\"}");
    EXPECT_EQ(codec::encode_event("page", json("narvo")), R"({"event":"page","payload":"narvo"})");

    std::vector<std::string> args;
    std::string cwd;
    // Backslashes, spaces, a quote and a non-ASCII character each have to survive the JSON
    // escaping on the way there and back.
    std::vector<std::string> sent = {"C:\\Program Files\\Korvelin\\Korvelin.exe", "--narvo-page", "sp\"ace \xC2\xB7"};
    ASSERT_TRUE(codec::decode_handover(codec::encode_handover(sent, "C:\\Users\\x"), args, cwd));
    EXPECT_EQ(args, sent);
    EXPECT_EQ(cwd, "C:\\Users\\x");
    for (auto* bad : {R"({"args":["a",1],"cwd":"x"})", R"({"args":["a"]})", R"({"args":"a","cwd":"x"})", "[]", "{"}) {
        // Set anew for each text, so that a refusal that had already written part of its result
        // would show. The first text tests this best: "a" is good and only the 1 after it is
        // wrong.
        args = {"kept"};
        EXPECT_FALSE(codec::decode_handover(bad, args, cwd)) << bad;
        EXPECT_EQ(args, std::vector<std::string>{"kept"});
    }
}

TEST(FrameAssets, LookupTakesExactPathsOnly) {
    // C++ has no empty arrays, so there is one byte here and the table gives the length as 0.
    static const unsigned char none[] = {0};
    const os::frame::Asset table[] = {
        {"index.html", "text/html; charset=utf-8", none, 0, 0},
        {"fonts/a.woff2", "font/woff2", none, 0, 0},
    };
    struct Case {
        const char* path;
        const char* found;
    };
    // A query or fragment is cut off and an empty path means the index page. Otherwise the path is
    // compared as it stands: ".." is not resolved, case matters, and a folder such as /fonts/ has
    // no page of its own.
    const Case cases[] = {
        {"/", "index.html"},           {"", "index.html"},
        {"/index.html", "index.html"}, {"/index.html?x=1#top", "index.html"},
        {"/fonts/a.woff2", "fonts/a.woff2"}, {"/fonts/../index.html", nullptr},
        {"/Index.html", nullptr},      {"/fonts/", nullptr},
        {"/..\\index.html", nullptr},  {"/tests/page.test.js", nullptr},
    };
    for (auto& c : cases) {
        auto* a = os::frame::find_asset(table, c.path);
        if (!c.found) EXPECT_EQ(a, nullptr) << c.path;
        else {
            ASSERT_NE(a, nullptr) << c.path;
            EXPECT_EQ(a->path, c.found);
        }
    }
    // bytes that are not Brotli, or decode to another size, are refused
    static const unsigned char junk[] = {1, 2, 3, 4};
    // The 10 is the size that the decoded bytes must have.
    EXPECT_FALSE(os::frame::decode({"x", "text/plain", junk, sizeof junk, 10}));
}

TEST(FrameAssets, PolicyIsSentAsOneHeaderValue) {
    auto csp = std::string(os::frame::content_security_policy());
    // The semicolon is part of the text looked for where nothing may follow: "script-src 'self';"
    // is no longer found once another source is added after 'self'.
    for (auto* d : {"default-src 'none'", "script-src 'self';", "style-src 'self' 'unsafe-inline';",
                    "img-src 'self' data: blob:;", "font-src 'self';", "base-uri 'none';", "form-action 'none';",
                    "frame-ancestors 'none'"})
        EXPECT_NE(csp.find(d), std::string::npos) << d;
    // A line break would end the header early and turn the rest into a header of its own.
    EXPECT_EQ(csp.find_first_of("\r\n"), std::string::npos);
    // The name goes in untrimmed, so its own trailing space gives two before "not found".
    EXPECT_EQ(os::frame::not_found("Boot "), "Command Boot  not found");
}

}  // namespace
