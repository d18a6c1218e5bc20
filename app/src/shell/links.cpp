#include "app/src/shell/links.h"

#include "app/src/core/fatal.h"
#include "app/src/text/text.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/text.h"

namespace shell {

namespace {

constexpr Page settings[] = {
    {"game", "ms-settings:gaming-gamemode"},
    {"power", "ms-settings:powersleep"},
    {"mouse", "ms-settings:mousetouchpad"},
    {"update", "ms-settings:windowsupdate"},
    {"display", "ms-settings:display"},
    {"storage", "ms-settings:storagesense"},
    {"startup", "ms-settings:startupapps"},
    {"captures", "ms-settings:gaming-gamedvr"},
    {"graphics", "ms-settings:display-advancedgraphics"},
    {"security", "windowsdefender:"},
    {"net", "ms-settings:network-status"},
    {"rdp", "ms-settings:remotedesktop"},
};

// Each maker's own page: its software for mice, keyboards and headsets, its driver download or
// detection page, its support and download page where BIOS updates are found.
constexpr Page vendors[] = {
    {"app:asus", "https://rog.asus.com/armoury-crate/"},
    {"app:coolermaster", "https://www.coolermaster.com/en-global/masterplus/"},
    {"app:corsair", "https://www.corsair.com/us/en/s/icue"},
    {"app:finalmouse", "https://finalmouse.com/"},
    {"app:glorious", "https://www.gloriousgaming.com/pages/glorious-core"},
    {"app:hyperx", "https://hyperx.com/pages/ngenuity"},
    {"app:keychron", "https://launcher.keychron.com/"},
    {"app:logitech", "https://www.logitechg.com/innovation/g-hub.html"},
    {"app:razer", "https://www.razer.com/synapse-4"},
    {"app:roccat", "https://www.turtlebeach.com/pages/swarm-ii"},
    {"app:steelseries", "https://steelseries.com/gg"},
    {"app:wooting", "https://wootility.io/"},
    {"gpu:amd", "https://www.amd.com/en/support/download/drivers.html"},
    {"gpu:intel", "https://www.intel.com/content/www/us/en/support/detect.html"},
    {"gpu:nvidia", "https://www.nvidia.com/en-us/drivers/"},
    {"bios:acer", "https://www.acer.com/us-en/support/drivers-and-manuals"},
    {"bios:asrock", "https://www.asrock.com/support/index.asp"},
    {"bios:asus", "https://www.asus.com/support/download-center/"},
    {"bios:dell", "https://www.dell.com/support/home/"},
    {"bios:gigabyte", "https://www.gigabyte.com/Support"},
    {"bios:hp", "https://support.hp.com/drivers"},
    {"bios:lenovo", "https://pcsupport.lenovo.com/"},
    {"bios:msi", "https://www.msi.com/support/download"},
};

// The product site, one host.
constexpr Page site[] = {
    {"site", "https://korvelin.app/"},
    {"releases", "https://korvelin.app/"},
    {"privacy", "https://korvelin.app/privacy"},
    {"crash", "https://korvelin.app/support"},
};

constexpr std::size_t NOTE_MAX_BYTES = 20000;

// Only white space (or nothing), as trimming the note counts it.
bool blank(std::string_view s) { return text::trim(s).empty(); }

}  // namespace

std::span<const Page> settings_pages() { return settings; }
std::span<const Page> vendor_links() { return vendors; }
std::span<const Page> site_pages() { return site; }

std::optional<std::string_view> find_page(std::span<const Page> table, std::string_view id) {
    for (auto& p : table)
        if (p.id == id) return p.target;
    return std::nullopt;
}

std::string utf8_lossy(std::string_view s) {
    static constexpr std::string_view bad = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size());
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = at(i);
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        }
        // the bytes a well-formed sequence may hold after its lead byte (Unicode's table 3-7)
        std::size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) need = 1;
        else if (b >= 0xE0 && b <= 0xEF) need = 2, lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        else if (b >= 0xF0 && b <= 0xF4) need = 3, lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        if (need == 0) {
            out += bad;
            ++i;
            continue;
        }
        // the longest well-formed start of a sequence is one invalid sequence, replaced once
        std::size_t k = 1;
        for (; k <= need && i + k < s.size(); ++k) {
            unsigned char c = at(i + k);
            if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) break;
        }
        if (k == need + 1) out.append(s.substr(i, k));
        else out += bad;
        i += k;
    }
    return out;
}

namespace {

// Windows paths are UTF-16 (an unpaired surrogate is what is not Unicode there), others bytes.
[[maybe_unused]] std::string display_text(const std::wstring& n) { return os::to_utf8(std::u16string(n.begin(), n.end())); }
[[maybe_unused]] std::string display_text(const std::string& n) { return utf8_lossy(n); }

}  // namespace

std::string display_path(const std::filesystem::path& p) { return display_text(p.native()); }

std::string mask_note(std::string note, const std::optional<std::string>& profile,
                      const std::optional<std::string>& user) {
    if (profile && profile->size() > 3) text::replace_all(note, *profile, "%USERPROFILE%");
    if (user && user->size() >= 2) text::replace_all(note, "\\" + *user + "\\", "\\%USERNAME%\\");
    return note;
}

std::optional<std::string> crash_note() {
    auto bytes = os::read_file(core::crash_path());
    if (!bytes) return std::nullopt;
    auto note = utf8_lossy(std::string_view(*bytes).substr(0, NOTE_MAX_BYTES));
    // a value that is not valid Unicode is not used (it could match inside a character of the note)
    auto unicode = [](std::optional<std::string> v) { return v && utf8_lossy(*v) == *v ? v : std::nullopt; };
    note = mask_note(std::move(note), unicode(os::env("USERPROFILE")), unicode(os::env("USERNAME")));
    if (blank(note)) return std::nullopt;
    return note;
}

}  // namespace shell
