// The checks before a recording: program names, the subject of a run, PresentMon's command line and
// the sentences for captures that cannot be used.
#include <gtest/gtest.h>

#include "app/src/bench/record.h"
#include "platform/os/process.h"

namespace {

TEST(BenchRecord, ExeNames) {
    // The part before .exe may have up to 60 characters, so 60 passes and 61 fails. Blanks, dots,
    // dashes and underscores are accepted inside but not in front, and the ending may be in
    // capitals. Quotes, backslashes and letters outside ASCII are refused.
    const std::pair<std::string, bool> cases[] = {
        {"a.exe", true},          {"notepad.EXE", true},      {"my game.exe", true},
        {"Game_2-x.v1.exe", true}, {std::string(60, 'a') + ".exe", true},
        {".exe", false},          {"-x.exe", false},          {" a.exe", false},
        {".a.exe", false},        {"game!.exe", false},       {"a.exe ", false},
        {"a.ex", false},          {"game.exe\"", false},      {"g\xC3\xA9.exe", false},
        {std::string(61, 'a') + ".exe", false},               {"a\\b.exe", false},
    };
    for (auto& [name, ok] : cases) EXPECT_EQ(bench::exe_name_ok(name), ok) << name;
}

TEST(BenchRecord, Subject) {
    // A known game is found whatever the case of the name and comes back in the table's spelling,
    // which may itself hold capitals.
    EXPECT_EQ(bench::subject("valorant-win64-shipping.exe"),
              (bench::Subject{"valorant", "Valorant", "VALORANT-Win64-Shipping.exe"}));
    EXPECT_EQ(bench::subject("R5APEX_DX12.EXE"), (bench::Subject{"apex", "Apex Legends", "r5apex_dx12.exe"}));
    // A game outside the table has an empty id, and its display name is the file name without
    // .exe.
    EXPECT_EQ(bench::subject("my game.exe"), (bench::Subject{"", "my game", "my game.exe"}));
    EXPECT_EQ(bench::subject("game!.exe"), std::unexpected(std::string("That program name does not look right.")));
}

TEST(BenchRecord, PresentMonCommandLine) {
    auto a = bench::presentmon_args("League of Legends.exe", 60,
                                    std::filesystem::path("C:\\Users\\Ann Lee\\AppData\\Local\\Korvelin\\bench\\capture-1-ab.csv"));
    ASSERT_TRUE(a);
    EXPECT_EQ(os::proc::quote_args(*a),
              "--process_name \"League of Legends.exe\" --output_file "
              "\"C:\\Users\\Ann Lee\\AppData\\Local\\Korvelin\\bench\\capture-1-ab.csv\" --delay 5 --timed 60 "
              "--terminate_after_timed --no_console_stats --session_name KorvelinBench --stop_existing_session");

    // Wraps a sentence as the error that a failed call returns, so that the two compare directly.
    auto err = [](std::string_view s) { return std::unexpected(std::string(s)); };
    EXPECT_EQ(bench::presentmon_args("game!.exe", 60, "c.csv"), err(bench::text_bad_name));
    EXPECT_EQ(bench::presentmon_args("a.exe", 9, "c.csv"), err(bench::text_bad_secs));
    EXPECT_EQ(bench::presentmon_args("a.exe", 121, "c.csv"), err(bench::text_bad_secs));
    // Both ends of the range, 10 and 120, are allowed, and the .csv ending may be in capitals.
    EXPECT_TRUE(bench::presentmon_args("a.exe", 10, "c.CSV"));
    EXPECT_TRUE(bench::presentmon_args("a.exe", 120, "c.csv"));
    // A quote, three control characters and two names without a .csv ending. The second literal is
    // split because \x85b would be read as one longer escape. The cast to char8_t makes the path
    // take the bytes as UTF-8 on every system.
    for (const char* odd : {"a\"b\\c.csv", "a\xC2\x85" "b.csv", "a\tb.csv", "a\x7F.csv", "c.txt", "csv"})
        EXPECT_EQ(bench::presentmon_args("a.exe", 60, std::filesystem::path(std::u8string(
                                                            reinterpret_cast<const char8_t*>(odd)))),
                  err(bench::text_odd_name))
            << odd;
    // a name that is not valid text: a stray byte on Linux, an unpaired surrogate on Windows
    std::filesystem::path::string_type invalid;
    // Path characters are single bytes on Linux, where 0xFF cannot occur in UTF-8, and UTF-16
    // units on Windows, where 0xD800 needs a partner.
    const unsigned stray = sizeof(std::filesystem::path::value_type) == 1 ? 0xFF : 0xD800;
    // The name still ends in .csv, so the stray unit is the one thing left to refuse.
    for (unsigned c : {unsigned('a'), stray, unsigned('.'), unsigned('c'), unsigned('s'), unsigned('v')})
        invalid.push_back(std::filesystem::path::value_type(c));
    EXPECT_EQ(bench::presentmon_args("a.exe", 60, std::filesystem::path(invalid)), err(bench::text_odd_name));
}

TEST(BenchRecord, CaptureSentences) {
    // Text that cannot be decoded is reported as no frames, the same sentence the recording test
    // expects for its binary capture.
    EXPECT_EQ(bench::capture_sentence(bench::CaptureError::not_text, "Valorant"),
              "No frames were recorded. Keep Valorant open and on screen while it records.");
    EXPECT_EQ(bench::capture_sentence(bench::CaptureError::no_columns, "Valorant"), "This recording could not be read.");
    EXPECT_EQ(bench::capture_sentence(bench::CaptureError::too_many, "Valorant"),
              "This recording holds more frames than Korvelin can read.");
}

}  // namespace
