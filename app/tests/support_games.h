// A simulated PC with the games installed: a fresh drive and data folder, the environment a Windows
// program finds, Steam's registry values, and the games' settings files as sim/games_pc.cpp lays them out.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/os/files.h"
#include "platform/sim/games_pc.h"
#include "platform/sim/machine.h"
#include "platform/tests/support/testing.h"

namespace games_testing {

namespace fs = std::filesystem;

struct GamesPc : ::testing::Test {
    testing_support::TempDir dir;
    fs::path drive = dir.path() / "drive";
    fs::path d_drive = dir.path() / "drive-D";
    fs::path user = drive / "Users" / "Player";
    fs::path local = user / "AppData" / "Local";
    fs::path roaming = user / "AppData" / "Roaming";
    fs::path documents = user / "Documents";
    fs::path saved_games = user / "Saved Games";
    fs::path steam = drive / "Program Files (x86)" / "Steam";
    fs::path data = dir.path() / "data";
    testing_support::ScopedEnv data_env{"KORVELIN_DATA", data.string()};
    testing_support::ScopedEnv local_env{"LOCALAPPDATA", local.string()};
    testing_support::ScopedEnv roaming_env{"APPDATA", roaming.string()};
    testing_support::ScopedEnv profile_env{"USERPROFILE", user.string()};

    void SetUp() override {
        auto m = sim::default_pc();
        m.drive = drive.string();
        sim::reset(m);
        sim::furnish_games(m);
    }
    void TearDown() override { sim::reset(); }

    template <class F>
    static void edit(F&& fn) {
        sim::write(std::forward<F>(fn));
    }

    // Every file below the two drives and the data folder with its bytes: what "nothing changed" compares.
    static std::map<std::string, std::string> tree(const fs::path& root) {
        std::map<std::string, std::string> out;
        std::error_code ec;
        if (!fs::exists(root, ec)) return out;
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            auto rel = fs::relative(it->path(), root).generic_string();
            if (it->is_symlink())
                out[rel] = "link to " + fs::read_symlink(it->path()).string();
            else if (it->is_directory())
                out[rel + "/"] = "";
            else if (auto bytes = os::read_file(it->path()))
                out[rel] = *bytes;
            else
                out[rel] = "unreadable: " + bytes.error().text();
        }
        return out;
    }
    std::map<std::string, std::string> everything() const {
        auto all = tree(drive);
        for (auto& [k, v] : tree(d_drive)) all["D:/" + k] = v;
        for (auto& [k, v] : tree(data))
            if (k != "games.lock") all["data/" + k] = v;
        return all;
    }
};

}  // namespace games_testing
