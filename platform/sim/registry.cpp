// The registry seam over the simulated machine.
#include <algorithm>

#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"

namespace sim {

namespace {

// Builds the one spelling of a path that the lookups below rely on: hklm with "/Software\\\\X\\"
// becomes "HKLM\Software\X", and an empty path gives just the root. Letter case is kept here,
// since make_key stores it for display.
std::string full(os::reg::Root root, std::string_view path) {
    std::string p(root == os::reg::Root::hklm ? "HKLM" : "HKCU");
    // tolerate a leading or doubled backslash the way RegOpenKeyEx does not: normalise once here
    std::string rest;
    for (char c : path) {
        if (c == '/') c = '\\';
        if (c == '\\' && (rest.empty() || rest.back() == '\\')) continue;
        rest += c;
    }
    while (!rest.empty() && rest.back() == '\\') rest.pop_back();
    if (!rest.empty()) p += "\\" + rest;
    return p;
}

// The map is keyed by the lower-cased path, which makes lookups ignore ASCII case. A missing key
// gives null and is not inserted, as operator[] would do.
RegKey* key_of(Machine& m, const std::string& path) {
    auto it = m.registry.find(os::ascii_lower(path));
    return it == m.registry.end() ? nullptr : &it->second;
}

const RegKey* key_of(const Machine& m, const std::string& path) {
    auto it = m.registry.find(os::ascii_lower(path));
    return it == m.registry.end() ? nullptr : &it->second;
}

// A key is refused when it or one of its parents is marked deny.
bool denied(const Machine& m, const std::string& path) {
    std::string p = path;
    while (true) {
        // A key that does not exist is simply passed over, so a path yet to be created is still
        // refused through its parents: "HKLM\A\B" is tried, then "HKLM\A", then "HKLM".
        if (auto* k = key_of(m, p); k && k->deny) return true;
        auto cut = p.rfind('\\');
        if (cut == std::string::npos) return false;
        p.resize(cut);
    }
}

// Creates the parents first, so that each level has an entry of its own; subkeys lists only direct
// children and would not show a level that was skipped.
RegKey& make_key(Machine& m, const std::string& path) {
    auto cut = path.rfind('\\');
    if (cut != std::string::npos) make_key(m, path.substr(0, cut));
    auto& k = m.registry[os::ascii_lower(path)];
    // Only a new entry takes the caller's spelling; later calls with other letter case leave the
    // first one in place.
    if (k.path.empty()) k.path = path;
    return k;
}

std::string key_path(std::string_view key) {
    // "HKLM\X" or "HKEY_LOCAL_MACHINE\X"
    auto cut = key.find('\\');
    std::string_view root = key.substr(0, cut);
    std::string_view rest = cut == std::string_view::npos ? std::string_view{} : key.substr(cut + 1);
    // Whatever is not one of the two local machine names falls to HKCU, including an unknown root.
    bool lm = os::iequals_ascii(root, "HKLM") || os::iequals_ascii(root, "HKEY_LOCAL_MACHINE");
    return full(lm ? os::reg::Root::hklm : os::reg::Root::hkcu, rest);
}

}  // namespace

void put_key(Machine& m, std::string_view key) { make_key(m, key_path(key)); }

// Fills the machine without looking at deny marks, unlike os::reg::set. A value whose name differs
// only in case is overwritten and keeps its first spelling.
void put(Machine& m, std::string_view key, std::string_view name, const os::reg::Value& v) {
    auto& k = make_key(m, key_path(key));
    for (auto& rv : k.values)
        if (os::iequals_ascii(rv.name, name)) {
            rv.type = v.type;
            rv.data = v.data;
            return;
        }
    k.values.push_back({std::string(name), v.type, v.data});
}

// Null means either no key or no value. The pointer leads into the machine's own list, so adding
// or removing values of that key can leave it dangling.
const RegValue* find(const Machine& m, std::string_view key, std::string_view name) {
    auto* k = key_of(m, key_path(key));
    if (!k) return nullptr;
    for (auto& rv : k->values)
        if (os::iequals_ascii(rv.name, name)) return &rv;
    return nullptr;
}

}  // namespace sim

