// The HTTPS client and the whole update check against a loopback HTTPS server with its own certificate:
// the real libcurl client, TLS, the size caps, redirects, and every outcome of a check and an install.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "app/src/cmd/dispatch.h"
#include "app/src/core/show.h"
#include "app/src/update/check.h"
#include "app/src/update/commands.h"
#include "app/src/update/update.h"
#include "app/src/web/web.h"
#include "app/tests/support/https_server.h"
#include "app/tests/support/update_signing.h"
#include "lib/config/store.h"
#include "platform/os/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/tools.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using update::Manifest;
using update::Reply;
using update::Saved;
using update_testing::HttpsServer;
using update_testing::Signer;

// Compared letter for letter. The same sentence is expected whether the declared length already
// exceeds the cap or the excess only shows while the pieces arrive.
const std::string BIGGER = "The download was bigger than expected, so Korvelin stopped it.";
const std::string UNREACHABLE = "Korvelin could not reach the internet.";

// ---- the client on its own ----

struct Client : ::testing::Test {
    // The constructor binds the port and routes the host name to it, but nothing is served yet:
    // each test registers its routes first and then calls start().
    HttpsServer server{"loopback.korvelin.test"};
    std::string base = "https://loopback.korvelin.test";
    std::mutex mu;
    httplib::Headers seen;  // the last request's headers
    std::string seen_body, seen_method;

    // Runs on a server thread, before the handler sets its answer, so once web::request has
    // returned with that answer these fields describe its request. Each request replaces all
    // three.
    void remember(const httplib::Request& req) {
        std::lock_guard lock(mu);
        seen = req.headers;
        seen_body = req.body;
        seen_method = req.method;
    }
    // Returns a copy, as the next request replaces the map. An absent header comes back as
    // "(none)", so a test can expect absence with the same EXPECT_EQ.
    std::string header(const std::string& name) {
        std::lock_guard lock(mu);
        auto it = seen.find(name);
        return it == seen.end() ? "(none)" : it->second;
    }
};

// The last argument of web::request is the cap in bytes. It is inclusive: 100000 bytes pass a cap
// of 100000 and 100001 fail, with a declared length and with a chunked body alike.
TEST_F(Client, BodyCapAndStatus) {
    server.routes().Get("/sized/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(std::stoul(req.matches[1]), 'b'), "application/octet-stream");
    });
    // no length given in advance: the cap holds while the pieces arrive
    server.routes().Get("/chunked/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
        // The count of bytes still to send lives behind a shared_ptr because the provider runs
        // after this handler has returned and has to keep the count from one call to the next.
        auto total = std::make_shared<std::size_t>(std::stoul(req.matches[1]));
        res.set_chunked_content_provider("application/octet-stream", [total](std::size_t, httplib::DataSink& sink) {
            // For /chunked/100001 this gives ten pieces of 10000 bytes and a last one of 1 byte,
            // so the cap of 100000 is passed only by the final piece.
            std::size_t n = std::min<std::size_t>(*total, 10000);
            if (n) sink.write(std::string(n, 'c').data(), n);
            *total -= n;
            // Ends the chunked body in the same call that sends the last piece; without it the
            // server would go on asking the provider for more.
            if (*total == 0) sink.done();
            return true;
        });
    });
    server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such file", "text/plain");
    });
    server.start();

    for (std::string kind : {"sized", "chunked"}) {
        auto exact = web::request("GET", base + "/" + kind + "/100000", "", "", 100000);
        ASSERT_TRUE(exact) << kind << ": " << exact.error();
        EXPECT_EQ(exact->status, 200);
        EXPECT_EQ(exact->body.size(), 100000u);
        auto over = web::request("GET", base + "/" + kind + "/100001", "", "", 100000);
        ASSERT_FALSE(over) << kind;
        EXPECT_EQ(over.error(), BIGGER) << kind;
    }
    // An HTTP error status is still an answer: the result holds a value, and the caller judges the
    // status and can read the body.
    auto nf = web::request("GET", base + "/missing", "", "", 65536);
    ASSERT_TRUE(nf);
    EXPECT_EQ(nf->status, 404);
    EXPECT_EQ(nf->body, "no such file");
}

