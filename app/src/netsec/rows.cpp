/*
 * Builds checkup rows by choosing a state, a finding and advice from values the caller has already
 * gathered. The functions share no mutable state, so they can be called in any order. A row
 * builder starts with a fixed id, title and explanation and fills in the rest: speed_text words
 * link speeds for connection_row, band and phy_name supply text for wifi_row, and dns_providers
 * and is_private sort the servers for dns_row. security_rows goes through its facts block by block
 * and appends what the row helper builds, so the order of the blocks is the order of the result.
 */
#include "app/src/netsec/rows.h"

#include <algorithm>
#include <charconv>

#include "app/src/net/echo.h"

namespace netsec {

using diag::Check;
using diag::CheckState;

// From 1000 on the value is divided as a double: 2500 becomes "2.5 Gbps" and 1000 becomes "1
// Gbps", because to_chars without a format writes the fewest digits that read back as the same
// number.
std::string speed_text(std::uint64_t mbps) {
    if (mbps < 1000) return std::to_string(mbps) + " Mbps";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, double(mbps) / 1000.0);
    // to_chars writes no terminating zero, so r.ptr is what marks the end of the text.
    return std::string(buf, r.ptr) + " Gbps";
}

namespace {

constexpr std::string_view R1 =
    "A cable gives the steadiest ping. Wi-Fi shares the air with every other device and network nearby, so it "
    "adds random spikes and lost packets even when the speed test looks great.";

}  // namespace

// The row starts as info, which stays for a missing adapter and for Kind::other. Wi-Fi becomes
// look whatever its speed, while a cable is judged by its speed.
Check connection_row(const std::optional<Adapter>& a) {
    Check c{"net", "Connection", CheckState::info, "", R1, "", std::nullopt};
    if (!a) {
        c.found = "No active internet connection found";
        c.fix = "Connect to the internet and run the checkup again.";
        return c;
    }
    // an unknown link speed is left out of the text rather than shown as a huge number
    std::optional<std::string> speed;
    // speed is set exactly when a->mbps is; the cable case relies on this when it reads *speed.
    if (a->mbps) speed = speed_text(*a->mbps);
    switch (a->kind) {
        case Kind::other:
            c.found = speed ? a->name + " (" + *speed + ")" : a->name;
            break;
        case Kind::wifi:
            c.state = CheckState::look;
            c.found = speed ? "Wi-Fi (" + *speed + " link)" : "Wi-Fi";
            c.fix = "Plug in a network cable if you can. If you can't, use the 5 GHz or 6 GHz network and keep the "
                    "router in sight of the PC.";
            break;
        case Kind::cable:
            // A reading of 100 takes this branch and 1000 does not. An unknown speed goes to the
            // else branch, so a cable is not blamed without a reading.
            if (a->mbps && *a->mbps >= 1 && *a->mbps <= 999) {
                c.state = CheckState::look;
                c.found = "Cable, but the port is running at " + *speed;
                // Replaces the general text R1, which compares cable with Wi-Fi and would not
                // explain a slow port.
                c.why = "Most cables and ports today can do 1 Gbps. A link stuck at 100 Mbps usually means a damaged "
                        "or old cable, or a loose plug.";
                c.fix = "Try another cable (Cat 5e or newer) and push both ends in until they click.";
            } else {
                c.state = CheckState::ok;
                c.found = speed ? "Cable at " + *speed : "Cable";
            }
            break;
    }
    return c;
}

// The ranges are in kHz, so 2'437'000 is 2.4 GHz and 5'180'000 is 5 GHz. The upper limits end in
// 999 so that a fraction above the last whole MHz still counts.
Band band(std::uint32_t f, std::uint32_t ch) {
    if (f >= 2'400'000 && f <= 2'500'999) return {"2.4 GHz", true};
    if (f >= 4'900'000 && f <= 5'900'999) return {"5 GHz", false};
    if (f >= 5'925'000 && f <= 7'125'999) return {"6 GHz", false};
    // Reached when the frequency is 0 or outside the ranges above: 0 with channel 36 gives 5 GHz.
    // The 6 GHz band reuses the same channel numbers, so a channel alone cannot prove it and this
    // step never returns it.
    if (ch >= 1 && ch <= 14) return {"2.4 GHz", true};
    if (ch >= 32 && ch <= 177) return {"5 GHz", false};
    return {"Band unknown", false};
}

