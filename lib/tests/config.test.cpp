// The companion settings file narvo.json and the data folder.
#include "lib/config/config.h"

#include <gtest/gtest.h>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/tests/support/testing.h"

using config::Config;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// The expected bytes of a saved default record: two-space indent, keys in this order, an empty
// list on one line and no line break at the end. A change to the writer's layout or to a default
// shows up against it.
const std::string default_text =
    "{\n"
    "  \"bg\": \"black\",\n"
    "  \"clk\": \"off\",\n"
    "  \"mid\": \"cat\",\n"
    "  \"dim\": 100,\n"
    "  \"rgb\": \"#ff7a1a\",\n"
    "  \"spd\": \"classic\",\n"
    "  \"size\": \"m\",\n"
    "  \"text\": false,\n"
    "  \"photo\": false,\n"
    "  \"ball\": true,\n"
    "  \"h24\": false,\n"
    "  \"cover\": []\n"
    "}";

// The program's own variable is used as given, even when relative, and beats LOCALAPPDATA. That
// one gets a subfolder added, and its trailing slash makes no difference; with neither set, the
// temporary folder serves.
TEST(ConfigDir, ResolutionOrder) {
    {
        ScopedEnv a("KORVELIN_DATA", "relative/data");
        ScopedEnv b("LOCALAPPDATA", "/x/local");
        EXPECT_EQ(config::dir(), std::filesystem::path("relative/data"));
    }
    {
        ScopedEnv a("KORVELIN_DATA", "");
        EXPECT_EQ(config::dir(), std::filesystem::path(""));
    }
    {
        ScopedEnv a("KORVELIN_DATA", std::nullopt);
        ScopedEnv b("LOCALAPPDATA", "/x/local/");
        EXPECT_EQ(config::dir(), std::filesystem::path("/x/local/Korvelin"));
    }
    {
        ScopedEnv a("KORVELIN_DATA", std::nullopt);
        ScopedEnv b("LOCALAPPDATA", std::nullopt);
        EXPECT_EQ(config::dir(), os::temp_dir() / "Korvelin");
    }
}

TEST(ConfigParse, ValidFiles) {
    auto only_dim = config::parse(R"({"dim": 40})");
    ASSERT_TRUE(only_dim);
    // Comparing whole records also checks that the keys left out kept their defaults.
    Config want;
    want.dim = 40;
    EXPECT_EQ(*only_dim, want);

    // Key names are case-sensitive, so "BG" is an unknown key and its number is no type error;
    // unknown values are skipped, nested ones too.
    auto unknown = config::parse(R"({"BG": 1, "extra": {"deep": [1, {"x": null}]}, "mid": "led"})");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->bg, "black");
    EXPECT_EQ(unknown->mid, "led");

    // An array fills the fields by position, starting bg, clk, mid, dim, and a short one leaves
    // the rest at their defaults.
    auto array = config::parse(R"(["ember", "pix", "dvd"])");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->bg, "ember");
    EXPECT_EQ(array->clk, "pix");
    EXPECT_EQ(array->mid, "dvd");
    EXPECT_EQ(array->dim, 100u);

    // The cover name is escaped twice: eight backslashes here are four in the JSON and two once
    // parsed. The dim value is the largest 32-bit unsigned number.
    auto full = config::parse(
        " \t\r\n{\"bg\":\"rgb\",\"clk\":\"flip\",\"mid\":\"none\",\"dim\":4294967295,\"rgb\":\"#000000\","
        "\"spd\":\"fast\",\"size\":\"l\",\"text\":true,\"photo\":true,\"ball\":false,\"h24\":true,"
        "\"cover\":[\"\\\\\\\\.\\\\DISPLAY2\"],\"x\":1}\n \r\t");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->dim, 4294967295u);
    EXPECT_EQ(full->cover, std::vector<std::string>{"\\\\.\\DISPLAY2"});
    EXPECT_TRUE(full->h24);

    auto escapes = config::parse(R"({"bg": "a\nb\u00e9"})");
    ASSERT_TRUE(escapes);
    EXPECT_EQ(escapes->bg, "a\nb\xC3\xA9");
}