TEST_F(Client, HeadersSent) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        remember(req);
        res.set_content("ok", "text/plain");
    };
    server.routes().Get("/", handler);
    server.routes().Post("/post", handler);
    server.start();

    auto r = web::request("GET", base, "", "", 100);  // no path: "/"
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->body, "ok");
    EXPECT_EQ(header("Accept"), "application/json, application/octet-stream");
    // The empty content type passed with the GET must leave the header out altogether, not send it
    // empty.
    EXPECT_EQ(header("Content-Type"), "(none)");
    EXPECT_EQ(header("User-Agent"), "Korvelin/0.4.0");
    EXPECT_EQ(seen_method, "GET");

    r = web::request("POST", base + "/post", R"({"a":1})", "application/json", 100);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(header("Content-Type"), "application/json");
    EXPECT_EQ(seen_body, R"({"a":1})");
    EXPECT_EQ(seen_method, "POST");
}

// The followed chain is /relative, a 308 with a bare path, then /same, a 302 with a full address,
// then /final. Redirects to another host, to plain http, or without end hand back the 302 as a
// normal result.
TEST_F(Client, RedirectsStayOnTheHost) {
    server.routes().Get("/final", [](const httplib::Request&, httplib::Response& res) { res.set_content("here", "text/plain"); });
    // base has no port: the route set by HttpsServer leads the host name to the loopback port, so
    // the full address in the redirect arrives at this server again.
    server.routes().Get("/same", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(base + "/final"); });
    server.routes().Get("/relative", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/same", 308); });
    server.routes().Get("/elsewhere", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("https://other.example/final");
    });
    server.routes().Get("/plain", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://loopback.korvelin.test/final");
    });
    server.routes().Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    server.start();

    auto r = web::request("GET", base + "/relative", "", "", 100);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "here");
    for (const char* path : {"/elsewhere", "/plain", "/loop"}) {
        r = web::request("GET", base + path, "", "", 100);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 302) << path;  // not followed: the caller sees the redirect itself
    }
}

TEST_F(Client, FailuresAreSentences) {
    // Declares 200000 bytes but sends 50000: the first call, at offset 0, writes one piece, and
    // the second, at offset 50000, returns false, which drops the connection.
    server.routes().Get("/cut", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(200000, "application/octet-stream", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset >= 50000) return false;  // the connection drops part way
            sink.write(std::string(50000, 'x').data(), 50000);
            return true;
        });
    });
    server.start();
    // The cap of 300000 lies above the declared 200000, so the broken transfer is the only thing
    // that can fail here.
    auto cut = web::request("GET", base + "/cut", "", "", 300000);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(), "The download stopped part way.");
    // The 50000 bytes really sent would never reach this cap, so the sentence can only come from
    // comparing the declared 200000 with 199999.
    auto big = web::request("GET", base + "/cut", "", "", 199999);  // its declared length is over the cap
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), BIGGER);

    // a host with no route, a closed port, a certificate nobody trusts: no answer, one sentence
    EXPECT_EQ(web::request("GET", "https://example.com/", "", "", 100).error(), UNREACHABLE);
    HttpsServer stranger("loopback.korvelin.test");  // same name, another certificate
    stranger.start();
    // Has to come after the stranger's constructor, which routed the name to itself with its own
    // certificate. This route pairs the stranger's port with the first server's certificate, so
    // the TLS check fails.
    sim::http::route_to_loopback({{"loopback.korvelin.test", stranger.port(), server.ca_file()}});
    EXPECT_EQ(web::request("GET", base + "/", "", "", 100).error(), UNREACHABLE);
    auto closed = stranger.port();
    stranger.stop();
    sim::http::route_to_loopback({{"loopback.korvelin.test", closed, server.ca_file()}});
    EXPECT_EQ(web::request("GET", base + "/", "", "", 100).error(), UNREACHABLE);
}

// ---- the update check against the update host ----

struct DataFolder {
    // Declared before env, whose initializer reads this path; members are destroyed in reverse
    // order, so the folder also outlasts the variable that names it.
    TempDir tmp;
    ScopedEnv env{"KORVELIN_DATA", tmp.path().string()};
};

// The tests pass the time to check_at themselves, so limits such as NOW - 86399 are exact and no
// test has to wait.
constexpr std::uint64_t NOW = 1'800'000'000;