namespace {

// An unlisted type gives an empty view, which wifi_row takes as the sign to leave the standard out
// of its text.
std::string_view phy_name(std::uint32_t phy) {
    using namespace os::wlan::phy;
    switch (phy) {
        case ofdm:
        case hrdsss:
        case erp: return "an old Wi-Fi standard";
        case ht: return "Wi-Fi 4";
        case vht: return "Wi-Fi 5";
        case he: return "Wi-Fi 6";
        case eht: return "Wi-Fi 7";
        default: return {};
    }
}

constexpr std::string_view F1 =
    "Join your router's 5 GHz or 6 GHz network. If it uses one name for all bands, move closer, or give 5 GHz its "
    "own name in the router settings.";
constexpr std::string_view F2 =
    "Move the PC and router closer, with fewer walls between them, or use a cable. A mesh point near the PC also "
    "helps.";
constexpr std::string_view F3 = "Fine for games. A cable is still steadier.";

}  // namespace

// The row starts as look, and ok needs both a band not marked crowded and a signal of at least 60.
// "Band unknown" is not marked crowded, so it is judged by signal alone.
Check wifi_row(const os::wlan::Link& l) {
    Check c{"wifi", "Wi-Fi band and signal", CheckState::look, "",
            "5 GHz and 6 GHz are faster and much less crowded than 2.4 GHz, which every phone, speaker and neighbor "
            "shares. A weak signal makes the router send packets again, and that shows up as ping spikes and lost "
            "packets.",
            "", std::nullopt};
    auto b = band(l.frequency, l.channel);
    // The cap changes just the displayed percentage. The thresholds below use the raw value, and
    // anything over 100 passes them as 100 would.
    c.found = std::string(b.text) + ", signal " + std::to_string(std::min<std::uint32_t>(l.signal, 100)) + "%";
    if (auto p = phy_name(l.phy_type); !p.empty()) c.found += ", " + std::string(p);
    // The division drops the fraction, so 866'700 shows as 866 Mbps. Below 1000 it would show 0,
    // so the part is left out.
    if (l.rx_rate >= 1000) c.found += " (" + std::to_string(l.rx_rate / 1000) + " Mbps link)";
    if (b.crowded) {
        // On a crowded band a signal of 45 gets both tips, and 75 gets the band tip alone; the
        // state stays look either way.
        c.fix = l.signal < 60 ? std::string(F1) + " " + std::string(F2) : std::string(F1);
    } else if (l.signal < 60) {
        c.fix = F2;
    } else {
        c.state = CheckState::ok;
        // A signal of 60 to 79 is ok with a remark; from 80 up the advice stays empty.
        if (l.signal < 80) c.fix = F3;
    }
    return c;
}

std::optional<std::string_view> dns_providers(const std::vector<std::string>& addresses) {
    static constexpr std::pair<std::string_view, std::string_view> known[] = {
        {"1.1.1.1", "Cloudflare"},
        {"1.0.0.1", "Cloudflare"},
        {"2606:4700:4700::1111", "Cloudflare"},
        {"2606:4700:4700::1001", "Cloudflare"},
        {"8.8.8.8", "Google"},
        {"8.8.4.4", "Google"},
        {"2001:4860:4860::8888", "Google"},
        {"2001:4860:4860::8844", "Google"},
        {"9.9.9.9", "Quad9"},
        {"149.112.112.112", "Quad9"},
        {"2620:fe::fe", "Quad9"},
        {"208.67.222.222", "OpenDNS"},
        {"208.67.220.220", "OpenDNS"},
    };
    for (auto& a : addresses)
        for (auto& [addr, name] : known)
            if (a == addr) return name;
    return std::nullopt;
}

bool is_private(std::string_view a) {
    if (auto v4 = net::parse_ipv4(a)) {
        unsigned o1 = *v4 & 255, o2 = *v4 >> 8 & 255;
        return o1 == 10 || (o1 == 172 && o2 >= 16 && o2 <= 31) || (o1 == 192 && o2 == 168);
    }
    auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; };
    std::string s;
    // Five characters are enough to see a full first group and its colon. substr accepts shorter
    // input, so an empty string reaches the tests below and gives false.
    for (char ch : a.substr(0, 5)) s += lower(ch);
    if (s.starts_with("fe80")) return true;
    // fc00::/7: a full first group fcXX or fdXX ("fd::1" is 00fd, a public prefix)
    return s.size() == 5 && (s.starts_with("fc") || s.starts_with("fd")) && s[4] == ':';
}

