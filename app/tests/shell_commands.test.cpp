// The shell's settings, about and crash-note commands through the real command table, in a temporary
// data folder: app.json as set_sound and save_pc leave it, the crash note from a real fatal error to
// its deletion, and the pure helpers behind them.
#include "app/src/shell/commands.h"

#include <gtest/gtest.h>

#include "app/src/core/fatal.h"
#include "app/src/core/safe_id.h"
#include "app/src/shell/links.h"
#include "app/tests/support/call.h"
#include "lib/config/config.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fs = std::filesystem;
using cmd::json;
using testing_support::call;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// The tests here go through the command table by name and then look at what is left on disk, so
// the answer and the file are checked separately. Each test gets its own data folder, which the
// commands find through KORVELIN_DATA. Nothing is shared between tests except through that folder.
class ShellData : public ::testing::Test {
protected:
    // Members are initialised from top to bottom: data is built from tmp, and env from data, so
    // this order has to stay.
    TempDir tmp;
    fs::path data = tmp / "data";
    ScopedEnv env{"KORVELIN_DATA", data.string()};
    // With neither variable set there is nothing to mask in a crash note. A test that wants
    // masking sets both again in an inner scope.
    ScopedEnv profile{"USERPROFILE", std::nullopt};
    ScopedEnv user{"USERNAME", std::nullopt};

    // A file that cannot be read gives nullopt, so a missing app.json never compares equal to an
    // empty one.
    std::optional<std::string> app_json() {
        auto r = os::read_file(data / "app.json");
        if (!r) return std::nullopt;
        return *r;
    }
    // EXPECT is used because ASSERT cannot return from a function with a result. A failed call
    // gives a null value, and the test goes on to its own checks.
    json boot() {
        auto b = call("boot");
        EXPECT_TRUE(b);
        return b ? *b : json();
    }
};

// A text value whose compact JSON takes exactly `bytes` bytes, with multi-byte characters in it.
json text_of(std::size_t bytes) {
    // The extra 2 in both loops is the pair of quotes. For 8001, the first loop stops at 3999
    // two-byte characters (7998 bytes), then one "a" makes 7999, and the quotes bring it to 8001.
    // `bytes` must be at least 2.
    std::string s;
    while (s.size() + 2 + 2 <= bytes) s += "\xC3\xA9";  // é: two bytes
    while (s.size() + 2 < bytes) s += "a";
    return json(s);
}

