/*
 * Gives tests temporary folders, environment changes that undo themselves, fixture bytes and a way
 * to run the test program twice at once. Folders and variables are tied to object lifetime, so
 * they are put back even when an assertion leaves a test early. Child processes are steered
 * through the environment alone: a variable set by the parent is inherited, and the child acts on
 * it when it starts.
 */
#include "platform/tests/support/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/os/env.h"
#include "platform/os/process.h"

namespace testing_support {

namespace {

// A test program started as a child by a process test behaves as the child asks through its
// environment: KORVELIN_TEST_CHILD_SLEEP_MS, then exit with KORVELIN_TEST_CHILD_EXIT.
[[maybe_unused]] const bool child_mode = [] {
    // Without an exit code this is an ordinary test run. The check sits in the initializer of a
    // static, so a child ends there instead of running the tests.
    auto code = os::env("KORVELIN_TEST_CHILD_EXIT");
    if (!code) return false;
    if (auto ms = os::env("KORVELIN_TEST_CHILD_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(*ms)));
    std::exit(std::stoi(*code));
}();

}  // namespace

TempDir::TempDir() {
    static std::atomic<unsigned> n{0};
    std::random_device rd;
    // Process id, counter and random number together keep apart parallel programs, several folders
    // within one test, and leftovers of an earlier process that had the same id.
    path_ = fs::temp_directory_path() /
            ("korvelin-test-" + std::to_string(os::process_id()) + "-" + std::to_string(n++) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
}

TempDir::TempDir(const std::string& fixed_name) : path_(fs::temp_directory_path() / fixed_name) {
    std::error_code ec;
    fs::remove_all(path_, ec);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken rights away from the folder, which would stop its removal, so the
    // owner's are added back first. Errors go to ec because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void set_env(const std::string& name, const std::optional<std::string>& value) { os::set_env(name, value); }

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // Must be read before the new value is set. If the variable was unset, old_ stays empty and
    // the destructor unsets it again.
    old_ = os::env(name_);
    set_env(name_, value);
}

ScopedEnv::~ScopedEnv() { set_env(name_, old_); }

std::string fixture(const std::string& relative) {
    std::ifstream f(fs::path(KORVELIN_SOURCE_DIR) / relative, std::ios::binary);
    if (!f) throw std::runtime_error("missing fixture " + relative);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

void run_two_copies() {
    os::Result<os::proc::Exit> results[2];
    std::thread runs[2];
    for (int i = 0; i < 2; ++i)
        runs[i] = std::thread([&, i] {
            // Each thread writes only its own slot, and i is captured by value because the loop
            // goes on changing it.
            results[i] = os::proc::run({os::exe_path(), {}, "open", true}, std::chrono::seconds(300), true);
        });
    // Both threads are joined before any check: a failing ASSERT returns from the function, and
    // destroying a thread that is still joinable ends the program.
    for (auto& t : runs) t.join();
    for (auto& r : results) {
        ASSERT_TRUE(r) << r.error().text();
        ASSERT_TRUE(r->finished);
        EXPECT_EQ(r->code, 0u);
    }
}

}  // namespace testing_support
