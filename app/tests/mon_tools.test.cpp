// Windows' tools: the compiled-in table with its exact command lines, the system folder's checks,
// and what the shell's answer means to the user. Unknown ids never reach the shell.
#include "app/src/mon/tools.h"

#include <gtest/gtest.h>

namespace {

using namespace mon;

// Stands in for both the shell and the system folder call. Its functions capture this, so each
// FakeShell must outlive the call that uses them.
struct FakeShell {
    struct Call {
        std::string file, verb, params;
    };
    std::vector<Call> calls;
    std::optional<std::uint32_t> fail;
    int sysdir_asks = 0;
    std::u16string sys = u"C:\\Windows\\System32";
    std::optional<std::uint32_t> length;  // what GetSystemDirectoryW returns, when not the text's length
    ShellOpen open() {
        return [this](const std::string& f, const std::string& v, const std::string& p) -> os::Result<void> {
            // Recorded before the failure is returned, so a test can check what was asked for even
            // when the shell refuses.
            calls.push_back({f, v, p});
            if (fail) return std::unexpected(os::error(*fail));
            return {};
        };
    }
    SystemDirFn sysdir() {
        return [this](std::uint32_t capacity) {
            ++sysdir_asks;
            // The buffer size is fixed at 300 units, and the length cases in SystemFolderChecks
            // depend on it.
            EXPECT_EQ(capacity, 300u);
            return os::SystemDir{length ? *length : std::uint32_t(sys.size()), sys};
        };
    }
};

TEST(MonTools, CommandLines) {
    struct Case {
        const char* id;
        std::string file, verb, params;
    };
    // Only the two tools that run through cmd.exe ask for elevation with runas; the rest use open.
    // Programs are named by their full path in the system folder, so no search path decides what
    // starts.
    const Case cases[] = {
        {"disk", "C:\\Windows\\System32\\cmd.exe", "runas",
         "/k title Check the Windows drive & \"C:\\Windows\\System32\\chkdsk.exe\" C: /scan & echo. & echo All done. You can "
         "close this window."},
        {"repair", "C:\\Windows\\System32\\cmd.exe", "runas",
         "/k title Repair Windows files & \"C:\\Windows\\System32\\Dism.exe\" /Online /Cleanup-Image /RestoreHealth & "
         "\"C:\\Windows\\System32\\sfc.exe\" /scannow & echo. & echo All done. You can close this window."},
        {"memory", "C:\\Windows\\System32\\mdsched.exe", "open", ""},
        {"history", "C:\\Windows\\System32\\perfmon.exe", "open", "/rel"},
        {"defrag", "C:\\Windows\\System32\\dfrgui.exe", "open", ""},
        {"cleanmgr", "C:\\Windows\\System32\\cleanmgr.exe", "open", ""},
    };
    // A tool added to the table without a case here fails the test.
    EXPECT_EQ(win_tools().size(), std::size(cases));
    for (auto& c : cases) {
        FakeShell sh;
        auto a = start_tool(c.id, sh.sysdir(), sh.open());
        ASSERT_TRUE(a) << c.id;
        EXPECT_TRUE(a->is_null());
        ASSERT_EQ(sh.calls.size(), 1u);
        EXPECT_EQ(sh.calls[0].file, c.file) << c.id;
        EXPECT_EQ(sh.calls[0].verb, c.verb) << c.id;
        EXPECT_EQ(sh.calls[0].params, c.params) << c.id;
    }
    // another Windows drive is checked on that drive
    FakeShell d;
    // The drive to check comes from the system folder's first letter, so D:\WINDOWS gives D: in
    // the command line.
    d.sys = u"D:\\WINDOWS\\system32";
    ASSERT_TRUE(start_tool("disk", d.sysdir(), d.open()));
    EXPECT_TRUE(d.calls[0].params.starts_with(
        "/k title Check the Windows drive & \"D:\\WINDOWS\\system32\\chkdsk.exe\" D: /scan &"));
}

TEST(MonTools, UnknownIdsNeverReachTheShell) {
    using namespace std::string_literals;
    // Ids must match exactly, including case and blanks. The s suffix keeps the NUL inside the
    // last id, so it has 8 characters; a comparison as C strings would stop at the NUL and take it
    // for "memory".
    for (auto id : {"Disk"s, "disk "s, " disk"s, ""s, "resmon"s, "cmd.exe"s, "disk & calc"s, "..\\cmd"s, "DEFRAG"s, "memory\0x"s}) {
        FakeShell sh;
        auto a = start_tool(id, sh.sysdir(), sh.open());
        ASSERT_FALSE(a) << id;
        EXPECT_EQ(a.error(), "Unknown tool") << id;
        EXPECT_TRUE(sh.calls.empty()) << id;
        // The id is checked first, before the system folder is even asked for.
        EXPECT_EQ(sh.sysdir_asks, 0) << id;
    }
}

TEST(MonTools, SystemFolderChecks) {
    struct Case {
        std::u16string sys;
        std::optional<std::uint32_t> length;
        bool ok;
    };
    // A folder passes when the reported length is from 1 to 299 and the text starts with one
    // letter, a colon and a backslash. "C:\" plus 296 letters is 299 units and just fits the
    // buffer of 300. A slash after the colon, or the colon in any other place, is refused.
    const Case cases[] = {
        {u"C:\\Windows\\System32", std::nullopt, true},
        {u"", 0, false},                                   // the call failed
        {u"", 300, false},                                 // the buffer was too small
        {u"C:\\" + std::u16string(296, u'x'), std::nullopt, true},  // 299 units
        {u"C:Windows\\System32", std::nullopt, false},
        {u"\\\\?\\C:\\Windows", std::nullopt, false},
        {u"CC:\\Windows", std::nullopt, false},
        {u"C:/Windows/System32", std::nullopt, false},
    };
    for (auto& c : cases) {
        FakeShell sh;
        sh.sys = c.sys;
        sh.length = c.length;
        auto a = start_tool("memory", sh.sysdir(), sh.open());
        EXPECT_EQ(bool(a), c.ok) << c.sys.size();
        if (!c.ok) {
            EXPECT_EQ(a.error(), "Windows folder not found");
            EXPECT_TRUE(sh.calls.empty());
        }
        // Resource Monitor has its own entry point but goes through the same folder check and
        // gives the same error.
        auto r = start_resmon(sh.sysdir(), sh.open());
        EXPECT_EQ(bool(r), c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.error(), "Windows folder not found");
        }
    }
}