// The state is info in every outcome. A known provider takes precedence over the router and
// internet provider wording, and returns before the advice and the settings target are set.
Check dns_row(const std::vector<std::string>& dns) {
    Check c{"dns", "DNS", CheckState::info, "",
            "DNS turns names into addresses. A fast one makes logins, launchers and web pages start a little quicker. "
            "It does not change your ping inside a match, whatever ads say.",
            "", std::nullopt};
    constexpr std::string_view F4 =
        "Optional: set Cloudflare (1.1.1.1) or Quad9 (9.9.9.9) in your router or in Windows network settings.";
    std::string first_two;
    for (std::size_t i = 0; i < dns.size() && i < 2; ++i) first_two += (i ? ", " : "") + dns[i];
    if (auto p = dns_providers(dns)) {
        c.found = std::string(*p) + " (" + first_two + ")";
        return c;
    }
    c.fix = F4;
    c.open = "net";
    // The empty list must be handled first: all_of is true for an empty range and would report a
    // router.
    if (dns.empty()) {
        c.found = "None found";
    } else if (std::all_of(dns.begin(), dns.end(), [](auto& d) { return is_private(d); })) {
        c.found = "Your router (it passes lookups on to your internet provider)";
    } else {
        // One address that is not private is enough to get here, even when the other is the
        // router's.
        c.found = "Your internet provider (" + first_two + ")";
    }
    return c;
}

namespace {

constexpr std::string_view WHY_AV =
    "Cheats, cracked games and fake \"FPS boosters\" are one of the most common ways gamers get their accounts and "
    "passwords stolen. Windows Defender is enough for most people, and it barely touches frame rates.";
constexpr std::string_view WHY_FW =
    "The firewall stops other devices from reaching into your PC. Games work fine with it on: Windows asks once per "
    "game and remembers.";
constexpr std::string_view WHY_WU =
    "Updates close the security holes attackers use, and anti-cheat systems often stop working on old builds. Game "
    "Mode already keeps updates from installing while you play.";
constexpr std::string_view WHY_UAC =
    "The \"Do you want to allow this app\" prompt is what stops a bad download from changing Windows on its own. "
    "Korvelin uses it too, every time it makes a big change.";
constexpr std::string_view WHY_TPM =
    "A security chip that Windows 11 needs. Valorant's Vanguard and FACEIT use it with Secure Boot to block cheats, "
    "so some games will not start without it.";
constexpr std::string_view WHY_BOOT =
    "A safety check when your PC starts, so nothing can load before Windows. Valorant on Windows 11, Battlefield 6 "
    "and Call of Duty need it on.";
constexpr std::string_view WHY_HVCI =
    "Memory integrity (core isolation) stops harmful drivers from loading. It can cost a few percent of frame rate "
    "on older processors, and a few anti-cheats now ask for it to be on.";
constexpr std::string_view WHY_RDP =
    "Remote Desktop lets someone sign in to this PC over the network. Attackers scan the internet for it all day. "
    "Most gamers never use it.";
constexpr std::string_view WHY_SMB1 =
    "SMB1 is a 30 year old way of sharing files. It is how WannaCry spread, and Microsoft turns it off by default "
    "now.";
constexpr std::string_view T1 = "Turn on fTPM (AMD) or PTT (Intel) in your BIOS. It is usually under Security or Advanced.";

// Takes why before state, unlike Check, so the return line puts the values back into Check's
// order.
Check row(std::string_view id, std::string_view name, std::string_view why, CheckState state, std::string found,
          std::string_view fix, std::optional<std::string_view> open) {
    return Check{id, name, state, std::move(found), why, std::string(fix), open};
}

}  // namespace

