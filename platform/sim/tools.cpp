#include "tools.h"

#include <map>
#include <mutex>

#include "../os/text.h"
#include "taskkill.h"
#include "defender.h"
#include "narvo_tool.h"

namespace sim {

namespace {

struct Registry {
    std::mutex mu;
    std::map<std::string, Tool> tools;
    bool builtins = false;
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

void add_tool(std::string name, Tool tool) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    r.tools[os::ascii_lower(name)] = std::move(tool);
}

void remove_tool(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    r.tools.erase(os::ascii_lower(name));
}

std::optional<Tool> find_tool(std::string_view name) {
    auto& r = registry();
    bool load = false;
    {
        std::lock_guard lock(r.mu);
        if (!r.builtins) r.builtins = load = true;
    }
    if (load) builtin_tools();
    std::lock_guard lock(r.mu);
    auto it = r.tools.find(os::ascii_lower(name));
    if (it == r.tools.end()) return std::nullopt;
    return it->second;
}

void builtin_tools() {
    // Each imitated program registers here, one line per tool file.
    add_tool("taskkill.exe", taskkill);
    add_tool("MpCmdRun.exe", defender_scanner);
    add_tool("Narvo.exe", narvo_tool);
}

}  // namespace sim
