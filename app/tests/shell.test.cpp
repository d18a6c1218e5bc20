// The start of the program: which command lines are modes, their exit codes, the window's texts and the
// compiled-in files.
#include "app/src/main/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>

#include "app/src/core/process_args.h"
#include "lib/config/png.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/tests/support/testing.h"

namespace {

using testing_support::TempDir;
using Args = std::vector<std::string>;

// Fake work that records which mode ran and with what.
struct Recorder {
    // The mode whose work ran last; it stays empty when run_mode calls none of it, and that is how
    // the tests see that nothing was done.
    std::string ran;
    std::string arg;
    // Switches reported as having no module, matched exactly and with their dashes, as in
    // "--agent".
    std::vector<std::string> missing;
    // The functions capture `this`, so the Recorder must outlive the ModeWork it returns. The
    // codes 5, 37 and 4 differ so that a test can tell a result passed through from one that was
    // replaced.
    shell::ModeWork work() {
        return shell::ModeWork{
            .agent = [this] { ran = "agent"; return 5; },
            .boost_admin = [this](std::string_view a) { ran = "boost"; arg = a; return 37; },
            .gpu_admin = [this](std::string_view a) { ran = "gpu"; arg = a; return 4; },
            .report = [this] { ran = "report"; return std::string("{\n  \"report\": 1\n}"); },
            .scan = [this] { ran = "scan"; return std::string("{\n  \"scan\": 2\n}"); },
            .missing = [this](std::string_view m) { return std::find(missing.begin(), missing.end(), m) != missing.end(); },
        };
    }
};

TEST(Modes, OrderAndArgumentCounts) {
    struct Case {
        Args args;
        std::optional<int> code;  // nothing: the window start
        std::string ran;
    };
    // A switch counts only in second place and with an exact number of arguments, the program's
    // name included: two for --agent, three for the others. `k.exe --gpu-admin 7b 7d` has four and
    // so starts the window, as does a switch with other case or a trailing space.
    const Case cases[] = {
        {{"k.exe", "--agent"}, 0, "agent"},  // 0 whatever the agent returns
        {{"k.exe", "--agent", "extra"}, std::nullopt, ""},
        {{"k.exe", "--boost-admin", "7b7d"}, 37, "boost"},
        {{"k.exe", "--gpu-admin", "7b7d"}, 4, "gpu"},
        {{"k.exe", "--boost-admin"}, std::nullopt, ""},
        {{"k.exe", "--gpu-admin", "7b", "7d"}, std::nullopt, ""},
        {{"k.exe", "--report"}, std::nullopt, ""},
        {{"k.exe", "--Agent"}, std::nullopt, ""},
        {{"k.exe", "--agent "}, std::nullopt, ""},
        {{"k.exe", "--unknown-mode"}, std::nullopt, ""},
        {{"k.exe", "--narvo-app"}, std::nullopt, ""},
        {{"k.exe", "--narvo-app", "--agent"}, std::nullopt, ""},
        {{"k.exe"}, std::nullopt, ""},
        {{}, std::nullopt, ""},
    };
    for (auto& c : cases) {
        // A new Recorder for each case, so that `ran` cannot carry over from the one before.
        Recorder r;
        EXPECT_EQ(shell::run_mode(c.args, r.work()), c.code) << testing::PrintToString(c.args);
        EXPECT_EQ(r.ran, c.ran) << testing::PrintToString(c.args);
    }
    Recorder r;
    shell::run_mode({"k.exe", "--boost-admin", "0a1b"}, r.work());
    // The argument reaches the work unchanged, leading zero included.
    EXPECT_EQ(r.arg, "0a1b");
}

TEST(Modes, ReportsAreWrittenUnderTheirOwnNames) {
    TempDir d;
    Recorder r;
    auto path = (d / "report.json").string();
    // Longer than the new report, so a write that did not cut the file first would leave a tail
    // behind and fail the comparison.
    testing_support::write(path, "an older, longer report that must go entirely");
    EXPECT_EQ(shell::run_mode({"k", "--report", path}, r.work()), 0);
    EXPECT_EQ(*os::read_file(path), "{\n  \"report\": 1\n}");
    // the argument is UTF-8 (from the wide command line on Windows): the file has exactly that name
    auto named = os::utf8_of(d.path()) + "/Prüfbericht für Łukasz – ゲーム.json";
    EXPECT_EQ(shell::run_mode({"k", "--scan", named}, r.work()), 0);
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(d.path())) names.push_back(os::utf8_of(e.path().filename()));
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Prüfbericht für Łukasz – ゲーム.json", "report.json"}));
    EXPECT_EQ(*os::read_file(os::path_of(named)), "{\n  \"scan\": 2\n}");
}

