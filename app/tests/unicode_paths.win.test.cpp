// Folders and files whose names are not in the system's code page (run under Wine in CI): the real
// program's headless modes with such a data folder and report path, and the state files in such a data
// folder, each under exactly its own name.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app/src/boost/journal.h"
#include "lib/config/config.h"
#include "lib/config/store.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/json.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/tests/support/testing.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;
namespace fs = std::filesystem;

// letters of three scripts and a dash no ANSI code page has together
constexpr char data_name[] = "Daten für Zoë – データ";

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(os::utf8_of(it->path().filename()));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(UnicodePaths, HeadlessModesOfTheProgram) {
    auto bin = os::env("KORVELIN_TEST_BIN");
    if (!bin) GTEST_SKIP() << "KORVELIN_TEST_BIN not set";
    TempDir d;
    auto data = d.path() / os::path_of(data_name);
    ASSERT_TRUE(os::create_dirs(data));
    ScopedEnv e("KORVELIN_DATA", os::utf8_of(data));
    auto reports = d.path() / os::path_of("Berichte Ärger");
    ASSERT_TRUE(os::create_dirs(reports));
    const struct {
        const char* mode;
        const char* file;
        const char* key;  // a member every answer of the mode has
    } cases[] = {
        {"--report", "Überblick – Łódź.json", "checks"},
        {"--scan", "スキャン é.json", "items"},
    };
    for (auto& c : cases) {
        auto out = reports / os::path_of(c.file);
        os::proc::Launch l{.exe = os::path_of(*bin) / "Korvelin.exe", .args = {c.mode, os::utf8_of(out)}, .hidden = true};
        auto r = os::proc::run(l, std::chrono::seconds(120), true);
        ASSERT_TRUE(r) << r.error().text();
        ASSERT_TRUE(r->finished) << c.mode;
        EXPECT_EQ(r->code, 0u) << c.mode;
        auto text = os::read_file(out);
        ASSERT_TRUE(text) << c.mode << " wrote no " << c.file << "; the folder has: "
                          << testing::PrintToString(names_in(reports));
        auto j = os::json::read(*text);
        ASSERT_TRUE(j && j->is_object()) << *text;
        EXPECT_TRUE(j->contains(c.key)) << *text;
    }
    EXPECT_EQ(names_in(reports), (std::vector<std::string>{"Überblick – Łódź.json", "スキャン é.json"}));
    EXPECT_FALSE(fs::exists(data / "crash.txt"));

    // a report into a folder that is not there: 1, and nothing made
    auto missing = reports / os::path_of("fehlt ø") / "r.json";
    os::proc::Launch l{.exe = os::path_of(*bin) / "Korvelin.exe", .args = {"--report", os::utf8_of(missing)}, .hidden = true};
    auto r = os::proc::run(l, std::chrono::seconds(120), true);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->code, 1u);
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

TEST(UnicodePaths, StateFilesInTheDataFolder) {
    TempDir d;
    auto data = d.path() / os::path_of(data_name);
    ScopedEnv e("KORVELIN_DATA", os::utf8_of(data));
    ASSERT_EQ(config::dir(), data);

    // the companion's look: saved, read back, and an unreadable one kept aside beside it
    config::Config look;
    look.bg = "dusk";
    ASSERT_TRUE(config::save(look, config::dir()));
    EXPECT_EQ(config::load().bg, "dusk");
    ASSERT_TRUE(os::write_replace(data / "narvo.json", "{ \"bg\": \"dusk\", oops"));
    auto readable = [](std::string_view t) { return config::parse(t).has_value(); };
    ASSERT_TRUE(store::save(data, "narvo.json", config::to_text(look), readable));
    auto names = names_in(data);
    ASSERT_EQ(names.size(), 2u) << testing::PrintToString(names);
    EXPECT_TRUE(names[0] == "narvo.json" && names[1].starts_with("narvo.json.bad-")) << testing::PrintToString(names);
    EXPECT_EQ(*os::read_file(data / os::path_of(names[1])), "{ \"bg\": \"dusk\", oops");

    // the boosts' journal: a damaged one is named in the note, then kept aside by the next save
    ASSERT_TRUE(os::write_replace(data / "boosts.json", "{\"version\": 1, \"boosts\": [ truncated"));
    EXPECT_NE(boost::journal_note().find("could not read boosts.json"), std::string::npos);
    ASSERT_TRUE(boost::save(boost::Store{}));
    auto note = boost::journal_note();
    EXPECT_NE(note.find("It is kept as boosts.json.bad-"), std::string::npos) << note;
    auto after = names_in(data);
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](auto& n) { return n.starts_with("boosts.json"); }), 2)
        << testing::PrintToString(after);
}

}  // namespace
