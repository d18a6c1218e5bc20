/*
 * Builds the binary version resource of a simulated file from its description, product, version
 * and language, and lists the default files. The resource is a tree of blocks made from the inside
 * out: each block is a finished byte vector that its parent copies in, because a parent's length
 * is known only once its children are complete. The strings and the translation pair end up under
 * one root, whose value is the fixed numeric version.
 */
#include "platform/sim/state/versions.h"

#include <array>
#include <string>

#include "platform/os/text.h"
#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(FileVersion, path, description, product, version, language)

namespace {

using Bytes = std::vector<std::uint8_t>;

void u16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

// Low half first, so the whole number is little-endian: 0xFEEF04BD is stored as BD 04 EF FE.
void u32(Bytes& b, std::uint32_t v) {
    u16(b, std::uint16_t(v));
    u16(b, std::uint16_t(v >> 16));
}

void pad4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}

// UTF-16LE with a two-byte terminator, so "Steam" takes 12 bytes.
Bytes text(std::string_view s) {
    auto t = os::to_le_bytes(os::to_utf16(s));
    Bytes b(t.begin(), t.end());
    b.push_back(0), b.push_back(0);
    return b;
}

// One block: wLength, wValueLength, wType, the key, its value and its children, each part on a 32-bit
// boundary of the block.
Bytes node(std::string_view key, const Bytes& value, std::uint16_t value_length, std::uint16_t type,
           const std::vector<Bytes>& children) {
    // Six bytes are held for the three header fields and filled in last, when the size is known.
    Bytes b(6, 0);
    auto k = text(key);
    b.insert(b.end(), k.begin(), k.end());
    pad4(b);
    b.insert(b.end(), value.begin(), value.end());
    for (auto& c : children) {
        // Padding goes before a child, not after the last one, so a block's length leaves out
        // trailing padding. Starting children on a multiple of 4 also keeps the alignment they
        // were built with.
        pad4(b);
        b.insert(b.end(), c.begin(), c.end());
    }
    b[0] = std::uint8_t(b.size()), b[1] = std::uint8_t(b.size() >> 8);
    b[2] = std::uint8_t(value_length), b[3] = std::uint8_t(value_length >> 8);
    b[4] = std::uint8_t(type), b[5] = std::uint8_t(type >> 8);
    return b;
}

Bytes string_node(std::string_view key, std::string_view value) {
    auto v = text(value);
    // A text value's length counts UTF-16 units including the terminator, not bytes.
    return node(key, v, std::uint16_t(v.size() / 2), 1, {});
}

// "1.0.9170.0" -> the four 16-bit parts
std::array<std::uint16_t, 4> parts(std::string_view v) {
    std::array<std::uint16_t, 4> p{};
    std::size_t i = 0;
    for (char c : v) {
        if (c == '.') {
            // Stops at a fourth dot, before the index could leave the array; missing parts stay 0.
            if (++i == 4) break;
        } else if (c >= '0' && c <= '9') {
            p[i] = std::uint16_t(p[i] * 10 + (c - '0'));
        }
    }
    return p;
}

}  // namespace

std::vector<std::uint8_t> version_block(const FileVersion& f) {
    auto p = parts(f.version);
    Bytes fixed;
    u32(fixed, 0xFEEF04BD);  // VS_FIXEDFILEINFO signature
    u32(fixed, 0x00010000);
    // Two parts share each number: 10.0.22621.3527 gives 0x000A0000 and 0x585D0DC7. The next line
    // repeats the pair as the product version.
    u32(fixed, std::uint32_t(p[0]) << 16 | p[1]), u32(fixed, std::uint32_t(p[2]) << 16 | p[3]);
    u32(fixed, std::uint32_t(p[0]) << 16 | p[1]), u32(fixed, std::uint32_t(p[2]) << 16 | p[3]);
    u32(fixed, 0x3F), u32(fixed, 0), u32(fixed, 0x00040004), u32(fixed, 1), u32(fixed, 0), u32(fixed, 0), u32(fixed, 0);
    std::vector<Bytes> strings;
    // An empty description or product gets no entry at all, while FileVersion is written even when
    // empty.
    if (!f.description.empty()) strings.push_back(string_node("FileDescription", f.description));
    strings.push_back(string_node("FileVersion", f.version));
    if (!f.product.empty()) strings.push_back(string_node("ProductName", f.product));
    auto table = node(f.language, {}, 0, 1, strings);
    auto string_info = node("StringFileInfo", {}, 0, 1, {table});
    std::uint32_t lang = 0x0409, cp = 0x04B0;
    // "040904B0" splits into language 0x0409 and code page 0x04B0, matching the key of the string
    // table, which readers build from this pair. A text of another length leaves the preset pair
    // in place; eight characters that do not start each half with a hex number make stoul throw.
    if (f.language.size() == 8) {
        lang = std::uint32_t(std::stoul(f.language.substr(0, 4), nullptr, 16));
        cp = std::uint32_t(std::stoul(f.language.substr(4), nullptr, 16));
    }
    Bytes translation;
    u16(translation, std::uint16_t(lang));
    u16(translation, std::uint16_t(cp));
    // This value is binary, so its length of 4 is in bytes.
    auto var = node("Translation", translation, 4, 0, {});
    auto var_info = node("VarFileInfo", {}, 0, 1, {var});
    return node("VS_VERSION_INFO", fixed, std::uint16_t(fixed.size()), 0, {string_info, var_info});
}

SIM_JSON(Versions, files)

void defaults(Versions& v) {
    // Language is left to the default of FileVersion. Processes that share an image, such as the
    // two chrome.exe ones, share one entry by path.
    v.files = {
        {"C:\\Windows\\System32\\smss.exe", "Windows Session Manager", "Microsoft® Windows® Operating System",
         "10.0.22621.3527"},
        {"C:\\Windows\\System32\\csrss.exe", "Client Server Runtime Process", "Microsoft® Windows® Operating System",
         "10.0.22621.3527"},
        {"C:\\Windows\\System32\\wininit.exe", "Windows Start-Up Application", "Microsoft® Windows® Operating System",
         "10.0.22621.3527"},
        {"C:\\Windows\\System32\\services.exe", "Services and Controller app", "Microsoft® Windows® Operating System",
         "10.0.22621.3527"},
        {"C:\\Windows\\System32\\svchost.exe", "Host Process for Windows Services",
         "Microsoft® Windows® Operating System", "10.0.22621.3527"},
        {"C:\\ProgramData\\Microsoft\\Windows Defender\\Platform\\MsMpEng.exe", "Antimalware Service Executable",
         "Microsoft® Windows® Operating System", "4.18.24090.11"},
        {"C:\\Windows\\explorer.exe", "Windows Explorer", "Microsoft® Windows® Operating System", "10.0.22621.3672"},
        {"C:\\Users\\Player\\AppData\\Local\\Discord\\app-1.0.9170\\Discord.exe", "Discord", "Discord",
         "1.0.9170.0"},
        {"C:\\Program Files (x86)\\Steam\\steam.exe", "Steam", "Steam", "9.0.17.45"},
        {"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe", "Google Chrome", "Google Chrome",
         "131.0.6778.140"},
        {"C:\\Windows\\System32\\DriverStore\\FileRepository\\nv_dispi.inf_amd64\\Display.NvContainer\\NVDisplay."
         "Container.exe",
         "NVIDIA Container", "NVIDIA Container", "1.41.0.0"},
    };
}

}  // namespace sim