TEST(Modes, AReportThatCannotBeWrittenFailsWithALine) {
    TempDir d;
    const std::pair<const char*, std::string> cases[] = {
        {"--report", os::utf8_of(d.path() / "no" / "such" / "r.json")},  // a folder that does not exist
        {"--scan", os::utf8_of(d.path())},                               // a folder, not a file
    };
    for (auto& [mode, path] : cases) {
        Recorder r;
        // Capturing has to start before run_mode writes its line, and GetCapturedStderr ends it
        // again in each pass.
        testing::internal::CaptureStderr();
        EXPECT_EQ(shell::run_mode({"k", mode, path}, r.work()), 1) << path;
        auto err = testing::internal::GetCapturedStderr();
        auto what = std::string(mode) == "--report" ? "the report" : "the clean-up scan";
        EXPECT_TRUE(err.starts_with("Korvelin could not write " + std::string(what) + " to " + path + ": ")) << err;
        EXPECT_TRUE(err.ends_with("\n")) << err;
        // Together with the check for a final newline, a count of one means a single line, so the
        // system's reason must not bring a line break of its own.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // A missing parent folder is reported and not created.
    EXPECT_FALSE(std::filesystem::exists(d / "no"));
}

TEST(Modes, AModeWhoseModuleIsMissingFailsAndWritesNothing) {
    TempDir d;
    for (auto* m : {"--agent", "--boost-admin", "--gpu-admin", "--report", "--scan"}) {
        Recorder r;
        r.missing = {m};
        Args args = {"k", m};
        // --agent takes no argument. With one it would no longer be a mode, and the result would
        // be the window start instead of exit code 1.
        if (std::string_view(m) != "--agent") args.push_back((d / "out.json").string());
        EXPECT_EQ(shell::run_mode(args, r.work()), 1) << m;
        // The missing check has to come before the work: `ran` stays empty, and even --agent,
        // which otherwise gives 0, fails with 1.
        EXPECT_EQ(r.ran, "") << m;
    }
    EXPECT_FALSE(std::filesystem::exists(d / "out.json"));
}

TEST(Modes, NarvoSwitches) {
    EXPECT_TRUE(core::is_narvo_app({"k", "--narvo-app"}));
    // These switches are found at any position and beside other arguments, unlike the modes, but
    // only when the whole argument matches, so `--narvo-app=1` does not count.
    EXPECT_TRUE(core::is_narvo_app({"k", "--narvo-page", "x", "--narvo-app"}));
    EXPECT_TRUE(core::is_narvo_app({"--narvo-app"}));  // argument 0 counts
    EXPECT_FALSE(core::is_narvo_app({"k", "--Narvo-app", "--narvo-app=1"}));
    EXPECT_EQ(core::start_page({"k", "a", "--narvo-page"}), "narvo");
    // Without an exact match the start page falls back to "home", as it does for an empty command
    // line.
    EXPECT_EQ(core::start_page({"k", "--Narvo-page"}), "home");
    EXPECT_EQ(core::start_page({}), "home");
}

TEST(Window, TextsAndConfiguration) {
    // The size counts bytes: the title has 16 characters, and the middle dot takes two bytes in
    // UTF-8.
    EXPECT_EQ(shell::NARVO_TITLE.size(), 17u);
    EXPECT_EQ(shell::NARVO_TITLE, "Narvo \u00B7 Korvelin");
    EXPECT_EQ(shell::WEBVIEW2_MISSING,
              "Korvelin's window needs Microsoft WebView2, which this PC does not have yet.\n\nSearch for \"WebView2 "
              "Runtime\" on Microsoft's website, install it, then open Korvelin again. Narvo works without it.");
    auto c = shell::window_config();
    EXPECT_EQ(c.id, "app.korvelin.desktop");
    EXPECT_EQ(c.title, "Korvelin");
    EXPECT_EQ(std::tuple(c.width, c.height, c.min_width, c.min_height), std::tuple(1060, 750, 720, 620));
    EXPECT_EQ(c.background, 0xF3DCC0u);
    EXPECT_EQ(c.start_page, "index.html");
    // The lookup accepts a leading slash as well as the bare relative path used by the page file
    // tests.
    EXPECT_NE(os::frame::find_asset(c.assets, "/index.html"), nullptr);
}

TEST(Window, NarvoIconIsTheCompanionsPicture) {
    auto pic = scene::png(shell::narvo_icon_png());
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, 449u);
    EXPECT_EQ(pic->height, 424u);
    // Four bytes for each pixel: 449 x 424 x 4 = 761,504.
    EXPECT_EQ(pic->pixels.size(), 449u * 424u * 4u);
}

