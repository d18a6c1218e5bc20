/*
 * Writes the worker's operations as JSON and reads them back. op_json and op_from mirror each
 * other for a single operation, and request_json and parse_request wrap them around a whole list.
 * Reading is all or nothing: one element that does not fit makes parse_request give nothing, so a
 * caller cannot end up with half a request.
 */
#include "app/src/gpu/op.h"
#include "platform/os/json.h"


namespace gpu {

namespace {

// The pointer leads into o and is valid only as long as that JSON value; null stands for a missing
// key and for one that is not a string.
const std::string* text(const json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

const std::string& Op::game() const {
    return std::visit([](auto& x) -> const std::string& { return x.game; }, v);
}

const std::string& Op::profile() const {
    return std::visit([](auto& x) -> const std::string& { return x.profile; }, v);
}

json op_json(const Op& op) {
    json inner = json::object();
    inner["game"] = op.game();
    inner["profile"] = op.profile();
    if (auto* s = op.set()) {
        inner["create"] = s->create;
        inner["set"] = pairs_json(s->set);
        inner["restore"] = state_pairs_json(s->restore);
        return json{{"Set", inner}};
    }
    return json{{"Delete", inner}};
}

std::optional<Op> op_from(const json& j) {
    // The size test also makes the begin() calls below valid, since an empty object has no first
    // member.
    if (!j.is_object() || j.size() != 1) return std::nullopt;
    const std::string& kind = j.begin().key();
    const json& o = j.begin().value();
    if (!o.is_object()) return std::nullopt;
    auto* game = text(o, "game");
    auto* profile = text(o, "profile");
    if (!game || !profile) return std::nullopt;
    if (kind == "Delete") return Op{Op::Delete{*game, *profile}};
    if (kind != "Set") return std::nullopt;
    auto create = o.find("create");
    auto set = o.find("set");
    auto restore = o.find("restore");
    if (create == o.end() || !create->is_boolean() || set == o.end() || restore == o.end()) return std::nullopt;
    auto pairs = pairs_from(*set);
    auto states = state_pairs_from(*restore);
    if (!pairs || !states) return std::nullopt;
    return Op{Op::Set{*game, *profile, create->get<bool>(), std::move(*pairs), std::move(*states)}};
}

std::string request_json(const std::vector<Op>& ops) {
    json list = json::array();
    for (auto& op : ops) list.push_back(op_json(op));
    // With the replace handler, a name holding invalid UTF-8 is written with replacement
    // characters; the default handler would throw.
    return list.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::vector<Op>> parse_request(std::string_view bytes) {
    auto j = os::json::read(bytes);
    if (!j || !j->is_array()) return std::nullopt;
    std::vector<Op> out;
    for (auto& e : *j) {
        auto op = op_from(e);
        if (!op) return std::nullopt;
        out.push_back(std::move(*op));
    }
    return out;
}

}  // namespace gpu
