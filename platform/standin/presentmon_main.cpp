// The stand-in PresentMon's entry: PresentMon's command line in, a capture file and an exit code out.
#include <chrono>
#include <thread>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/installer_files.h"
#include "platform/os/process.h"
#include "platform/os/text.h"
#include "platform/standin/presentmon_model.h"

namespace {

std::filesystem::path utf8_path(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

}  // namespace

int main(int argc, char** argv) {
    auto all = os::args(argc, argv);
    auto args = standin::parse_args(std::span<const std::string>(all).subspan(all.empty() ? 0 : 1));
    if (!args) return 1;  // PresentMon shows its usage and ends with 1
    const auto s = standin::load_settings();
    if (s.hang)
        while (true) std::this_thread::sleep_for(std::chrono::hours(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(s.run_ms));

    std::string bytes;
    if (s.model == "replay") {
        auto r = os::read_file(utf8_path(s.replay));
        if (!r) return 2;
        bytes = std::move(*r);
    } else {
        std::uint32_t pid = 0;
        if (auto list = os::proc::snapshot())
            for (auto& p : *list)
                if (os::iequals_ascii(p.exe, args->process)) {
                    pid = p.pid;
                    break;
                }
        bytes = standin::capture(args->process, pid, standin::frames(s, args->timed));
    }
    if (!os::write_file(utf8_path(args->output), bytes)) return 3;
    if (s.model == "closed") {
        // the game ends part of the way through the recording
        os::proc::Launch kill{"taskkill.exe", {"/IM", args->process, "/F"}, "open", true};
        (void)os::proc::run(kill, std::chrono::seconds(30), true);
    }
    return int(s.exit_code);
}
