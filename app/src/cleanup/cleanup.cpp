#include "app/src/cleanup/cleanup.h"

#include <algorithm>

#include "app/src/diag/seek_penalty.h"
#include "platform/os/env.h"
#include "platform/os/paths.h"
#include "platform/os/walk.h"

namespace cleanup {

namespace {

constexpr unsigned MAX_DEPTH = 40;
constexpr std::uint64_t TICKS_PER_SECOND = 10'000'000;  // file times count 100 ns

// The components of a path, the drive prefix and the root included, without the empty one a
// trailing separator adds.
std::vector<std::string> components(const fs::path& p) {
    std::vector<std::string> out;
    for (auto& c : p)
        if (!c.empty()) out.push_back(os::utf8_of(c));
    return out;
}

bool same_path(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

// An absolute path of at least four components with no "." or ".." in it: a local application data
// folder as Windows sets it, not a shallow or rewritten one.
bool plausible_root(const fs::path& p) {
    if (!p.is_absolute()) return false;
    auto parts = components(p);
    if (parts.size() < 4) return false;
    return std::none_of(parts.begin(), parts.end(), [](const std::string& c) { return c == "." || c == ".."; });
}

struct ItemText {
    const char* id;
    const char* name;
    const char* about;
    bool tick;
};

constexpr ItemText ITEMS[] = {
    {"temp", "Temporary files", "Leftovers from apps and installers. Anything from the last day, or in use, is kept.", true},
    {"bin", "Recycle Bin", "Files you already deleted. Once emptied, they cannot be brought back.", false},
    {"crash", "Crash reports", "Files apps save when they crash. Keep them if someone is helping you fix a crash.", false},
};

std::uint64_t minus(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

void add(CleanSum& to, const CleanSum& s) {
    to.bytes += s.bytes;
    to.files += s.files;
    to.skipped += s.skipped;
}

CleanSum measure(std::string_view id) {
    CleanSum s;
    if (auto f = folder(id)) walk(f->path, f->min_age, false, s);
    return s;
}

}  // namespace

std::optional<Folder> folder(std::string_view id) {
    auto local = os::env("LOCALAPPDATA");
    if (!local) return std::nullopt;
    fs::path root(*local);
    if (!plausible_root(root)) return std::nullopt;

    Folder out;
    fs::path name;
    if (id == "temp") {
        name = "Temp";
        out.min_age = 86'400;
    } else if (id == "crash") {
        name = "CrashDumps";
        out.min_age = 0;
    } else {
        return std::nullopt;
    }

    auto dir = os::walk::canonical(root / name);
    if (!dir) return std::nullopt;
    auto real_root = os::walk::canonical(root);
    // a folder that is a link elsewhere, or a root that resolves somewhere shallow, fails here
    if (!real_root || !plausible_root(*real_root) || !same_path(dir->parent_path(), *real_root)) return std::nullopt;
    auto e = os::walk::info(*dir);
    if (!e || !(e->attributes & os::walk::DIRECTORY) || (e->attributes & os::walk::REPARSE_POINT)) return std::nullopt;
    out.path = *dir;
    return out;
}

bool old_enough(std::uint64_t time, std::uint64_t now, std::uint64_t min_age) {
    if (time > now) return false;  // dated in the future
    return now - time >= min_age * TICKS_PER_SECOND;
}

void walk(const fs::path& dir, std::uint64_t min_age, bool del, CleanSum& sum, unsigned depth) {
    auto entries = os::walk::list(dir);
    if (!entries) return;
    auto now = os::walk::now();
    // the newest time old_enough accepts, checked again on a file's own handle when deleting it, since
    // a file written after this scan is no longer old
    auto min_ticks = min_age * TICKS_PER_SECOND;
    auto newest = now >= min_ticks ? now - min_ticks : 0;
    std::optional<os::Result<fs::path>> here;  // the walked folder's canonical path, on first need
    for (auto& e : *entries) {
        // links, junctions and mount points are never counted, entered or deleted
        if (e.attributes & os::walk::REPARSE_POINT) continue;
        auto path = dir / e.name;
        if (e.attributes & os::walk::DIRECTORY) {
            if (!here) here = os::walk::canonical(dir);
            auto sub = os::walk::canonical(path);
            if (!*here || !sub || !same_path(sub->parent_path(), **here)) continue;
            if (depth < MAX_DEPTH) walk(*sub, min_age, del, sum, depth + 1);
            // the write time read before the walk into it; only an empty folder goes, and folders
            // are never counted
            if (del && old_enough(e.written, now, min_age)) (void)os::walk::remove_dir(*sub);
            continue;
        }
        if (!old_enough(std::max(e.written, e.created), now, min_age)) continue;
        if (!del) {
            sum.bytes += e.size;
            ++sum.files;
        } else if (os::walk::delete_file(path, newest)) {
            sum.bytes += e.size;
            ++sum.files;
        } else {
            ++sum.skipped;  // in use, read-only, access denied
        }
    }
}

CleanSum bin_sum(const os::Result<os::recycle::Info>& info) {
    CleanSum s;
    if (!info) return s;
    s.bytes = info->bytes > 0 ? std::uint64_t(info->bytes) : 0;
    s.files = info->items > 0 ? std::uint64_t(info->items) : 0;
    return s;
}

CleanSum recycle_bin() { return bin_sum(os::recycle::query()); }

std::vector<Drive> drives(std::span<const os::drives::Drive> list, std::string_view windows) {
    std::vector<Drive> out;
    for (auto& d : list) {
        if (d.type != os::drives::Type::fixed || !d.sizes_known || d.total == 0) continue;
        if (d.root.size() < 2 || d.root[1] != ':') continue;
        Drive r;
        r.letter = d.root.substr(0, 2);
        r.free = d.free;
        r.total = d.total;
        switch (diag::seek_penalty(r.letter)) {
            case 0: r.spinning = false; break;
            case 1: r.spinning = true; break;
            default: break;
        }
        r.windows = r.letter == windows;
        out.push_back(std::move(r));
    }
    std::stable_sort(out.begin(), out.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return out;
}

std::string windows_drive() {
    auto v = os::env("SystemDrive");
    std::string s = v ? *v : std::string("C:");
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

CleanScan scan() {
    CleanScan out;
    for (auto& t : ITEMS) {
        CleanItem item{t.id, t.name, t.about, {}, t.tick};
        item.sum = item.id == "bin" ? recycle_bin() : measure(item.id);
        out.items.push_back(std::move(item));
    }
    auto list = os::drives::list();
    out.drives = drives(list, windows_drive());
    return out;
}

CleanSum clear(std::span<const std::string> ids) {
    CleanSum total;
    for (auto& id : ids) {
        if (id == "bin") {
            auto before = recycle_bin();
            if (before.files == 0) continue;  // an empty bin is left alone
            os::recycle::empty();
            auto after = recycle_bin();
            total.bytes += minus(before.bytes, after.bytes);
            total.files += minus(before.files, after.files);
            total.skipped += after.files;
        } else if (auto f = folder(id)) {
            CleanSum s;
            walk(f->path, f->min_age, true, s);
            add(total, s);
        }
    }
    return total;
}

json sum_json(const CleanSum& s) {
    json j = json::object();
    j["bytes"] = s.bytes;
    j["files"] = s.files;
    j["skipped"] = s.skipped;
    return j;
}

json to_json(const CleanScan& s) {
    json items = json::array();
    for (auto& i : s.items) {
        json j = json::object();
        j["id"] = i.id;
        j["name"] = i.name;
        j["about"] = i.about;
        j["sum"] = sum_json(i.sum);
        j["tick"] = i.tick;
        items.push_back(std::move(j));
    }
    json drives = json::array();
    for (auto& d : s.drives) {
        json j = json::object();
        j["letter"] = d.letter;
        j["free"] = d.free;
        j["total"] = d.total;
        j["spinning"] = d.spinning ? json(*d.spinning) : json(nullptr);
        j["windows"] = d.windows;
        drives.push_back(std::move(j));
    }
    json j = json::object();
    j["items"] = std::move(items);
    j["drives"] = std::move(drives);
    return j;
}

}  // namespace cleanup