// Runs whole checks with both ends in the test's hands. The Signer makes its public half the
// update key, and the server answers for update::host(), the host that Signer::manifest puts into
// the installer's address. The routes are fixed in SetUp; tests steer the answers through the
// fields below, which the handlers read at each request.
struct Flow : ::testing::Test {
    DataFolder data;
    Signer signer;
    HttpsServer server{std::string(update::host())};
    std::string bytes = update_testing::installer_bytes();

    std::mutex mu;
    int manifest_status = 200;
    std::string manifest_body;
    int installer_status = 200;
    std::string installer_body;
    // Atomic because the server's threads count here while the test reads and resets the numbers
    // without taking mu.
    std::atomic<int> manifest_hits{0}, installer_hits{0};
    std::function<void()> before_manifest;  // runs inside the manifest request
    std::function<void(httplib::Response&)> serve_installer;  // in place of the plain answer

    void SetUp() override {
        installer_body = bytes;
        server.routes().Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
            ++manifest_hits;
            // Called before mu is taken, because the hook may block for as long as a test wants;
            // with mu held, offer() and the installer route would be stuck behind it.
            if (before_manifest) before_manifest();
            std::lock_guard lock(mu);
            res.status = manifest_status;
            res.set_content(manifest_body, "application/json");
        });
        server.routes().Get("/files/(.*)", [this](const httplib::Request&, httplib::Response& res) {
            ++installer_hits;
            std::lock_guard lock(mu);
            // The hook runs with mu held and must not lock it again. A content provider it sets
            // runs later, when the body is written and the lock is gone.
            if (serve_installer) return serve_installer(res);
            res.status = installer_status;
            res.set_content(installer_body, "application/octet-stream");
        });
        server.start();
    }

    // The manifest is kept as text, so a test can still damage it after this call, by padding it
    // or by slipping in another key.
    void offer(const Manifest& m) {
        std::lock_guard lock(mu);
        manifest_body = store::pretty(update::to_json(m));
    }
    // Size and checksum are always taken from bytes, not from installer_body. A test that changes
    // installer_body therefore gets a download that no longer fits a validly signed manifest.
    Manifest offer_version(const std::string& v, std::string notes = "", bool sign_notes = false) {
        auto m = signer.manifest(v, bytes, std::move(notes), sign_notes);
        offer(m);
        return m;
    }
    // A folder that does not exist yet gives an empty list, not an exception. The names are sorted
    // because directory order is unspecified.
    std::vector<std::string> update_folder() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(update::dir(), ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

Reply error(std::string m) { return Reply{"error", std::nullopt, std::nullopt, std::move(m)}; }

TEST_F(Flow, NewerVersionIsDownloadedVerifiedAndKept) {
    auto m = offer_version("0.5.0", "Quicker checkup.", true);
    testing_support::write(update::dir() / "Korvelin_Setup_0.4.5.exe", "old");
    testing_support::write(update::dir() / "Korvelin_Setup_0.5.0.part", "left over");
    testing_support::write(update::dir() / "readme.txt", "not ours to delete");

    // Besides the download, this check clears up: the older installer and the left-over .part file
    // go, while a file with a foreign name stays.
    auto r = update::check_at(false, NOW);
    EXPECT_EQ(r, (Reply{"ready", "0.5.0", "Quicker checkup.", "Version 0.5.0 is ready to install."}));
    EXPECT_EQ(*os::read_file(update::installer_path("0.5.0")), bytes);
    EXPECT_EQ(update_folder(), (std::vector<std::string>{"Korvelin_Setup_0.5.0.exe", "readme.txt"}));
    auto saved = update::load();
    EXPECT_EQ(saved.last, NOW);
    EXPECT_EQ(saved.ready, m);
    EXPECT_FALSE(update::busy());

    // found again later: not downloaded twice
    auto again = update::check_at(true, NOW + 10);
    // The check was forced, since 10 seconds after the last one it would be skipped. It fetches
    // the manifest a second time but finds the verified installer on disk, hence two manifest hits
    // and one installer hit.
    EXPECT_EQ(again.status, "ready");
    EXPECT_EQ(manifest_hits, 2);
    EXPECT_EQ(installer_hits, 1);

    // the state answer and the command's JSON
    EXPECT_EQ(update::state().dump(),
              R"({"version":"0.4.0","auto":true,"last_check":1800000010,"ready":{"version":"0.5.0","notes":"Quicker checkup."},"busy":false})");
    EXPECT_EQ(update::to_json(again).dump(),
              R"({"status":"ready","version":"0.5.0","notes":"Quicker checkup.","message":"Version 0.5.0 is ready to install."})");
}

TEST_F(Flow, Outcomes) {
    // Signed once with the update key; the cases publish it as it is or change a copy, so each
    // differs from a good offer in one point.
    auto good = signer.manifest("0.5.0", bytes);
    struct Case {
        const char* what;
        std::function<void(Flow&)> arrange;
        Reply expect;
        bool downloads;  // the installer was asked for
    };
    const std::string bad_sig = "The update file is not right (signature), so Korvelin will not use it.";
    const Case cases[] = {
        {"bad signature",
         [&](Flow& f) {
             auto m = good;
             // A Signer made with true leaves the update key alone, so this signature is well
             // formed and covers the same fields but belongs to another key.
             m.sig = Signer(true).manifest("0.5.0", f.bytes).sig;
             f.offer(m);
         },
         error(bad_sig), false},
        {"installer one byte short",
         [&](Flow& f) {
             f.offer(good);
             // Drops the first byte, leaving 69999 of 70000. That is under the cap, so the
             // transfer completes and the size comparison has to catch it.
             f.installer_body = f.bytes.substr(1);
         },
         error("The downloaded installer is the wrong size."), true},
        {"installer one byte over its size",
         [&](Flow& f) {
             f.offer(good);
             // 70001 bytes against a signed size of 70000: the expected sentence is the cap's, so
             // the transfer is stopped and never gets as far as the size comparison.
             f.installer_body = f.bytes + "x";
         },
         error(BIGGER), true},
        {"installer with other bytes",
         [&](Flow& f) {
             f.offer(good);
             // Flips one bit and keeps the length, so only the checksum can tell the difference.
             f.installer_body[100] ^= 1;
         },
         error("The downloaded installer does not match its checksum."), true},
        {"installer not found", [&](Flow& f) { f.offer(good); f.installer_status = 403; },
         error("The download answered 403. Try again later."), true},
        {"manifest over 64 KiB",
         [&](Flow& f) {
             f.offer(good);
             // Trailing spaces keep the JSON valid, so 65537 bytes fail by length alone; the next
             // case, at 65536, must still end in "ready".
             f.manifest_body += std::string(65537 - f.manifest_body.size(), ' ');
         },
         error(BIGGER), false},
        {"manifest of exactly 64 KiB",
         [&](Flow& f) {
             f.offer(good);
             f.manifest_body += std::string(65536 - f.manifest_body.size(), ' ');
         },
         Reply{"ready", "0.5.0", "", "Version 0.5.0 is ready to install."}, true},
        {"manifest not JSON", [](Flow& f) { f.manifest_body = "<html>"; }, error("The update file could not be read."), false},
        {"manifest with a repeated key",
         [&](Flow& f) {
             f.offer(good);
             // Replaces the opening brace with one followed by a size member, so size appears
             // twice. The text is refused as unreadable rather than one of the two values being
             // picked.
             f.manifest_body = "{\"size\": 1," + f.manifest_body.substr(1);
         },
         error("The update file could not be read."), false},
        {"server error", [](Flow& f) { f.manifest_status = 503; }, error("The update server answered 503. Try again later."), false},
        {"no update published", [](Flow& f) { f.manifest_status = 404; }, Reply{"latest", std::nullopt, std::nullopt, "You have the latest version."}, false},
        {"installer on another host",
         [&](Flow& f) {
             auto m = good;
             m.url = "https://downloads.example/Korvelin_Setup_0.5.0.exe";
             // Signed anew, so the signature holds and only the check of the address can refuse
             // this manifest.
             f.signer.resign(m);
             f.offer(m);
         },
         error("The update file is not right (address), so Korvelin will not use it."), false},
    };
    for (auto& c : cases) {
        DataFolder fresh;  // each case from an empty data folder
        // Undoes what the case before changed. manifest_body is not reset: the 503 and 404 cases
        // leave the earlier text in place, and their status alone decides.
        installer_body = bytes;
        manifest_status = installer_status = 200;
        installer_hits = 0;
        c.arrange(*this);
        EXPECT_EQ(update::check_at(false, NOW), c.expect) << c.what;
        EXPECT_EQ(installer_hits > 0, c.downloads) << c.what;
        EXPECT_EQ(update::load().last, NOW) << c.what;  // went to the network
        if (c.expect.status == "error") {
            // nothing that could be run is left behind, and nothing is ready
            EXPECT_EQ(update_folder(), std::vector<std::string>{}) << c.what;
            EXPECT_EQ(update::load().ready, std::nullopt) << c.what;
        }
    }
}

TEST_F(Flow, InterruptedDownloadLeavesNothingToRun) {
    auto m = offer_version("0.5.0");
    std::unique_lock lock(mu);
    serve_installer = [this](httplib::Response& res) {
        // Promises all 70000 bytes but sends 30000; the second call comes with offset 30000 and
        // breaks off. The lock around this assignment is needed because the installer route reads
        // the hook under mu.
        res.set_content_provider(bytes.size(), "application/octet-stream",
                                 [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset > 0) return false;  // gone after the first piece
                                     sink.write(bytes.data(), 30000);
                                     return true;
                                 });
    };
    // The handlers take mu to answer, so holding it during check_at would leave the request
    // waiting for this very thread.
    lock.unlock();
    auto r = update::check_at(false, NOW);
    EXPECT_EQ(r, error("The download stopped part way."));
    EXPECT_EQ(update_folder(), std::vector<std::string>{});
    EXPECT_EQ(update::install().error(), "There is no update ready yet.");
}

