/*
 * Passes boost edits to an elevated copy of the program and decides there which of them may be
 * written. run_admin packs the operations as JSON in hex on the command line; admin unpacks them,
 * gathers the machine's facts itself and compares each edit with the plans it computes from those
 * facts. One refused operation refuses the whole request before anything is written. The outcome
 * travels back only as an exit code, whose bits run_admin sorts into errors and results for its
 * caller.
 */
#include "app/src/boost/admin.h"

#include <algorithm>

#include "app/src/boost/catalogue.h"
#include "app/src/core/elevated.h"
#include "platform/os/hex.h"
#include "platform/os/json.h"
#include "platform/os/netcard.h"
#include "platform/os/restore.h"
#include "platform/os/text.h"

namespace boost {

namespace {

bool digits_1_to_4(const std::string& s) {
    return !s.empty() && s.size() <= 4 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Places whose setting has a closed set of meaningful numbers accept only those (the plans' value and
// the values a user may have had, to put back); every other place takes any number.
bool number_ok(std::string_view name, std::uint32_t n) {
    struct Rule {
        std::string_view name;
        std::initializer_list<std::uint32_t> ok;
    };
    static const Rule rules[] = {
        {"CpuPriorityClass", {1, 2, 3, 5, 6}},  // idle, normal, high, below and above normal: never realtime (4)
        {"MSISupported", {0, 1}},
        {"HwSchMode", {1, 2}},
        {"AllowNewsAndInterests", {0, 1}},
    };
    // Names are compared without regard to ASCII case, as Windows does for registry values, so
    // "msisupported" still gets the rule and 2 is refused for it.
    for (auto& r : rules)
        if (os::iequals_ascii(r.name, name)) return std::find(r.ok.begin(), r.ok.end(), n) != r.ok.end();
    return true;
}

// Judges only the value; op_allowed has already matched the place. A number need not equal the
// planned one, because an undo puts back whatever was there before.
bool value_ok(const Op& op, const Edit& e, const Edit& allowed) {
    if (!e.val) return true;  // removing the value
    if (e.val->is_d()) return number_ok(e.name, e.val->d());
    // Only the "nic" boost may carry text that differs from the plan, and then only one to four
    // digits, such as "0" or "1500".
    if (op.id == "nic" && e.val->is_s() && digits_1_to_4(e.val->s())) return true;
    // Other text must equal the plan's value exactly. Where the plan removes the value, no such
    // text passes.
    return allowed.val && *allowed.val == *e.val;
}

// A request does not say which level it was made for, so the edits of all levels are pooled. A
// boost without levels is planned once, at its default level, and a level with no plan adds
// nothing.
std::vector<Edit> allowed_list(const Boost& b, const Facts& f) {
    std::vector<Edit> out;
    auto add = [&](std::uint8_t level) {
        if (auto p = plan(b.id, f, {}, level)) out.insert(out.end(), p->begin(), p->end());
    };
    auto n = levels(b.id).size();
    if (n == 0)
        add(default_level(b.id));
    else
        for (std::size_t l = 1; l <= n; ++l) add(std::uint8_t(l));
    return out;
}

}  // namespace

std::string request_json(const Request& r) {
    json ops = json::array();
    for (auto& op : r.ops) {
        json o = json::object();
        o["id"] = op.id;
        json edits = json::array();
        for (auto& e : op.edits) edits.push_back(edit_json(e));
        o["edits"] = edits;
        ops.push_back(o);
    }
    // The result is a two-element array, such as [[{"id":"nic","edits":[]}],true]. The replace
    // handler substitutes invalid UTF-8 instead of letting dump throw.
    return json::array({ops, r.restore}).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<Request> parse_request(std::string_view bytes) {
    auto j = os::json::read(bytes);
    // The shape must match request_json exactly: two elements, the operations first and the
    // restore flag second.
    if (!j || !j->is_array() || j->size() != 2) return std::nullopt;
    auto& ops = (*j)[0];
    auto& restore = (*j)[1];
    if (!ops.is_array() || !restore.is_boolean()) return std::nullopt;
    Request r;
    r.restore = restore.get<bool>();
    for (auto& o : ops) {
        if (!o.is_object()) return std::nullopt;
        auto id = o.find("id");
        auto edits = o.find("edits");
        if (id == o.end() || !id->is_string() || edits == o.end()) return std::nullopt;
        auto list = edits_from(*edits);
        if (!list) return std::nullopt;
        r.ops.push_back({id->get<std::string>(), std::move(*list)});
    }
    return r;
}

// Points the facts at the network card the request names, which may differ from the one facts()
// picked. It must run before request_allowed, because the "nic" plan is computed from f.wired.
// Only the first edit's path is used; the other edits must still match the resulting plan.
void choose_wired(const Request& r, Facts& f) {
    auto op = std::find_if(r.ops.begin(), r.ops.end(), [](const Op& o) { return o.id == "nic"; });
    if (op == r.ops.end() || op->edits.empty()) return;
    const std::string& path = op->edits[0].path;
    // The trailing backslash ensures that only paths below the class key match, and that what
    // follows it is the subkey alone.
    std::string prefix = std::string(net_class_key) + "\\";
    if (!path.starts_with(prefix)) return;
    auto subkey = path.substr(prefix.size());
    if (!f.wired || f.wired->subkey != subkey) f.wired = net::adapter_class_key(subkey, "");
}

bool op_allowed(const Op& op, const Facts& f) {
    auto* b = find(op.id);
    if (!b || !b->admin) return false;
    auto allowed = allowed_list(*b, f);
    // An empty plan or an empty edit list is refused. The upper bound counts the pooled levels, so
    // three levels of two edits each permit at most six.
    if (allowed.empty() || op.edits.empty() || op.edits.size() > allowed.size()) return false;
    return std::all_of(op.edits.begin(), op.edits.end(), [&](const Edit& e) {
        return std::any_of(allowed.begin(), allowed.end(),
                           [&](const Edit& a) { return same_place(e, a) && value_ok(op, e, a); });
    });
}

bool request_allowed(const Request& r, const Facts& f) {
    // Sixteen operations are refused outright. An empty list passes, so a request can consist of
    // the restore flag alone.
    if (r.ops.size() > 15) return false;
    return std::all_of(r.ops.begin(), r.ops.end(), [&](const Op& op) { return op_allowed(op, f); });
}

std::uint32_t admin(std::string_view hex_request) {
    auto bytes = core::elevated::request_of(hex_request);
    if (!bytes) return exit_bad_request;
    auto req = parse_request(*bytes);
    if (!req) return exit_bad_request;
    auto f = facts();
    choose_wired(*req, f);
    if (!request_allowed(*req, f)) return exit_refused;

    std::uint32_t code = 0;
    // The restore point comes before the writes so that it holds the old settings. If it cannot be
    // made, only a bit is set and the writes go ahead.
    if (req->restore && !os::restore::create_point(restore_description)) code |= bit_no_restore_point;
    std::vector<Edit> all;
    for (auto& op : req->ops) all.insert(all.end(), op.edits.begin(), op.edits.end());
    // A failed write returns at once, keeping the restore-point bit and skipping the card restart.
    if (!write_all(all)) return code | bit_write_failed;

    bool nic = std::any_of(req->ops.begin(), req->ops.end(), [](const Op& o) { return o.id == "nic"; });
    if (nic && f.wired) {
        // The bit is set first and cleared only by a successful restart, so a subkey that fails
        // four_digits is reported in the same way as a failed restart.
        code |= bit_card_not_restarted;
        if (four_digits(f.wired->subkey) &&
            os::netcard::restart("{4d36e972-e325-11ce-bfc1-08002be10318}\\" + f.wired->subkey))
            code &= ~bit_card_not_restarted;
    }
    return code;
}

std::expected<std::uint32_t, AdminError> run_admin(const std::vector<Op>& ops, bool restore) {
    // Hex needs no quoting on a command line but doubles the length: 1,000 bytes of JSON become
    // 2,000 characters.
    auto arg = os::hex(request_json({ops, restore}));
    constexpr std::string_view mode = "--boost-admin";
    // a request that does not fit a command line is refused here with its own sentence rather than
    // reaching the user as "could not ask for permission"
    if (arg.size() > core::elevated::max_arg || !core::elevated::fits(mode, arg.size()))
        return std::unexpected(AdminError{std::string(core::elevated::text_too_long), std::nullopt, false});
    auto r = core::elevated::run(mode, std::move(arg));
    if (!r) {
        if (r.error().code == os::CANCELLED) return std::unexpected(AdminError{std::string(text_declined), std::nullopt, false});
        return std::unexpected(AdminError{std::string(text_cannot_ask), std::nullopt, false});
    }
    // No usable exit code exists in this case, so the error carries none, and only here is its
    // last field true.
    if (!r->finished)
        return std::unexpected(AdminError{std::string(core::elevated::text_unfinished), std::nullopt, true});
    // Any of the low four bits counts as a refusal. A code such as 0x10 is returned as a value, so
    // the caller must still test it for the failure bits.
    if (r->code & 0xF) return std::unexpected(AdminError{std::string(text_refused), r->code, false});
    return r->code;
}

void set_admin_exe(std::optional<std::filesystem::path> exe) { core::elevated::set_exe(std::move(exe)); }

void set_admin_timeout(std::chrono::milliseconds wait) { core::elevated::set_timeout(wait); }

}  // namespace boost
