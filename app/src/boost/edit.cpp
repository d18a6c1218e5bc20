/*
 * Reads, writes and checks single settings, each an Edit that names a place and the value wanted
 * there, or no value for "remove it". A place is either in the registry or, when its path is
 * driver_path, in the base profile of the NVIDIA driver, and read_place and write_val choose
 * between the two. write_all builds on them: it saves the originals first, writes in order, reads
 * everything back and restores the originals when a step fails. The JSON functions at the end
 * store edits and read them back strictly.
 */
#include "app/src/boost/edit.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "app/src/boost/catalogue.h"
#include "app/src/boost/nvdrs.h"
#include "app/src/gpu/change.h"
#include "platform/os/json.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"

namespace boost {

namespace {

// Applies to reading registry values. A larger one counts as unreadable, so write_all refuses to
// touch its place.
constexpr std::size_t max_bytes = 4096;

os::reg::Root root_of(const Edit& e) { return e.lm ? os::reg::Root::hklm : os::reg::Root::hkcu; }

Reading unreadable(std::string why) { return Reading{Reading::unreadable, std::nullopt, std::move(why)}; }
Reading holds(Val v) { return Reading{Reading::value, std::move(v), {}}; }

// The bytes a text is written as: UTF-16LE with its terminating NUL.
std::vector<std::uint8_t> sz_bytes(const std::string& s) {
    auto le = os::to_le_bytes(os::to_utf16(s));
    std::vector<std::uint8_t> out(le.begin(), le.end());
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Cuts at the first NUL, as a registry text may have one, several or none. What is lost here is
// caught by the exact comparison in decode.
std::string sz_text(const std::vector<std::uint8_t>& data) {
    auto u = os::from_le_bytes(data.data(), data.size());
    if (auto nul = u.find(u'\0'); nul != std::u16string::npos) u.resize(nul);
    return os::to_utf8(u);
}

// A registry value as the model holds it. `exact` refuses whatever would not be written back byte for
// byte: an expandable text, a text whose bytes are not exactly its characters and one NUL.
Reading decode(const os::reg::Value& v, bool exact) {
    namespace t = os::reg::type;
    // Checked before the type, so it holds for every kind of value.
    if (v.data.size() > max_bytes) return unreadable("it is larger than 4096 bytes");
    switch (v.type) {
        case t::sz:
        case t::expand_sz: {
            auto s = sz_text(v.data);
            if (exact && v.type == t::expand_sz) return unreadable("it is an expandable text");
            // Encodes the text again and compares the bytes. The data 41 00 without a final NUL
            // reads as "A", but would be written back as 41 00 00 00, so an exact read refuses it.
            if (exact && sz_bytes(s) != v.data) return unreadable("it is a text Korvelin cannot write back exactly");
            return holds(Val::S(std::move(s)));
        }
        case t::binary: return holds(Val::B(v.data));
        case t::dword:
            // Put together from the lowest byte up, as the registry stores it: 10 00 00 00 gives
            // 16.
            if (v.data.size() == 4)
                return holds(Val::D(std::uint32_t(v.data[0]) | std::uint32_t(v.data[1]) << 8 |
                                    std::uint32_t(v.data[2]) << 16 | std::uint32_t(v.data[3]) << 24));
            return unreadable("it is a number of an unusual size");
        default: return unreadable("it is of a kind Korvelin does not keep");
    }
}

Reading read_registry(const Edit& e, bool exact) {
    auto v = os::reg::get(root_of(e), e.path, e.name);
    if (!v) {
        // A missing value is a normal result, not an error: it tells the caller that putting back
        // means removing.
        if (os::not_found(v.error())) return Reading{};
        return unreadable(v.error().text());
    }
    return decode(*v, exact);
}

Reading read_driver(const Edit& e) {
    // Checked before the driver is contacted, so an unlisted id never reaches it.
    auto id = nvidia_id(e.name);
    if (!id.known) return unreadable("it is not a driver setting Korvelin knows");
    auto s = nvapi_base();
    if (!s) return unreadable("NVIDIA's driver did not answer");
    auto get = DriverSession::function<nvdrs::GetSetting>(nvdrs::ID_GET_SETTING);
    if (!get) return unreadable("NVIDIA's driver did not answer");
    auto rec = std::make_unique<nvdrs::Setting>();  // zero-filled
    // NVAPI identifies the layout of a structure by this field, so it must be set before the call.
    rec->version = nvdrs::SETTING_VER;
    auto st = get(s->session(), s->base(), id.id, rec.get());
    if (st == nvdrs::SETTING_NOT_FOUND) return Reading{};
    if (st != nvdrs::OK) return unreadable("NVIDIA's driver answered status " + std::to_string(st));
    // inherited from the driver's defaults, not set in the base profile itself
    if (rec->location != nvdrs::LOCATION_CURRENT) return Reading{};
    if (rec->type != nvdrs::TYPE_DWORD) return unreadable("the driver keeps it as something other than a number");
    return holds(Val::D(rec->current.dword));
}

std::string windows_refused(const Edit& e, std::uint32_t code) {
    return "Windows would not let Korvelin change " + e.name + " (error " + std::to_string(code) + ").";
}

std::expected<void, std::string> write_registry(const Edit& e) {
    // An edit without a value asks for removal.
    if (!e.val) {
        auto r = os::reg::remove_value(root_of(e), e.path, e.name);
        // nothing to remove counts as done; a refused removal does not
        if (!r && !os::not_found(r.error())) return std::unexpected(windows_refused(e, r.error().code));
        return {};
    }
    os::reg::Value v;
    if (e.val->is_d()) {
        v = os::reg::dword(e.val->d());
    } else if (e.val->is_s()) {
        // Written as a plain text, never as an expandable one, which is why an exact read refuses
        // the expandable kind.
        v.type = os::reg::type::sz;
        v.data = sz_bytes(e.val->s());
    } else {
        v = os::reg::binary(e.val->b());
    }
    if (auto r = os::reg::set(root_of(e), e.path, e.name, v); !r) return std::unexpected(windows_refused(e, r.error().code));
    return {};
}

std::expected<void, std::string> write_driver(const Edit& e) {
    // Every failure in this function gives the same sentence, whichever step it came from.
    const auto failed = std::unexpected(std::string(driver_failed));
    auto id = nvidia_id(e.name);
    if (!id.known) return failed;
    if (e.val && !e.val->is_d()) return failed;  // the driver place holds numbers only; nothing is sent
    // one lock for every change of the driver's settings: a session may save its whole copy of the store, so
    // another session open at the same time (the per-game profiles' worker) must not save in between
    gpu::Lock lock;
    // Opened after the lock is taken and, as locals are destroyed in reverse order, closed before
    // the lock is released. Swapping the two declarations would leave a session open outside the
    // lock.
    auto s = nvapi_base();
    if (!s) return failed;
    if (e.val) {
        auto set = DriverSession::function<nvdrs::SetSetting>(nvdrs::ID_SET_SETTING);
        if (!set) return failed;
        auto rec = std::make_unique<nvdrs::Setting>();
        rec->version = nvdrs::SETTING_VER;
        rec->id = id.id;
        rec->type = nvdrs::TYPE_DWORD;
        rec->current.dword = e.val->d();
        if (set(s->session(), s->base(), rec.get()) != nvdrs::OK) return failed;
    } else {
        auto del = DriverSession::function<nvdrs::DeleteProfileSetting>(nvdrs::ID_DELETE_PROFILE_SETTING);
        if (!del) return failed;
        auto st = del(s->session(), s->base(), id.id);
        // A setting that is already gone is what the removal wanted, so it counts as done.
        if (st != nvdrs::OK && st != nvdrs::SETTING_NOT_FOUND) return failed;
    }
    // Setting and deleting change only the session's copy; without this call the change would be
    // lost when the session ends.
    auto save = DriverSession::function<nvdrs::SaveSettings>(nvdrs::ID_SAVE_SETTINGS);
    if (!save || save(s->session()) != nvdrs::OK) return failed;
    return {};
}

// Something unreadable matches neither wish, so it fails the check even when the edit asked for
// removal.
bool holds_value(const Reading& r, const std::optional<Val>& want) {
    if (!want) return r.kind == Reading::absent;
    return r.kind == Reading::value && r.val == want;
}

}  // namespace

Edit hkcu(std::string path, std::string name, std::optional<Val> val) {
    return Edit{false, std::move(path), std::move(name), std::move(val)};
}

Edit hklm(std::string path, std::string name, std::optional<Val> val) {
    return Edit{true, std::move(path), std::move(name), std::move(val)};
}

bool is_driver(const Edit& e) { return e.path == driver_path; }

// Ignores ASCII case, because Windows treats registry paths and names that way. The same path
// under HKLM and HKCU is two places.
bool same_place(const Edit& a, const Edit& b) {
    if (a.lm != b.lm || is_driver(a) != is_driver(b)) return false;
    return os::iequals_ascii(a.path, b.path) && os::iequals_ascii(a.name, b.name);
}

// Reads the name as a hexadecimal number and looks it up in nvidia_ids. Malformed text gives the
// default result, while a well-formed but unlisted number comes back with known false.
NvidiaId nvidia_id(std::string_view name) {
    while (name.starts_with("0x")) name.remove_prefix(2);
    if (name.starts_with('+')) name.remove_prefix(1);
    if (name.empty()) return {};
    std::uint64_t n = 0;
    for (char c : name) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return {};
        n = n * 16 + std::uint64_t(d);
        // Tested after each digit, so the 64-bit sum cannot overflow itself. "100000000" is
        // refused, while leading zeros do no harm.
        if (n > 0xFFFFFFFFull) return {};
    }
    auto ids = nvidia_ids();
    bool known = std::find(ids.begin(), ids.end(), std::uint32_t(n)) != ids.end();
    return {known, std::uint32_t(n)};
}

std::string nvidia_name(std::uint32_t id) {
    // Room for "0x", eight digits and the final NUL.
    char buf[11];
    std::snprintf(buf, sizeof buf, "0x%08x", id);
    return buf;
}

Reading read_place(const Edit& e) { return is_driver(e) ? read_driver(e) : read_registry(e, true); }

// The tolerant reading, for looking at a value: expandable and irregular texts are accepted.
// Absent and unreadable both come back as nothing, so it must not be used to save an original;
// read_place keeps them apart.
std::optional<Val> read_val(const Edit& e) {
    auto r = is_driver(e) ? read_driver(e) : read_registry(e, false);
    return r.kind == Reading::value ? r.val : std::nullopt;
}

std::expected<void, std::string> write_val(const Edit& e) { return is_driver(e) ? write_driver(e) : write_registry(e); }

// Gives the edits that would restore the present state: the same places in the same order, with
// the current value or none. A single unreadable place fails the whole list, before anything has
// been written.
std::expected<std::vector<Edit>, std::string> originals(const std::vector<Edit>& edits) {
    std::vector<Edit> out;
    out.reserve(edits.size());
    for (auto& e : edits) {
        auto r = read_place(e);
        if (r.kind == Reading::unreadable)
            return std::unexpected("Korvelin did not change " + e.name +
                                   ", because it cannot read the value there exactly (" + r.why +
                                   ") and could not put it back.");
        Edit o = e;
        o.val = r.val;
        out.push_back(std::move(o));
    }
    return out;
}

// Either all edits are in place at the end, or an error is returned after an attempt to restore
// the originals. An empty list succeeds.
std::expected<void, std::string> write_all(const std::vector<Edit>& edits) {
    auto orig = originals(edits);
    if (!orig) return std::unexpected(orig.error());
    auto put_back = [&](std::size_t upto) {
        // Goes backwards from upto - 1 to 0. A restore that fails is ignored, so the remaining
        // places still get their turn and the caller sees the first error.
        for (std::size_t i = upto; i-- > 0;) (void)write_val((*orig)[i]);
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (auto done = write_val(edits[i]); !done) {
            // Only the edits before the failed one are undone: after a failure at index 2, places
            // 1 and 0 are put back.
            put_back(i);
            return done;
        }
    }
    // every place must now hold what was written last to it
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // When a place occurs twice, only its last edit can still be true. For the values 1 and
        // then 2 at one place, the check of 1 is skipped and 2 is compared.
        bool later = std::any_of(edits.begin() + std::ptrdiff_t(i) + 1, edits.end(),
                                 [&](const Edit& x) { return same_place(x, edits[i]); });
        if (later) continue;
        if (!holds_value(read_place(edits[i]), edits[i].val)) {
            // All writes had succeeded by now, so all of them are undone.
            put_back(edits.size());
            return std::unexpected("Windows did not keep the change of " + edits[i].name + ".");
        }
    }
    return {};
}

