/*
 * Handlers that answer the page's commands: each takes its arguments from cmd::Args and returns
 * either JSON or an error text. Those with nothing to report answer null. Settings are changed by
 * loading the preferences, altering one field and saving the whole, and pages are opened by
 * looking an id up in a fixed table. No state is kept here between calls; it lives in the
 * preferences, the companion's configuration and the crash note.
 */
#include "app/src/shell/commands.h"

#include <algorithm>

#include "app/src/companion/control.h"
#include "app/src/companion/look.h"
#include "app/src/core/fatal.h"
#include "app/src/core/prefs.h"
#include "app/src/core/process_args.h"
#include "app/src/core/product.h"
#include "app/src/core/show.h"
#include "app/src/shell/links.h"
#include "app/src/web/web.h"
#include "lib/config/config.h"
#include "lib/config/store.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/process.h"

namespace shell {

namespace {

using cmd::json;

// Passes an error text through unchanged and turns success into null.
cmd::Answer done(std::expected<void, std::string> r) {
    if (!r) return std::unexpected(std::move(r.error()));
    return json(nullptr);
}

// Opens a compiled-in target with the shell verb "open". What Windows makes of it is not reported.
cmd::Answer open_target(std::string_view target) {
    (void)os::proc::shell_open(target, "open");
    return json(nullptr);
}

// The id only selects an entry; the text handed to the shell comes from the table.
cmd::Answer open_from(std::span<const Page> table, std::string_view id) {
    auto target = find_page(table, id);
    if (!target) return std::unexpected(std::string(UNKNOWN_PAGE));
    return open_target(*target);
}

// Windows error codes for a drive or network place that is not there; crash_clear reads them as
// "no file".
constexpr std::uint32_t INVALID_DRIVE = 15, BAD_NETPATH = 53, BAD_NET_NAME = 67;

}  // namespace


cmd::Answer boot(const cmd::Args&) {
    auto prefs = core::load_prefs();
    const auto& args = core::process_args();
    json j = json::object();
    j["page"] = core::start_page(args);
    j["version"] = std::string(core::VERSION);
    j["narvo"] = companion::config_json(config::load());
    j["status"] = companion::narvo_status();
    j["solo"] = core::is_narvo_app(args);
    j["sound"] = !prefs.mute;
    // Moved out, so prefs.pc must not be read after this.
    j["pc"] = std::move(prefs.pc);
    return j;
}

cmd::Answer status(const cmd::Args&) { return companion::narvo_status(); }

cmd::Answer start_narvo(const cmd::Args& a) {
    bool preview = a.flag("preview");
    if (auto r = companion::launch_narvo(preview); !r) return std::unexpected(r.error());
    // the page reads `status` next: answer once the companion's window is there
    companion::wait_for_narvo(std::chrono::seconds(3));
    return json(nullptr);
}

cmd::Answer stop_narvo(const cmd::Args&) {
    companion::close_narvo();
    return json(nullptr);
}

cmd::Answer open_korvelin(const cmd::Args&) {
    auto self = os::exe_path();
    // A path without a parent is no usable program path, so it is answered as a file not found.
    if (!self.has_parent_path()) return std::unexpected(os::error(os::FILE_NOT_FOUND).text());
    // a normal window already running takes the start over and comes to the front
    auto r = os::proc::start({self, {}, "open", false});
    if (!r) return std::unexpected(r.error().text());
    return json(nullptr);
}

cmd::Answer set_sound(const cmd::Args& a) {
    bool on = a.flag("on");
    // Loaded afresh so that saving keeps the other settings.
    auto prefs = core::load_prefs();
    prefs.mute = !on;
    return done(core::save_prefs(prefs));
}

cmd::Answer save_pc(const cmd::Args& a) {
    const json& pc = a.any("pc");
    // Measured on the compact form, so spacing does not count; a text exactly at the limit still
    // passes. The check comes first, so a refusal leaves the file untouched.
    if (store::compact(pc).size() > core::PC_MAX_BYTES) return std::unexpected(std::string("That is too much text."));
    auto prefs = core::load_prefs();
    prefs.pc = pc;
    return done(core::save_prefs(prefs));
}

// Has no return statement and so relies on exit_app not coming back.
cmd::Answer quit(const cmd::Args&) { core::exit_app(0); }

cmd::Answer open_setting(const cmd::Args& a) { return open_from(settings_pages(), a.text("id")); }

cmd::Answer open_link(const cmd::Args& a) { return open_from(vendor_links(), a.text("id")); }

// The crash page opens only while there is a crash note. An address that check_url refuses gets
// the same answer as an unknown id.
cmd::Answer sell_open(const cmd::Args& a) {
    auto id = a.text("id");
    auto target = find_page(site_pages(), id);
    if (!target) return std::unexpected(std::string(UNKNOWN_PAGE));
    if (id == "crash" && !crash_note()) return std::unexpected(std::string(NO_CRASH_NOTE));
    if (!web::check_url(*target)) return std::unexpected(std::string(UNKNOWN_PAGE));
    return open_target(*target);
}

cmd::Answer about_info(const cmd::Args&) {
    auto self = os::exe_path();
    json j = json::object();
    j["version"] = std::string(core::VERSION);
    j["data_dir"] = display_path(config::dir());
    j["install_dir"] = self.has_parent_path() ? display_path(self.parent_path()) : std::string();
    auto note = crash_note();
    // Null means there is no note, which the page can tell from an empty text.
    j["crash"] = note ? json(std::move(*note)) : json(nullptr);
    return j;
}

// A note that is already gone counts as cleared, also when its drive or network share is missing;
// other failures return the system's text.
cmd::Answer crash_clear(const cmd::Args&) {
    auto r = os::remove_file(core::crash_path());
    if (!r) {
        auto code = r.error().code;
        bool absent = os::not_found(r.error()) || code == INVALID_DRIVE || code == BAD_NETPATH || code == BAD_NET_NAME;
        if (!absent) return std::unexpected(r.error().text());
    }
    return json(nullptr);
}

// Both parts are read before save_look is called, which stores them together.
cmd::Answer save_narvo(const cmd::Args& a) {
    auto cfg = companion::read_config(a, "cfg");
    auto art = companion::read_art(a, "art");
    return done(companion::save_look(cfg, art));
}

}  // namespace shell
