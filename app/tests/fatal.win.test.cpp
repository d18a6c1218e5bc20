// A fault no code handles (here an access violation raised on a thread of its own) writes the crash note.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "app/src/core/fatal.h"
#include "platform/os/files.h"
#include "platform/tests/support/testing.h"

namespace {

TEST(CrashNoteDeathTest, UnhandledFaultWritesTheNote) {
    testing_support::TempDir d("korvelin-death-fault");
    testing_support::ScopedEnv e("KORVELIN_DATA", d.path().string());
    EXPECT_DEATH(
        {
            core::install_panic_hook();
            std::thread([] { ::RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr); }).join();
        },
        "");
    auto note = os::read_file(d / "crash.txt");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->rfind("Korvelin 0.4.0: app/src/core/fatal.cpp:", 0), 0u) << *note;
    EXPECT_NE(note->find(":\nunhandled exception 0xC0000005 at "), std::string::npos) << *note;
}

}  // namespace
