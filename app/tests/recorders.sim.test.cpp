// Closing recorders on the simulated PC: the process list, taskkill launches and the answer.
#include <gtest/gtest.h>

#include <future>

#include "app/src/cmd/dispatch.h"
#include "app/src/diag/recorders.h"
#include "app/src/diag/rows.h"
#include "platform/os/process.h"
#include "platform/sim/machine.h"

namespace {

// Drives the finding and closing of recorders against a simulated process list, desktop and launch
// log. SetUp fills the machine, a test calls the diag functions or the commands built on them, and
// launched() and runs() read the effect back from the same machine. That machine is shared state,
// so it is reset before and after each test. Two helpers stand apart from the fixture: split()
// undoes command-line quoting to check the taskkill arguments, and call() sends a command through
// the dispatcher and waits for its answer.
struct Recorders : ::testing::Test {
    std::vector<std::chrono::milliseconds> sleeps;
    // Records each requested wait instead of sleeping, so the tests can check the pauses without
    // spending the time. It captures `this` and so must not outlive the fixture.
    diag::Sleeper sleeper = [this](std::chrono::milliseconds ms) { sleeps.push_back(ms); };

    void SetUp() override {
        sim::reset();
        sim::write([](sim::Machine& m) {
            // OBS closes when asked; its browser helper is its child; Medal too; Streamlabs has no window
            // and only a forced end stops it
            m.processes.list.push_back({9100, 3104, "OBS64.EXE", ""});
            m.processes.list.push_back({9101, 9100, "obs-browser-page.exe", ""});
            m.processes.list.push_back({9200, 3104, "obs.exe", ""});
            m.processes.list.push_back({9300, 3104, "Medal.exe", ""});
            m.processes.list.push_back({9400, 3104, "Streamlabs OBS.exe", ""});
            // The fourth value is the process id that ties a window to its process: 9100, 9200 and
            // 9300 have one, 9400 has none.
            m.desktop.windows.push_back({1, "Qt5152QWindowIcon", "OBS 30.2.3", 9100, true, true, {}});
            m.desktop.windows.push_back({2, "Qt5152QWindowIcon", "OBS", 9200, true, true, {}});
            m.desktop.windows.push_back({3, "Chrome_WidgetWin_1", "Medal", 9300, true, true, {}});
        });
    }
    void TearDown() override { sim::reset(); }

    std::vector<sim::Launched> launched() {
        return sim::read([](const sim::Machine& m) { return m.shell.launched; });
    }
    // Compares with exact case, so callers pass the spelling used in SetUp ("OBS64.EXE"), not the
    // lower-case names that the diag functions return.
    bool runs(const char* exe) {
        return sim::read([&](const sim::Machine& m) {
            return std::any_of(m.processes.list.begin(), m.processes.list.end(), [&](auto& p) { return p.exe == exe; });
        });
    }
};

TEST_F(Recorders, RunningOncePerDisplayName) {
    auto r = diag::recorders_running();
    ASSERT_TRUE(r);
    // Five processes give three rows: OBS64.EXE and obs.exe share the name OBS Studio, so only the
    // first is listed, and the browser helper gets no row. The names come back in lower case
    // whatever the process list says.
    EXPECT_EQ(*r, (std::vector<diag::RunningRecorder>{{"obs64.exe", "OBS Studio", true},
                                                       {"medal.exe", "Medal", true},
                                                       {"streamlabs obs.exe", "Streamlabs", true}}));
    EXPECT_EQ(diag::to_json((*r)[0]).dump(), R"({"exe":"obs64.exe","name":"OBS Studio","sure":true})");
}

TEST_F(Recorders, PoliteCloseThenForce) {
    // A name outside the table is passed over: it causes no launch and does not appear in the
    // answer.
    auto r = diag::recorders_close({"OBS Studio", "Medal", "Streamlabs", "Not a recorder"}, false, sleeper);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, std::vector<std::string>{"Streamlabs"});  // refused the polite request
    // One pause covers the whole request, however many programs were asked to close.
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(900)});
    auto l = launched();
    // every executable of the names, running or not, in table order
    std::vector<std::string> exes;
    for (auto& x : l) {
        EXPECT_EQ(x.exe, "taskkill.exe");
        EXPECT_TRUE(x.hidden);
        EXPECT_EQ(x.verb, "open");
        // ASSERT, because the arguments are indexed below. Exactly three also proves that the
        // polite round passes no /F.
        ASSERT_EQ(x.args.size(), 3u);
        EXPECT_EQ(x.args[0], "/IM");
        EXPECT_EQ(x.args[2], "/T");
        exes.push_back(x.args[1]);
    }
    EXPECT_EQ(exes, (std::vector<std::string>{"obs64.exe", "obs32.exe", "obs.exe", "medal.exe", "streamlabs obs.exe",
                                              "streamlabs desktop.exe"}));
    EXPECT_FALSE(runs("OBS64.EXE"));
    EXPECT_FALSE(runs("Medal.exe"));
    EXPECT_TRUE(runs("Streamlabs OBS.exe"));

    auto forced = diag::recorders_close({"Streamlabs"}, true, sleeper);
    ASSERT_TRUE(forced);
    EXPECT_TRUE(forced->empty());
    EXPECT_FALSE(runs("Streamlabs OBS.exe"));
    auto last = launched().back();
    // The forced call goes through both Streamlabs executables in table order, so the last launch
    // is for the one that is not running; /F follows /T.
    EXPECT_EQ(last.args, (std::vector<std::string>{"/IM", "streamlabs desktop.exe", "/T", "/F"}));
}

