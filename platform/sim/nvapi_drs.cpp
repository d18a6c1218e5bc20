// The simulated driver-settings (profile) functions. As in the real driver, a session lives in this
// process and holds a copy of the whole settings store from the time it was loaded; saving writes the
// whole copy back, so of two sessions saved one after the other the later one wins.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/os/nvapi_drs.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"
#include "platform/sim/nvapi.h"

namespace sim {

namespace {

using namespace nvdrs;

// Every session's base profile has this one handle. The handles of other profiles count up from
// 0x10000, so they cannot run into it.
constexpr std::uintptr_t base_handle = 0xba5e;

struct Held {
    std::uintptr_t handle = 0;
    DrsProfile p;
};

// One session's working copy of the store. Edits stay in here until save_settings. The counter
// next survives a reload, so a profile handle from before the reload is not given to another
// profile.
struct SessionData {
    bool loaded = false;
    DrsProfile base;
    std::vector<Held> profiles;
    std::string global;
    std::uintptr_t next = 0x10000;
};

// mu guards both the map and the counter. Session handles come from next and are not reused, so
// the handle of a destroyed session stays unknown.
struct Sessions {
    std::mutex mu;
    std::map<std::uintptr_t, SessionData> open;
    std::uintptr_t next = 0x5e5510;
};

// Allocated once and not freed, so calls made while the process is shutting down still find the
// mutex and the map.
Sessions& sessions() {
    static Sessions* s = new Sessions;
    return *s;
}

// The injected failure of a call, by function and, when given, by the call's argument.
std::optional<Status> failure(std::string_view fn, std::string_view arg = {}) {
    return read([&](const Machine& m) -> std::optional<Status> {
        if (!arg.empty())
            if (auto it = m.nvdrs.fail.find(std::string(fn) + "@" + std::string(arg)); it != m.nvdrs.fail.end())
                return it->second;
        auto it = m.nvdrs.fail.find(std::string(fn));
        if (it == m.nvdrs.fail.end()) return std::nullopt;
        return it->second;
    });
}

// The id becomes decimal text, so a failure for getting setting 0x10 is found under "get@16", not
// "get@0x10".
std::optional<Status> failure(std::string_view fn, std::uint32_t id) { return failure(fn, std::to_string(id)); }

// Stops at the first zero unit or after NAME_UNITS units, so a full buffer without a terminator is
// not read past its end.
std::string from_name(const std::uint16_t* units) {
    std::u16string s;
    for (std::size_t i = 0; i < NAME_UNITS && units[i]; ++i) s.push_back(char16_t(units[i]));
    return os::to_utf8(s);
}

// Text longer than NAME_UNITS - 1 units is cut, which leaves room for the terminator. The rest of
// the buffer is zeroed, so nothing of an earlier, longer name remains.
void to_name(std::string_view text, std::uint16_t* out) {
    auto s = os::to_utf16(text);
    std::size_t n = std::min(s.size(), NAME_UNITS - 1);
    for (std::size_t i = 0; i < NAME_UNITS; ++i) out[i] = i < n ? std::uint16_t(s[i]) : 0;
}

// The store keeps the base profile as a plain list of ids and values. Here the values become user
// values without a predefined one, so resetting such a setting removes it from the profile.
DrsProfile as_profile(const std::vector<DrsSetting>& base) {
    DrsProfile p{base_profile_name, true, {}, {}};
    for (auto& s : base) p.settings.push_back({s.id, s.value, std::nullopt, 0});
    return p;
}

// The way back for saving: a user value goes before a predefined one, and a setting that has
// neither is left out, as the store's list needs a number.
std::vector<DrsSetting> as_base(const DrsProfile& p) {
    std::vector<DrsSetting> out;
    for (auto& s : p.settings)
        if (auto v = s.user ? s.user : s.predefined) out.push_back({s.id, *v});
    return out;
}

// Runs fn on the session's data; INVALID_HANDLE for a handle that is not an open session.
template <class F>
Status with_session(Session s, F&& fn) {
    // The lock is held while fn runs, which keeps the session from being destroyed under it. The
    // mutex is not recursive, so fn must not call with_session again. Callers do their Machine
    // reads and writes outside the lock.
    auto& all = sessions();
    std::lock_guard lock(all.mu);
    auto it = all.open.find(reinterpret_cast<std::uintptr_t>(s));
    if (it == all.open.end()) return INVALID_HANDLE;
    return fn(it->second);
}

// The profile behind a handle of a loaded session, or nullptr.
DrsProfile* profile_of(SessionData& d, Profile p) {
    // Before the first load no handle is valid, not even the base one. Two sessions both number
    // from 0x10000, so a handle has meaning only together with its own session. The pointer
    // returned holds only under the lock and until the profile list changes.
    auto h = reinterpret_cast<std::uintptr_t>(p);
    if (!d.loaded) return nullptr;
    if (h == base_handle) return &d.base;
    for (auto& x : d.profiles)
        if (x.handle == h) return &x.p;
    return nullptr;
}

template <class F>
Status with_profile(Session s, Profile p, F&& fn) {
    // An unknown session and an unknown profile give the same INVALID_HANDLE, and so does a
    // session that has not been loaded.
    return with_session(s, [&](SessionData& d) {
        auto* prof = profile_of(d, p);
        if (!prof) return INVALID_HANDLE;
        return fn(d, *prof);
    });
}

// Looks only at what the profile itself stores; inheritance is get_setting's work. Adding or
// erasing a setting can invalidate the pointer.
DrsProfileSetting* own(DrsProfile& p, std::uint32_t id) {
    for (auto& s : p.settings)
        if (s.id == id) return &s;
    return nullptr;
}

// An injected "init" failure goes before the status the machine's sensors state for
// initialization.
Status initialize() {
    if (auto f = failure("init")) return *f;
    return read([](const Machine& m) { return m.sensors.nvapi_init; });
}

Status create_session(Session* out) {
    if (!out) return INVALID_ARGUMENT;
    if (auto f = failure("create")) return *f;
    auto& all = sessions();
    std::lock_guard lock(all.mu);
    // The new session is empty and not loaded: until load_settings succeeds, functions that need
    // the store's content refuse it.
    auto h = all.next++;
    all.open[h] = {};
    *out = reinterpret_cast<Session>(h);
    return OK;
}

Status destroy_session(Session s) {
    auto& all = sessions();
    {
        // The inner scope releases the lock before failure() reads the machine.
        std::lock_guard lock(all.mu);
        if (!all.open.erase(reinterpret_cast<std::uintptr_t>(s))) return INVALID_HANDLE;
    }
    return failure("destroy").value_or(OK);  // an injected failure is answered, the session is gone anyway
}

Status load_settings(Session s) {
    if (auto f = failure("load")) return *f;
    // One read copies the whole store, so base, profiles and global name come from the same
    // moment.
    auto store = read([](const Machine& m) { return m.nvdrs; });
    return with_session(s, [&](SessionData& d) {
        d.base = as_profile(store.base);
        d.profiles.clear();
        // Loading again drops unsaved edits and renumbers: with two profiles the first load gives
        // 0x10000 and 0x10001, the second 0x10002 and 0x10003. The old handles then answer
        // INVALID_HANDLE, while the base handle goes on working.
        for (auto& p : store.profiles) d.profiles.push_back({d.next++, p});
        d.global = store.global;
        d.loaded = true;
        return OK;
    });
}

Status save_settings(Session s) {
    if (auto f = failure("save")) return *f;
    // The content is gathered under the session lock and written to the machine after its release.
    // A session that was never loaded is refused, as saving it would empty the store.
    NvDrs copy;
    Status st = with_session(s, [&](SessionData& d) {
        if (!d.loaded) return FAIL;
        copy.base = as_base(d.base);
        for (auto& x : d.profiles) copy.profiles.push_back(x.p);
        copy.global = d.global;
        return OK;
    });
    if (st != OK) return st;
    write([&](Machine& m) {
        // Only these three parts are replaced. The injected failures, missing ids and driver
        // defaults also live in nvdrs and must survive a save.
        m.nvdrs.base = copy.base;
        m.nvdrs.profiles = copy.profiles;
        m.nvdrs.global = copy.global;
    });
    return OK;
}

Status get_base_profile(Session s, Profile* out) {
    if (!out) return INVALID_ARGUMENT;
    if (auto f = failure("base")) return *f;
    return with_session(s, [&](SessionData& d) {
        if (!d.loaded) return FAIL;
        *out = reinterpret_cast<Profile>(base_handle);
        return OK;
    });
}

// The base profile is the answer unless the session names a global profile and a profile of that
// name exists.
Status get_current_global_profile(Session s, Profile* out) {
    if (!out) return INVALID_ARGUMENT;
    if (auto f = failure("global")) return *f;
    return with_session(s, [&](SessionData& d) {
        if (!d.loaded) return FAIL;
        *out = reinterpret_cast<Profile>(base_handle);
        for (auto& x : d.profiles)
            if (!d.global.empty() && os::iequals_ascii(x.p.name, d.global)) *out = reinterpret_cast<Profile>(x.handle);
        return OK;
    });
}

Status find_profile_by_name(Session s, const std::uint16_t* name, Profile* out) {
    if (!name || !out) return INVALID_ARGUMENT;
    auto text = from_name(name);
    if (auto f = failure("find_profile", text)) return *f;
    return with_session(s, [&](SessionData& d) {
        if (!d.loaded) return FAIL;
        // The base profile is held apart from the list, so its name needs a test of its own.
        if (os::iequals_ascii(text, d.base.name)) {
            *out = reinterpret_cast<Profile>(base_handle);
            return OK;
        }
        for (auto& x : d.profiles)
            if (os::iequals_ascii(x.p.name, text)) {
                *out = reinterpret_cast<Profile>(x.handle);
                return OK;
            }
        return PROFILE_NOT_FOUND;
    });
}

Status get_profile_info(Session s, Profile p, ProfileInfo* out) {
    if (!out) return INVALID_ARGUMENT;
    if (out->version != PROFILE_VER) return INCOMPATIBLE_STRUCT_VERSION;
    if (auto f = failure("profile_info")) return *f;
    return with_profile(s, p, [&](SessionData&, DrsProfile& prof) {
        // The counts cover what the profile itself stores; settings it would inherit are not
        // included.
        to_name(prof.name, out->name);
        out->gpu_support = 1;
        out->is_predefined = prof.predefined ? 1 : 0;
        out->apps = std::uint32_t(prof.apps.size());
        out->settings = std::uint32_t(prof.settings.size());
        return OK;
    });
}

Status create_profile(Session s, ProfileInfo* info, Profile* out) {
    if (!info || !out) return INVALID_ARGUMENT;
    if (info->version != PROFILE_VER) return INCOMPATIBLE_STRUCT_VERSION;
    auto name = from_name(info->name);
    if (auto f = failure("create_profile", name)) return *f;
    return with_session(s, [&](SessionData& d) {
        if (!d.loaded) return FAIL;
        if (name.empty()) return PROFILE_NAME_EMPTY;
        if (os::iequals_ascii(name, d.base.name)) return PROFILE_NAME_IN_USE;
        // Names are compared without regard to ASCII case: with "Games" present, "GAMES" is
        // refused too.
        for (auto& x : d.profiles)
            if (os::iequals_ascii(x.p.name, name)) return PROFILE_NAME_IN_USE;
        auto h = d.next++;
        // The profile starts without applications or settings and counts as user-made. Other
        // sessions can see it only after this one saves and they load.
        d.profiles.push_back({h, DrsProfile{name, false, {}, {}}});
        *out = reinterpret_cast<Profile>(h);
        return OK;
    });
}

Status delete_profile(Session s, Profile p) {
    if (auto f = failure("delete_profile")) return *f;
    return with_session(s, [&](SessionData& d) {
        // The base profile cannot be deleted. Any other takes its applications and settings along,
        // so its executables can then be given to another profile.
        auto h = reinterpret_cast<std::uintptr_t>(p);
        if (!d.loaded || h == base_handle) return INVALID_ARGUMENT;
        auto it = std::find_if(d.profiles.begin(), d.profiles.end(), [&](const Held& x) { return x.handle == h; });
        if (it == d.profiles.end()) return INVALID_HANDLE;
        d.profiles.erase(it);
        return OK;
    });
}

Status find_application_by_name(Session s, const std::uint16_t* name, Profile* out, Application* app) {
    if (!name || !out || !app) return INVALID_ARGUMENT;
    if (app->version != APPLICATION_VER) return INCOMPATIBLE_STRUCT_VERSION;
    auto exe = from_name(name);
    if (auto f = failure("find_app", exe)) return *f;
    return with_session(s, [&](SessionData& d) {
        if (!d.loaded) return FAIL;
        // The search goes on after a hit, since only a full pass shows whether a second profile
        // has the same executable. A repeat within one profile is no conflict.
        const Held* found = nullptr;
        std::string stored;
        for (auto& x : d.profiles)
            for (auto& a : x.p.apps)
                if (os::iequals_ascii(a, exe)) {
                    // the same executable in two profiles: the driver cannot tell which one a bare name means
                    if (found && found != &x) return EXECUTABLE_PATH_IS_AMBIGUOUS;
                    found = &x;
                    stored = a;
                }
        if (!found) return EXECUTABLE_NOT_FOUND;
        // The caller gets the stored spelling: asking for "GAME.EXE" can return "Game.exe".
        to_name(stored, app->name);
        app->is_predefined = found->p.predefined ? 1 : 0;
        *out = reinterpret_cast<Profile>(found->handle);
        return OK;
    });
}

Status create_application(Session s, Profile p, Application* app) {
    if (!app) return INVALID_ARGUMENT;
    if (app->version != APPLICATION_VER) return INCOMPATIBLE_STRUCT_VERSION;
    auto exe = from_name(app->name);
    if (auto f = failure("create_app", exe)) return *f;
    return with_profile(s, p, [&](SessionData& d, DrsProfile& prof) {
        if (exe.empty()) return INVALID_ARGUMENT;
        // An executable may belong to one profile only, so the whole list is searched and not just
        // the target. This includes the target itself: adding the same name twice is refused.
        for (auto& x : d.profiles)
            for (auto& a : x.p.apps)
                if (os::iequals_ascii(a, exe)) return EXECUTABLE_ALREADY_IN_USE;
        prof.apps.push_back(exe);
        return OK;
    });
}

// Writes the number and its origin only. The predefined fields are left alone; the branch for the
// driver's defaults sets them itself.
void fill(Setting* out, std::uint32_t id, std::uint32_t location, std::uint32_t value) {
    out->id = id;
    out->type = TYPE_DWORD;
    out->location = location;
    out->current.dword = value;
}

Status get_setting(Session s, Profile p, std::uint32_t id, Setting* out) {
    if (!out) return INVALID_ARGUMENT;
    if (out->version != SETTING_VER) return INCOMPATIBLE_STRUCT_VERSION;
    if (auto f = failure("get", id)) return *f;
    // The defaults are not part of a session's copy, so they come from the machine as it is now.
    // They are read before the session lock is taken.
    auto defaults = read([](const Machine& m) { return m.nvdrs.defaults; });
    return with_profile(s, p, [&](SessionData& d, DrsProfile& prof) {
        if (auto* x = own(prof, id)) {
            out->id = id;
            out->type = x->type;
            out->location = LOCATION_CURRENT;
            if (x->type != TYPE_DWORD) return OK;  // a text: no number to give
            // With user value 3 and predefined 1, current is 3, is_current_predefined 0 and
            // predefined 1. Once the user value is reset, current is 1 and is_current_predefined
            // 1.
            out->current.dword = x->user ? *x->user : x->predefined.value_or(0);
            out->is_current_predefined = !x->user && x->predefined ? 1 : 0;
            out->is_predefined_valid = x->predefined ? 1 : 0;
            out->predefined.dword = x->predefined.value_or(0);
            return OK;
        }
        // inherited: from the global profile, then the base profile, then the driver's defaults
        if (&prof != &d.base) {
            // Passed over when the profile asked about is the global one, whose own settings were
            // searched above. If global holds 5 and base 2, the answer is 5 with LOCATION_GLOBAL;
            // without the global entry it is 2 with LOCATION_BASE.
            for (auto& g : d.profiles)
                if (!d.global.empty() && &g.p != &prof && os::iequals_ascii(g.p.name, d.global))
                    if (auto* x = own(g.p, id); x && x->type == TYPE_DWORD) {
                        fill(out, id, LOCATION_GLOBAL, x->user ? *x->user : x->predefined.value_or(0));
                        return OK;
                    }
            if (auto* x = own(d.base, id)) {
                fill(out, id, LOCATION_BASE, x->user ? *x->user : x->predefined.value_or(0));
                return OK;
            }
        }
        // The last resort, and for the base profile the first step after its own settings.
        for (auto& x : defaults)
            if (x.id == id) {
                fill(out, id, LOCATION_DEFAULT, x.value);
                out->is_current_predefined = 1;
                out->is_predefined_valid = 1;
                out->predefined.dword = x.value;
                return OK;
            }
        return SETTING_NOT_FOUND;
    });
}

Status set_setting(Session s, Profile p, Setting* in) {
    if (!in) return INVALID_ARGUMENT;
    if (in->version != SETTING_VER) return INCOMPATIBLE_STRUCT_VERSION;
    if (in->type != TYPE_DWORD) return INVALID_ARGUMENT;  // the simulated driver is given numbers only
    if (auto f = failure("set", in->id)) return *f;
    return with_profile(s, p, [&](SessionData&, DrsProfile& prof) {
        if (auto* x = own(prof, in->id)) {
            if (x->type != TYPE_DWORD) return DATATYPE_MISMATCH;
            // Only the user value changes. The predefined one stays beside it so that a reset can
            // return to it.
            x->user = in->current.dword;
        } else {
            // No predefined value here, so a later reset removes the whole entry.
            prof.settings.push_back({in->id, in->current.dword, std::nullopt, TYPE_DWORD});
        }
        return OK;
    });
}

// Takes away a value someone set; NVIDIA's predefined value, where there is one, is what remains.
Status reset(DrsProfile& prof, std::uint32_t id) {
    auto it = std::find_if(prof.settings.begin(), prof.settings.end(),
                           [&](const DrsProfileSetting& x) { return x.id == id; });
    if (it == prof.settings.end()) return SETTING_NOT_FOUND;
    it->user.reset();
    // With user 3 and predefined 1 the entry stays and reads 1. With user 3 alone it goes, and
    // get_setting falls through to the inherited value. Resetting a setting that has only its
    // predefined value changes nothing and still answers OK.
    if (!it->predefined) prof.settings.erase(it);
    return OK;
}

// Works just like restore_default_setting; the two differ only in the key for injected failures,
// "delete" here and "restore" there.
Status delete_setting(Session s, Profile p, std::uint32_t id) {
    if (auto f = failure("delete", id)) return *f;
    return with_profile(s, p, [&](SessionData&, DrsProfile& prof) { return reset(prof, id); });
}

Status restore_default_setting(Session s, Profile p, std::uint32_t id) {
    if (auto f = failure("restore", id)) return *f;
    return with_profile(s, p, [&](SessionData&, DrsProfile& prof) { return reset(prof, id); });
}

}  // namespace

std::size_t nvdrs_open_sessions() {
    // Counts sessions that were created but never loaded too. One whose destroy call answered an
    // injected failure is no longer counted.
    auto& all = sessions();
    std::lock_guard lock(all.mu);
    return all.open.size();
}

void* nvapi_drs_function(std::uint32_t id) {
    // Repeats the test of nvapi_function, so a direct call to this family also hides the missing
    // ids.
    bool missing = read([&](const Machine& m) {
        return std::find(m.nvdrs.missing.begin(), m.nvdrs.missing.end(), id) != m.nvdrs.missing.end();
    });
    if (missing) return nullptr;
    // The pointers lose their type here, so the caller must cast each back to the exact signature
    // of its function.
    switch (id) {
        case ID_INITIALIZE: return reinterpret_cast<void*>(&initialize);
        case ID_CREATE_SESSION: return reinterpret_cast<void*>(&create_session);
        case ID_DESTROY_SESSION: return reinterpret_cast<void*>(&destroy_session);
        case ID_LOAD_SETTINGS: return reinterpret_cast<void*>(&load_settings);
        case ID_SAVE_SETTINGS: return reinterpret_cast<void*>(&save_settings);
        case ID_GET_BASE_PROFILE: return reinterpret_cast<void*>(&get_base_profile);
        case ID_GET_CURRENT_GLOBAL_PROFILE: return reinterpret_cast<void*>(&get_current_global_profile);
        case ID_FIND_PROFILE_BY_NAME: return reinterpret_cast<void*>(&find_profile_by_name);
        case ID_GET_PROFILE_INFO: return reinterpret_cast<void*>(&get_profile_info);
        case ID_CREATE_PROFILE: return reinterpret_cast<void*>(&create_profile);
        case ID_DELETE_PROFILE: return reinterpret_cast<void*>(&delete_profile);
        case ID_FIND_APPLICATION_BY_NAME: return reinterpret_cast<void*>(&find_application_by_name);
        case ID_CREATE_APPLICATION: return reinterpret_cast<void*>(&create_application);
        case ID_GET_SETTING: return reinterpret_cast<void*>(&get_setting);
        case ID_SET_SETTING: return reinterpret_cast<void*>(&set_setting);
        case ID_DELETE_PROFILE_SETTING: return reinterpret_cast<void*>(&delete_setting);
        case ID_RESTORE_PROFILE_DEFAULT_SETTING: return reinterpret_cast<void*>(&restore_default_setting);
        default: return nullptr;
    }
}

}  // namespace sim