// The form val_from reads: the number 5 becomes {"D":5}, and no value becomes null.
json val_json(const std::optional<Val>& v) {
    if (!v) return nullptr;
    json j = json::object();
    if (v->is_d())
        j["D"] = v->d();
    else if (v->is_s())
        j["S"] = v->s();
    else
        j["B"] = v->b();
    return j;
}

json edit_json(const Edit& e) {
    json j = json::object();
    j["lm"] = e.lm;
    j["path"] = e.path;
    j["name"] = e.name;
    j["val"] = val_json(e.val);
    return j;
}

// null, or an object of exactly one kind key: D a number 0..4294967295, S a text, B a list of 0..255.
std::optional<std::optional<Val>> val_from(const json& j) {
    // The outer optional tells whether the JSON was valid, the inner one whether there is a value.
    // Null is valid and means no value; a bare nullopt means malformed.
    if (j.is_null()) return std::optional<Val>();
    // Two kinds at once would leave open which one counts, so the object is refused.
    if (!j.is_object() || j.size() != 1) return std::nullopt;
    auto first = j.begin();
    const std::string& key = first.key();
    const json& v = first.value();
    if (key == "D") {
        auto n = os::json::unsigned_at_most(v, 0xFFFFFFFFull);
        if (!n) return std::nullopt;
        return std::optional<Val>(Val::D(std::uint32_t(*n)));
    }
    if (key == "S") {
        if (!v.is_string()) return std::nullopt;
        return std::optional<Val>(Val::S(v.get<std::string>()));
    }
    if (key == "B") {
        if (!v.is_array()) return std::nullopt;
        std::vector<std::uint8_t> bytes;
        bytes.reserve(v.size());
        for (auto& b : v) {
            auto n = os::json::unsigned_at_most(b, 255);
            // One bad entry refuses the whole list instead of being dropped, which would shift the
            // bytes after it.
            if (!n) return std::nullopt;
            bytes.push_back(std::uint8_t(*n));
        }
        return std::optional<Val>(Val::B(std::move(bytes)));
    }
    return std::nullopt;
}

