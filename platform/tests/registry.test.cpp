// Contract of the registry seam: the same cases run against the simulated PC (Linux) and against the
// real registry under Wine.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/os/env.h"
#include "platform/os/registry.h"

namespace reg = os::reg;
using reg::Root;

namespace {

// Each run works under a key named for its process id, so two test programs running at once never
// see each other's values. gtest builds a new fixture for each test and TearDown deletes the whole
// key, so every test starts without it.
struct RegistryContract : ::testing::Test {
    std::string base = "Software\\KorvelinContract\\" + std::to_string(os::process_id());
    // The result is dropped because the key may never have been made, for instance when a test
    // fails before its first write.
    void TearDown() override { (void)reg::remove_key(Root::hkcu, base); }
};

// Type and raw bytes are compared first, then the typed readers are tried on what was stored, so a
// fault in storing shows up apart from a fault in decoding.
TEST_F(RegistryContract, EachValueTypeRoundTripsByteForByte) {
    struct Case {
        const char* name;
        reg::Value value;
    };
    // The edges are an empty binary, text outside ASCII, and the empty name, which stands for the
    // key's default value.
    const Case cases[] = {
        {"Dword", reg::dword(0xDEADBEEF)},
        {"Qword", reg::qword(0x0123456789ABCDEFull)},
        {"Text", reg::sz("Grüße ✓")},
        {"Expand", reg::sz("%SystemRoot%\\x", reg::type::expand_sz)},
        {"Binary", reg::binary({0, 1, 2, 254, 255})},
        {"EmptyBinary", reg::binary({})},
        {"Multi", reg::multi_sz({"one", "two"})},
        {"", reg::sz("default value")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(reg::set(Root::hkcu, base, c.name, c.value));
        auto back = reg::get(Root::hkcu, base, c.name);
        // An assertion rather than an expectation, since the next lines dereference the result.
        ASSERT_TRUE(back) << back.error().text();
        EXPECT_EQ(back->type, c.value.type);
        EXPECT_EQ(back->data, c.value.data);
    }
    EXPECT_EQ(reg::as_dword(*reg::get(Root::hkcu, base, "Dword")), 0xDEADBEEFu);
    EXPECT_EQ(reg::as_qword(*reg::get(Root::hkcu, base, "Qword")), 0x0123456789ABCDEFull);
    EXPECT_EQ(reg::as_text(*reg::get(Root::hkcu, base, "Text")), "Grüße ✓");
    // The variable comes back unexpanded: reading returns the stored text, not the folder it
    // refers to.
    EXPECT_EQ(reg::as_text(*reg::get(Root::hkcu, base, "Expand")), "%SystemRoot%\\x");
    EXPECT_EQ(reg::as_multi(*reg::get(Root::hkcu, base, "Multi")), (std::vector<std::string>{"one", "two"}));
}

TEST_F(RegistryContract, AbsentValuesAndKeysAreNotFound) {
    // Runs before anything is created, so the base key is missing too, not just the last part of
    // the path.
    auto missing_key = reg::get(Root::hkcu, base + "\\Nope", "X");
    ASSERT_FALSE(missing_key);
    EXPECT_TRUE(os::not_found(missing_key.error()));
    // With the key in place, only the value is missing, and the error must then be exactly
    // FILE_NOT_FOUND.
    ASSERT_TRUE(reg::create_key(Root::hkcu, base));
    auto missing_value = reg::get(Root::hkcu, base, "X");
    ASSERT_FALSE(missing_value);
    EXPECT_EQ(missing_value.error().code, os::FILE_NOT_FOUND);
    // Removing a value that isn't there reports failure rather than passing silently.
    EXPECT_FALSE(reg::remove_value(Root::hkcu, base, "X"));
    EXPECT_FALSE(reg::get_dword(Root::hkcu, base, "X"));
}

TEST_F(RegistryContract, NamesCompareIgnoringCase) {
    ASSERT_TRUE(reg::set(Root::hkcu, base, "MixedCase", reg::dword(7)));
    EXPECT_EQ(reg::get_dword(Root::hkcu, base, "mixedcase"), 7u);
    // Writing under another spelling replaces the first value: the key still holds one name, and
    // the first spelling now reads 8 instead of 7.
    ASSERT_TRUE(reg::set(Root::hkcu, base, "MIXEDCASE", reg::dword(8)));
    auto names = reg::value_names(Root::hkcu, base);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->size(), 1u);
    EXPECT_EQ(reg::get_dword(Root::hkcu, base, "MixedCase"), 8u);
}

TEST_F(RegistryContract, RemoveValueLeavesOthers) {
    ASSERT_TRUE(reg::set(Root::hkcu, base, "A", reg::dword(1)));
    ASSERT_TRUE(reg::set(Root::hkcu, base, "B", reg::dword(2)));
    ASSERT_TRUE(reg::remove_value(Root::hkcu, base, "A"));
    EXPECT_FALSE(reg::get(Root::hkcu, base, "A"));
    EXPECT_EQ(reg::get_dword(Root::hkcu, base, "B"), 2u);
}

TEST_F(RegistryContract, SubkeysAndRecursiveRemove) {
    // Only the deepest key is asked for; its parent One is made on the way, as the listing below
    // shows.
    ASSERT_TRUE(reg::create_key(Root::hkcu, base + "\\One\\Deep"));
    // Setting a value creates its key, so Two needs no create_key of its own.
    ASSERT_TRUE(reg::set(Root::hkcu, base + "\\Two", "V", reg::dword(1)));
    auto subs = reg::subkeys(Root::hkcu, base);
    ASSERT_TRUE(subs);
    // Sorted first, so the test doesn't depend on the order in which subkeys are listed.
    std::sort(subs->begin(), subs->end());
    EXPECT_EQ(*subs, (std::vector<std::string>{"One", "Two"}));
    ASSERT_TRUE(reg::remove_key(Root::hkcu, base + "\\One"));
    EXPECT_FALSE(reg::key_exists(Root::hkcu, base + "\\One\\Deep"));
    EXPECT_FALSE(reg::key_exists(Root::hkcu, base + "\\One"));
    EXPECT_TRUE(reg::key_exists(Root::hkcu, base + "\\Two"));
}

// Only reads, because this is the machine's own key and not one the test may change.
TEST(RegistryMachine, WindowsVersionKeyIsReadable) {
    auto name = reg::get_text(Root::hklm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber");
    ASSERT_TRUE(name);
    EXPECT_FALSE(name->empty());
}

TEST(RegistryDecode, MalformedValuesDecodeToNothing) {
    EXPECT_FALSE(reg::as_dword(reg::Value{reg::type::dword, {1, 2, 3}}));
    // Four bytes are the right length, yet the type is binary: as_dword wants both type and size
    // to match.
    EXPECT_FALSE(reg::as_dword(reg::binary({1, 2, 3, 4})));
    EXPECT_FALSE(reg::as_text(reg::dword(1)));
    // a text without its terminating NUL still decodes
    EXPECT_EQ(reg::as_text(reg::Value{reg::type::sz, {'h', 0, 'i', 0}}), "hi");
    // an odd trailing byte is ignored
    EXPECT_EQ(reg::as_text(reg::Value{reg::type::sz, {'h', 0, 'i'}}), "h");
}

}  // namespace
