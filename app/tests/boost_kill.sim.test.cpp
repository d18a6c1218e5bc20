// A kill at every step of a change. Apply, re-level and revert of every boost, and Korv Mode on and
// off, each run in a child process (a fork of this test) that ends itself the way a kill ends it (no
// clean-up at all) at its n-th step: after a journal save, after each place it changes, after the
// elevated worker. For the boosts the worker writes, the worker is also run as a process of its own
// (the Linux program's --boost-admin) that is ended at each of its steps while its caller goes on. Then
// the program starts again (which settles the journal), the user puts everything back, and the
// simulated PC must be exactly as it was before the first change.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "app/src/boost/catalogue.h"
#include "app/src/boost/engine.h"
#include "app/src/boost/journal.h"
#include "app/src/companion/control.h"
#include "app/src/core/write_ahead.h"
#include "app/src/korv_mode/korv_mode.h"
#include "app/tests/support_boost.h"
#include "lib/config/config.h"
#include "lib/config/store.h"
#include "platform/os/env.h"
#include "platform/os/process.h"
#include "platform/sim/hotkey_owner.h"
#include "platform/sim/tools.h"
#include "platform/tests/support/testing.h"

using boost_testing::SimPc;

namespace {

// The elevated worker in this process, for the changes whose worker is not itself being ended: a kill
// at any of its steps then also ends its caller, as when both are stopped together.
constexpr std::string_view in_process_worker = "korvelin-worker";

std::uint32_t worker_here(const os::proc::Launch& l) {
    return l.args.size() == 2 && l.args[0] == "--boost-admin" ? boost::admin(l.args[1]) : 1u;
}

// A change as the kill tests run it: "apply <id> <level>" (0: the boost's own choice), "revert <id> 0" or
// "korv on|off 0". Success or the error text.
boost::Outcome run_change(const std::string& change) {
    std::istringstream in(change);
    std::string kind, id;
    int level = 0;
    in >> kind >> id >> level;
    if (kind == "apply")
        return boost::apply_ids({id}, {}, level ? std::optional<std::uint8_t>(std::uint8_t(level)) : std::nullopt);
    if (kind == "revert") return boost::revert({id});
    return korv_mode::switch_to(id == "on", korv_mode::Source::page);
}

long steps_left = 0;

constexpr std::uint32_t killed = 137;

struct Kill : SimPc {
    sim::Machine pristine;  // the PC before the first change
    std::string pristine_text;
    std::string machine_at, journal_at;  // the files a scenario starts from

    void SetUp() override {
        SimPc::SetUp();
        sim::add_tool(std::string(in_process_worker), &worker_here);
        boost::set_admin_exe(dir / "bin" / std::string(in_process_worker));
        pristine = machine();
        pristine_text = same_as(pristine, pristine);
        mark_start();
    }
    void TearDown() override {
        sim::remove_tool(in_process_worker);
        SimPc::TearDown();
    }

    // The present files become the scenario's starting point.
    void mark_start() {
        machine_at = *store::read(dir / "sim-machine.json");
        journal_at = store::read(dir / "boosts.json").value_or("");
    }
    void back_to_start() {
        testing_support::write(dir / "sim-machine.json", machine_at);
        std::filesystem::remove(dir / "boosts.json");
        if (!journal_at.empty()) testing_support::write(dir / "boosts.json", journal_at);
        sim::attach(dir / "sim-machine.json");
    }

