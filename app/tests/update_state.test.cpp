// update.json, the update folder, the installer checks, and the update commands on the paths that
// never reach the network (so they run in both builds).
#include <gtest/gtest.h>

#include <map>

#include "platform/os/files.h"

#include "app/src/cmd/dispatch.h"
#include "app/src/update/check.h"
#include "app/src/update/commands.h"
#include "app/src/update/update.h"
#include "app/src/web/web.h"
#include "app/tests/support/update_signing.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using update::Manifest;
using update::Saved;
using update_testing::Signer;

// Points the app's data folder at a temporary directory for as long as the object lives. The order
// of the members matters: env reads the path of tmp, so tmp must be built first.
struct DataFolder {
    TempDir tmp;
    ScopedEnv env{"KORVELIN_DATA", tmp.path().string()};
    fs::path file() const { return tmp / "update.json"; }
    std::string read() const {
        auto r = os::read_file(file());
        // A missing file becomes a readable text, so a comparison fails with a clear message
        // instead of reading an empty result.
        return r ? *r : "(missing)";
    }
};

const std::string SIG = std::string(86, 'A') + "==";
// Must stay below SIG: objects at this level are initialised in the order they are written, and
// this one copies SIG into its text.
const std::string READY_OBJ = R"({"version":"0.5.0","notes":"n","url":"https://h/x","sha256":"ab","size":70000,"sig":")" + SIG + R"("})";

// Reading is all or nothing. Missing and unknown keys are tolerated, but one bad known value, even
// deep inside "ready", discards the whole file and gives the defaults: auto on, last 0, nothing
// ready.
TEST(UpdateStateFile, Rules) {
    Manifest ready{"0.5.0", "n", "https://h/x", "ab", 70000, SIG};
    struct Case {
        const char* what;
        std::string text;
        Saved expect;
    };
    const Saved defaults;
    // Many of the refused texts still hold a valid "auto":false. Expecting the defaults, where
    // auto is true, shows that no part of such a file is kept.
    const Case cases[] = {
        {"full", R"({"auto":false,"last":1700000000,"ready":)" + READY_OBJ + "}", Saved{false, 1700000000, ready}},
        {"missing keys take defaults", R"({"last":5})", Saved{true, 5, std::nullopt}},
        {"unknown keys ignored", R"({"auto":false,"theme":"x","auto2":1,"auto2":2})", Saved{false, 0, std::nullopt}},
        {"ready null", R"({"auto":false,"ready":null})", Saved{false, 0, std::nullopt}},
        {"trailing white space", "{\"auto\":false}\n\r\t ", Saved{false, 0, std::nullopt}},
        {"ready without sig", R"({"auto":false,"ready":{"version":"0.5.0","url":"u","sha256":"ab","size":70000}})", defaults},
        {"ready repeats a key",
         R"({"auto":false,"ready":{"version":"0.5.0","version":"0.6.0","url":"u","sha256":"ab","size":70000,"sig":"s"}})",
         defaults},
        {"auto repeated", R"({"auto":false,"auto":false})", defaults},
        {"auto as text", R"({"auto":"false"})", defaults},
        {"last negative", R"({"auto":false,"last":-5})", defaults},
        {"last with fraction", R"({"auto":false,"last":5.0})", defaults},
        {"ready as a list", R"({"auto":false,"ready":[]})", defaults},
        {"trailing text", R"({"auto":false} x)", defaults},
        {"byte-order mark", "\xEF\xBB\xBF{\"auto\":false}", defaults},
        {"not an object", "[false]", defaults},
        {"empty", "", defaults},
    };
    for (auto& c : cases) {
        DataFolder data;
        testing_support::write(data.file(), c.text);
        EXPECT_EQ(update::load(), c.expect) << c.what;
    }
    // A new folder without update.json must give the same defaults as a bad file.
    DataFolder none;
    EXPECT_EQ(update::load(), defaults);
}

