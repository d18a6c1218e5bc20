/*
 * Reads what this PC has and works out the registry edits each boost would make, without writing
 * any of them. facts gathers the hardware, power, startup and network details; plan turns those
 * facts, a boost id and a level into a list of edits; pending_names compares such a list with what
 * the registry holds now. An Edit built with an empty value serves here only to name a place for
 * read_val. Failed reads become empty or zero facts, and plan then treats the boosts that depend
 * on them as not applicable.
 */
#include "app/src/boost/plans.h"

#include <algorithm>
#include <filesystem>

#include "app/src/boost/catalogue.h"
#include "app/src/boost/power.h"
#include "platform/os/env.h"
#include "platform/os/netif.h"
#include "platform/os/paths.h"
#include "platform/os/power.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"

namespace boost {

namespace {

// The values adapter_class_key looks for on a card; nic_edits sets to zero those it found.
constexpr const char* power_props[] = {"*EEE",     "AdvancedEEE",     "EEELinkAdvertisement", "EnableGreenEthernet",
                                       "GigaLite", "PowerSavingMode", "ULPMode",              "*InterruptModeration"};

// Accepts decimal digits with an optional leading "+" and nothing else. The limit is tested after
// each digit, so the 64-bit total cannot overflow on long input: "4294967295" passes, "4294967296"
// fails at its last digit.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + std::uint64_t(c - '0');
        if (n > 0xFFFFFFFFull) return std::nullopt;
    }
    return std::uint32_t(n);
}

std::optional<std::int32_t> parse_i32(std::string_view s) {
    bool neg = false;
    if (s.starts_with('+') || s.starts_with('-')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
        // The loop lets 2147483648 through because the sign is applied later: "-2147483648" is
        // valid, while the same digits without the minus are refused by the check after the loop.
        if (n > 2147483648ll) return std::nullopt;
    }
    if (neg) n = -n;
    if (n > 2147483647ll || n < -2147483648ll) return std::nullopt;
    return std::int32_t(n);
}

// A missing value and one of another kind both become an empty text, so callers need only one
// test.
std::string text_of(const std::optional<Val>& v) { return v && v->is_s() ? v->s() : std::string(); }

std::vector<StartupItem> startup_items() {
    std::vector<StartupItem> out;
    if (auto names = os::reg::value_names(os::reg::Root::hkcu, run_key)) {
        std::size_t n = 0;
        for (auto& name : *names) {
            // Looks at no more than 300 names; empty ones count towards that number too.
            if (n++ == 300) break;
            if (!name.empty()) out.push_back({name, "run"});
        }
    }
    // the user's Startup folder (the APPDATA folder Windows names)
    if (auto appdata = os::known_folder(os::Folder::roaming_app_data)) {
        auto dir = *appdata / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
        std::error_code ec;
        std::vector<std::string> names;
        // A missing folder or an error midway ends the listing without throwing, and the names
        // read until then are kept.
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(os::utf8_of(it->path().filename()));
        std::sort(names.begin(), names.end());  // a stable order on every file system
        for (auto& name : names)
            if (os::ascii_lower(name).ends_with(".lnk")) out.push_back({name, "folder"});
    }
    return out;
}

// Finds the wired card that carries the default route, then its driver key. The search has two
// halves because the adapter list knows metrics and gateways, while the settings to edit sit under
// a numbered key in the registry.
std::optional<Nic> wired_card() {
    auto list = os::net::adapters(0x8E);
    if (!list) return std::nullopt;
    const os::net::Adapter* best = nullptr;
    std::uint32_t best_metric = 0;
    std::size_t n = 0;
    for (auto& a : *list) {
        if (n++ == 64) break;
        if (a.oper_status != 1 || a.gateways.empty() || a.name.empty()) continue;
        // The better of the two IP metrics counts; on a tie the earlier adapter stays.
        auto metric = std::min(a.ipv4_metric, a.ipv6_metric);
        if (!best || metric < best_metric) {
            best = &a;
            best_metric = metric;
        }
    }
    // The type is tested after the choice, not during it. If the best adapter has metric 20 and is
    // not of type 6, a type 6 card with metric 25 is not taken in its place and there is no wired
    // card.
    if (!best || best->if_type != 6) return std::nullopt;
    for (auto& sub : machine_subkeys(net_class_key, 512)) {
        if (!four_digits(sub)) continue;
        // NetCfgInstanceId is what links a numbered class key to the adapter's name; letter case
        // may differ between the two.
        auto id = read_val(hklm(std::string(net_class_key) + "\\" + sub, "NetCfgInstanceId", {}));
        if (id && id->is_s() && os::iequals_ascii(id->s(), best->name)) {
            auto friendly = os::to_utf16(best->friendly);
            // Cut in UTF-16, so the limit is 256 code units and not bytes. The name is only a
            // fallback for a key without DriverDesc.
            if (friendly.size() > 256) friendly.resize(256);
            return net::adapter_class_key(sub, os::to_utf8(friendly));
        }
    }
    return std::nullopt;
}

