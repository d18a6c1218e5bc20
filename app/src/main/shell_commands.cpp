/*
 * Answers the page's own commands: the start-up facts, starting and stopping Narvo, the
 * preferences, opening compiled-in pages, the about box and the crash note. An answer is a JSON
 * value or an error sentence, with JSON null for a success that has nothing to say. The page names
 * what to open by id, and only targets found in the compiled-in tables reach the shell. The
 * preference commands load the stored record, change one field and save the whole again.
 */
#include "shell_commands.h"

#include <algorithm>

#include "../../../companion/src/config/config.h"
#include "../../../companion/src/config/store.h"
#include "../../../platform/os/env.h"
#include "../../../platform/os/files.h"
#include "../../../platform/os/process.h"
#include "../web/web.h"
#include "args.h"
#include "fatal.h"
#include "links.h"
#include "narvo_control.h"
#include "narvo_look.h"
#include "prefs.h"
#include "product.h"
#include "shell.h"
#include "show.h"

namespace shell {

namespace {

using cmd::json;

// Turns a result without a value into an answer: the error text is passed on, and success becomes
// JSON null.
cmd::Answer done(std::expected<void, std::string> r) {
    if (!r) return std::unexpected(std::move(r.error()));
    return json(nullptr);
}

// Opens a compiled-in target with the shell verb "open". What Windows makes of it is not reported.
cmd::Answer open_target(std::string_view target) {
    (void)os::proc::shell_open(target, "open");
    return json(nullptr);
}

cmd::Answer open_from(std::span<const Page> table, std::string_view id) {
    auto target = find_page(table, id);
    if (!target) return std::unexpected(std::string(UNKNOWN_PAGE));
    return open_target(*target);
}

// Win32 error codes for a drive or network share that cannot be reached; crash_clear counts them
// as no note being there.
constexpr std::uint32_t INVALID_DRIVE = 15, BAD_NETPATH = 53, BAD_NET_NAME = 67;

}  // namespace


cmd::Answer boot(const cmd::Args&) {
    auto prefs = load_prefs();
    const auto& args = process_args();
    json j = json::object();
    j["page"] = start_page(args);
    j["version"] = std::string(VERSION);
    j["narvo"] = config_json(config::load());
    j["status"] = narvo_status();
    j["solo"] = is_narvo_app(args);
    // The preference is stored as mute but the page works with sound, so it is inverted here and
    // again in set_sound.
    j["sound"] = !prefs.mute;
    j["pc"] = std::move(prefs.pc);
    return j;
}

cmd::Answer status(const cmd::Args&) { return narvo_status(); }

cmd::Answer start_narvo(const cmd::Args& a) {
    bool preview = a.flag("preview");
    return done(launch_narvo(preview));
}

cmd::Answer stop_narvo(const cmd::Args&) {
    close_narvo();
    return json(nullptr);
}

cmd::Answer open_korvelin(const cmd::Args&) {
    auto self = os::exe_path();
    // A path without a parent folder cannot be the program's real location, so it is answered as
    // file not found.
    if (!self.has_parent_path()) return std::unexpected(os::error(os::FILE_NOT_FOUND).text());
    // a normal window already running takes the start over and comes to the front
    auto r = os::proc::start({self, {}, "open", false});
    if (!r) return std::unexpected(r.error().text());
    return json(nullptr);
}

cmd::Answer set_sound(const cmd::Args& a) {
    bool on = a.flag("on");
    auto prefs = load_prefs();
    prefs.mute = !on;
    return done(save_prefs(prefs));
}

cmd::Answer save_pc(const cmd::Args& a) {
    const json& pc = a.any("pc");
    // Measured on the compact text, before anything is loaded or changed, so a refused value
    // leaves the stored preferences as they were.
    if (store::compact(pc).size() > PC_MAX_BYTES) return std::unexpected(std::string("That is too much text."));
    auto prefs = load_prefs();
    prefs.pc = pc;
    return done(save_prefs(prefs));
}

// No return is needed: exit_app is marked noreturn.
cmd::Answer quit(const cmd::Args&) { exit_app(0); }

cmd::Answer open_setting(const cmd::Args& a) { return open_from(settings_pages(), a.text("id")); }

cmd::Answer open_link(const cmd::Args& a) { return open_from(vendor_links(), a.text("id")); }

cmd::Answer sell_open(const cmd::Args& a) {
    auto id = a.text("id");
    auto target = find_page(site_pages(), id);
    if (!target) return std::unexpected(std::string(UNKNOWN_PAGE));
    // Checked after the table lookup, so an unknown id still gets the unknown-page sentence.
    if (id == "crash" && !crash_note()) return std::unexpected(std::string(NO_CRASH_NOTE));
    if (!web::check_url(*target)) return std::unexpected(std::string(UNKNOWN_PAGE));
    return open_target(*target);
}

cmd::Answer about_info(const cmd::Args&) {
    auto self = os::exe_path();
    json j = json::object();
    j["version"] = std::string(VERSION);
    j["data_dir"] = display_path(config::dir());
    j["install_dir"] = self.has_parent_path() ? display_path(self.parent_path()) : std::string();
    // The key is present either way: the note's text, or null when there is none.
    auto note = crash_note();
    j["crash"] = note ? json(std::move(*note)) : json(nullptr);
    return j;
}

cmd::Answer crash_clear(const cmd::Args&) {
    auto r = os::remove_file(crash_path());
    if (!r) {
        auto code = r.error().code;
        // A note that is already gone is what the caller wanted, so only other failures, such as a
        // denied deletion, are reported.
        bool absent = os::not_found(r.error()) || code == INVALID_DRIVE || code == BAD_NETPATH || code == BAD_NET_NAME;
        if (!absent) return std::unexpected(r.error().text());
    }
    return json(nullptr);
}

cmd::Answer save_narvo(const cmd::Args& a) {
    auto cfg = read_config(a, "cfg");
    auto art = read_art(a, "art");
    return done(save_look(cfg, art));
}

}  // namespace shell