// A fact without a value is handled in two ways. Most blocks test the optional first and add no
// row. The tpm, hvci and deny_rdp blocks compare the optional with a number directly; an empty one
// equals no number, so it ends in the last branch and still gives a row.
std::vector<Check> security_rows(const SecurityFacts& f) {
    using S = CheckState;
    std::vector<Check> out;
    if (f.antivirus) {
        constexpr std::string_view fix = "Open Windows Security and turn real-time protection back on.";
        if (*f.antivirus == 0)
            out.push_back(row("av", "Antivirus", WHY_AV, S::ok, "On and up to date", "", std::nullopt));
        else if (*f.antivirus == 3)
            out.push_back(row("av", "Antivirus", WHY_AV, S::look, "Snoozed", fix, "security"));
        else
            out.push_back(row("av", "Antivirus", WHY_AV, S::look, "Off or out of date", fix, "security"));
    }
    if (f.firewall) {
        // Any value but 0 reads as Off here, including the 3 that the antivirus block words
        // separately.
        if (*f.firewall == 0)
            out.push_back(row("fw", "Firewall", WHY_FW, S::ok, "On", "", std::nullopt));
        else
            out.push_back(row("fw", "Firewall", WHY_FW, S::look, "Off",
                              "Turn it back on in Windows Security, under Firewall and network protection.", "security"));
    }
    if (f.updates) {
        if (*f.updates == 0)
            out.push_back(row("wu", "Windows Update", WHY_WU, S::ok, "Automatic updates on", "", std::nullopt));
        else
            out.push_back(row("wu", "Windows Update", WHY_WU, S::look, "Updates are off or paused",
                              "Turn updates back on. You can set active hours so they never restart your PC "
                              "mid-session.",
                              "update"));
    }
    if (f.uac) {
        // The sense is reversed from the three blocks above: here 0 is the off value.
        if (*f.uac != 0)
            out.push_back(row("uac", "Permission prompts (UAC)", WHY_UAC, S::ok, "On", "", std::nullopt));
        else
            out.push_back(row("uac", "Permission prompts (UAC)", WHY_UAC, S::look,
                              "Off: any app can change your system silently",
                              "Search Start for \"User Account Control\" and move the slider up to the default.",
                              std::nullopt));
    }
    if (f.tpm == 2u)
        out.push_back(row("tpm", "TPM 2.0", WHY_TPM, S::ok, "On (version 2.0)", "", std::nullopt));
    else if (f.tpm == 1u)
        out.push_back(row("tpm", "TPM 2.0", WHY_TPM, S::info, "Version 1.2 only", T1, std::nullopt));
    else
        out.push_back(row("tpm", "TPM 2.0", WHY_TPM, S::info, "Not found, or off", T1, std::nullopt));
    if (f.secure_boot) {
        // Off is reported as info rather than look, since the advice is to change it only when a
        // game asks.
        if (*f.secure_boot == 1)
            out.push_back(row("boot", "Secure Boot", WHY_BOOT, S::ok, "On", "", std::nullopt));
        else
            out.push_back(row("boot", "Secure Boot", WHY_BOOT, S::info, "Off",
                              "Only worth changing if a game asks for it. It is set in your BIOS, and Windows must be "
                              "installed in UEFI mode.",
                              std::nullopt));
    }
    if (f.hvci == 1u)
        out.push_back(row("hvci", "Memory integrity", WHY_HVCI, S::info, "On",
                          "Leave it on unless you are chasing every last frame on an older PC.", "security"));
    else
        out.push_back(row("hvci", "Memory integrity", WHY_HVCI, S::info, "Off",
                          "Turning it on is safer. Some old drivers block it, and Windows will tell you which.",
                          "security"));
    // The fact is a denial, so 0 means that connections are allowed. A missing value reads as Off.
    if (f.deny_rdp == 0u)
        out.push_back(row("rdp", "Remote Desktop", WHY_RDP, S::look, "On: other PCs can ask to sign in",
                          "Turn it off in settings unless you use it.", "rdp"));
    else
        out.push_back(row("rdp", "Remote Desktop", WHY_RDP, S::ok, "Off", "", std::nullopt));
    // 4 is the Windows start type of a disabled service. It adds no row, and neither does a
    // missing value, so this check has no ok row.
    if (f.smb1_start && *f.smb1_start != 4)
        out.push_back(row("smb1", "Old file sharing (SMB1)", WHY_SMB1, S::look, "On",
                          "Search Start for \"Turn Windows features on or off\" and untick SMB 1.0/CIFS File Sharing "
                          "Support.",
                          std::nullopt));
    return out;
}

}  // namespace netsec