TEST(UpdateStateFile, SavedAsPrettyJsonInTheDataFolder) {
    DataFolder data;
    Manifest ready{"0.5.0", "Line one.\nLine two.", "https://h/x", "ab", 70000, "c2ln"};
    ASSERT_TRUE(update::save(Saved{false, 42, ready}));
    // Pins the exact text: two-space indent, fixed key order, line breaks in the notes escaped,
    // and no line break at the end of the file.
    EXPECT_EQ(data.read(),
              "{\n  \"auto\": false,\n  \"last\": 42,\n  \"ready\": {\n    \"version\": \"0.5.0\",\n"
              "    \"notes\": \"Line one.\\nLine two.\",\n    \"url\": \"https://h/x\",\n    \"sha256\": \"ab\",\n"
              "    \"size\": 70000,\n    \"sig\": \"c2ln\"\n  }\n}");
    EXPECT_EQ(update::load(), (Saved{false, 42, ready}));
    ASSERT_TRUE(update::save(Saved{}));
    // With nothing ready the key is still written, as null, which the reader accepts as "no
    // update".
    EXPECT_EQ(data.read(), "{\n  \"auto\": true,\n  \"last\": 0,\n  \"ready\": null\n}");
    // nothing else is left in the folder (no temporary file)
    EXPECT_EQ(std::distance(fs::directory_iterator(data.tmp.path()), fs::directory_iterator()), 1);
}

// Since load() turns a broken file into defaults, saving a change over it would destroy what the
// user had. The change must therefore go through while the old content survives under a name
// starting with "update.json.bad-".
TEST(UpdateStateFile, UnreadableFileIsKeptAside) {
    DataFolder data;
    testing_support::write(data.file(), "{broken");
    ASSERT_TRUE(update::change([](Saved& s) { s.auto_ = false; }));
    EXPECT_EQ(update::load().auto_, false);
    int aside = 0;
    for (auto& e : fs::directory_iterator(data.tmp.path()))
        if (e.path().filename().string().starts_with("update.json.bad-")) {
            ++aside;
            EXPECT_EQ(*os::read_file(e.path()), "{broken");
        }
    // Exactly one copy is expected: none would mean lost content, and more would mean needless
    // copies from a single change.
    EXPECT_EQ(aside, 1);
}

TEST(UpdateStateFile, SaveFailureIsTheSystemsText) {
    TempDir tmp;
    testing_support::write(tmp / "file", "x");
    ScopedEnv env("KORVELIN_DATA", (tmp / "file" / "data").string());  // below a file: cannot be made
    auto r = update::save(Saved{});
    ASSERT_FALSE(r);
    // The fragment " (os error " shows that the system's own reason reaches the caller. Only this
    // part is compared, because the wording around it differs between systems.
    EXPECT_NE(r.error().find(" (os error "), std::string::npos) << r.error();
}

// The check of a download in memory and the check of a file on disk must agree, so each case runs
// through both and expects the same text.
TEST(UpdateFiles, InstallerChecks) {
    DataFolder data;
    auto bytes = update_testing::installer_bytes(300000);  // more than one 256 KiB chunk
    // Only the size and the checksum decide these checks, so the address and the signature can
    // stay empty.
    Manifest m{"0.5.0", "", "", update_testing::sha256_hex(bytes), bytes.size(), ""};
    auto other = bytes;
    // Flips one bit in the last byte. At index 299999 it lies beyond the first chunk of 262144
    // bytes, so a checksum that covered only the first chunk would miss it.
    other[299999] ^= 1;
    struct Case {
        const char* what;
        std::string body;
        std::string error;
    };
    // Too short and too long have different messages, and both come before the checksum message.
    // Only a body of the right length gets as far as "does not match".
    const Case cases[] = {
        {"right", bytes, ""},
        {"one byte short", bytes.substr(0, bytes.size() - 1), "The downloaded installer is the wrong size."},
        {"one byte long", bytes + "x", "The downloaded installer is bigger than it should be."},
        {"a chunk too long", bytes + std::string(300000, 'x'), "The downloaded installer is bigger than it should be."},
        {"other content", other, "The downloaded installer does not match its checksum."},
        {"empty", "", "The downloaded installer is the wrong size."},
    };
    for (auto& c : cases) {
        auto mem = update::check_download(c.body, m);
        auto path = data.tmp / "installer.exe";
        testing_support::write(path, c.body);
        auto disk = update::verify_file(path, m);
        if (c.error.empty()) {
            EXPECT_TRUE(mem) << c.what;
            ASSERT_TRUE(disk) << c.what;
            // A passed check hands back the file still open. The result goes away at the end of
            // each round, so the file is closed before the next case writes to the same path.
            EXPECT_TRUE(disk->is_open());
        } else {
            EXPECT_EQ(mem.error(), c.error) << c.what;
            EXPECT_EQ(disk.error(), c.error) << c.what;
        }
    }
    EXPECT_EQ(update::verify_file(data.tmp / "nothing.exe", m).error(), "The downloaded update is missing. Check again.");
}