TEST_F(Flow, AnOlderOfferNeverStepsBackFromTheReadyUpdate) {
    offer_version("0.6.0", "Newest.", true);
    ASSERT_EQ(update::check_at(false, NOW).status, "ready");
    testing_support::write(update::dir() / "Korvelin_Setup_0.7.0.part", "partial");
    // Differs from the program's own installer names only in case. It must survive the cleaning
    // further down, which removes the .part file and the 0.6.0 installer.
    testing_support::write(update::dir() / "korvelin_setup_0.7.0.exe", "not ours");
    const Reply ready{"ready", "0.6.0", "Newest.", "Version 0.6.0 is ready to install."};

    // a 404 leaves it all alone
    manifest_status = 404;
    EXPECT_EQ(update::check_at(true, NOW + 1).status, "latest");
    EXPECT_TRUE(update::load().ready);
    EXPECT_TRUE(fs::exists(update::installer_path("0.6.0")));

    // older manifests, validly signed, replayed: neither replaces nor clears what is ready
    manifest_status = 200;
    // 0.5.0 is newer than the running 0.4.0 but older than the ready 0.6.0, 0.4.0 equals the
    // running version and 0.3.9 is older than both. Each time the reply describes the ready
    // update, not the offer.
    for (auto* older : {"0.5.0", "0.4.0", "0.3.9"}) {
        offer_version(older, "Older.", true);
        EXPECT_EQ(update::check_at(true, NOW + 2), ready) << older;
        EXPECT_EQ(update::load().ready->version, "0.6.0") << older;
        EXPECT_TRUE(fs::exists(update::installer_path("0.6.0"))) << older;
    }
    EXPECT_EQ(installer_hits, 1);

    // with nothing ready, an offer of the running version leaves no installer behind
    ASSERT_TRUE(update::change([](Saved& x) { x.ready.reset(); }));
    offer_version("0.4.0");
    EXPECT_EQ(update::check_at(true, NOW + 3), (Reply{"latest", "0.4.0", std::nullopt, "You have the latest version."}));
    EXPECT_EQ(update::load().ready, std::nullopt);
    EXPECT_EQ(update_folder(), std::vector<std::string>{"korvelin_setup_0.7.0.exe"});
    // The "latest" answer one second earlier was recorded as a check too, so an unforced one is
    // not due yet.
    EXPECT_EQ(update::check_at(false, NOW + 4).status, "skipped");

    // a newer offer than the ready one replaces it
    offer_version("0.6.0");
    ASSERT_EQ(update::check_at(true, NOW + 5).status, "ready");
    offer_version("0.6.1");
    EXPECT_EQ(update::check_at(true, NOW + 6).version, "0.6.1");
    EXPECT_EQ(update::load().ready->version, "0.6.1");
}