// Every file of the page is compiled in, decodes to exactly its source bytes and has its type.
TEST(PageFiles, EveryFileDecodesToItsSource) {
    auto root = std::filesystem::path(KORVELIN_SOURCE_DIR) / "app" / "ui";
    // Counted so that the table can be checked both ways: a file that was not compiled in fails
    // its lookup, and an entry with no file behind it makes the table's size differ from this
    // count.
    std::size_t on_disk = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
        // generic_string() gives forward slashes on Windows too, which the "tests/" prefix and the
        // lookup by name both rely on.
        auto rel = std::filesystem::relative(e.path(), root).generic_string();
        if (!e.is_regular_file() || rel.starts_with("tests/")) continue;
        ++on_disk;
        auto* a = os::frame::find_asset(shell::page_files(), rel);
        ASSERT_NE(a, nullptr) << rel;
        auto bytes = os::frame::decode(*a);
        ASSERT_TRUE(bytes) << rel;
        EXPECT_EQ(*bytes, *os::read_file(e.path())) << rel;
        // The packed form may be a little larger than its source: up to 15 bytes more passes, 16
        // fails.
        EXPECT_LT(a->packed, a->size + 16) << rel;
    }
    EXPECT_EQ(shell::page_files().size(), on_disk);
    const std::pair<const char*, const char*> types[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"app.js", "text/javascript; charset=utf-8"},
        {"app.css", "text/css; charset=utf-8"},
    };
    for (auto& [path, mime] : types) EXPECT_EQ(os::frame::find_asset(shell::page_files(), path)->mime, mime);
}

// The page's commands go to the dispatcher; a name it does not know comes back to the framework.
TEST(PageCommands, UnknownNamesReturnToTheFramework) {
    bool answered = false;
    // The trailing space makes this an unknown name, because names are matched exactly.
    os::frame::Request r{"Boot ", os::frame::json::object(), false, [&](os::frame::Reply) { answered = true; }};
    EXPECT_FALSE(shell::invoke_page_command(r));
    EXPECT_EQ(r.name, "Boot ");
    // After a false return the request must still be whole, since the framework goes on to use its
    // name and its respond function for the "not found" answer.
    ASSERT_TRUE(r.respond);
    r.respond(std::unexpected(os::frame::not_found(r.name)));
    EXPECT_TRUE(answered);

    // Set before the call below and kept until the test ends, because test_echo is a command for
    // tests.
    testing_support::ScopedEnv on("KORVELIN_TEST_COMMANDS", "1");
    std::promise<os::frame::Reply> p;
    os::frame::Request echo{"test_echo", os::frame::json::object(), false, [&](os::frame::Reply a) { p.set_value(a); }};
    ASSERT_TRUE(shell::invoke_page_command(echo));
    // get() waits for the answer. With no arguments given, it is the error that names the missing
    // key.
    EXPECT_EQ(p.get_future().get().error(), "invalid args `text` for command `test_echo`: command test_echo missing required key text");
}

}  // namespace
