// The Boost profile file in the real Documents folder of the current Windows user (under Wine in CI):
// the folder Windows names, the Korvelin folder made on the first save, the file replaced on the next.
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "app/src/shell/profile.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fs = std::filesystem;

TEST(ProfileWindowsFile, SavedInTheUsersDocumentsAndReadBack) {
    testing_support::TempDir base;
    testing_support::ScopedEnv data{"KORVELIN_DATA", (base / "data").string()};

    // the folder the older shell call names is the one the profile goes to
    wchar_t docs[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, docs), S_OK);
    auto path = shell::profile_path();
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, fs::path(docs) / "Korvelin" / "korvelin-profile.json");

    // leave the user's folder as it was
    bool had_folder = fs::exists(path->parent_path());
    auto old = os::read_file(*path);
    struct Restore {
        fs::path file;
        bool had_folder;
        std::optional<std::string> old;
        ~Restore() {
            std::error_code ec;
            if (old) (void)testing_support::write(file, *old);
            else fs::remove(file, ec);
            if (!had_folder) fs::remove_all(file.parent_path(), ec);
        }
    } restore{*path, had_folder, old ? std::optional(*old) : std::nullopt};
    if (!had_folder) {
        auto missing = shell::read_profile();
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error(), "There is no saved profile at " + os::utf8_of(*path) + " yet.");
    }

    auto saved = shell::save_profile();
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, os::utf8_of(*path));
    auto text = shell::read_profile();
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, shell::export_profile());
    EXPECT_TRUE(shell::parse_profile(*text));

    // saved again: replaced, the same path, nothing else left in the folder
    EXPECT_EQ(shell::save_profile(), saved);
    EXPECT_EQ(shell::read_profile(), text);
    if (!had_folder) {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(path->parent_path())) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"korvelin-profile.json"});
    }
}

}  // namespace
