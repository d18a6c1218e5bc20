#include "app/src/main/shell.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include "app/src/boost/commands.h"
#include "app/src/boost/engine.h"
#include "app/src/cmd/dispatch.h"
#include "app/src/core/fatal.h"
#include "app/src/core/process_args.h"
#include "app/src/core/show.h"
#include "app/src/games/games.h"
#include "app/src/gpu/change.h"
#include "app/src/main/modes.h"
#include "app/src/opening/opening.h"
#include "lib/config/config.h"
#include "lib/config/png.h"
#include "lib/config/store.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/json.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"


namespace shell {

namespace {

// The path is UTF-8 from the wide command line; a file that cannot be written is said on standard error
// (whoever asked for the report is waiting for that file) and ends the mode with 1.
int write_report(const std::string& what, const std::string& path, const std::string& text) {
    auto written = os::write_replace(os::path_of(path), text);
    if (written) return 0;
    auto line = "Korvelin could not write " + what + " to " + path + ": " + written.error().text() + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return 1;
}

// Commands that exist only for the page's browser tests, answered by the real dispatcher.
cmd::Answer test_echo(const cmd::Args& a) { return cmd::json(a.text("text")); }

cmd::Answer test_wait(const cmd::Args& a) {
    auto ms = a.u32("ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint32_t>(ms, 5000)));
    return cmd::json(ms);
}

const cmd::Command test_commands[] = {
    {"test_echo", cmd::Kind::sync, &test_echo},
    {"test_wait", cmd::Kind::blocking, &test_wait},
};

// What a process that was stopped half-way left in the data folder: the temporary files of its saves,
// and boost changes still marked in progress.
void open_data_folder() {
    (void)store::sweep_temporaries(config::dir());
    boost::settle_journal();
}

void show_main_window() {
    if (auto w = os::frame::window("main")) (void)w->show();
}

}  // namespace

ModeWork builtin_modes() {
    return ModeWork{
        .agent = &modes::agent,
        .boost_admin = &modes::boost_admin,
        .gpu_admin = &modes::gpu_admin,
        .report = &modes::report,
        .scan = &modes::scan,
        .missing = &modes::missing,
    };
}

std::optional<int> run_mode(const std::vector<std::string>& args, const ModeWork& work) {
    if (args.size() == 2 && args[1] == "--agent") {
        if (work.missing("--agent")) return 1;
        (void)work.agent();
        return 0;
    }
    if (args.size() != 3) return std::nullopt;
    const auto& mode = args[1];
    const auto& arg = args[2];
    if (mode == "--boost-admin" || mode == "--gpu-admin") {
        if (work.missing(mode)) return 1;
        return mode == "--boost-admin" ? work.boost_admin(arg) : work.gpu_admin(arg);
    }
    if (mode == "--report" || mode == "--scan") {
        if (work.missing(mode)) return 1;
        return mode == "--report" ? write_report("the report", arg, work.report())
                                  : write_report("the clean-up scan", arg, work.scan());
    }
    return std::nullopt;
}

os::frame::Config window_config() {
    os::frame::Config c;
    c.id = std::string(APP_ID);
    c.title = "Korvelin";
    c.assets = page_files();
    c.data_dir = config::dir();
    return c;
}

bool invoke_page_command(os::frame::Request& r) {
    cmd::Call call{std::move(r.name), std::move(r.args), r.args_too_deep, std::move(r.respond)};
    bool handled = cmd::invoke_handler(call);
    if (!handled && os::env("KORVELIN_TEST_COMMANDS")) handled = cmd::invoke_handler(call, test_commands);
    if (!handled) {  // the framework answers; give the call back to it
        r.name = std::move(call.name);
        r.respond = std::move(call.respond);
    }
    return handled;
}

void setup(bool narvo_only, std::chrono::milliseconds fallback) {
    auto w = os::frame::window("main");
    if (!w) core::fatal("main window");
    if (narvo_only) {
        (void)w->set_title(std::string(NARVO_TITLE));
        if (auto icon = scene::png(narvo_icon_png())) (void)w->set_icon(icon->pixels, icon->width, icon->height);
    }
    core::set_show_main(&show_main_window);
    // the opening animation flies onto the window and gives it the focus when it lands
    core::set_main_rect([]() -> std::optional<core::MainRect> {
        auto w = os::frame::window("main");
        if (!w) return std::nullopt;
        auto r = w->outer_rect();
        if (!r) return std::nullopt;
        return core::MainRect{r->x, r->y, r->width, r->height};
    });
    core::set_focus_main([] {
        if (auto w = os::frame::window("main")) (void)w->focus();
    });
    try {
        std::thread(&show_fallback, fallback).detach();
        // an NVIDIA profile change left half-way by a program that was stopped is settled from the driver
        std::thread([] { gpu::settle(); }).detach();
    } catch (const std::system_error& e) {
        core::fatal(std::string("show fallback: ") + e.what());
    }
}

void show_fallback(std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
    auto w = os::frame::window("main");
    if (!w) return;
    auto visible = w->is_visible();
    if (visible && !*visible) (void)w->show();
}

void on_second_instance(const std::vector<std::string>& args, const std::string&) {
    if (auto w = os::frame::window("main")) {
        (void)w->unminimise();
        (void)w->show();
        (void)w->focus();
    }
    (void)os::frame::emit("page", cmd::json(core::start_page(args)));
}

int main(int argc, char** argv) {
    auto args = os::args(argc, argv);
    core::install_panic_hook();
    core::set_process_args(args);

    if (auto code = run_mode(args, builtin_modes())) return *code;
    open_data_folder();

    if (!os::frame::runtime_installed()) {
        os::frame::message_box("Korvelin", std::string(WEBVIEW2_MISSING));
        return 0;
    }

    bool narvo_only = core::is_narvo_app(args);
    if (narvo_only) {
        if (os::frame::claim_mutex(std::string(NARVO_MUTEX)) == os::frame::Claim::taken) {
            if (auto w = os::window::find(std::nullopt, NARVO_TITLE)) os::window::restore_and_focus(*w);
            return 0;
        }
    } else {
        os::frame::set_dpi_awareness();
        opening::start();
        os::frame::single_instance(config::dir(), std::string(APP_ID), args,
                                   [](std::vector<std::string> a, std::string cwd) { on_second_instance(a, cwd); });
    }

    core::set_exit_app([](int code) { os::frame::exit(code); });
    core::set_emit([](std::string_view event, std::string_view payload) {
        auto value = os::json::read(payload);
        return value && os::frame::emit(event, *value);
    });
    boost::set_game_cards(&games::cards_json);  // the Boost page's game cards
    os::frame::Hooks hooks;
    hooks.invoke = &invoke_page_command;
    hooks.setup = [narvo_only] { setup(narvo_only); };
    hooks.fatal = [](const std::string& why) { core::fatal("Korvelin could not start: " + why); };
    if (auto built = os::frame::build(window_config(), std::move(hooks)); !built)
        core::fatal("Korvelin could not start: " + built.error().message);
    // The window has closed: end the process here, as exit_app does. Returning from main would destroy
    // static objects (the HTTP library's among them) while the frame's server threads and command
    // workers may still be running.
    os::frame::exit(os::frame::run());
}

}  // namespace shell
