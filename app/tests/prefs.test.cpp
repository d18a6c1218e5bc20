// app.json: the lenient reader's table, the exact pretty layout, and load/save in a real data folder.
#include "app/src/core/prefs.h"

#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Checks how preferences text becomes a core::Prefs and goes back to text, first in memory and
// then through app.json on disk. The reader test feeds literal strings to parse_prefs, and the
// layout test compares the output of prefs_text byte for byte. The PrefsFile fixture then points
// KORVELIN_DATA at a folder inside a temporary one and goes through load_prefs and save_prefs. A
// text is accepted whole or not at all: one key of the wrong type gives no result, and loading
// such a file answers with the defaults.
TEST(Prefs, LenientReader) {
    struct Case {
        std::string text;
        std::optional<std::pair<bool, json>> want;  // nothing: the file gives the defaults
    };
    // Keys are case-sensitive and unknown ones are skipped, so `"MUTE":"no"` neither sets mute nor
    // counts as a repeat of it. An array is read by position, mute and then pc: `[true,{"a":1}]`
    // gives mute true with that object, while a third element is refused.
    const Case cases[] = {
        {R"({"pc":[1,2]})", {{false, json::array({1, 2})}}},
        {R"({"mute":true})", {{true, nullptr}}},
        {R"({})", {{false, nullptr}}},
        {R"({"pc":{"cpu":"x"},"mute":true})", {{true, json{{"cpu", "x"}}}}},
        {R"({"mute":false,"pc":null})", {{false, nullptr}}},
        {R"({"mute":true,"theme":{"deep":[1,{"x":null}]},"MUTE":"no"})", {{true, nullptr}}},
        {"{\"mute\":true} \t\r\n", {{true, nullptr}}},
        {R"([true,{"a":1}])", {{true, json{{"a", 1}}}}},
        {R"([true])", {{true, nullptr}}},
        {R"([])", {{false, nullptr}}},
        {R"({"pc":{"a":1,"a":2}})", {{false, json{{"a", 2}}}}},  // inside `pc` the last one wins
        // the defaults
        {R"({"mute":"yes"})", std::nullopt},
        {R"({"mute":null})", std::nullopt},
        {R"({"mute":1})", std::nullopt},
        {R"({"mute":true,"mute":false})", std::nullopt},
        {R"({"pc":1,"pc":2})", std::nullopt},
        {R"([true,1,2])", std::nullopt},
        {R"(["yes"])", std::nullopt},
        {R"({"mute":true} x)", std::nullopt},
        {R"({"mute":true},)", std::nullopt},
        {R"({"mute":true,})", std::nullopt},
        {"\xEF\xBB\xBF{\"mute\":true}", std::nullopt},
        {"{\"pc\":\"\xFF\"}", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"\"text\"", std::nullopt},
        {"", std::nullopt},
    };
    for (auto& c : cases) {
        auto p = core::parse_prefs(c.text);
        // ASSERT, because the lines below dereference both optionals; the `continue` then covers
        // the cases where both are empty.
        ASSERT_EQ(p.has_value(), c.want.has_value()) << c.text;
        if (!p) continue;
        EXPECT_EQ(p->mute, c.want->first) << c.text;
        EXPECT_EQ(p->pc, c.want->second) << c.text;
    }
}

TEST(Prefs, PrettyLayout) {
    EXPECT_EQ(core::prefs_text({}), "{\n  \"mute\": false,\n  \"pc\": null\n}");
    core::Prefs p{true, json::parse(R"({"cpu":"Ryzen 7 \"X3D\"","gpus":[],"drives":[{"name":"C:","ssd":true}],"é":{}})")};
    EXPECT_EQ(core::prefs_text(p),
              "{\n"
              "  \"mute\": true,\n"
              "  \"pc\": {\n"
              "    \"cpu\": \"Ryzen 7 \\\"X3D\\\"\",\n"
              "    \"gpus\": [],\n"
              "    \"drives\": [\n"
              "      {\n"
              "        \"name\": \"C:\",\n"
              "        \"ssd\": true\n"
              "      }\n"
              "    ],\n"
              "    \"é\": {}\n"
              "  }\n"
              "}");
}

class PrefsFile : public ::testing::Test {
protected:
    // The order of these members matters: `data` is built from `tmp` and `env` from `data`, and
    // destruction runs the other way round.
    TempDir tmp;
    fs::path data = tmp / "nested" / "data";
    ScopedEnv env{"KORVELIN_DATA", data.string()};
};

TEST_F(PrefsFile, MissingFolderGivesDefaultsAndSaveCreatesIt) {
    auto p = core::load_prefs();
    EXPECT_FALSE(p.mute);
    EXPECT_TRUE(p.pc.is_null());
    ASSERT_TRUE(core::save_prefs({true, json::array({1, 2})}));
    EXPECT_EQ(*os::read_file(data / "app.json"), "{\n  \"mute\": true,\n  \"pc\": [\n    1,\n    2\n  ]\n}");
    auto back = core::load_prefs();
    EXPECT_TRUE(back.mute);
    EXPECT_EQ(back.pc, json::array({1, 2}));
    // nothing but the file itself is left behind
    int n = 0;
    // The comma expression casts `e` to void only to mark it as used; the loop just counts the
    // entries.
    for (auto& e : fs::directory_iterator(data)) (void)e, ++n;
    EXPECT_EQ(n, 1);
}

TEST_F(PrefsFile, AnUnreadableFileGivesDefaultsAndIsKeptAsideBySave) {
    testing_support::write(data / "app.json", R"({"mute":"yes","pc":["my notes"]})");
    // Only mute has a wrong type, yet the whole text is refused.
    EXPECT_FALSE(core::load_prefs().mute);
    ASSERT_TRUE(core::save_prefs({true, nullptr}));
    EXPECT_EQ(*os::read_file(data / "app.json"), "{\n  \"mute\": true,\n  \"pc\": null\n}");
    bool kept = false;
    // The end of the kept file's name is not fixed here, so it is found by its prefix and
    // recognised by holding the old text unchanged.
    for (auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().starts_with("app.json.bad-"))
            kept = *os::read_file(e.path()) == R"({"mute":"yes","pc":["my notes"]})";
    EXPECT_TRUE(kept);
}

TEST_F(PrefsFile, AFailedSaveIsTheSystemsText) {
    // the data folder's place is taken by a file
    testing_support::write(tmp / "nested", "not a folder");
    // `nested` is the parent of the data folder, so with a file in its place neither the folder
    // nor app.json can be created.
    auto r = core::save_prefs({true, nullptr});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(" (os error "), std::string::npos) << r.error();
}

}  // namespace
