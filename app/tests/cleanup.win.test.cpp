// The clean-up over the real Windows file system (under Wine in CI): a temporary tree with old and new
// files, a read-only file, a file another handle holds open without delete sharing, nested folders and,
// where the system can make one, a directory link pointing outside.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/src/cleanup/cleanup.h"
#include "app/src/main/modes.h"
#include "lib/config/store.h"
#include "platform/os/files.h"
#include "platform/os/json.h"
#include "platform/os/walk.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

constexpr std::int64_t HOUR = 36'000'000'000ll;

FILETIME ft(std::uint64_t t) { return FILETIME{DWORD(t), DWORD(t >> 32)}; }

// Sets both the creation and the last-write time of a file or folder to `hours` before now.
void age(const fs::path& p, double hours) {
    HANDLE h = ::CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << p;
    auto t = ft(std::uint64_t(std::int64_t(os::walk::now()) - std::int64_t(hours * double(HOUR))));
    EXPECT_TRUE(::SetFileTime(h, &t, nullptr, &t)) << p;
    ::CloseHandle(h);
}

fs::path file(const fs::path& p, std::size_t size, double hours) {
    testing_support::write(p, std::string(size, 'x'));
    if (hours != 0) age(p, hours);
    return p;
}

bool present(const fs::path& p) { return ::GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

struct Tree : ::testing::Test {
    TempDir base;
    fs::path local = base / "Local";
    fs::path temp = local / "Temp";
    fs::path crash = local / "CrashDumps";
    ScopedEnv env{"LOCALAPPDATA", local.string()};

    void SetUp() override {
        fs::create_directories(temp);
        fs::create_directories(crash);
    }
    void TearDown() override {
        // let the temporary folder go
        for (auto& e : fs::recursive_directory_iterator(base.path(), fs::directory_options::skip_permission_denied))
            ::SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
};

TEST_F(Tree, ClearingTempRemovesOnlyWhatTheRulesAllow) {
    TempDir outside;
    file(outside / "dir" / "precious.txt", 7, 1000);
    // a directory link inside Temp, when the system can make one (Wine reports success and makes none)
    ::CreateSymbolicLinkW((temp / "link-out").c_str(), (outside / "dir").c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    bool linked = present(temp / "link-out");

    file(temp / "old.log", 100, 25);
    file(temp / "fresh.tmp", 20, 0);
    file(temp / "future.tmp", 30, -5);
    auto ro = file(temp / "readonly.tmp", 40, 48);
    ASSERT_TRUE(::SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY));
    auto held = file(temp / "held.tmp", 50, 48);
    file(temp / "nested" / "a" / "b" / "deep.bin", 300, 30);
    file(temp / "nested" / "keep" / "fresh.bin", 5, 0);
    fs::create_directories(temp / "nested" / "young");
    for (auto* d : {"nested\\a\\b", "nested\\a", "nested\\keep", "nested"}) age(temp / d, 26);

    // another program has the file open and does not share delete
    HANDLE h = ::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    auto scan = cleanup::scan();
    ASSERT_EQ(scan.items[0].id, "temp");
    EXPECT_EQ(scan.items[0].sum.bytes, 100u + 40 + 50 + 300);
    EXPECT_EQ(scan.items[0].sum.files, 4u);

    auto done = cleanup::clear(std::vector<std::string>{"temp"});
    ::CloseHandle(h);
    EXPECT_EQ(done.bytes, 400u);
    EXPECT_EQ(done.files, 2u);
    EXPECT_EQ(done.skipped, 2u);

    const std::pair<const char*, bool> after[] = {
        {"old.log", false},        {"fresh.tmp", true},          {"future.tmp", true},
        {"readonly.tmp", true},    {"held.tmp", true},           {"nested\\a\\b\\deep.bin", false},
        {"nested\\a", false},      {"nested\\keep\\fresh.bin", true}, {"nested\\young", true},
        {"nested", true},
    };
    for (auto& [rel, stays] : after) EXPECT_EQ(present(temp / rel), stays) << rel;
    EXPECT_TRUE(present(temp));
    EXPECT_EQ(*os::read_file(outside / "dir" / "precious.txt"), "xxxxxxx");
    if (linked) {
        EXPECT_TRUE(present(temp / "link-out"));
    } else {
        std::printf("note: this system made no symbolic link; the link case ran on the simulated PC only\n");
    }
}

TEST_F(Tree, CrashDumpsOfAnyAgeGo) {
    file(crash / "game.exe.1.dmp", 4096, 0);
    file(crash / "later.dmp", 10, -3);
    auto done = cleanup::clear(std::vector<std::string>{"crash"});
    EXPECT_EQ(done.bytes, 4096u);
    EXPECT_EQ(done.files, 1u);
    EXPECT_FALSE(present(crash / "game.exe.1.dmp"));
    EXPECT_TRUE(present(crash / "later.dmp"));
    EXPECT_TRUE(present(crash));
}

TEST_F(Tree, SeamReportsEntriesAndDeletesOnlyPlainFiles) {
    file(temp / "a.bin", 12345, 2);
    fs::create_directories(temp / "sub" / "inner");
    auto list = os::walk::list(temp);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    for (auto& e : *list) {
        if (e.name == "a.bin") {
            EXPECT_EQ(e.size, 12345u);
            EXPECT_FALSE(e.attributes & os::walk::DIRECTORY);
            auto age_h = double(os::walk::now() - e.written) / double(HOUR);
            EXPECT_NEAR(age_h, 2.0, 0.1);
        } else {
            EXPECT_EQ(e.name, "sub");
            EXPECT_TRUE(e.attributes & os::walk::DIRECTORY);
        }
    }
    auto real = os::walk::canonical(temp / "sub" / "inner" / "..");
    ASSERT_TRUE(real);
    EXPECT_EQ(real->filename(), "sub");
    EXPECT_FALSE(os::walk::delete_file(temp / "sub"));  // a folder is not a file
    EXPECT_FALSE(os::walk::remove_dir(temp / "sub"));   // not empty
    EXPECT_TRUE(present(temp / "sub" / "inner"));
    EXPECT_TRUE(os::walk::delete_file(*os::walk::canonical(temp) / "a.bin"));
    EXPECT_FALSE(present(temp / "a.bin"));
    auto missing = os::walk::delete_file(*os::walk::canonical(temp) / "a.bin");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(os::not_found(missing.error()));
}

// The seam reads a file's times again on its own handle, and removes folders through one.
TEST_F(Tree, DeletingChecksTheEntryAgainNotTheScan) {
    auto root = *os::walk::canonical(temp);
    auto cut = os::walk::now() - std::uint64_t(24 * HOUR);
    auto young = file(root / "young.log", 10, 1);  // written after the scan's cut-off
    auto old = file(root / "old.log", 10, 48);
    auto r = os::walk::delete_file(young, cut);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(present(young));
    EXPECT_TRUE(os::walk::delete_file(old, cut));
    EXPECT_FALSE(present(old));

    fs::create_directories(root / "empty");
    fs::create_directories(root / "full");
    file(root / "full" / "keep.txt", 1, 48);
    EXPECT_FALSE(os::walk::remove_dir(root / "full"));
    EXPECT_TRUE(present(root / "full" / "keep.txt"));
    EXPECT_FALSE(os::walk::remove_dir(root / "young.log"));  // a file is not a folder
    EXPECT_TRUE(present(root / "young.log"));
    ASSERT_TRUE(os::walk::remove_dir(root / "empty"));
    EXPECT_FALSE(present(root / "empty"));
}

// What Korvelin.exe --scan writes: the scan as pretty JSON, here through the mode's own function.
TEST_F(Tree, ScanReportIsValidJson) {
    file(temp / "old.log", 100, 30);
    auto text = shell::modes::scan();
    ASSERT_TRUE(os::write_replace(base / "out.json", text));
    auto j = os::json::read(*os::read_file(base / "out.json"));
    ASSERT_TRUE(j);
    ASSERT_EQ((*j)["items"].size(), 3u);
    EXPECT_EQ((*j)["items"][0]["id"], "temp");
    EXPECT_EQ((*j)["items"][0]["sum"]["bytes"], 100);
    EXPECT_EQ((*j)["items"][1]["id"], "bin");
    EXPECT_EQ((*j)["items"][2]["id"], "crash");
    EXPECT_TRUE((*j)["drives"].is_array());
    for (auto& d : (*j)["drives"]) {
        EXPECT_EQ(d["letter"].get<std::string>().size(), 2u);
        EXPECT_TRUE(d["spinning"].is_null() || d["spinning"].is_boolean());
    }
    EXPECT_EQ(text, store::pretty(*j));
}

// The bin is touched only when ticked; a test never empties a bin that holds anything.
TEST_F(Tree, EmptyRecycleBinAnswersZeros) {
    if (cleanup::recycle_bin().files != 0) GTEST_SKIP() << "this PC's Recycle Bin holds files";
    auto done = cleanup::clear(std::vector<std::string>{"bin"});
    EXPECT_EQ(done.bytes + done.files + done.skipped, 0u);
}

}  // namespace