    // Runs the change in a child process (a copy of this one) that ends itself at its `stop`-th step
    // (0: never), with the worker in it, or as a process of its own ended at its `worker_stop`-th step.
    // The child's exit code: 137 when it was ended, else 0 for success and 1 for an error.
    std::uint32_t child(int stop, const std::string& change, std::optional<int> worker_stop = {}) {
        pid_t pid = ::fork();
        if (pid == 0) {
            sim::attach(dir / "sim-machine.json");
            if (worker_stop) {
                os::set_env("KORVELIN_TEST_STOP_AT", std::to_string(*worker_stop));
                boost::set_admin_exe(boost_testing::program());
            }
            steps_left = stop;
            if (stop)
                core::ahead::set_step_hook([](std::string_view) {
                    if (--steps_left == 0) ::_exit(int(killed));
                });
            std::_Exit(run_change(change) ? 0 : 1);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << change;
        return WIFEXITED(status) ? std::uint32_t(WEXITSTATUS(status)) : 255;
    }

    // The program starts again; the user switches Korv Mode off, turns every boost off and closes the
    // companion (which a switching-off killed half-way may have left open).
    void put_everything_back(const std::string& what) {
        sim::attach(dir / "sim-machine.json");
        boost::settle_journal();
        if (boost::load().korv.on) (void)korv_mode::switch_to(false, korv_mode::Source::page);
        companion::close_narvo();
        // the companion is a program of its own: its window goes when it has read the message
        EXPECT_TRUE(testing_support::eventually([] { return !companion::narvo_running(); })) << what;
        std::vector<std::string> ids;
        for (auto& [id, _] : boost::load().boosts) ids.push_back(id);
        auto r = boost::revert(ids);
        ASSERT_TRUE(r) << what << ": " << r.error();
        auto s = boost::load();
        EXPECT_TRUE(s.boosts.empty()) << what;
        EXPECT_FALSE(s.korv.on) << what;
        EXPECT_FALSE(boost::has_marks(s)) << what;
        auto now = same_as(machine(), pristine);
        EXPECT_TRUE(now == pristine_text) << what << ": the PC differs from before\n" << differences(pristine_text, now);
    }

    // The lines of the machine's text that differ, with the key above each.
    static std::string differences(const std::string& was, const std::string& now) {
        auto lines = [](const std::string& t) {
            std::vector<std::string> out;
            std::istringstream in(t);
            for (std::string l; std::getline(in, l);) out.push_back(l);
            return out;
        };
        auto a = lines(was), b = lines(now);
        std::string out;
        std::size_t i = 0, j = 0;
        while ((i < a.size() || j < b.size()) && out.size() < 4000) {
            if (i < a.size() && j < b.size() && a[i] == b[j]) {
                ++i, ++j;
                continue;
            }
            out += "  at line " + std::to_string(i + 1) + ":\n";
            for (std::size_t k = i >= 3 ? i - 3 : 0; k < i; ++k) out += "    " + a[k] + "\n";
            // resynchronise on the next line both share
            std::size_t ni = i, nj = j;
            bool found = false;
            for (std::size_t d = 1; d < 200 && !found; ++d)
                for (std::size_t x = 0; x <= d && !found; ++x)
                    if (i + x < a.size() && j + d - x < b.size() && a[i + x] == b[j + d - x]) {
                        ni = i + x, nj = j + d - x, found = true;
                    }
            if (!found) ni = a.size(), nj = b.size();
            for (; i < ni; ++i) out += "  - " + a[i] + "\n";
            for (; j < nj; ++j) out += "  + " + b[j] + "\n";
        }
        return out;
    }

    // The companion's window came and went, which only moved the desktop's window counter on. A window
    // whose program has ended is gone with it, as on Windows, even when the record of it is still there.
    static std::string same_as(sim::Machine after, const sim::Machine& before) {
        after.desktop.next_id = before.desktop.next_id;
        std::erase_if(after.desktop.windows, [](const sim::Window& w) { return w.live && !sim::process_alive(w.pid); });
        std::erase_if(after.hotkeys.registered, [](const sim::HotkeyReg& h) { return h.pid && !sim::process_alive(h.pid); });
        return settings(std::move(after), before);
    }

    // Every step of the change from the marked start: killed there, started again, everything put back.
    void at_every_step(const std::string& change) {
        for (int k = 1; k < 400; ++k) {
            back_to_start();
            auto code = child(k, change);
            put_everything_back(change + ", killed at step " + std::to_string(k));
            if (HasFailure()) return;
            if (code != killed) {
                EXPECT_EQ(code, 0u) << change << " did not get through";
                return;
            }
        }
        ADD_FAILURE() << change << " never got through";
    }

    // The elevated worker as a process of its own, ended at each of its steps while its caller goes on.
    void worker_at_every_step(const std::string& change) {
        for (int j = 1; j < 100; ++j) {
            back_to_start();
            auto code = child(0, change, j);
            put_everything_back(change + ", worker ended at step " + std::to_string(j));
            if (HasFailure() || code == 0) return;
            EXPECT_EQ(code, 1u) << change << ": the worker's end is answered as an error";
        }
        ADD_FAILURE() << change << ": the worker never got through";
    }

    void scenario(const std::string& change, bool admin) {
        at_every_step(change);
        if (admin && !HasFailure()) worker_at_every_step(change);
    }
};

// One boost and one change of it: "apply" (at its default level), "level" (from the default level to
// another) or "revert" (from the default level).
struct KillEveryBoost : Kill, ::testing::WithParamInterface<std::pair<std::string_view, std::string_view>> {};

TEST_P(KillEveryBoost, AKillAtAnyStepLosesNoOriginal) {
    auto [name, change] = GetParam();
    auto& b = *boost::find(name);
    std::string id(b.id);
    std::uint8_t first = boost::levels(id).empty() ? 0 : boost::default_level(id);
    if (change == "apply") return scenario("apply " + id + " " + std::to_string(first), b.admin);
    ASSERT_TRUE(boost::apply_ids({id}, {}, first ? std::optional<std::uint8_t>(first) : std::nullopt));
    mark_start();
    if (change == "level") return scenario("apply " + id + " " + std::to_string(first == 1 ? 2 : 1), b.admin);
    scenario("revert " + id + " 0", b.admin);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, KillEveryBoost, ::testing::ValuesIn([] {
                             std::vector<std::pair<std::string_view, std::string_view>> cases;
                             for (auto& b : boost::catalogue())
                                 for (std::string_view change : {"apply", "level", "revert"})
                                     if (change != "level" || boost::levels(b.id).size() > 1) cases.emplace_back(b.id, change);
                             return cases;
                         }()),
                         [](const auto& info) { return std::string(info.param.first) + "_" + std::string(info.param.second); });

TEST_F(Kill, KorvModeOnAndOff) {
    // the default picks, with a machine-wide one the page applies through the worker
    ASSERT_FALSE(korv_mode::set_picks({"narvo", "power", "gamemode", "background", "mpo"}));
    mark_start();
    scenario("korv on 0", false);

    ASSERT_TRUE(korv_mode::switch_to(true, korv_mode::Source::page));
    mark_start();
    scenario("korv off 0", false);
}

TEST_F(Kill, AStoppedHelperIsWaitedForWhileItMayStillWrite) {
    // a marked entry of a change the worker makes, whose places are still as they were: the worker may
    // still be running, so it stays until it cannot be any more
    boost::Store s;
    auto orig = boost::originals(*boost::plan("mpo", boost::facts(), {}, 0));
    ASSERT_TRUE(orig);
    s.boosts["mpo"] = boost::Saved{*orig, std::nullopt, 1, 0, std::nullopt, core::ahead::mark("apply", true)};
    ASSERT_FALSE(boost::save(s));
    boost::settle_journal();
    EXPECT_TRUE(boost::load().boosts.at("mpo").in_progress);
    s.boosts["mpo"].in_progress->since -= core::ahead::helper_window;
    ASSERT_FALSE(boost::save(s));
    boost::settle_journal();
    EXPECT_FALSE(boost::load().boosts.count("mpo"));
}

}  // namespace