TEST_F(ShellData, SavePcStoresUpTo8000BytesOfCompactJson) {
    // Checks the helper first: the limit is tested one byte apart, so a wrong length here would
    // make the rest meaningless.
    ASSERT_EQ(text_of(8000).dump().size(), 8000u);
    ASSERT_EQ(text_of(8001).dump().size(), 8001u);
    auto ok = call("save_pc", {{"pc", text_of(8000)}});
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(*ok, nullptr);
    // Taken after the accepted save, so the comparison at the end shows that a refused save leaves
    // the stored file byte for byte as it was.
    auto before = app_json();
    EXPECT_EQ(boot()["pc"], text_of(8000));

    auto refused = call("save_pc", {{"pc", text_of(8001)}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "That is too much text.");
    EXPECT_EQ(app_json(), before);
}

TEST_F(ShellData, SoundAndPcKeepEachOther) {
    json pc = {{"cpu", "Ryzen"}, {"notes", json::array({1, 2})}};
    ASSERT_TRUE(call("save_pc", {{"pc", pc}}));
    ASSERT_TRUE(call("set_sound", {{"on", false}}));
    // The exact text is fixed: two-space indent, no final newline, and "mute" first although pc
    // was saved first. The switch is stored inverted, so on = false becomes "mute": true.
    EXPECT_EQ(*app_json(), "{\n  \"mute\": true,\n  \"pc\": {\n    \"cpu\": \"Ryzen\",\n    \"notes\": [\n      1,\n      2\n    ]\n  }\n}");
    auto b = boot();
    EXPECT_EQ(b["sound"], false);
    EXPECT_EQ(b["pc"], pc);

    // Saving null clears the PC details, and the sound setting has to survive that too.
    ASSERT_TRUE(call("save_pc", {{"pc", nullptr}}));
    b = boot();
    EXPECT_EQ(b["sound"], false);
    EXPECT_EQ(b["pc"], nullptr);
    ASSERT_TRUE(call("set_sound", {{"on", true}}));
    EXPECT_EQ(boot()["sound"], true);
}

TEST_F(ShellData, BootWithoutAppJsonAndWithAHandEditedOne) {
    auto b = boot();
    std::vector<std::string> keys;
    for (auto& [k, v] : b.items()) keys.push_back(k);
    // The keys are compared as a list, so their order counts as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"page", "version", "narvo", "status", "solo", "sound", "pc"}));
    EXPECT_EQ(b["version"], "0.4.0");
    EXPECT_EQ(b["sound"], true);
    EXPECT_EQ(b["pc"], nullptr);
    EXPECT_EQ(b["narvo"].dump(), R"({"bg":"black","clk":"off","mid":"cat","dim":100,"rgb":"#ff7a1a","spd":"classic","size":"m","text":false,"photo":false,"ball":true,"h24":false,"cover":[]})");

    // A missing "mute" is no error: sound defaults to on and pc is still read.
    testing_support::write(data / "app.json", R"({"pc":[1,2]})");
    b = boot();
    EXPECT_EQ(b["sound"], true);
    EXPECT_EQ(b["pc"], json::array({1, 2}));
    // A "mute" of the wrong type costs the whole file, not just that key: pc falls back to null
    // although its own value is the same as before.
    testing_support::write(data / "app.json", R"({"mute":"yes","pc":[1,2]})");
    b = boot();
    EXPECT_EQ(b["sound"], true);
    EXPECT_EQ(b["pc"], nullptr);
}

TEST_F(ShellData, ArgumentErrorsNameTheKeyAndTheCommand) {
    struct Case {
        std::string name;
        json args;
        std::string error;
    };
    // Covers both kinds of error, a missing key and a wrong type. The two save_narvo rows each
    // leave out a different argument, so the message has to name the one that is absent.
    const Case cases[] = {
        {"set_sound", json::object(), "invalid args `on` for command `set_sound`: command set_sound missing required key on"},
        {"set_sound", {{"on", "yes"}}, "invalid args `on` for command `set_sound`: invalid type: string \"yes\", expected a boolean"},
        {"save_pc", json::object(), "invalid args `pc` for command `save_pc`: command save_pc missing required key pc"},
        {"start_narvo", json::object(), "invalid args `preview` for command `start_narvo`: command start_narvo missing required key preview"},
        {"open_setting", {{"id", 5}}, "invalid args `id` for command `open_setting`: invalid type: integer `5`, expected a string"},
        {"save_narvo", {{"art", json::object()}}, "invalid args `cfg` for command `save_narvo`: command save_narvo missing required key cfg"},
        {"save_narvo", {{"cfg", json::object()}}, "invalid args `art` for command `save_narvo`: command save_narvo missing required key art"},
    };
    for (auto& c : cases) {
        auto r = call(c.name, c.args);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.error);
    }
    // Bad arguments must be refused before anything is written, so neither file may have been
    // created.
    EXPECT_FALSE(fs::exists(data / "app.json"));
    EXPECT_FALSE(fs::exists(data / "narvo.json"));
}

TEST_F(ShellData, AboutInfo) {
    auto a = call("about_info");
    ASSERT_TRUE(a);
    // Compared as text, so that the order of the keys is checked too.
    EXPECT_EQ(a->dump(), json({{"version", "0.4.0"},
                               {"data_dir", shell::display_path(data)},
                               {"install_dir", shell::display_path(os::exe_path().parent_path())},
                               {"crash", nullptr}})
                             .dump());
    // The expected value comes from the same calls as the answer, so an empty path would match
    // itself without this check.
    EXPECT_FALSE((*a)["install_dir"].get<std::string>().empty());
}

TEST(CrashNoteDeathTest, FromAFatalErrorToItsDeletion) {
    TempDir d("korvelin-death-crash-round-trip");
    ScopedEnv e("KORVELIN_DATA", d.path().string());
    ScopedEnv profile("USERPROFILE", std::nullopt), user("USERNAME", std::nullopt);
    auto no_note = call("sell_open", {{"id", "crash"}});
    ASSERT_FALSE(no_note);
    EXPECT_EQ(no_note.error(), "There is no crash note.");

    // The fatal error ends a child process, so the note on disk is all that reaches this one. The
    // empty pattern accepts whatever the child prints.
    EXPECT_DEATH(core::fatal("Korvelin could not start: no window"), "");
    auto a = call("about_info");
    ASSERT_TRUE(a);
    auto note = (*a)["crash"];
    ASSERT_TRUE(note.is_string());
    EXPECT_EQ(note.get<std::string>(), *os::read_file(core::crash_path()));
    // The note names the source file that called fatal, so renaming or moving this test file means
    // changing this text.
    EXPECT_TRUE(note.get<std::string>().starts_with("Korvelin 0.4.0: app/tests/shell_commands.test.cpp:"));
    EXPECT_TRUE(note.get<std::string>().ends_with(":\nKorvelin could not start: no window"));

    EXPECT_EQ(*call("crash_clear"), nullptr);
    EXPECT_FALSE(fs::exists(core::crash_path()));
    EXPECT_EQ((*call("about_info"))["crash"], nullptr);
    EXPECT_EQ(*call("crash_clear"), nullptr);  // already gone
}

// Fixes the order of the steps: the note is cut to 20000 bytes, then decoded.
TEST_F(ShellData, CrashNoteIsCutDecodedAndMasked) {
    auto write_note = [&](const std::string& s) { testing_support::write(data / "crash.txt", s); };
    write_note(std::string(30000, 'x'));
    EXPECT_EQ(*shell::crash_note(), std::string(20000, 'x'));
    // a character cut at the boundary becomes one replacement character
    write_note(std::string(19998, 'x') + "\xE2\x82\xAC" + "tail");
    // The cut keeps two of the three bytes of the euro sign (19998 + 2 = 20000). They decode to
    // one three-byte replacement character, so the result is 20001 bytes long.
    EXPECT_EQ(*shell::crash_note(), std::string(19998, 'x') + "\xEF\xBF\xBD");
    // A note of nothing but whitespace counts as no note, for about_info and sell_open alike.
    write_note(" \n\t\r\n ");
    EXPECT_FALSE(shell::crash_note());
    EXPECT_EQ((*call("about_info"))["crash"], nullptr);
    auto r = call("sell_open", {{"id", "crash"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "There is no crash note.");

    write_note("Korvelin 0.4.0: a.cpp:1:2:\nC:\\Users\\Ann\\x.txt and D:\\Ann\\y \n");
    {
        ScopedEnv p("USERPROFILE", "C:\\Users\\Ann"), u("USERNAME", "Ann");
        // The profile folder has to be replaced before the user name, or "Ann" inside it would be
        // masked first and the folder would no longer match. The trailing space and newline stay,
        // so a note with text is not trimmed.
        EXPECT_EQ(*shell::crash_note(), "Korvelin 0.4.0: a.cpp:1:2:\n%USERPROFILE%\\x.txt and D:\\%USERNAME%\\y \n");
    }
}

TEST(CrashNote, Masking) {
    struct Case {
        std::string note;
        std::optional<std::string> profile, user;
        std::string want;
    };
    // In the "Bo" row the first match uses up the backslash after it, which leaves the second name
    // without an opening one. The last row shows that the name is masked as any whole path
    // component, wherever it stands.
    const Case cases[] = {
        {"C:\\Users\\Ann\\x.txt and D:\\Ann\\y", "C:\\Users\\Ann", "Ann", "%USERPROFILE%\\x.txt and D:\\%USERNAME%\\y"},
        {"C:\\Users\\ann\\x D:\\ann\\y", "C:\\Users\\Ann", "Ann", "C:\\Users\\ann\\x D:\\ann\\y"},  // case-sensitive
        {"C:\\x D:\\A\\y", "C:\\", "A", "C:\\x D:\\A\\y"},            // 3 bytes and 1 byte: no masking
        {"C:\\Us\\x", "C:\\Us", std::nullopt, "%USERPROFILE%\\x"},    // 5 bytes: masked
        {"\\Bo\\Bo\\", std::nullopt, "Bo", "\\%USERNAME%\\Bo\\"},     // matches do not overlap
        {"Ann wrote \\Ann", std::nullopt, "Ann", "Ann wrote \\Ann"},  // only between backslashes
        {"C:\\Users\\Ann\\x", std::nullopt, "Users", "C:\\%USERNAME%\\Ann\\x"},
    };
    for (auto& c : cases) EXPECT_EQ(shell::mask_note(c.note, c.profile, c.user), c.want) << c.note;
}

TEST_F(ShellData, CrashClearReportsAFailureThatIsNotAbsence) {
    // A folder with something in it takes the place of the note, so deleting it fails for a reason
    // other than absence.
    fs::create_directories(data / "crash.txt" / "inner");
    auto r = call("crash_clear");
    ASSERT_FALSE(r);
    // Only the marker is looked for, because the wording and number of the error come from the
    // operating system.
    EXPECT_NE(r.error().find(" (os error "), std::string::npos) << r.error();
    // The deletion must not be recursive: the inner folder is still there.
    EXPECT_TRUE(fs::is_directory(data / "crash.txt" / "inner"));
}

TEST(QuitDeathTest, EndsTheProgramWithCodeZero) {
    // Runs in a child process, because quit ends the one that calls it.
    EXPECT_EXIT(call("quit"), ::testing::ExitedWithCode(0), "");
}

TEST(Text, LossyUtf8) {
    // A valid beginning that breaks off becomes one replacement character, however many bytes it
    // has, and the byte that broke it is kept if it is valid ("z"). Bytes that cannot belong to a
    // sequence are replaced one by one: after ED a surrogate's A0 is not allowed, so ED, A0 and 80
    // give three.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\xC3", "a\xEF\xBF\xBD"},
        {"\xE2\x82", "\xEF\xBF\xBD"},
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
        {"\xF0\x9F\x98z", "\xEF\xBF\xBDz"},
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},               // overlong: two bad bytes
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xFF", "\xEF\xBF\xBD"},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(shell::utf8_lossy(in), out);
}

TEST(Text, SafeId) {
    // Characters outside the permitted set are dropped, not replaced, and the result is cut to 24.
    // An input can therefore come out shorter, or empty.
    const std::pair<std::string, std::string> cases[] = {
        {"fast_boot-2", "fast_boot-2"},
        {"<script>alert(1)</script>", "scriptalert1script"},
        {"ümlaut id", "mlautid"},
        {std::string(30, 'a'), std::string(24, 'a')},
        {"..\\..\\x", "x"},
        {"", ""},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(core::safe_id(in), out);
}

}  // namespace