// One bad value rejects the whole file. 40.0 and 1e2 fail although they are whole numbers,
// 4294967296 is one past the 32-bit range, and a repeated key, a byte order mark, a lone surrogate
// and a byte that is not UTF-8 fail too.
TEST(ConfigParse, InvalidFilesGiveNothing) {
    const char* cases[] = {
        R"({"dim": 40.0})",
        R"({"dim": -1})",
        R"({"dim": "40"})",
        R"({"dim": 4294967296})",
        R"({"dim": 1e2})",
        R"({"bg": null})",
        R"({"text": 1})",
        R"({"cover": ["a", 1]})",
        R"({"cover": "a"})",
        R"({"dim": 40, "dim": 41})",
        R"({"dim": 40,})",
        R"({"dim": 40} x)",
        "\xEF\xBB\xBF{\"dim\": 40}",
        R"({"bg": "\ud800"})",
        "{\"bg\": \"\xFF\"}",
        R"(["a","b","c","d","e","f","g","h","i","j","k","l","m"])",
        R"(["a","b","c","d","e"])",  // the fourth element is dim, here a text
        "null",
        "42",
        "\"text\"",
        "true",
        "",
    };
    for (auto* c : cases) EXPECT_FALSE(config::parse(c)) << c;
}

TEST(ConfigSave, DefaultRecordIsTheGoldenText) {
    EXPECT_EQ(config::to_text(Config::defaults()), default_text);
    EXPECT_EQ(default_text.size(), 202u);
    TempDir d;
    // Neither folder exists yet, so saving has to create both levels.
    ASSERT_TRUE(config::save(Config::defaults(), d / "new" / "folder"));
    EXPECT_EQ(*os::read_file(d / "new" / "folder" / "narvo.json"), default_text);
}

TEST(ConfigSave, CoverListAndEscapes) {
    Config c;
    c.bg = "q\"b\\\b\t\n\f\r\x1f\x7f é";
    c.cover = {"\\\\.\\DISPLAY1", "\\\\.\\DISPLAY2"};
    auto text = config::to_text(c);
    EXPECT_NE(text.find("  \"bg\": \"q\\\"b\\\\\\b\\t\\n\\f\\r\\u001f\x7f é\",\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  \"cover\": [\n"
                        "    \"\\\\\\\\.\\\\DISPLAY1\",\n"
                        "    \"\\\\\\\\.\\\\DISPLAY2\"\n"
                        "  ]\n"
                        "}"),
              std::string::npos)
        << text;
    EXPECT_EQ(config::parse(text), c);
}

TEST(ConfigLoad, FallsBackToDefaultsWholesale) {
    TempDir d;
    ScopedEnv e("KORVELIN_DATA", d.path().string());
    EXPECT_EQ(config::load(), Config::defaults());  // missing file
    // The valid dim of 40 is dropped along with the bad bg: no field is kept from a file that
    // fails to parse.
    testing_support::write(d / "narvo.json", R"({"dim": 40, "bg": null})");
    EXPECT_EQ(config::load(), Config::defaults());
    testing_support::write(d / "narvo.json", R"({"dim": 40})");
    EXPECT_EQ(config::load().dim, 40u);
}

TEST(ConfigSave, UnreadableOldFileIsKeptAside) {
    TempDir d;
    // Saving over text that does not parse must leave the old bytes in exactly one file whose name
    // starts with narvo.json.bad-; the rest of the name is not checked.
    testing_support::write(d / "narvo.json", "{broken");
    ASSERT_TRUE(config::save(Config::defaults(), d.path()));
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(d.path()))
        if (e.path().filename().string().rfind("narvo.json.bad-", 0) == 0) {
            ++aside;
            EXPECT_EQ(*os::read_file(e.path()), "{broken");
        }
    EXPECT_EQ(aside, 1);
}

TEST(ConfigSave, FailedRenameKeepsOldFileAndReturnsTheError) {
    TempDir d;
    std::filesystem::create_directories(d / "narvo.json" / "x");  // the rename cannot replace a folder
    auto r = config::save(Config::defaults(), d.path());
    ASSERT_FALSE(r);
    // The system's error number must reach the message, and the folder in the way must keep its
    // contents.
    EXPECT_NE(r.error().text().find("(os error "), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(d / "narvo.json" / "x"));
}

}  // namespace
