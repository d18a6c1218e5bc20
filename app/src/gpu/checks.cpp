#include "app/src/gpu/checks.h"

#include <limits>

#include "platform/os/device_resources.h"
#include "platform/os/text.h"

namespace gpu {

namespace {

constexpr std::uint64_t MiB = 1ull << 20, GiB = 1ull << 30;

std::uint64_t le64(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) v |= std::uint64_t(b[at + i]) << (8 * i);
    return v;
}

bool contains(std::string_view s, std::string_view w) { return s.find(w) != std::string_view::npos; }

constexpr std::string_view rebar_why =
    "Resizable BAR lets the processor reach all of the graphics card's memory at once, instead of 256 MB at a "
    "time. Many newer games run a little smoother with it, and Intel Arc cards need it.";
constexpr std::string_view vrr_why =
    "G-SYNC and FreeSync let the screen wait for each frame, so there is no tearing and no VSync delay. With it "
    "on, cap your frame rate 3 under your refresh rate.";
constexpr std::string_view fix_refresh = "Open display settings and pick the highest refresh rate for your main screen.";
constexpr std::string_view fix_card_app = "Check it in your graphics card's app.";
constexpr std::string_view cannot_read = "Korvelin cannot read this here";

}  // namespace

std::vector<boost::Adapter> display_adapters() { return boost::display_adapters(boost::pci_devices()); }

std::optional<boost::Adapter> rebar_card(const std::vector<boost::Adapter>& adapters) {
    for (auto& a : adapters) {
        auto id = os::ascii_lower(a.instance);  // the vendor ids compared ignoring case
        auto name = os::ascii_lower(a.name);
        if (contains(id, "ven_10de")) return a;
        if (contains(id, "ven_1002") && (contains(name, " rx") || contains(name, "pro w"))) return a;
        if (contains(id, "ven_8086") && contains(name, "arc")) return a;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> largest_window(const std::vector<std::vector<std::uint8_t>>& descriptors) {
    std::optional<std::uint64_t> best;
    for (auto& d : descriptors) {
        if (d.size() < os::devices::min_descriptor_bytes || d.size() > os::devices::max_descriptor_bytes) continue;
        auto start = le64(d, 8), end = le64(d, 16);
        if (end <= start) continue;
        auto span = end - start;
        auto bytes = span == std::numeric_limits<std::uint64_t>::max() ? span : span + 1;
        if (!best || bytes > *best) best = bytes;
    }
    return best;
}

std::string size_text(std::uint64_t bytes) {
    if (bytes < GiB) return std::to_string(bytes / MiB) + " MB";
    return std::to_string(bytes / GiB + (bytes % GiB >= GiB / 2 ? 1 : 0)) + " GB";
}

diag::Check rebar_row(std::string_view card, std::optional<std::uint64_t> largest) {
    diag::Check c{"rebar", "Resizable BAR", diag::CheckState::info, "Korvelin could not tell", rebar_why,
                  "NVIDIA Control Panel shows it under System Information, as Resizable BAR.", std::nullopt};
    if (!largest || *largest < 16 * MiB) return c;
    if (*largest <= 512 * MiB) {
        c.state = diag::CheckState::look;
        c.found = "Off for " + std::string(card) + " (biggest window " + size_text(*largest) + ")";
        c.fix = "Restart into your BIOS and turn on Above 4G Decoding and Re-Size BAR Support (CSM must be off), then "
                "save and restart. It needs an NVIDIA RTX 30, AMD RX 6000, Intel Arc or newer card, and a recent "
                "processor and motherboard.";
        return c;
    }
    c.state = diag::CheckState::ok;
    c.found = "On for " + std::string(card) + " (" + size_text(*largest) + " window)";
    c.fix = "";
    return c;
}

std::optional<diag::Check> vrr_row(std::string_view vendor, const MainScreen& main, Vrr state) {
    if (!main.hz && vendor != "nvidia") return std::nullopt;
    std::string suffix;
    bool below = false;
    if (main.hz) {
        below = main.max_hz && std::uint64_t(*main.hz) + 2 < *main.max_hz;
        suffix = below ? ". The main screen is at " + std::to_string(*main.hz) + " Hz but can do " +
                             std::to_string(*main.max_hz) + " Hz"
                       : ", at " + std::to_string(*main.hz) + " Hz";
    }
    diag::Check c{"vrr", "G-SYNC or FreeSync", below ? diag::CheckState::look : diag::CheckState::info, "", vrr_why,
                  "", below ? std::optional<std::string_view>("display") : std::nullopt};
    if (vendor != "nvidia") {
        c.found = std::string(cannot_read) + suffix;
        c.fix = vendor == "intel" ? "Check it in Intel Graphics Software, under Display, Adaptive Sync."
                : vendor == "amd" ? "Check it in AMD Software: Gaming, then Display, AMD FreeSync."
                                  : std::string(fix_card_app);
        return c;
    }
    switch (state) {
        case Vrr::on:
            c.found = "G-SYNC is on for the main screen" + suffix;
            c.state = below ? diag::CheckState::look : diag::CheckState::ok;
            c.fix = below ? std::string(fix_refresh) : "";
            break;
        case Vrr::off:
            c.found = "G-SYNC is off, but the main screen supports it" + suffix;
            c.state = diag::CheckState::look;
            c.fix = "Open NVIDIA Control Panel, then Display, Set up G-SYNC, and tick Enable G-SYNC.";
            break;
        case Vrr::no:
            c.found = "The main screen does not use G-SYNC" + suffix;
            c.fix = below ? std::string(fix_refresh) : "That is fine. Play with VSync off.";
            break;
        case Vrr::unknown:
            c.found = std::string(cannot_read) + suffix;
            c.fix = std::string(fix_card_app);
            break;
    }
    return c;
}

std::vector<diag::Check> checks() {
    std::vector<diag::Check> out;
    if (auto card = rebar_card(display_adapters())) {
        auto res = os::devices::memory_resources(card->instance);
        out.push_back(rebar_row(card->name, res ? largest_window(*res) : std::nullopt));
    }
    auto v = vendor(card_name());
    auto main = main_screen();
    if (auto row = vrr_row(v, main, v == "nvidia" ? vrr_state(main) : Vrr::unknown)) out.push_back(std::move(*row));
    return out;
}

}  // namespace gpu