TEST_F(Flow, SkipRule) {
    offer_version("0.5.0");
    struct Case {
        const char* what;
        bool force, auto_;
        std::uint64_t last;
        bool network;
    };
    // A check is due from exactly 86400 seconds after the last one. A last check in the future
    // counts as due, so a clock that once ran ahead does not hold checks back. Force overrides
    // both the switch and the waiting time.
    const Case cases[] = {
        {"86,399 seconds after the last check", false, true, NOW - 86399, false},
        {"86,400 seconds after", false, true, NOW - 86400, true},
        {"never checked", false, true, 0, true},
        {"last check in the future", false, true, NOW + 5, true},
        {"automatic checks off", false, false, 0, false},
        {"forced, off, a second ago", true, false, NOW - 1, true},
    };
    for (auto& c : cases) {
        DataFolder fresh;
        ASSERT_TRUE(update::save(Saved{c.auto_, c.last, std::nullopt}));
        manifest_hits = 0;
        auto r = update::check_at(c.force, NOW);
        EXPECT_EQ(manifest_hits, c.network ? 1 : 0) << c.what;
        EXPECT_EQ(r.status, c.network ? "ready" : "skipped") << c.what;
        // Only a check that went to the network moves the time; a skipped one leaves the stored
        // value as it was.
        EXPECT_EQ(update::load().last, c.network ? NOW : c.last) << c.what;
        EXPECT_EQ(update::load().auto_, c.auto_) << c.what;
    }
}

