/*
 * Answers questions about the graphics card, the main screen and running games by asking other
 * modules and reducing each reply to a small value. The main screen is put together from two
 * separate lists, and its name is then the key for asking the driver about variable refresh. The
 * deciding steps, main_screen_of and vrr_from_flags, work on plain data and make no system calls.
 */
#include "app/src/gpu/facts.h"

#include <algorithm>

#include "app/src/boost/plans.h"
#include "app/src/diag/processes.h"
#include "app/src/gpu/driver.h"
#include "app/src/text/text.h"
#include "platform/os/nvapi_disp.h"

namespace gpu {

std::string card_name() {
    boost::Facts f;
    boost::choose_gpus(boost::pci_devices(), f);
    return f.gpu;
}

std::string_view vendor(std::string_view card) {
    auto name = text::lower(card);
    auto has = [&](std::string_view w) { return name.find(w) != std::string::npos; };
    if (has("nvidia") || has("geforce") || has("quadro") || has("rtx")) return "nvidia";
    if (has("radeon") || has("amd")) return "amd";
    if (has("intel") || has("arc")) return "intel";
    return "";
}

MainScreen main_screen_of(const std::vector<win::Screen>& screens, const std::vector<diag::ScreenRate>& rates) {
    MainScreen out;
    // The name and the rates come from separate lists that are not matched against each other, so
    // one can be filled while the other stays empty.
    for (auto& s : screens)
        if (s.primary) {
            out.name = s.name;
            break;
        }
    for (auto& r : rates)
        if (r.main) {
            out.hz = r.hz;
            out.max_hz = r.max_hz;
            break;
        }
    return out;
}

MainScreen main_screen() { return main_screen_of(win::screens::list(), diag::monitors()); }

Vrr vrr_from_flags(std::uint32_t flags) {
    // On is tested first, so a word with both the enabled and the possible bit gives on; a word of
    // 0 gives no.
    if (flags & (nvdisp::VRR_ENABLED | nvdisp::VRR_REQUESTED)) return Vrr::on;
    if (flags & nvdisp::VRR_POSSIBLE) return Vrr::off;
    return Vrr::no;
}

std::string_view vrr_word(Vrr v) {
    switch (v) {
        case Vrr::on: return "on";
        case Vrr::off: return "off";
        case Vrr::no: return "no";
        default: return "unknown";
    }
}

std::string display_name_bytes(std::string_view name) {
    // A 12-byte name gives 13 bytes, a 100-byte name 65.
    std::string out(name.substr(0, 64));
    out.push_back('\0');
    return out;
}

Vrr vrr_state(const MainScreen& main) {
    if (!main.name) return Vrr::unknown;
    auto q = nvapi();
    if (!q) return Vrr::unknown;
    auto by_name = reinterpret_cast<nvdisp::GetDisplayIdByDisplayName>(q(nvdisp::ID_GET_DISPLAY_ID_BY_DISPLAY_NAME));
    auto vrr_info = reinterpret_cast<nvdisp::GetVrrInfo>(q(nvdisp::ID_GET_VRR_INFO));
    if (!by_name || !vrr_info) return Vrr::unknown;
    auto bytes = display_name_bytes(*main.name);
    std::uint32_t id = 0;
    if (by_name(bytes.c_str(), &id) != 0) return Vrr::unknown;
    nvdisp::VrrInfo info{};
    // NVAPI structures carry their own version, which the driver checks before filling them, so it
    // has to be set before the call.
    info.version = nvdisp::VRR_INFO_VER;
    if (vrr_info(id, &info) != 0) return Vrr::unknown;
    return vrr_from_flags(info.flags);
}

Vrr vrr_state() { return vrr_state(main_screen()); }

std::vector<std::string> running_exes(std::span<const std::string_view> exes) {
    std::vector<std::string> lower;
    for (auto e : exes) lower.push_back(text::lower(e));
    return diag::find_processes(lower).value_or(std::vector<std::string>{});
}

bool game_running(std::span<const std::string_view> exes) { return !running_exes(exes).empty(); }

}  // namespace gpu
