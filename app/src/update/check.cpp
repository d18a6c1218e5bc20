#include "app/src/update/check.h"

#include <atomic>
#include <chrono>

#include "app/src/core/product.h"
#include "app/src/web/web.h"
#include "platform/os/files.h"
#include "platform/os/process.h"

namespace update {

namespace {

std::atomic<bool> running{false};

constexpr std::uint64_t DAY = 86400;
constexpr std::uint64_t MANIFEST_MAX = 65536;
constexpr std::uint32_t ELEVATION_REQUIRED = 740;  // the installer's manifest asks for administrator rights

Reply fail(std::string message) { return Reply{"error", std::nullopt, std::nullopt, std::move(message)}; }

Reply latest(std::optional<std::string> version) {
    return Reply{"latest", std::move(version), std::nullopt, "You have the latest version."};
}

Reply run(bool force, std::uint64_t now) {
    auto saved = load();
    // a `last` in the future (the clock was set back) does not skip
    bool recent = saved.last <= now && now - saved.last < DAY;
    if (!force && (!saved.auto_ || recent)) {
        if (auto r = ready_info(saved)) return Reply{"ready", r->version, r->notes, ""};
        return Reply{"skipped", std::nullopt, std::nullopt, ""};
    }

    // every save below reloads the file first and changes only its own field, so a switch of `auto`
    // made while the check runs stays as the user set it
    if (auto s = change([&](Saved& x) { x.last = now; }); !s) return fail(s.error());

    auto got = web::request("GET", manifest_url(), "", "", MANIFEST_MAX);
    if (!got) return fail(got.error());
    if (got->status == 404) return latest(std::nullopt);
    if (got->status != 200) return fail("The update server answered " + std::to_string(got->status) + ". Try again later.");
    auto m = parse_manifest(got->body);
    if (!m) return fail("The update file could not be read.");
    auto v = verify_manifest(*m);
    if (!v) return fail(v.error());
    // notes the signature does not cover are neither shown nor kept
    m->notes = v->notes_signed ? cut_notes(m->notes) : std::string();

    // Never a step back: an update that is ready stays ready while the offer is older (an older
    // manifest, however well signed, can be replayed to a user who has a newer one).
    if (auto r = ready_info(load()); r && is_newer_than(r->version, m->version))
        return Reply{"ready", r->version, r->notes, "Version " + r->version + " is ready to install."};

    if (!is_newer(m->version)) {
        if (auto s = change([](Saved& x) { x.ready.reset(); }); !s) return fail(s.error());
        clean_dir();
        return latest(m->version);
    }

    auto path = installer_path(m->version);
    bool have = verify_file(path, *m).has_value();  // an earlier download that still checks out (closed at once)
    if (!have) {
        auto dl = web::request("GET", m->url, "", "", m->size);
        if (!dl) return fail(dl.error());
        if (dl->status != 200) return fail("The download answered " + std::to_string(dl->status) + ". Try again later.");
        if (auto c = check_download(dl->body, *m); !c) return fail(c.error());
        if (auto d = os::create_dirs(dir()); !d) return fail(d.error().text());
        // the installer's own name appears only once the whole file is on disk
        auto part = path;
        part.replace_extension(".part");
        if (auto w = os::write_file(part, dl->body); !w) return fail(w.error().text());
        std::string().swap(dl->body);
        if (auto mv = os::move_replace(part, path); !mv) {
            (void)os::remove_file(part);
            return fail(mv.error().text());
        }
        if (auto f = verify_file(path, *m); !f) return fail(f.error());
    }

    clean_dir(path);
    if (auto s = change([&](Saved& x) { x.ready = *m; }); !s) return fail(s.error());
    return Reply{"ready", m->version, m->notes, "Version " + m->version + " is ready to install."};
}

std::uint64_t now_secs() {
    auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return s < 0 ? 0 : std::uint64_t(s);
}

}  // namespace

json to_json(const Reply& r) {
    json j = json::object();
    j["status"] = r.status;
    j["version"] = r.version ? json(*r.version) : json(nullptr);
    j["notes"] = r.notes ? json(*r.notes) : json(nullptr);
    j["message"] = r.message;
    return j;
}

bool busy() { return running.load(); }

Reply check_at(bool force, std::uint64_t now) {
    if (running.exchange(true)) return Reply{"busy", std::nullopt, std::nullopt, "Already checking."};
    struct Release {
        ~Release() { running.store(false); }
    } release;
    try {
        return run(force, now);
    } catch (const std::exception&) {  // out of memory while holding a large download
        return fail("Korvelin could not finish the update check.");
    }
}

Reply check(bool force) { return check_at(force, now_secs()); }

std::expected<void, std::string> install() {
    auto s = load();
    if (!s.ready) return std::unexpected(std::string("There is no update ready yet."));
    const auto& m = *s.ready;
    if (auto v = verify_manifest(m); !v) return std::unexpected(v.error());
    if (!is_newer(m.version)) return std::unexpected(std::string("You already have this version."));
    auto path = installer_path(m.version);
    auto held = verify_file(path, m);  // nobody can change or replace it until it has been started
    if (!held) return std::unexpected(held.error());

    os::proc::Launch l;
    l.exe = path;
    l.args = {"/S", "/relaunch"};
    auto started = os::proc::start(l);
    if (!started && started.error().code == ELEVATION_REQUIRED) {
        l.verb = "runas";  // through the shell, which asks for the rights
        started = os::proc::start(l);
    }
    held->close();
    if (!started) return std::unexpected("The installer could not start: " + started.error().text());
    return {};
}

json state() {
    auto s = load();
    auto r = ready_info(s);
    json j = json::object();
    j["version"] = core::VERSION;
    j["auto"] = s.auto_;
    j["last_check"] = s.last;
    if (r) {
        json ready = json::object();
        ready["version"] = r->version;
        ready["notes"] = r->notes;
        j["ready"] = ready;
    } else {
        j["ready"] = nullptr;
    }
    j["busy"] = busy();
    return j;
}

}  // namespace update
