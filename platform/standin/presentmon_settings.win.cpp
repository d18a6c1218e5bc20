// On Windows the stand-in's settings are the file PresentMon.standin.json beside it (the Windows tests
// write it); without one it records the steady model.
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/json.h"
#include "platform/standin/presentmon_model.h"

namespace standin {

Settings load_settings() {
    Settings s;
    auto text = os::read_file(os::exe_dir() / "PresentMon.standin.json");
    if (!text) return s;
    auto j = os::json::read(*text);
    if (!j) return Settings{};
    try {
        j->get_to(s);
    } catch (const nlohmann::json::exception&) {
        return Settings{};
    }
    return s;
}

}  // namespace standin