namespace os::reg {

using sim::Machine;

Result<Value> get(Root root, std::string_view path, std::string_view name) {
    return sim::read([&](const Machine& m) -> Result<Value> {
        auto p = sim::full(root, path);
        // Refusal is tested before existence, so a missing key below a denied parent reports
        // ACCESS_DENIED rather than FILE_NOT_FOUND. The other calls that return a Result keep this
        // order.
        if (sim::denied(m, p)) return std::unexpected(os::error(ACCESS_DENIED));
        auto* k = sim::key_of(m, p);
        if (!k) return std::unexpected(os::error(FILE_NOT_FOUND));
        for (auto& v : k->values)
            if (os::iequals_ascii(v.name, name)) return Value{v.type, v.data};
        return std::unexpected(os::error(FILE_NOT_FOUND));
    });
}

Result<void> set(Root root, std::string_view path, std::string_view name, const Value& v) {
    return sim::write([&](Machine& m) -> Result<void> {
        auto p = sim::full(root, path);
        if (sim::denied(m, p)) return std::unexpected(os::error(ACCESS_DENIED));
        // Writing to a key that does not exist creates it together with its parents, so set has no
        // FILE_NOT_FOUND case.
        auto& k = sim::make_key(m, p);
        for (auto& rv : k.values)
            if (os::iequals_ascii(rv.name, name)) {
                rv.type = v.type;
                rv.data = v.data;
                return {};
            }
        k.values.push_back({std::string(name), v.type, v.data});
        return {};
    });
}

Result<void> remove_value(Root root, std::string_view path, std::string_view name) {
    return sim::write([&](Machine& m) -> Result<void> {
        auto p = sim::full(root, path);
        if (sim::denied(m, p)) return std::unexpected(os::error(ACCESS_DENIED));
        auto* k = sim::key_of(m, p);
        if (!k) return std::unexpected(os::error(FILE_NOT_FOUND));
        auto it = std::find_if(k->values.begin(), k->values.end(),
                               [&](const sim::RegValue& v) { return os::iequals_ascii(v.name, name); });
        if (it == k->values.end()) return std::unexpected(os::error(FILE_NOT_FOUND));
        // Only the value goes; the key remains, even with no values left.
        k->values.erase(it);
        return {};
    });
}

Result<void> create_key(Root root, std::string_view path) {
    return sim::write([&](Machine& m) -> Result<void> {
        auto p = sim::full(root, path);
        if (sim::denied(m, p)) return std::unexpected(os::error(ACCESS_DENIED));
        sim::make_key(m, p);
        return {};
    });
}

Result<void> remove_key(Root root, std::string_view path) {
    return sim::write([&](Machine& m) -> Result<void> {
        auto p = sim::full(root, path);
        if (sim::denied(m, p)) return std::unexpected(os::error(ACCESS_DENIED));
        auto low = os::ascii_lower(p);
        if (!m.registry.count(low)) return std::unexpected(os::error(FILE_NOT_FOUND));
        for (auto it = m.registry.begin(); it != m.registry.end();) {
            // The added backslash keeps siblings out: removing "HKCU\App" takes "hkcu\app" and
            // "hkcu\app\x" but leaves "hkcu\apple".
            bool below = it->first == low || it->first.rfind(low + "\\", 0) == 0;
            // erase already returns the following entry, so the iterator is stepped by hand only
            // when the entry stays.
            it = below ? m.registry.erase(it) : std::next(it);
        }
        return {};
    });
}

// Deny marks are not consulted: a refused key still counts as existing.
bool key_exists(Root root, std::string_view path) {
    return sim::read([&](const Machine& m) { return sim::key_of(m, sim::full(root, path)) != nullptr; });
}

Result<std::vector<std::string>> subkeys(Root root, std::string_view path) {
    return sim::read([&](const Machine& m) -> Result<std::vector<std::string>> {
        auto p = sim::full(root, path);
        if (sim::denied(m, p)) return std::unexpected(os::error(ACCESS_DENIED));
        if (!sim::key_of(m, p)) return std::unexpected(os::error(FILE_NOT_FOUND));
        auto prefix = os::ascii_lower(p) + "\\";
        std::vector<std::string> out;
        // The keys are sorted, so everything below the prefix lies in one run, which starts at
        // lower_bound and ends at the first key without the prefix. A further backslash after the
        // prefix marks a deeper level, which is left out. Names are cut from the stored path to
        // keep their letter case; lower-casing ASCII does not change the length, so the offset
        // fits both.
        for (auto it = m.registry.lower_bound(prefix); it != m.registry.end() && it->first.rfind(prefix, 0) == 0;
             ++it)
            if (it->first.find('\\', prefix.size()) == std::string::npos)
                out.push_back(it->second.path.substr(prefix.size()));
        return out;
    });
}

Result<std::vector<std::string>> value_names(Root root, std::string_view path) {
    return sim::read([&](const Machine& m) -> Result<std::vector<std::string>> {
        auto p = sim::full(root, path);
        if (sim::denied(m, p)) return std::unexpected(os::error(ACCESS_DENIED));
        auto* k = sim::key_of(m, p);
        if (!k) return std::unexpected(os::error(FILE_NOT_FOUND));
        std::vector<std::string> out;
        // An existing key without values gives an empty list, not an error.
        for (auto& v : k->values) out.push_back(v.name);
        return out;
    });
}

}  // namespace os::reg
