// Helpers for the tests of every part of the tree.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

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

// Writes bytes to a file (creating parent folders); for arranging test trees.
void write(const fs::path& path, const std::string& bytes);

}  // namespace testing_support