const std::vector<std::string> priority_exes = {"cs2.exe", "FortniteClient-Win64-Shipping.exe", "r5apex.exe",
                                                "r5apex_dx12.exe"};

}  // namespace

std::vector<PciDevice> pci_devices() {
    const std::string pci = "SYSTEM\\CurrentControlSet\\Enum\\PCI";
    std::vector<PciDevice> out;
    // The registry nests these two levels deep, device then instance. Values that cannot be read
    // stay empty here and are dealt with in display_adapters.
    for (auto& dev : machine_subkeys(pci))
        for (auto& inst : machine_subkeys(pci + "\\" + dev)) {
            auto key = pci + "\\" + dev + "\\" + inst;
            out.push_back({dev, inst, read_val(hklm(key, "ClassGUID", {})), read_val(hklm(key, "Service", {})),
                           read_val(hklm(key, "DeviceDesc", {}))});
        }
    return out;
}

bool four_digits(std::string_view s) {
    return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void power_facts(const std::optional<PowerReading>& s, Facts& f) {
    // a status Windows could not give counts as a desktop on mains, not as a laptop on battery
    if (!s) {
        f.laptop = f.on_battery = false;
        return;
    }
    // Bit 128 of the flag means no system battery. An unknown flag of 255 has that bit set as
    // well, so it counts as a desktop. An unknown ac_line of 255 is not 0 and so never means on
    // battery.
    f.laptop = !(s->battery_flag & 128);
    f.on_battery = f.laptop && s->ac_line == 0;
}

std::vector<Adapter> display_adapters(const std::vector<PciDevice>& devices) {
    std::vector<Adapter> out;
    for (auto& d : devices) {
        auto cls = text_of(d.class_guid);
        // 38 is the length of a GUID text with its braces.
        if (cls.size() != 38 || !os::iequals_ascii(cls, display_class)) continue;
        auto service = os::ascii_lower(text_of(d.service));
        if (service.empty() || service == "basicdisplay") continue;
        auto desc = text_of(d.desc);
        // DeviceDesc may carry a resource reference before the readable name:
        // "@oem1.inf,%dev%;Some Card" gives "Some Card". Without a ";" the whole text is the name.
        auto cut = desc.rfind(';');
        out.push_back({"PCI\\" + d.device + "\\" + d.instance, cut == std::string::npos ? desc : desc.substr(cut + 1),
                       std::move(service)});
    }
    return out;
}

void choose_gpus(const std::vector<PciDevice>& devices, Facts& f) {
    for (auto& a : display_adapters(devices)) {
        // The last adapter listed wins, except that one whose service starts with "igfx" never
        // replaces a name already found. With igfx first and another card second the other is
        // chosen, and in the reverse order it is kept. Every adapter still goes into gpus.
        if (!(!f.gpu.empty() && a.service.starts_with("igfx"))) f.gpu = a.name;
        f.gpus.push_back(a.instance);
    }
}

Facts facts() {
    Facts f;
    auto st = os::power::status();
    power_facts(st ? std::optional<PowerReading>(PowerReading{st->ac_line, st->battery_flag}) : std::nullopt, f);
    // A build that cannot be read stays 0, which is below the minimum of each boost in plan that
    // tests it, so those boosts are not offered.
    if (auto b = machine_text("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber"))
        f.build = parse_u32(*b).value_or(0);
    choose_gpus(pci_devices(), f);
    f.apps = startup_items();
    for (auto& p : plans())
        if (p == plan_high || p == plan_ultimate) f.hp_listed = true;
    f.wired = wired_card();
    return f;
}

std::optional<std::vector<Edit>> nic_edits(const Nic& nic) {
    // The subkey becomes part of a machine-wide registry path, so anything but a physical card
    // with a proper four-digit key is refused.
    if (!nic.physical || !four_digits(nic.subkey)) return std::nullopt;
    std::string key = std::string(net_class_key) + "\\" + nic.subkey;
    std::vector<Edit> out;
    for (auto& [name, v] : nic.props) {
        // The zero is written in the kind the value already has, number or text, so the driver
        // finds the type it stored. Properties of other kinds are left alone.
        if (v.is_d()) out.push_back(hklm(key, name, Val::D(0)));
        else if (v.is_s()) out.push_back(hklm(key, name, Val::S("0")));
    }
    // Added for every accepted card, even if none of the listed properties exist on it.
    out.push_back(hklm(key, "PnPCapabilities", Val::D(24)));
    return out;
}

std::vector<Edit> startup_edits(const std::vector<StartupItem>& items, std::uint8_t level,
                                const std::vector<std::string>& picks) {
    // Level 0 acts as 1 and anything above 3 acts as 3.
    std::uint8_t lv = level == 0 ? 1 : std::min<std::uint8_t>(level, 3);
    std::vector<std::uint8_t> off(12, 0);
    off[0] = 3;  // how Windows' own startup list records an app it switched off
    std::vector<Edit> out;
    for (auto& it : items) {
        // An app that startup_class does not know is left alone at every level; a known one is
        // included once the level reaches its class, so class 2 is skipped at level 1.
        auto cls = startup_class(it.name);
        if (!cls || *cls > lv) continue;
        // An empty pick list means no filter, not that nothing was picked. Names must match
        // exactly, including letter case.
        if (!picks.empty() && std::find(picks.begin(), picks.end(), it.name) == picks.end()) continue;
        // Windows keeps the switched-off state apart for Run values and for shortcuts, so the
        // item's source decides the key.
        auto path = std::string(startup_approved) + (it.source == "run" ? "\\Run" : "\\StartupFolder");
        out.push_back(hkcu(path, it.name, Val::B(off)));
    }
    return out;
}

// Each branch builds the full list for one id. An empty result means the boost does not apply
// here, which differs from a list whose values are already in place. Only "startup" uses picks,
// and level matters just to "background", "startup", "nvidia" and "shader".
std::optional<std::vector<Edit>> plan(std::string_view id, const Facts& f, const std::vector<std::string>& picks,
                                      std::uint8_t level) {
    using V = Val;
    const std::string cv = "Software\\Microsoft\\Windows\\CurrentVersion";
    std::vector<Edit> e;
    if (id == "gamemode") {
        e = {hkcu("Software\\Microsoft\\GameBar", "AutoGameModeEnabled", V::D(1)),
             hkcu("Software\\Microsoft\\GameBar", "AllowAutoGameMode", V::D(1))};
    } else if (id == "gamebar") {
        e = {hkcu(cv + "\\GameDVR", "HistoricalCaptureEnabled", V::D(0))};
    } else if (id == "mouse") {
        for (auto* n : {"MouseSpeed", "MouseThreshold1", "MouseThreshold2"}) e.push_back(hkcu("Control Panel\\Mouse", n, V::S("0")));
    } else if (id == "background") {
        e = {hkcu(cv + "\\BackgroundAccessApplications", "GlobalUserDisabled", V::D(1)),
             hkcu(cv + "\\Search", "BackgroundAppGlobalToggle", V::D(0))};
        // Level 2 and up adds to the two edits above instead of replacing them.
        if (level >= 2) {
            for (auto* n : {"SubscribedContent-338388Enabled", "SubscribedContent-338389Enabled",
                            "SubscribedContent-310093Enabled", "SubscribedContent-353698Enabled",
                            "SystemPaneSuggestionsEnabled", "SilentInstalledAppsEnabled", "SoftLandingEnabled"})
                e.push_back(hkcu(cv + "\\ContentDeliveryManager", n, V::D(0)));
            e.push_back(hkcu(cv + "\\UserProfileEngagement", "ScoobeSystemSettingEnabled", V::D(0)));
            e.push_back(hkcu(cv + "\\Explorer\\Advanced", "Start_IrisRecommendations", V::D(0)));
            e.push_back(hkcu(cv + "\\CDP", "RomeSdkChannelUserAuthzPolicy", V::D(0)));
            e.push_back(hkcu(cv + "\\CDP", "CdpSessionUserAuthzPolicy", V::D(0)));
        }
    } else if (id == "extras") {
        e = {hkcu("Software\\Policies\\Microsoft\\Edge", "StartupBoostEnabled", V::D(0)),
             hkcu("Software\\Policies\\Microsoft\\Edge", "BackgroundModeEnabled", V::D(0)),
             hkcu(cv + "\\Explorer\\Advanced", "ShowCopilotButton", V::D(0))};
    } else if (id == "widgets") {
        if (f.build < 22000) return std::nullopt;
        e = {hklm("SOFTWARE\\Policies\\Microsoft\\Dsh", "AllowNewsAndInterests", V::D(0))};
    } else if (id == "startup") {
        e = startup_edits(f.apps, level, picks);
        // Without a matching app there is nothing to switch off, so the boost counts as not
        // applicable rather than as an empty plan.
        if (e.empty()) return std::nullopt;
    } else if (id == "nvidia") {
        if (!is_nvidia(f.gpu)) return std::nullopt;
        for (auto& [sid, value] : nvidia_settings(level)) e.push_back(hklm(std::string(driver_path), nvidia_name(sid), V::D(value)));
    } else if (id == "shader") {
        if (!is_nvidia(f.gpu)) return std::nullopt;
        e = {hklm(std::string(driver_path), nvidia_name(shader_cache_id), V::D(shader_cache_mb(level)))};
    } else if (id == "priority") {
        for (auto& exe : priority_exes)
            e.push_back(hklm("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\" + exe +
                                 "\\PerfOptions",
                             "CpuPriorityClass", V::D(3)));
    } else if (id == "msi") {
        if (f.gpus.empty()) return std::nullopt;
        // Covers every display adapter found, not just the one chosen as gpu.
        for (auto& inst : f.gpus)
            e.push_back(hklm("SYSTEM\\CurrentControlSet\\Enum\\" + inst +
                                 "\\Device Parameters\\Interrupt Management\\MessageSignaledInterruptProperties",
                             "MSISupported", V::D(1)));
    } else if (id == "hags") {
        auto g = lower_for_match(f.gpu);
        bool card = false;
        for (auto* w : {"nvidia", "geforce", "radeon", "amd"})
            if (g.find(w) != std::string::npos) card = true;
        // Needs both a matching card name and build 19041 or later; an unread build of 0 fails
        // here too.
        if (!card || f.build < 19041) return std::nullopt;
        e = {hklm("SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "HwSchMode", V::D(2))};
    } else if (id == "mpo") {
        e = {hklm("SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode", V::D(5))};
    } else if (id == "nic") {
        if (!f.wired) return std::nullopt;
        return nic_edits(*f.wired);
    } else {
        return std::nullopt;  // "power" switches plans; unknown ids plan nothing
    }
    return e;
}

bool differs(const std::optional<Val>& now, const std::optional<Val>& want) { return now != want; }

std::vector<std::string> pending_names(const std::vector<Edit>& edits) {
    std::vector<std::string> out;
    // Reads the registry at the time of the call, so an empty result means every edit is in place
    // at that moment.
    for (auto& e : edits)
        if (differs(read_val(e), e.val)) out.push_back(e.name);
    return out;
}

std::optional<std::string> machine_text(std::string_view path, std::string_view name) {
    auto v = read_val(hklm(std::string(path), std::string(name), {}));
    // A value of another kind is treated like a missing one, not converted.
    if (v && v->is_s()) return v->s();
    return std::nullopt;
}

std::vector<std::string> machine_subkeys(std::string_view path, std::size_t limit) {
    auto r = os::reg::subkeys(os::reg::Root::hklm, path);
    if (!r) return {};
    // Entries beyond the limit are dropped silently, keeping the first ones in the order they were
    // returned.
    if (r->size() > limit) r->resize(limit);
    return std::move(*r);
}

std::int32_t mouse_number(std::string_view name) {
    auto v = read_val(hkcu("Control Panel\\Mouse", std::string(name), {}));
    if (!v || !v->is_s()) return 0;
    std::string_view s = v->s();
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    // " 10 " gives 10. "1.5" or an empty text gives 0, which a caller cannot tell from a real 0.
    return parse_i32(s).value_or(0);
}

}  // namespace boost

namespace net {

std::optional<boost::Nic> adapter_class_key(std::string_view subkey, std::string_view fallback_name) {
    using namespace boost;
    if (!four_digits(subkey)) return std::nullopt;
    std::string key = std::string(net_class_key) + "\\" + std::string(subkey);
    if (!os::reg::get(os::reg::Root::hklm, key, "NetCfgInstanceId")) return std::nullopt;
    Nic n;
    n.subkey = std::string(subkey);
    auto ch = read_val(hklm(key, "Characteristics", {}));
    // Bit 4 of Characteristics marks a physical card: 0x84 has it, 0x80 does not. Without a
    // readable value the card counts as not physical, and nic_edits then refuses it.
    n.physical = ch && ch->is_d() && (ch->d() & 4);
    auto desc = read_val(hklm(key, "DriverDesc", {}));
    n.name = desc && desc->is_s() ? desc->s() : std::string(fallback_name);
    // Only properties present on the card are kept, with their kind, so nic_edits creates none of
    // them anew.
    for (auto* p : power_props)
        if (auto v = read_val(hklm(key, p, {}))) n.props.emplace_back(p, std::move(*v));
    return n;
}

}  // namespace net
