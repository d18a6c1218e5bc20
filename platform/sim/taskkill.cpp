/*
 * Turns the arguments into image names and two switches, then does everything else inside one
 * write on the machine. Names become process ids, /T widens that set to descendants, and the ids
 * that end are erased from the process list together with their windows. An argument it does not
 * accept gives 1 before the machine is touched.
 */
#include "platform/sim/taskkill.h"

#include <algorithm>
#include <set>

#include "platform/os/text.h"
#include "platform/sim/machine.h"

namespace sim {

std::uint32_t taskkill(const os::proc::Launch& l) {
    std::vector<std::string> images;
    bool force = false, tree = false;
    for (std::size_t i = 0; i < l.args.size(); ++i) {
        auto a = os::ascii_lower(l.args[i]);
        if (a == "/f") force = true;
        else if (a == "/t") tree = true;
        else if (a == "/im" && i + 1 < l.args.size()) images.push_back(l.args[++i]);
        else return 1;  // ERROR: Invalid argument/option
    }
    if (images.empty()) return 1;
    return write([&](Machine& m) -> std::uint32_t {
        auto& list = m.processes.list;
        std::vector<std::uint32_t> named;
        for (auto& p : list)
            for (auto& img : images)
                if (os::iequals_ascii(p.exe, img)) named.push_back(p.pid);
        if (named.empty()) return 128;  // ERROR: The process "x" not found.
        std::set<std::uint32_t> targets(named.begin(), named.end());
        // A child can stand before its parent in the list, so passes repeat until one adds
        // nothing: with 10 named and 30 (parent 20) listed before 20 (parent 10), the first adds
        // 20, the second 30.
        if (tree)
            for (bool grew = true; grew;) {
                grew = false;
                for (auto& p : list)
                    if (targets.count(p.parent) && p.pid != p.parent && targets.insert(p.pid).second) grew = true;
            }
        std::uint32_t code = 0;
        std::set<std::uint32_t> ended;
        for (auto pid : targets) {
            bool ends = force;
            if (!force) {
                // the polite request: WM_CLOSE to the process's windows
                for (auto& w : m.desktop.windows)
                    if (w.pid == pid) {
                        w.received.push_back(0x0010);
                        ends = ends || w.close_on_wm_close;
                    }
            }
            // A child reached through /T that stays does not change the code.
            if (ends) ended.insert(pid);
            else if (std::find(named.begin(), named.end(), pid) != named.end()) code = 1;
        }
        std::erase_if(list, [&](const Proc& p) { return ended.count(p.pid) != 0; });
        std::erase_if(m.desktop.windows, [&](const Window& w) { return ended.count(w.pid) != 0; });
        return code;
    });
}

}  // namespace sim
