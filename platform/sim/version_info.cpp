// File version resources on the simulated PC: the description of a process's image, kept with the
// process list; a block holds the translation (U.S. English, Unicode) and the description text.
#include <cstring>

#include "platform/os/text.h"
#include "platform/os/version_info.h"
#include "platform/sim/machine.h"

namespace os::version {

std::optional<Block> load(const std::filesystem::path& file) {
    auto text = sim::read([&](const sim::Machine& m) -> std::optional<std::string> {
        for (auto& p : m.processes.list)
            if (!p.path.empty() && os::iequals_ascii(p.path, file.string()) && !p.description.empty()) return p.description;
        return std::nullopt;
    });
    if (!text) return std::nullopt;
    auto w = os::to_utf16(*text);
    w.push_back(u'\0');
    Block b;
    b.bytes.resize(4 + w.size() * 2);
    const std::uint16_t translation[2] = {0x0409, 0x04B0};
    std::memcpy(b.bytes.data(), translation, 4);
    std::memcpy(b.bytes.data() + 4, w.data(), w.size() * 2);
    return b;
}

std::optional<Value> query(const Block& b, std::string_view sub_block) {
    if (b.bytes.size() < 6) return std::nullopt;
    if (sub_block == "\\VarFileInfo\\Translation") return Value{b.bytes.data(), 4};
    if (os::iequals_ascii(sub_block, "\\StringFileInfo\\040904b0\\FileDescription"))
        return Value{b.bytes.data() + 4, std::uint32_t((b.bytes.size() - 4) / 2)};
    return std::nullopt;
}

}  // namespace os::version
