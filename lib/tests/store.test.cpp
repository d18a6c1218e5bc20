// The temporaries of killed saves swept from the data folder.
#include "lib/config/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/tests/support/testing.h"

namespace {

TEST(StoreTemporaries, OwnerOfTheName) {
    struct Case {
        const char* name;
        std::optional<unsigned long> pid;
    };
    // An owned name is a non-empty file name, a dot, the process id, a dash, a number and ".tmp"
    // at the very end. If either number is missing or the id holds a non-digit, the name has no
    // owner.
    const Case cases[] = {
        {"boosts.json.4412-0.tmp", 4412},
        {"sim-machine.json.77-12.tmp", 77},
        {"photo.png.9-3.tmp", 9},
        {"boosts.json.tmp", std::nullopt},         // the old fixed name: not one of these
        {"boosts.json.4412-.tmp", std::nullopt},
        {"boosts.json.-0.tmp", std::nullopt},
        {"boosts.json.44x2-0.tmp", std::nullopt},
        {"boosts.json.4412-0.tmp.bak", std::nullopt},
        {".4412-0.tmp", std::nullopt},
        {"boosts.json.44123456789-0.tmp", std::nullopt},  // more digits than any process id
        {"Korvelin_Setup_0.5.0.part", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(store::temporary_owner(c.name), c.pid) << c.name;
}

TEST(StoreTemporaries, OnlyThoseOfProcessesThatAreGoneAreSwept) {
    testing_support::TempDir dir;
    // an id no process has on either system (Windows numbers processes in fours, Linux below 2^22)
    auto gone = std::to_string(4294967292ul);
    // The sweep below is expected to remove files under this id, so the test stops here if a
    // process has it.
    ASSERT_FALSE(os::process_running(4294967292ul));
    // The test's own process is certainly running, so a temporary with its id must survive.
    auto alive = std::to_string(os::process_id());
    for (auto* name : {"narvo.json", "boosts.json", "app.json"})
        testing_support::write(dir / (std::string(name) + "." + gone + "-0.tmp"), "{\"half\":");
    testing_support::write(dir / ("boosts.json." + alive + "-3.tmp"), "a save in flight");
    testing_support::write(dir / "boosts.json", "{}");
    testing_support::write(dir / "notes.tmp", "not ours");
    // A folder stays even though its name matches and its process is gone.
    std::filesystem::create_directory(dir / ("folder." + gone + "-1.tmp"));

    // Only the three files written under the unused id count.
    EXPECT_EQ(store::sweep_temporaries(dir.path()), 3u);
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"boosts.json", "boosts.json." + alive + "-3.tmp", "folder." + gone + "-1.tmp",
                                              "notes.tmp"}));
    // A folder that does not exist counts as nothing to sweep, not as a failure.
    EXPECT_EQ(store::sweep_temporaries(dir.path() / "missing"), 0u);
}

}  // namespace
