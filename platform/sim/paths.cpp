// Windows paths on the simulated PC: drive letters map onto the drive folder, and names are looked up
// the way NTFS compares them, here with ASCII letters folded (NTFS folds all of Unicode).
#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"

namespace os {

namespace fs = std::filesystem;

std::optional<fs::path> from_windows(std::string_view text) {
    if (text.size() < 3 || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != ':' ||
        (text[2] != '\\' && text[2] != '/'))
        return std::nullopt;
    char letter = char(std::toupper(static_cast<unsigned char>(text[0])));
    auto root = sim::drive_path("");
    if (letter != 'C') root = root.parent_path() / (root.filename().string() + "-" + letter);
    // ".." goes up at most to the drive's root, as on Windows
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (auto c : text.substr(3)) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    flush();
    fs::path p = root;
    for (auto& x : parts) p /= path_of(x);
    return case_path(p);
}

fs::path case_path(const fs::path& p) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(p, ec))) return p;
    fs::path out = p.root_path();
    bool lost = false;  // once a part is missing, the rest cannot be looked up
    for (auto& part : p.relative_path()) {
        auto next = out / part;
        if (!lost && !fs::exists(fs::symlink_status(next, ec))) {
            std::vector<std::string> hits;
            auto want = ascii_lower(part.string());
            for (fs::directory_iterator it(out.empty() ? fs::path(".") : out, ec), end; !ec && it != end; it.increment(ec)) {
                auto name = it->path().filename().string();
                if (ascii_lower(name) == want) hits.push_back(name);
            }
            if (hits.empty()) {
                lost = true;
            } else {
                std::sort(hits.begin(), hits.end());
                next = out / hits.front();
            }
        }
        out = std::move(next);
    }
    return out;
}

}  // namespace os
