#include "platform/sim/tools.h"

#include <map>
#include <mutex>

#include "platform/os/text.h"
#include "platform/sim/defender.h"
#include "platform/sim/taskkill.h"

namespace sim {

namespace {

struct Registry {
    std::mutex mu;
    std::map<std::string, Tool> tools;
};

void put(Registry& r, std::string name, Tool tool) {
    std::lock_guard lock(r.mu);
    r.tools[os::ascii_lower(name)] = std::move(tool);
}

void put_builtins(Registry& r) {
    // Each imitated program registers here, one line per tool file.
    put(r, "taskkill.exe", taskkill);
    put(r, "MpCmdRun.exe", defender_scanner);
}

// The built-in tools are in place before the first change or lookup, so a test that removes one
// before anything started a program does not see it come back.
Registry& registry() {
    static Registry* r = [] {
        auto* r = new Registry;
        put_builtins(*r);
        return r;
    }();
    return *r;
}

}  // namespace

void add_tool(std::string name, Tool tool) { put(registry(), std::move(name), std::move(tool)); }

void remove_tool(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    r.tools.erase(os::ascii_lower(name));
}

std::optional<Tool> find_tool(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    auto it = r.tools.find(os::ascii_lower(name));
    if (it == r.tools.end()) return std::nullopt;
    return it->second;
}

void builtin_tools() { put_builtins(registry()); }

}  // namespace sim
