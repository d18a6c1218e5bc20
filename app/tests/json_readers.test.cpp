// Every JSON reader of the program against the same damage: a document the program's own writer made,
// then that document followed by a NUL byte and junk, and a NUL inside it. The JSON library's lexer
// takes a NUL for the end of the text, so without the shared check the tail would go unread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/src/bench/runs.h"
#include "app/src/boost/admin.h"
#include "app/src/boost/journal.h"
#include "app/src/core/prefs.h"
#include "app/src/gpu/journal.h"
#include "app/src/gpu/op.h"
#include "app/src/korv_mode/korv_mode.h"
#include "app/src/update/update.h"
#include "lib/config/config.h"
#include "platform/os/json.h"

namespace {

using namespace std::string_literals;

struct Reader {
    const char* name;
    std::string good;                           // what the program itself writes
    std::function<bool(std::string_view)> reads;  // the reader accepts the bytes
};

std::vector<Reader> readers() {
    boost::Store journal;
    journal.boosts["power"].level = 1;
    update::Saved saved;
    saved.last = 1766140000;
    return {
        {"settings", core::prefs_text(core::Prefs{true, nullptr}),
         [](std::string_view t) { return core::parse_prefs(t).has_value(); }},
        {"app.json", config::to_text(config::Config{}), [](std::string_view t) { return config::parse(t).has_value(); }},
        {"boosts.json", boost::journal_text(journal),
         [](std::string_view t) { return boost::parse_journal(t).has_value(); }},
        {"gpu.json", gpu::journal_text(gpu::Store{}), [](std::string_view t) { return gpu::parse_journal(t).has_value(); }},
        {"bench.json", bench::store_text({}), [](std::string_view t) { return bench::parse_store(t).has_value(); }},
        {"agent file", korv_mode::agent_file_text({"ctrl+alt+k", true}),
         [](std::string_view t) { return korv_mode::parse_agent_file(t).has_value(); }},
        {"update state", update::to_text(saved), [](std::string_view t) { return update::parse_saved(t).has_value(); }},
        {"manifest", R"({"version":"0.5.0","url":"https://h/x","sha256":"00","size":70000,"sig":"s"})",
         [](std::string_view t) { return update::parse_manifest(t).has_value(); }},
        {"boost worker request", boost::request_json({{}, true}),
         [](std::string_view t) { return boost::parse_request(t).has_value(); }},
        {"driver worker request", gpu::request_json({}),
         [](std::string_view t) { return gpu::parse_request(t).has_value(); }},
        // the relay list and every other text read through the one reading policy
        {"os::json::read", R"({"pops":[]})", [](std::string_view t) { return os::json::read(t).has_value(); }},
        {"os::json::read, keys may repeat", R"({"a":[1,2],"a":3})",
         [](std::string_view t) { return os::json::read(t, {.may_repeat = os::json::any_repeat}).has_value(); }},
    };
}

TEST(JsonReaders, RefuseANulByteAndWhatFollowsIt) {
    for (auto& r : readers()) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(r.reads(r.good)) << r.good;
        EXPECT_TRUE(r.reads(r.good + " \r\n"));  // white space after the document stays fine
        const std::string damaged[] = {
            r.good + "\0"s,
            r.good + "\0junk"s,
            r.good + "\0{\"more\":1}"s,
            r.good + "\r\n\0\0\0\0"s,
            "\0"s + r.good,
        };
        for (auto& d : damaged) EXPECT_FALSE(r.reads(d)) << d.size() << " bytes";
        // a raw NUL in the middle: after the first byte, where the lexer would stop at once
        auto inner = r.good;
        inner.insert(1, 1, '\0');
        EXPECT_FALSE(r.reads(inner));
    }
}

TEST(JsonReaders, AnEscapedNulInAStringIsStillText) {
    auto j = os::json::read(R"({"name":"a\u0000b"})");
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["name"].get<std::string>(), "a\0b"s);
    EXPECT_TRUE(os::json::read(R"(["\u0000"])"));
    // the refusal says where the byte is
    EXPECT_EQ(os::json::read("{}\0"s).error(), "a NUL byte at byte 2");
}

}  // namespace
