// Helpers for the tests of every part of the tree.
#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace testing_support {

namespace fs = std::filesystem;

// A fresh empty folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    // A folder of this name in the temporary folder, emptied first. Death tests run the test again in a
    // new process (always so on Windows), which must find the same folder; the dying one removes nothing.
    explicit TempDir(const std::string& fixed_name);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Sets (or with nothing, unsets) an environment variable for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

void set_env(const std::string& name, const std::optional<std::string>& value);

// Bytes of a test fixture file, path relative to the source tree ("lib/tests/data/x.png").
std::string fixture(const std::string& relative);

// Runs this test program twice at the same time, hidden, with the current environment (the child does
// its work when it sees the variable its test set, then exits), and expects both to end with 0.
void run_two_copies();

// Writes bytes to a file (creating parent folders); for arranging test trees.
void write(const fs::path& path, const std::string& bytes);

// Waits until `pred` holds, looking every 10 ms; false when it still does not after `limit`.
template <class F>
bool eventually(F&& pred, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace testing_support
