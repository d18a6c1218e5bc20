#include "app/src/gpu/driver.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/os/nvapi.h"
#include "platform/os/text.h"

namespace gpu {

namespace {

struct Once {
    std::mutex mu;
    bool tried = false;
    Entry entry = nullptr;
};

Once& once() {
    static Once* o = new Once;  // never destroyed: a worker thread may still ask while the process ends
    return *o;
}

// The driver function behind an id, typed; nullptr when there is no driver or no such function.
template <class F>
F fn(std::uint32_t id) {
    auto q = nvapi();
    return q ? reinterpret_cast<F>(q(id)) : nullptr;
}

// A zeroed record of the driver's with its version word (the records are large, so they live on the heap).
template <class T>
std::unique_ptr<T> record(std::uint32_t version) {
    auto r = std::make_unique<T>();
    r->version = version;
    return r;
}

void put_name(std::string_view text, std::uint16_t* out) {
    auto w = wide_name(text);
    std::copy(w.begin(), w.end(), out);
}

}  // namespace

Entry nvapi() {
    auto& o = once();
    std::lock_guard lock(o.mu);
    if (!o.tried) {
        o.tried = true;
        if (os::nvapi::present()) {
            auto init = reinterpret_cast<nvdrs::Initialize>(os::nvapi::query(nvdrs::ID_INITIALIZE));
            if (init && init() == nvdrs::OK) o.entry = &os::nvapi::query;
        }
    }
    return o.entry;
}

void forget_nvapi() {
    auto& o = once();
    std::lock_guard lock(o.mu);
    o.tried = false;
    o.entry = nullptr;
}

Session& Session::operator=(Session&& o) noexcept {
    if (this != &o) {
        close();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

Session::~Session() { close(); }

void Session::close() {
    if (!h_) return;
    if (auto destroy = fn<nvdrs::DestroySession>(nvdrs::ID_DESTROY_SESSION)) (void)destroy(h_);
    h_ = nullptr;
}

std::optional<Session> session() {
    auto create = fn<nvdrs::CreateSession>(nvdrs::ID_CREATE_SESSION);
    if (!create) return std::nullopt;
    nvdrs::Session h = nullptr;
    if (create(&h) != nvdrs::OK || !h) return std::nullopt;
    Session s(h);  // closed on the early return below
    auto load = fn<nvdrs::LoadSettings>(nvdrs::ID_LOAD_SETTINGS);
    if (!load || load(h) != nvdrs::OK) return std::nullopt;
    return std::optional<Session>(std::move(s));
}

WideName wide_name(std::string_view text) {
    WideName out{};
    auto w = os::to_utf16(text);
    std::size_t n = std::min(w.size(), out.size() - 1);
    for (std::size_t i = 0; i < n; ++i) out[i] = std::uint16_t(w[i]);
    return out;
}

std::string from_wide(const std::uint16_t* units) {
    std::u16string s;
    for (std::size_t i = 0; i < nvdrs::NAME_UNITS && units[i]; ++i) s.push_back(char16_t(units[i]));
    return os::to_utf8(s);
}

std::optional<Profile> find_profile(const Session& s, std::string_view name) {
    auto find = fn<nvdrs::FindProfileByName>(nvdrs::ID_FIND_PROFILE_BY_NAME);
    if (!find) return std::nullopt;
    auto w = wide_name(name);
    Profile p = nullptr;
    if (find(s.handle(), w.data(), &p) != nvdrs::OK || !p) return std::nullopt;
    return p;
}

std::expected<Profile, std::string> profile(const Session& s, std::string_view name) {
    if (auto p = find_profile(s, name)) return *p;
    return std::unexpected("NVIDIA's driver could not find the profile " + std::string(name) + ".");
}

std::optional<Profile> base_profile(const Session& s) {
    auto get = fn<nvdrs::GetBaseProfile>(nvdrs::ID_GET_BASE_PROFILE);
    if (!get) return std::nullopt;
    Profile p = nullptr;
    if (get(s.handle(), &p) != nvdrs::OK || !p) return std::nullopt;
    return p;
}

std::optional<Info> profile_info(const Session& s, Profile p) {
    auto get = fn<nvdrs::GetProfileInfo>(nvdrs::ID_GET_PROFILE_INFO);
    if (!get) return std::nullopt;
    auto rec = record<nvdrs::ProfileInfo>(nvdrs::PROFILE_VER);
    if (get(s.handle(), p, rec.get()) != nvdrs::OK) return std::nullopt;
    return Info{from_wide(rec->name), rec->is_predefined != 0};
}

std::optional<Read> get_setting(const Session& s, Profile p, std::uint32_t id) {
    auto get = fn<nvdrs::GetSetting>(nvdrs::ID_GET_SETTING);
    if (!get) return std::nullopt;
    auto rec = record<nvdrs::Setting>(nvdrs::SETTING_VER);
    if (get(s.handle(), p, id, rec.get()) != nvdrs::OK) return std::nullopt;
    if (rec->type != nvdrs::TYPE_DWORD) return std::nullopt;
    return Read{rec->current.dword, rec->location, rec->is_current_predefined != 0};
}

Status set_setting(const Session& s, Profile p, std::uint32_t id, std::uint32_t value) {
    auto set = fn<nvdrs::SetSetting>(nvdrs::ID_SET_SETTING);
    if (!set) return nvdrs::NO_IMPLEMENTATION;
    auto rec = record<nvdrs::Setting>(nvdrs::SETTING_VER);
    rec->id = id;
    rec->type = nvdrs::TYPE_DWORD;
    rec->current.dword = value;
    return set(s.handle(), p, rec.get());
}

Status delete_setting(const Session& s, Profile p, std::uint32_t id) {
    auto del = fn<nvdrs::DeleteProfileSetting>(nvdrs::ID_DELETE_PROFILE_SETTING);
    if (!del) return nvdrs::NO_IMPLEMENTATION;
    return del(s.handle(), p, id);
}

Status restore_default(const Session& s, Profile p, std::uint32_t id) {
    auto restore = fn<nvdrs::RestoreProfileDefaultSetting>(nvdrs::ID_RESTORE_PROFILE_DEFAULT_SETTING);
    if (!restore) return nvdrs::NO_IMPLEMENTATION;
    return restore(s.handle(), p, id);
}

State current_state(const Session& s, std::string_view profile_name, std::uint32_t id) {
    auto p = find_profile(s, profile_name);
    if (!p) return State::Unset();
    auto r = get_setting(s, *p, id);
    if (!r || r->location != nvdrs::LOCATION_CURRENT) return State::Unset();
    return r->predefined ? State::Predef(r->value) : State::User(r->value);
}

std::expected<std::vector<std::string>, std::string> game_profiles(const Session& s, const games::Game& g) {
    std::vector<std::string> names;
    bool ambiguous = false, unanswered = false;
    auto find = fn<nvdrs::FindApplicationByName>(nvdrs::ID_FIND_APPLICATION_BY_NAME);
    for (auto exe : g.exes) {
        if (!find) {
            unanswered = true;
            continue;
        }
        auto w = wide_name(exe);
        auto app = record<nvdrs::Application>(nvdrs::APPLICATION_VER);
        Profile p = nullptr;
        auto st = find(s.handle(), w.data(), &p, app.get());
        if (st == nvdrs::EXECUTABLE_PATH_IS_AMBIGUOUS) {
            ambiguous = true;
            continue;
        }
        if (st != nvdrs::OK || !p) continue;
        if (auto info = profile_info(s, p))
            if (std::find(names.begin(), names.end(), info->name) == names.end()) names.push_back(info->name);
    }
    if (names.empty() && unanswered) return std::unexpected(std::string(text_no_driver));
    if (names.empty() && ambiguous)
        return std::unexpected("NVIDIA's driver has more than one profile that could be " + std::string(g.name) +
                               ", so Korvelin leaves it alone.");
    return names;
}

std::expected<void, std::string> create_profile(const Session& s, std::string_view name,
                                                std::span<const std::string_view> exes) {
    auto create = fn<nvdrs::CreateProfile>(nvdrs::ID_CREATE_PROFILE);
    Status st = nvdrs::NO_IMPLEMENTATION;
    Profile p = nullptr;
    if (create) {
        auto rec = record<nvdrs::ProfileInfo>(nvdrs::PROFILE_VER);
        put_name(name, rec->name);
        st = create(s.handle(), rec.get(), &p);
    }
    if (st != nvdrs::OK || !p)
        return std::unexpected("NVIDIA's driver would not make the profile (error " + std::to_string(st) + ").");
    auto add = fn<nvdrs::CreateApplication>(nvdrs::ID_CREATE_APPLICATION);
    for (auto exe : exes) {
        st = nvdrs::NO_IMPLEMENTATION;
        if (add) {
            auto app = record<nvdrs::Application>(nvdrs::APPLICATION_VER);
            put_name(exe, app->name);
            st = add(s.handle(), p, app.get());
        }
        if (auto ok = driver_status("add the game to its profile", st); !ok) return ok;
    }
    return {};
}

std::expected<void, std::string> delete_profile(const Session& s, std::string_view name) {
    auto p = find_profile(s, name);
    if (!p) return {};
    auto info = profile_info(s, *p);
    if (!info || info->predefined)
        return std::unexpected(std::string("That is one of NVIDIA's own profiles, so Korvelin will not delete it."));
    auto del = fn<nvdrs::DeleteProfile>(nvdrs::ID_DELETE_PROFILE);
    return driver_status("delete the profile", del ? del(s.handle(), *p) : nvdrs::NO_IMPLEMENTATION);
}

std::expected<void, std::string> save_settings(const Session& s) {
    auto save = fn<nvdrs::SaveSettings>(nvdrs::ID_SAVE_SETTINGS);
    return driver_status("save the settings", save ? save(s.handle()) : nvdrs::NO_IMPLEMENTATION);
}

std::expected<void, std::string> driver_status(std::string_view what, Status status) {
    if (status == nvdrs::OK) return {};
    return std::unexpected("NVIDIA's driver would not " + std::string(what) + " (error " + std::to_string(status) + ").");
}

}  // namespace gpu
