// The system folder and folder listings of the simulated PC.
#include <system_error>

#include "platform/os/subfolders.h"
#include "platform/os/system_dir.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"

namespace os {

SystemDir system_directory(std::uint32_t capacity) {
    // the Windows form of the simulated system folder: "C:\" and its path below the drive
    auto below = sim::read([](const sim::Machine& m) -> std::string {
        auto it = m.folders.find("system");
        return it == m.folders.end() ? std::string() : it->second;
    });
    if (below.empty()) return {};
    std::string text = "C:\\" + below;
    for (auto& c : text)
        if (c == '/') c = '\\';
    auto w = os::to_utf16(text);
    if (w.size() >= capacity) return {std::uint32_t(w.size() + 1), {}};
    return {std::uint32_t(w.size()), w};
}

std::vector<std::string> subfolders(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        auto st = it->symlink_status(e2);
        if (e2 || std::filesystem::is_symlink(st) || !std::filesystem::is_directory(st)) continue;
        out.push_back(it->path().filename().string());
    }
    return out;
}

}  // namespace os