TEST(UpdateFiles, FolderAndCleanUp) {
    DataFolder data;
    EXPECT_EQ(update::dir(), data.tmp / "update");
    EXPECT_EQ(update::installer_path("0.5.0"), data.tmp / "update" / "Korvelin_Setup_0.5.0.exe");
    update::clean_dir();  // no folder yet: nothing happens
    EXPECT_FALSE(fs::exists(update::dir()));

    // A file is deleted when its name starts with "Korvelin_Setup_" and ends in ".exe" or ".part",
    // in exactly this case, whatever stands between, even nothing. Anything else in the folder is
    // left alone.
    const char* deleted[] = {"Korvelin_Setup_0.5.0.exe", "Korvelin_Setup_0.5.0.part", "Korvelin_Setup_0.3.0.exe",
                             "Korvelin_Setup_.exe"};
    // other versions for the case variants: on Windows a name differing only in case is the same file
    const char* kept[] = {"korvelin_setup_0.7.0.exe", "Korvelin_Setup_0.7.1.EXE", "Korvelin_Setup_.txt",
                          "Korvelin_Setup_0.5.0.exe.bak", "notes.txt"};
    for (auto* n : deleted) testing_support::write(update::dir() / n, "x");
    for (auto* n : kept) testing_support::write(update::dir() / n, "x");
    testing_support::write(update::dir() / "Korvelin_Setup_0.6.0.exe", "keep me");

    // The path passed in is spared although its name fits the pattern. The call without a path
    // further down then removes that file too.
    update::clean_dir(update::installer_path("0.6.0"));
    for (auto* n : deleted) EXPECT_FALSE(fs::exists(update::dir() / n)) << n;
    for (auto* n : kept) EXPECT_TRUE(fs::exists(update::dir() / n)) << n;
    EXPECT_TRUE(fs::exists(update::installer_path("0.6.0")));
    update::clean_dir();
    EXPECT_FALSE(fs::exists(update::installer_path("0.6.0")));
}

// A ready update on disk, as a finished check leaves it.
struct ReadyUpdate {
    // The order of the members is needed: the data folder must be set before anything is written,
    // and m is made from signer and bytes, so both must come before it.
    DataFolder data;
    Signer signer;
    std::string bytes = update_testing::installer_bytes();
    Manifest m;
    explicit ReadyUpdate(std::string version = "0.5.0", std::string notes = "Quicker checkup.", bool sign_notes = true)
        : m(signer.manifest(std::move(version), bytes, std::move(notes), sign_notes)) {
        // The name comes from m.version, because the version parameter has already been moved
        // from.
        testing_support::write(update::installer_path(m.version), bytes);
        EXPECT_TRUE(update::save(Saved{true, 0, m}));
    }
};

// Being stored is not enough to be offered. ready_info checks the saved manifest again, so an
// edited, outdated or already installed update is not shown.
TEST(UpdateReadyInfo, ReportsOnlyWhatStillVerifies) {
    {
        ReadyUpdate u;
        auto r = update::ready_info(update::load());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->version, "0.5.0");
        EXPECT_EQ(r->notes, "Quicker checkup.");
    }
    {
        // The signature is valid but does not cover the notes. The update is still offered, with
        // its notes left blank.
        ReadyUpdate u("0.5.0", "Words the signature does not cover.", false);
        auto r = update::ready_info(update::load());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->notes, "");
    }
    {
        ReadyUpdate u("0.4.0");  // the version now running
        EXPECT_FALSE(update::ready_info(update::load()));
    }
    {
        ReadyUpdate u;
        auto s = update::load();
        s.ready->size += 1;  // no longer what was signed
        EXPECT_FALSE(update::ready_info(s));
        EXPECT_FALSE(update::ready_info(Saved{}));
    }
}

