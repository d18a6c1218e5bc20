// The crash note: its exact text, and that a fatal error and an uncaught exception both write it.
#include "app/src/core/fatal.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/os/files.h"
#include "platform/tests/support/testing.h"

using testing_support::ScopedEnv;

namespace {

TEST(CrashNote, Text) {
    EXPECT_EQ(core::crash_note("app/src/main/entry.cpp", 12, 5, "Korvelin could not start: boom"),
              "Korvelin 0.4.0: app/src/main/entry.cpp:12:5:\nKorvelin could not start: boom");
    EXPECT_EQ(core::crash_note("f.cpp", 1, 2, std::nullopt), "Korvelin 0.4.0: f.cpp:1:2");
}

TEST(CrashNoteDeathTest, FatalWritesTheNoteWithAProjectRelativeLocation) {
    testing_support::TempDir d("korvelin-death-fatal");
    ScopedEnv e("KORVELIN_DATA", (d / "data").string());
    // EXPECT_DEATH runs the call in a child process, so the parent lives on to read the note from
    // disk. The child inherits KORVELIN_DATA, which is why it is set first.
    EXPECT_DEATH(core::fatal("main window"), "");
    auto note = os::read_file(d / "data" / "crash.txt");
    ASSERT_TRUE(note);
    // With position 0, rfind can match only at the start, so this is a prefix test that leaves
    // line and column open.
    EXPECT_EQ(note->rfind("Korvelin 0.4.0: app/tests/fatal.test.cpp:", 0), 0u) << *note;
    // The message has 11 characters, 13 with the colon and newline, so the note's last 13
    // characters are compared.
    EXPECT_EQ(note->substr(note->size() - std::string(":\nmain window").size()), ":\nmain window");
    EXPECT_NE(note->back(), '\n');
}

TEST(CrashNoteDeathTest, UncaughtExceptionWritesTheNote) {
    testing_support::TempDir d("korvelin-death-terminate");
    ScopedEnv e("KORVELIN_DATA", d.path().string());
    // The hook is installed inside the death statement, so only the child's handling of uncaught
    // exceptions changes.
    EXPECT_DEATH(
        {
            core::install_panic_hook();
            // an exception leaving a thread's function reaches std::terminate
            std::thread([] { throw std::runtime_error("bad journal"); }).join();
        },
        "");
    auto note = os::read_file(d / "crash.txt");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->rfind("Korvelin 0.4.0: ", 0), 0u);
    EXPECT_NE(note->find(":\nbad journal"), std::string::npos) << *note;
}

}  // namespace
