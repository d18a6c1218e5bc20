/*
 * Takes one process snapshot and filters it down to the wanted executable names. The vector
 * overload only builds views over its strings and forwards to the span one.
 */
#include "app/src/diag/processes.h"

#include <algorithm>

#include "app/src/text/text.h"
#include "platform/os/process.h"
#include "platform/os/text.h"

namespace diag {

os::Result<std::vector<std::string>> find_processes(std::span<const std::string_view> names) {
    auto snap = os::proc::snapshot();
    if (!snap) return std::unexpected(snap.error());
    std::vector<std::string> out;
    for (auto& p : *snap) {
        // szExeFile holds at most 260 units
        auto exe = text::lower(text::wide_words(os::to_utf16(p.exe), 260));
        if (std::find(names.begin(), names.end(), exe) == names.end()) continue;
        // Several processes can share one executable, so a name already found is skipped: three
        // obs64.exe processes give one entry.
        if (std::find(out.begin(), out.end(), exe) == out.end()) out.push_back(std::move(exe));
    }
    return out;
}

os::Result<std::vector<std::string>> find_processes(const std::vector<std::string>& names) {
    std::vector<std::string_view> views(names.begin(), names.end());
    return find_processes(std::span<const std::string_view>(views));
}

}  // namespace diag
