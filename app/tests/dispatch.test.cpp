// The dispatcher: exact names, argument errors with the framework's texts, and the three places work runs.
#include "app/src/cmd/dispatch.h"

#include <gtest/gtest.h>

#include <future>
#include <new>
#include <stdexcept>
#include <thread>

#include "platform/os/frame.h"

namespace {

using cmd::Answer;
using cmd::Args;
using cmd::json;
using cmd::Kind;

// Set by the commands that record where they ran. A test reads it after call() has returned, when
// the answer has already come through the promise.
std::thread::id last_thread;

Answer echo_flag(const Args& a) {
    bool on = a.flag("on");
    last_thread = std::this_thread::get_id();
    return json(on);
}

// The arguments are read in the order id, pick, level, and the answer's keys keep the order of
// assignment, which the exact dump() texts below depend on.
Answer levels(const Args& a) {
    json j;
    j["id"] = a.text("id");
    j["pick"] = a.texts("pick");
    auto level = a.opt_u8("level");
    // Both arms must be json for the conditional to compile. An absent level becomes an explicit
    // null in the answer, so the key is always there.
    j["level"] = level ? json(*level) : json(nullptr);
    return j;
}

// Serves both a sync and a worker entry of the table. The id goes through as a full 64-bit
// integer, while the logo's numbers come back as floating point: 1 is dumped as 1.0.
Answer numbers(const Args& a) {
    json j;
    j["id"] = a.u64("id");
    j["fps"] = a.opt_u32("fps") ? json(*a.opt_u32("fps")) : json(nullptr);
    auto logo = a.opt_triple("logo");
    j["logo"] = logo ? json(*logo) : json(nullptr);
    return j;
}

// An error returned by a command must reach the caller word for word, unlike an exception's text,
// which gets wrapped.
Answer failing(const Args&) { return std::unexpected(std::string("Windows would not switch the power plan (error 5).")); }

Answer slow(const Args&) {
    last_thread = std::this_thread::get_id();
    return json("done");
}

Answer throws_runtime(const Args&) { throw std::runtime_error("the scan list was empty"); }
// The test passes a list of two elements, so index 5 throws inside the command body after the
// argument itself was found.
Answer throws_json(const Args& a) { return json(a.any("list").at(5)); }  // nlohmann's out_of_range
Answer throws_alloc(const Args&) { throw std::bad_alloc(); }

// Each kind has a command that succeeds and one that throws, so a test can break a kind and then
// check that it still serves.
const cmd::Command table[] = {
    {"set_sound", Kind::sync, echo_flag},    {"boost_apply", Kind::worker, levels},
    {"bench_label", Kind::sync, numbers},    {"fails", Kind::sync, failing},
    {"net_ping", Kind::blocking, slow},      {"ready", Kind::worker, numbers},
    {"mon_now", Kind::worker, slow},
    {"throws_sync", Kind::sync, throws_runtime}, {"throws_worker", Kind::worker, throws_json},
    {"throws_blocking", Kind::blocking, throws_alloc},
};

// Calls a command and waits for its one answer.
Answer call(const std::string& name, json args, bool* handled = nullptr) {
    // The callback holds p and answers by reference. Waiting on the future below keeps them alive
    // until a handled call is answered.
    std::promise<Answer> p;
    auto f = p.get_future();
    int answers = 0;
    cmd::Call c{name, std::move(args), false, [&](Answer a) {
                    // Counted before the promise is set, so the waiting thread sees the new count
                    // once get() returns.
                    ++answers;
                    p.set_value(std::move(a));
                }};
    bool h = cmd::invoke_handler(c, table);
    if (handled) *handled = h;
    // An unhandled call gets no answer through the callback, so waiting on the future here would
    // block forever.
    if (!h) return std::unexpected(os::frame::not_found(name));
    auto a = f.get();
    EXPECT_EQ(answers, 1);
    return a;
}

TEST(Dispatch, OnlyExactNamesAreHandled) {
    // Wrong case, a trailing blank, a missing last letter and an empty name: none may match
    // set_sound.
    for (auto* name : {"Set_sound", "set_sound ", "set_soun", ""}) {
        bool handled = true;
        auto a = call(name, json::object(), &handled);
        EXPECT_FALSE(handled) << name;
        EXPECT_EQ(a.error(), "Command " + std::string(name) + " not found");
    }
    EXPECT_EQ(*call("set_sound", {{"on", true}}), json(true));
}

TEST(Dispatch, ArgumentErrors) {
    struct Case {
        const char* name;
        json args;
        std::string error;
    };
    // A number of the right type but out of range is an invalid value: 300 and -1 for u8, or
    // 4294967296, one above the u32 maximum. A fraction such as 1.5 is an invalid type instead.
    // Arguments that are an array count as lacking the key.
    const Case cases[] = {
        {"set_sound", json::object(),
         "invalid args `on` for command `set_sound`: command set_sound missing required key on"},
        {"set_sound", {{"on", "yes"}}, "invalid args `on` for command `set_sound`: invalid type: string \"yes\", expected a boolean"},
        {"set_sound", {{"on", nullptr}}, "invalid args `on` for command `set_sound`: invalid type: null, expected a boolean"},
        {"set_sound", json::array(), "invalid args `on` for command `set_sound`: command set_sound missing required key on"},
        {"boost_apply", {{"id", "power"}, {"pick", {"a", 1}}},
         "invalid args `pick` for command `boost_apply`: invalid type: integer `1`, expected a string"},
        {"boost_apply", {{"id", "power"}, {"pick", json::array()}, {"level", 300}},
         "invalid args `level` for command `boost_apply`: invalid value: integer `300`, expected u8"},
        {"boost_apply", {{"id", "power"}, {"pick", json::array()}, {"level", -1}},
         "invalid args `level` for command `boost_apply`: invalid value: integer `-1`, expected u8"},
        {"boost_apply", {{"id", "power"}, {"pick", json::array()}, {"level", 1.5}},
         "invalid args `level` for command `boost_apply`: invalid type: floating point `1.5`, expected u8"},
        {"boost_apply", {{"pick", json::array()}}, "invalid args `id` for command `boost_apply`: command boost_apply missing required key id"},
        {"bench_label", {{"id", 1}, {"fps", 4294967296ull}},
         "invalid args `fps` for command `bench_label`: invalid value: integer `4294967296`, expected u32"},
        {"ready", {{"id", 1}, {"logo", {1, 2}}}, "invalid args `logo` for command `ready`: invalid length 2, expected an array of length 3"},
    };
    for (auto& c : cases) {
        auto a = call(c.name, c.args);
        // Stops the test if the call succeeded, because error() may not be read from an Answer
        // that holds a value.
        ASSERT_FALSE(a) << c.error;
        EXPECT_EQ(a.error(), c.error);
    }
}

// A missing level and an explicit null give the same answer. The id 18446744073709551615 is the
// largest 64-bit value and would lose digits if it passed through a double.
TEST(Dispatch, OptionalArgumentsAndAnswers) {
    EXPECT_EQ(call("boost_apply", {{"id", "power"}, {"pick", {"a"}}})->dump(), R"({"id":"power","pick":["a"],"level":null})");
    EXPECT_EQ(call("boost_apply", {{"id", "power"}, {"pick", json::array()}, {"level", nullptr}})->dump(),
              R"({"id":"power","pick":[],"level":null})");
    EXPECT_EQ(call("boost_apply", {{"id", "power"}, {"pick", json::array()}, {"level", 2}})->dump(),
              R"({"id":"power","pick":[],"level":2})");
    EXPECT_EQ(call("ready", {{"id", 18446744073709551615ull}, {"logo", {1, 2.5, 3}}})->dump(),
              R"({"id":18446744073709551615,"fps":null,"logo":[1.0,2.5,3.0]})");
    EXPECT_EQ(call("fails", json::object()).error(), "Windows would not switch the power plan (error 5).");
}

TEST(Dispatch, WorkRunsWhereItsKindSays) {
    auto me = std::this_thread::get_id();
    call("set_sound", {{"on", true}});
    EXPECT_EQ(last_thread, me);
    call("net_ping", json::object());
    // Copied because the mon_now call overwrites last_thread, and the last check needs both ids.
    auto blocking = last_thread;
    EXPECT_NE(blocking, me);
    call("mon_now", json::object());
    EXPECT_NE(last_thread, me);
    EXPECT_NE(last_thread, blocking);  // the workers and the pool for blocking work are separate threads
}

TEST(Dispatch, AThrowingCommandIsAnsweredAndTheNextOneServed) {
    struct Case {
        const char* name;
        json args;
        std::string what;  // the exception's text in the answer
        const char* next;  // a command of the same kind
        json next_args;
    };
    // Each row pairs a throwing command with a working one of the same kind, so the follow-up call
    // lands on the threads that just saw the exceptions.
    const Case cases[] = {
        {"throws_sync", json::object(), "the scan list was empty", "set_sound", {{"on", true}}},
        {"throws_worker", {{"list", {1, 2}}}, "[json.exception.out_of_range.401] array index 5 is out of range",
         "mon_now", json::object()},
        {"throws_blocking", json::object(), "std::bad_alloc", "net_ping", json::object()},
    };
    for (auto& c : cases) {
        // more times than the pools have threads: none of them is lost
        for (int i = 0; i < 80; ++i) {
            // If an exception ended a pool's threads, a later round would find none left and hang
            // in call().
            auto a = call(c.name, c.args);
            ASSERT_FALSE(a) << c.name;
            EXPECT_EQ(a.error(), cmd::unexpected_failure(c.what)) << c.name;
        }
        auto next = call(c.next, c.next_args);
        EXPECT_TRUE(next) << c.next;
    }
    // The loop compares with the function's own output, so the literal wording is pinned here
    // once.
    EXPECT_EQ(cmd::unexpected_failure("x"), "Korvelin ran into an unexpected problem and stopped this (x). Please try again.");
}

TEST(Dispatch, TooDeepArgumentsAreAnArgumentError) {
    std::promise<Answer> p;
    // Built by hand because call() passes false for the third member. The arguments also lack the
    // key on, yet the expected error is about depth, so that check has to come before the command
    // reads its arguments.
    cmd::Call c{"set_sound", json::object(), true, [&](Answer a) { p.set_value(std::move(a)); }};
    ASSERT_TRUE(cmd::invoke_handler(c, table));
    EXPECT_EQ(p.get_future().get().error(), "invalid args `args` for command `set_sound`: recursion limit exceeded");
}

// Odd numbers go to the blocking pool and even ones to the workers, with 200 callers waiting at
// once. Each call() has its own promise and counts its own answers, so a lost answer would show as
// a hang.
TEST(Dispatch, ManyConcurrentCallsEachGetOneAnswer) {
    std::vector<std::future<Answer>> all;
    for (int i = 0; i < 200; ++i)
        all.push_back(std::async(std::launch::async, [i] { return call(i % 2 ? "net_ping" : "boost_apply", {{"id", "x"}, {"pick", json::array()}}); }));
    for (auto& f : all) EXPECT_TRUE(f.get());
}

}  // namespace