// lm, path and name required; a missing val means nothing; unknown keys ignored. Repeated keys are
// refused by the strict parser before this runs.
std::optional<Edit> edit_from(const json& j) {
    if (!j.is_object()) return std::nullopt;
    auto lm = j.find("lm"), path = j.find("path"), name = j.find("name");
    if (lm == j.end() || !lm->is_boolean()) return std::nullopt;
    if (path == j.end() || !path->is_string()) return std::nullopt;
    if (name == j.end() || !name->is_string()) return std::nullopt;
    Edit e{lm->get<bool>(), path->get<std::string>(), name->get<std::string>(), std::nullopt};
    if (auto v = j.find("val"); v != j.end()) {
        auto val = val_from(*v);
        // A val that is present but malformed refuses the edit. Treating it as missing would turn
        // a damaged record into a removal.
        if (!val) return std::nullopt;
        e.val = std::move(*val);
    }
    return e;
}

std::optional<std::vector<Edit>> edits_from(const json& j) {
    if (!j.is_array()) return std::nullopt;
    std::vector<Edit> out;
    out.reserve(j.size());
    for (auto& x : j) {
        auto e = edit_from(x);
        // All or nothing: a partly read list would apply or restore only some of the places.
        if (!e) return std::nullopt;
        out.push_back(std::move(*e));
    }
    return out;
}

}  // namespace boost