TEST_F(Flow, ReleaseNotes) {
    std::string long_notes;
    for (int i = 0; i < 1000; ++i) long_notes += "\xC3\xA9\xE2\x82\xAC";  // 2000 characters
    auto cut = update::cut_notes(long_notes);
    // Each pair is 2 + 3 = 5 bytes and 2 characters, so 750 pairs are 1500 characters in 3750
    // bytes: the limit counts characters, not bytes.
    ASSERT_EQ(cut.size(), 750u * 5);

    offer_version("0.5.0", long_notes, true);
    auto r = update::check_at(false, NOW);
    EXPECT_EQ(r.notes, cut);
    EXPECT_EQ(update::load().ready->notes, cut);
    EXPECT_EQ(update::state()["ready"]["notes"], cut);
    // The kept manifest holds the cut notes while the signer was given the full text, and it must
    // still verify.
    EXPECT_TRUE(update::verify_manifest(*update::load().ready));

    // notes the signature does not cover are neither shown nor kept; the update itself is fine
    offer_version("0.5.0", "Click here: https://evil.example", false);
    r = update::check_at(true, NOW + 1);
    EXPECT_EQ(r, (Reply{"ready", "0.5.0", "", "Version 0.5.0 is ready to install."}));
    EXPECT_EQ(update::load().ready->notes, "");
    EXPECT_EQ(update::state()["ready"]["notes"], "");
}

TEST_F(Flow, OneCheckAtATimeAndTheUsersSwitchSurvives) {
    offer_version("0.5.0");
    // entered tells the test that the check has reached the server, and release lets the server
    // answer. The hook can serve one manifest request only, as a second set_value would throw.
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    before_manifest = [&] {
        entered.set_value();
        released.wait();
    };
    // std::launch::async forces a thread of its own; a deferred task would start only at
    // first.get(), and the wait for entered would never end.
    auto first = std::async(std::launch::async, [] { return update::check_at(false, NOW); });
    entered.get_future().wait();

    EXPECT_TRUE(update::busy());
    EXPECT_EQ(update::state()["busy"], true);
    // Even a forced check is turned away at once while another runs, without a request of its own.
    EXPECT_EQ(update::check_at(true, NOW), (Reply{"busy", std::nullopt, std::nullopt, "Already checking."}));
    // the user switches automatic checks off while the check runs
    const cmd::json args{{"on", false}};
    cmd::Args off("update_auto", args);
    ASSERT_TRUE(update::update_auto(off));

    release.set_value();
    EXPECT_EQ(first.get().status, "ready");
    EXPECT_FALSE(update::busy());
    // The running check must save its result into the state as it is now, not as it was at the
    // start: auto_ comes from the user's change, ready and last from the check.
    auto saved = update::load();
    EXPECT_FALSE(saved.auto_);
    EXPECT_TRUE(saved.ready);
    EXPECT_EQ(saved.last, NOW);
    // The hook refers to the promises of this scope, so it must not outlive them.
    before_manifest = nullptr;
}