TEST_F(Recorders, NothingToCloseStillWaits) {
    auto r = diag::recorders_close({}, false, sleeper);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
    EXPECT_TRUE(launched().empty());
    // The wait does not depend on anything having been launched.
    EXPECT_EQ(sleeps.size(), 1u);
}

TEST_F(Recorders, FailedProcessListIsAnErrorNotSuccess) {
    sim::write([](sim::Machine& m) { m.processes.snapshot_fails = true; });
    auto running = diag::recorders_running();
    ASSERT_FALSE(running);
    // An empty list would read as "no recorder runs", so a failed snapshot has to come back as an
    // error.
    EXPECT_EQ(running.error(), diag::no_process_list);
    auto closed = diag::recorders_close({"OBS Studio"}, false, sleeper);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), diag::no_process_list);
}

// Windows' own splitting of a command line (CommandLineToArgvW's rules for arguments after the program).
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    // Each pass reads one argument. Blanks before it are skipped, and blanks at the end of the
    // line add no empty argument.
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size()) break;
        std::string arg;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\\') {
                // Counts a run of backslashes, because their meaning depends on what follows.
                // Before a quote, each pair gives one backslash and an odd one left over makes the
                // quote literal: three and a quote give `\"`, while two and a quote give one
                // backslash and a quote that opens or closes.
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') ++n, ++i;
                if (i < line.size() && line[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        continue;
                    }
                    // `i` stands on the quote here. Stepping back lets the loop's own ++i land on
                    // it again, so the next pass handles it as an ordinary quote.
                    --i;
                    continue;
                }
                arg.append(n, '\\');
                // The run ended one character further on; without the step back, the loop's ++i
                // would skip that character.
                --i;
                continue;
            }
            if (c == '"') {
                // Inside quotes, a doubled quote is one literal quote and the quoted part goes on:
                // `"a""b"` reads as `a"b`.
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    ++i;
                    continue;
                }
                quoted = !quoted;
                continue;
            }
            // A blank ends the argument only outside quotes, which is what keeps "streamlabs
            // obs.exe" in one piece.
            if (!quoted && (c == ' ' || c == '\t')) break;
            arg += c;
        }
        // Pushed even when empty, so a bare pair of quotes still counts as an argument.
        out.push_back(arg);
    }
    return out;
}

TEST(RecorderArgs, EveryTableNameSurvivesWindowsQuoting) {
    for (auto& r : diag::recorders())
        for (bool force : {false, true}) {
            auto args = diag::taskkill_args(r.exe, force);
            // Quoting and then splitting must give back the same list; a name with a space would
            // otherwise reach taskkill as two arguments.
            EXPECT_EQ(split(os::proc::quote_args(args)), args) << r.exe;
        }
    EXPECT_EQ(os::proc::quote_args(diag::taskkill_args("streamlabs obs.exe", true)), "/IM \"streamlabs obs.exe\" /T /F");
    EXPECT_EQ(diag::kill_list({"Streamlabs"}), (std::vector<std::string_view>{"streamlabs obs.exe", "streamlabs desktop.exe"}));
    EXPECT_TRUE(diag::kill_list({"obs studio", ""}).empty());  // exact names only
}

// Turns the answer callback into a return value. The callback holds `p` by reference, and get()
// blocks until the answer has been set, whichever thread sets it.
cmd::Answer call(const std::string& name, cmd::json args) {
    std::promise<cmd::Answer> p;
    auto f = p.get_future();
    cmd::Call c{name, std::move(args), false, [&](cmd::Answer a) { p.set_value(std::move(a)); }};
    EXPECT_TRUE(cmd::invoke_handler(c));
    return f.get();
}

TEST_F(Recorders, Commands) {
    auto running = call("recorders_running", cmd::json::object());
    ASSERT_TRUE(running);
    EXPECT_EQ(running->size(), 3u);
    // A one-string brace list becomes a JSON array, so names is ["Medal"] here and only `force` is
    // missing. In the next call names is a bare string, which is refused.
    auto missing = call("recorders_close", {{"names", {"Medal"}}});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("invalid args `force` for command `recorders_close`")) << missing.error();
    auto bad = call("recorders_close", {{"names", "Medal"}, {"force", false}});
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().starts_with("invalid args `names` for command `recorders_close`")) << bad.error();
    auto ok = call("recorders_close", {{"names", {"Medal"}}, {"force", false}});
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, cmd::json::array());
    // Set only now, because the calls above need a readable process list.
    sim::write([](sim::Machine& m) { m.processes.snapshot_fails = true; });
    auto failed = call("recorders_running", cmd::json::object());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), diag::no_process_list);
}

}  // namespace
