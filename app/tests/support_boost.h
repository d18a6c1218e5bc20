// A simulated PC kept in a file of a fresh data folder, so that the elevated worker (the Linux program
// started with --boost-admin) works on the same machine as the test.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/src/boost/admin.h"
#include "platform/os/env.h"
#include "platform/sim/machine.h"
#include "platform/tests/support/testing.h"

namespace boost_testing {

inline std::filesystem::path program() {
    auto dir = os::env("KORVELIN_TEST_BIN");
    return (dir ? std::filesystem::path(*dir) : os::exe_dir()) / "korvelin";
}

struct SimPc : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::ScopedEnv data{"KORVELIN_DATA", dir.path().string()};

    void SetUp() override { start(sim::default_pc()); }
    void TearDown() override {
        sim::reset();
        boost::set_admin_exe(std::nullopt);
        boost::set_admin_timeout(std::chrono::seconds(120));
    }

    void start(sim::Machine m) {
        m.drive = (dir / "drive").string();
        testing_support::write(dir / "sim-machine.json", sim::to_json(m));
        sim::attach(dir / "sim-machine.json");
        boost::set_admin_exe(program());
    }
    static sim::Machine machine() {
        return sim::read([](const sim::Machine& m) { return m; });
    }
    template <class F>
    static void edit(F&& fn) {
        sim::write(std::forward<F>(fn));
    }

    // The settings of the machine as text, for comparing before and after: the logs of what was done
    // (programs started, restore points, card restarts) are left out, and so are empty keys that were
    // created since `before` (Windows keeps a key created for a value when the value is removed again).
    static std::string settings(sim::Machine m, const sim::Machine& before) {
        m.shell.launched.clear();
        m.restore.points.clear();
        m.live.card_restarts.clear();
        for (auto it = m.registry.begin(); it != m.registry.end();) {
            bool created_empty = it->second.values.empty() && !before.registry.count(it->first);
            it = created_empty ? m.registry.erase(it) : std::next(it);
        }
        return sim::to_json(m);
    }
    static std::string settings(const sim::Machine& m) { return settings(m, m); }
};

}  // namespace boost_testing