// Runs a command from the real table directly on the calling thread, whatever its kind. An unknown
// name comes back as an error, while a cmd::ArgError passes through to the test.
cmd::Answer call(std::string_view name, cmd::json args) {
    for (auto& c : cmd::table())
        if (c.name == name) {
            cmd::Args a(name, args);
            return c.work(a);
        }
    return std::unexpected(std::string("no such command"));
}

TEST(UpdateCommands, RegisteredWithTheirKinds) {
    std::map<std::string_view, cmd::Kind> want = {{"update_install", cmd::Kind::sync},
                                                  {"update_check", cmd::Kind::blocking},
                                                  {"update_auto", cmd::Kind::sync},
                                                  {"update_state", cmd::Kind::sync}};
    for (auto& c : cmd::table())
        if (auto it = want.find(c.name); it != want.end()) {
            EXPECT_EQ(c.kind, it->second) << c.name;
            // Found names are struck off, so an empty map at the end proves that each wanted
            // command is registered.
            want.erase(it);
        }
    EXPECT_TRUE(want.empty());
}

TEST(UpdateCommands, StateAndAutoSwitch) {
    DataFolder data;
    auto s = call("update_state", cmd::json::object());
    ASSERT_TRUE(s);
    // The text is compared whole, so the order of the keys counts too. The value stored as "last"
    // in the file is called "last_check" in this answer.
    EXPECT_EQ(s->dump(), R"({"version":"0.4.0","auto":true,"last_check":0,"ready":null,"busy":false})");
    EXPECT_FALSE(fs::exists(data.file()));  // update_state saves nothing

    auto off = call("update_auto", {{"on", false}});
    ASSERT_TRUE(off);
    EXPECT_TRUE(off->is_null());
    EXPECT_EQ(update::load().auto_, false);
    EXPECT_EQ(call("update_state", cmd::json::object())->at("auto"), false);

    // From here the commands read this object's own folder and no longer the one where auto was
    // switched off.
    ReadyUpdate u;
    // Only the version and the notes are handed out; the address, checksum, size and signature
    // stay inside.
    EXPECT_EQ(call("update_state", cmd::json::object())->at("ready").dump(),
              R"({"version":"0.5.0","notes":"Quicker checkup."})");
}

TEST(UpdateCommands, AutoSaveFailureIsAnswered) {
    TempDir tmp;
    testing_support::write(tmp / "file", "x");
    ScopedEnv env("KORVELIN_DATA", (tmp / "file" / "data").string());
    // Auto is already on by default, yet the command still saves, so a folder that cannot be made
    // shows up as an error.
    auto r = call("update_auto", {{"on", true}});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(" (os error "), std::string::npos);
}

// The time is passed in, so the cases do not depend on the clock. A check that is not forced is
// skipped when auto is off or when the last one is less than a day old: 86,399 seconds is one
// second short.
TEST(UpdateCheck, NotDueNeverTouchesTheNetworkOrTheFile) {
    const std::uint64_t now = 1'800'000'000;
    struct Case {
        const char* what;
        bool auto_;
        std::uint64_t last;
    };
    const Case cases[] = {
        {"automatic checks off", false, 0},
        {"checked a second ago", true, now - 1},
        {"checked 86,399 seconds ago", true, now - 86399},
        {"checked just now", true, now},
    };
    for (auto& c : cases) {
        DataFolder data;
        ASSERT_TRUE(update::save(Saved{c.auto_, c.last, std::nullopt}));
        auto before = data.read();
        EXPECT_EQ(update::check_at(false, now), (update::Reply{"skipped", std::nullopt, std::nullopt, ""})) << c.what;
        // A skipped check must not move "last" forward, or the next real check would be put off
        // again and again.
        EXPECT_EQ(data.read(), before) << c.what;
        EXPECT_FALSE(update::busy());
    }
    {
        ReadyUpdate u;
        // ReadyUpdate stores last as 0, so a check would be due. Switching auto off is what keeps
        // this case from the network, and the stored update is still reported as "ready".
        ASSERT_TRUE(update::change([](Saved& s) { s.auto_ = false; }));
        EXPECT_EQ(update::check_at(false, now), (update::Reply{"ready", "0.5.0", "Quicker checkup.", ""}));
    }
}