TEST(MonTools, ShellAnswers) {
    struct Case {
        std::optional<std::uint32_t> fail;
        std::optional<std::string> tool_error, resmon_error;
    };
    // For the tools, access denied and cancelled both read as the user saying no; other codes mean
    // the tool could not be opened. Resource Monitor makes no such difference and has one message
    // for every code here.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {os::ACCESS_DENIED, "Cancelled. Nothing was started.", "Windows could not open Resource Monitor on this PC."},
        {os::CANCELLED, "Cancelled. Nothing was started.", "Windows could not open Resource Monitor on this PC."},
        {os::FILE_NOT_FOUND, "Windows could not open that tool on this PC.", "Windows could not open Resource Monitor on this PC."},
        {1155, "Windows could not open that tool on this PC.", "Windows could not open Resource Monitor on this PC."},
    };
    for (auto& c : cases) {
        FakeShell sh;
        sh.fail = c.fail;
        auto a = start_tool("repair", sh.sysdir(), sh.open());
        // Turns success into an empty optional, so one comparison covers both outcomes.
        EXPECT_EQ(a ? std::nullopt : std::optional(a.error()), c.tool_error);
        auto r = start_resmon(sh.sysdir(), sh.open());
        EXPECT_EQ(r ? std::nullopt : std::optional(r.error()), c.resmon_error);
        // The shell has two calls by now, the first from start_tool, so the last one is Resource
        // Monitor's.
        EXPECT_EQ(sh.calls.back().file, "C:\\Windows\\System32\\resmon.exe");
        EXPECT_EQ(sh.calls.back().verb, "open");
        EXPECT_EQ(sh.calls.back().params, "");
    }
}

}  // namespace
