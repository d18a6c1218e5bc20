// The simulated driver-settings (profile) functions: sessions live in this process, as they do in the
// real driver; loading copies the Machine's base profile into the session, saving writes it back.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/os/nvapi_drs.h"
#include "platform/sim/machine.h"
#include "platform/sim/nvapi.h"

namespace sim {

namespace {

using namespace nvdrs;

struct SessionData {
    bool loaded = false;
    std::vector<DrsSetting> base;
};

struct Sessions {
    std::mutex mu;
    std::map<std::uintptr_t, SessionData> open;
    std::uintptr_t next = 0x5e5510;
};

Sessions& sessions() {
    static Sessions* s = new Sessions;
    return *s;
}

constexpr std::uintptr_t base_profile = 0xba5e;
constexpr std::uint32_t location_default = 3;  // inherited from the driver's own defaults

std::optional<Status> failure(const char* fn) {
    return read([&](const Machine& m) -> std::optional<Status> {
        auto it = m.nvdrs.fail.find(fn);
        if (it == m.nvdrs.fail.end()) return std::nullopt;
        return it->second;
    });
}

// Runs fn on the session's data; INVALID_ARGUMENT for a handle that is not an open session.
template <class F>
Status with_session(Session s, F&& fn) {
    auto& all = sessions();
    std::lock_guard lock(all.mu);
    auto it = all.open.find(reinterpret_cast<std::uintptr_t>(s));
    if (it == all.open.end()) return INVALID_ARGUMENT;
    return fn(it->second);
}

Status initialize() { return failure("init").value_or(OK); }

Status create_session(Session* out) {
    if (!out) return INVALID_ARGUMENT;
    if (auto f = failure("create")) return *f;
    auto& all = sessions();
    {
        std::lock_guard lock(all.mu);
        auto h = all.next++;
        all.open[h] = {};
        *out = reinterpret_cast<Session>(h);
    }
    return OK;
}

Status destroy_session(Session s) {
    auto& all = sessions();
    std::lock_guard lock(all.mu);
    if (!all.open.erase(reinterpret_cast<std::uintptr_t>(s))) return INVALID_ARGUMENT;
    return OK;
}

Status load_settings(Session s) {
    if (auto f = failure("load")) return *f;
    auto base = read([](const Machine& m) { return m.nvdrs.base; });
    return with_session(s, [&](SessionData& d) {
        d.base = base;
        d.loaded = true;
        return OK;
    });
}

Status save_settings(Session s) {
    if (auto f = failure("save")) return *f;
    std::vector<DrsSetting> base;
    Status st = with_session(s, [&](SessionData& d) {
        if (!d.loaded) return FAIL;
        base = d.base;
        return OK;
    });
    if (st != OK) return st;
    write([&](Machine& m) { m.nvdrs.base = base; });
    return OK;
}

Status get_base_profile(Session s, Profile* out) {
    if (!out) return INVALID_ARGUMENT;
    if (auto f = failure("base")) return *f;
    return with_session(s, [&](SessionData& d) {
        if (!d.loaded) return FAIL;
        *out = reinterpret_cast<Profile>(base_profile);
        return OK;
    });
}

bool is_base(Profile p) { return reinterpret_cast<std::uintptr_t>(p) == base_profile; }

Status get_setting(Session s, Profile p, std::uint32_t id, Setting* out) {
    if (!out || !is_base(p)) return INVALID_ARGUMENT;
    if (out->version != SETTING_VER) return INCOMPATIBLE_STRUCT_VERSION;
    if (auto f = failure("get")) return *f;
    auto defaults = read([](const Machine& m) { return m.nvdrs.defaults; });
    return with_session(s, [&](SessionData& d) {
        auto in = [&](const std::vector<DrsSetting>& v) {
            return std::find_if(v.begin(), v.end(), [&](const DrsSetting& x) { return x.id == id; });
        };
        if (auto it = in(d.base); it != d.base.end()) {
            out->id = id;
            out->type = TYPE_DWORD;
            out->location = LOCATION_CURRENT;
            out->current.dword = it->value;
            return OK;
        }
        if (auto it = in(defaults); it != defaults.end()) {
            out->id = id;
            out->type = TYPE_DWORD;
            out->location = location_default;
            out->is_current_predefined = 1;
            out->is_predefined_valid = 1;
            out->predefined.dword = out->current.dword = it->value;
            return OK;
        }
        return SETTING_NOT_FOUND;
    });
}

Status set_setting(Session s, Profile p, Setting* in) {
    if (!in || !is_base(p)) return INVALID_ARGUMENT;
    if (in->version != SETTING_VER) return INCOMPATIBLE_STRUCT_VERSION;
    if (in->type != TYPE_DWORD) return INVALID_ARGUMENT;  // the simulated driver keeps numbers only
    if (auto f = failure("set")) return *f;
    return with_session(s, [&](SessionData& d) {
        for (auto& x : d.base)
            if (x.id == in->id) {
                x.value = in->current.dword;
                return OK;
            }
        d.base.push_back({in->id, in->current.dword});
        return OK;
    });
}

Status delete_setting(Session s, Profile p, std::uint32_t id) {
    if (!is_base(p)) return INVALID_ARGUMENT;
    if (auto f = failure("delete")) return *f;
    return with_session(s, [&](SessionData& d) {
        auto it = std::find_if(d.base.begin(), d.base.end(), [&](const DrsSetting& x) { return x.id == id; });
        if (it == d.base.end()) return SETTING_NOT_FOUND;
        d.base.erase(it);
        return OK;
    });
}

}  // namespace

std::size_t nvdrs_open_sessions() {
    auto& all = sessions();
    std::lock_guard lock(all.mu);
    return all.open.size();
}

void* nvapi_drs_function(std::uint32_t id) {
    bool missing = read([&](const Machine& m) {
        return std::find(m.nvdrs.missing.begin(), m.nvdrs.missing.end(), id) != m.nvdrs.missing.end();
    });
    if (missing) return nullptr;
    switch (id) {
        case ID_INITIALIZE: return reinterpret_cast<void*>(&initialize);
        case ID_CREATE_SESSION: return reinterpret_cast<void*>(&create_session);
        case ID_DESTROY_SESSION: return reinterpret_cast<void*>(&destroy_session);
        case ID_LOAD_SETTINGS: return reinterpret_cast<void*>(&load_settings);
        case ID_SAVE_SETTINGS: return reinterpret_cast<void*>(&save_settings);
        case ID_GET_BASE_PROFILE: return reinterpret_cast<void*>(&get_base_profile);
        case ID_GET_SETTING: return reinterpret_cast<void*>(&get_setting);
        case ID_SET_SETTING: return reinterpret_cast<void*>(&set_setting);
        case ID_DELETE_PROFILE_SETTING: return reinterpret_cast<void*>(&delete_setting);
        default: return nullptr;
    }
}

}  // namespace sim