// A check saves its state before it connects. If that save fails, it stops with an error reply and
// never gets to the network.
TEST(UpdateCheck, FailedSaveBeforeTheNetworkEndsTheCheck) {
    TempDir tmp;
    testing_support::write(tmp / "file", "x");
    ScopedEnv env("KORVELIN_DATA", (tmp / "file" / "data").string());
    // Forced, so the rules for skipping cannot answer first.
    auto r = update::check_at(true, 1'800'000'000);
    EXPECT_EQ(r.status, "error");
    EXPECT_EQ(r.version, std::nullopt);
    EXPECT_NE(r.message.find(" (os error "), std::string::npos) << r.message;
    // The busy mark must be cleared on the error path as well, or later checks would find one
    // still running.
    EXPECT_FALSE(update::busy());
    // No force is needed here: nothing can be loaded, so the defaults apply, auto on and last 0,
    // and a check is due. The command itself succeeds, and the failure is carried in "status".
    auto j = call("update_check", {{"force", false}});
    ASSERT_TRUE(j);
    EXPECT_EQ(j->at("status"), "error");
    EXPECT_EQ(std::string(j->begin().key()), "status");
}

// The value 1 is not taken as true, and a missing "force" has no default. Both are argument errors
// and not failed answers.
TEST(UpdateCheck, ForceMustBeABoolean) {
    EXPECT_THROW(call("update_check", {{"force", 1}}), cmd::ArgError);
    EXPECT_THROW(call("update_check", cmd::json::object()), cmd::ArgError);
}

// Each block gets past the earlier checks and fails at the next: nothing stored, not newer,
// manifest refused, file missing, file altered. As each one is refused, no installer is started by
// these tests.
TEST(UpdateInstall, Refusals) {
    {
        DataFolder data;
        EXPECT_EQ(update::install().error(), "There is no update ready yet.");
        EXPECT_EQ(call("update_install", cmd::json::object()).error(), "There is no update ready yet.");
    }
    {
        ReadyUpdate u("0.4.0");
        EXPECT_EQ(update::install().error(), "You already have this version.");
    }
    {
        ReadyUpdate u;
        auto s = update::load();
        // The address is not part of the signed text, so the signature still fits. Only the check
        // of the host can refuse this change.
        s.ready->url = "https://elsewhere.example/x.exe";
        ASSERT_TRUE(update::save(s));
        EXPECT_EQ(update::install().error(), "The update file is not right (address), so Korvelin will not use it.");
    }
    {
        ReadyUpdate u;
        ASSERT_TRUE(os::remove_file(update::installer_path("0.5.0")));
        EXPECT_EQ(update::install().error(), "The downloaded update is missing. Check again.");
    }
    {
        ReadyUpdate u;
        // The replacement has the same length as the real installer, so the size check passes and
        // the checksum has to catch it.
        testing_support::write(update::installer_path("0.5.0"), std::string(u.bytes.size(), 'x'));
        EXPECT_EQ(update::install().error(), "The downloaded installer does not match its checksum.");
    }
}

// The addresses are refused for plain http, an upper-case scheme, a port, a user name, a blank or
// a fragment. All get the same fixed text, which shows that the refusal comes from the address
// check and not from a failed connection.
TEST(WebRequest, RefusedAddressesNeverReachTheNetwork) {
    const char* urls[] = {"http://updates.korvelin.app/latest.json", "HTTPS://updates.korvelin.app/",
                          "https://updates.korvelin.app:443/", "https://user@updates.korvelin.app/",
                          "https://updates.korvelin.app/a b", "https://updates.korvelin.app/#x", ""};
    for (auto* u : urls) {
        auto r = web::request("GET", u, "", "", 65536);
        ASSERT_FALSE(r) << u;
        EXPECT_EQ(r.error(), "Not a safe address.") << u;
    }
}

}  // namespace