TEST_F(Flow, CheckCommandRunsOnTheBlockingPool) {
    offer_version("0.5.0");
    std::promise<cmd::Answer> p;
    // force keeps the skip rule out of the result. The answer arrives through the callback, and
    // waiting on the future also keeps p alive until it has been set.
    cmd::Call call{"update_check", cmd::json{{"force", true}}, false, [&](cmd::Answer a) { p.set_value(std::move(a)); }};
    ASSERT_TRUE(cmd::invoke_handler(call));
    auto a = p.get_future().get();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->dump(),
              R"({"status":"ready","version":"0.5.0","notes":"","message":"Version 0.5.0 is ready to install."})");
}

// ---- install ----

struct Install : Flow {
    std::mutex launch_mu;
    std::vector<std::vector<std::string>> launches;
    // Flow::SetUp comes first because the check below needs the running server. The simulated
    // machine is reset as well, so its launch log starts empty, and each test begins with 0.5.0
    // verified and ready.
    void SetUp() override {
        Flow::SetUp();
        sim::reset();
        offer_version("0.5.0", "Quicker checkup.", true);
        ASSERT_EQ(update::check_at(false, NOW).status, "ready");
    }
    // The tools registered by the tests capture the fixture, so they are removed before it is
    // gone.
    void TearDown() override { sim::remove_tool("Korvelin_Setup_0.5.0.exe"); }
};

TEST_F(Install, StartsTheVerifiedInstallerSilently) {
    sim::add_tool("Korvelin_Setup_0.5.0.exe", [this](const os::proc::Launch& l) {
        std::lock_guard lock(launch_mu);
        launches.push_back(l.args);
        return 0u;
    });
    auto before = *os::read_file(fs::path(data.tmp.path()) / "update.json");
    ASSERT_TRUE(update::install());
    EXPECT_EQ(launches, (std::vector<std::vector<std::string>>{{"/S", "/relaunch"}}));
    auto log = sim::read([](const sim::Machine& m) { return m.shell.launched; });
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].exe, update::installer_path("0.5.0").string());
    EXPECT_EQ(log[0].verb, "open");
    // the state file is not changed: the update stays ready until the new version runs
    EXPECT_EQ(*os::read_file(fs::path(data.tmp.path()) / "update.json"), before);
}

TEST_F(Install, FailuresAreSentences) {
    // the installer is there but cannot be started
    auto r = update::install();
    // No tool is registered under the installer's name yet, so the file passes its checks but the
    // start itself fails, and the system's message is carried into the sentence.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "The installer could not start: The system cannot find the file specified. (os error 2)");

    // changed on disk after the check: refused before anything starts
    sim::add_tool("Korvelin_Setup_0.5.0.exe", [this](const os::proc::Launch& l) {
        launches.push_back(l.args);
        return 0u;
    });
    auto tampered = bytes;
    // One bit changes and the size stays, so install() has to compute the checksum again instead
    // of relying on the earlier check.
    tampered[5] ^= 1;
    testing_support::write(update::installer_path("0.5.0"), tampered);
    EXPECT_EQ(update::install().error(), "The downloaded installer does not match its checksum.");
    ASSERT_TRUE(os::remove_file(update::installer_path("0.5.0")));
    EXPECT_EQ(update::install().error(), "The downloaded update is missing. Check again.");
    // The tool is registered by now, so a start in either refused case would have left an entry
    // here.
    EXPECT_TRUE(launches.empty());
}

struct Exited {
    int code;
    std::size_t launched;  // installers started before the end was asked for
};

TEST_F(Install, TheCommandEndsTheProgramAfterStartingIt) {
    sim::add_tool("Korvelin_Setup_0.5.0.exe", [this](const os::proc::Launch& l) {
        std::lock_guard lock(launch_mu);
        launches.push_back(l.args);
        return 0u;
    });
    // Throws in place of ending the process, which would take the test program with it. The
    // exception carries the number of launches at that moment, which shows that the installer was
    // started before the exit was asked for.
    core::set_exit_app([this](int code) {
        std::lock_guard lock(launch_mu);
        throw Exited{code, launches.size()};
    });
    try {
        const cmd::json args = cmd::json::object();
        cmd::Args none("update_install", args);
        (void)update::update_install(none);
        ADD_FAILURE() << "the program did not end";
    } catch (const Exited& e) {
        EXPECT_EQ(e.code, 0);
        EXPECT_EQ(e.launched, 1u);
    }
    // The hook above captures this fixture and is kept outside it, so it is replaced before the
    // fixture goes.
    core::set_exit_app([](int code) { std::exit(code); });  // as without a framework
}

}  // namespace
