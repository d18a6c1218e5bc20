// One operation of the elevated NVIDIA worker on one driver profile, and the worker's request: the
// operation list as compact JSON, [{"Set": {...}} or {"Delete": {...}}, ...], which the caller hands
// over as lower-case hexadecimal and the journal keeps for a change in progress.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/src/gpu/state.h"

namespace gpu {

struct Op {
    struct Set {
        std::string game;     // a catalogue game id
        std::string profile;  // the driver profile's name
        bool create = false;  // make the profile first, holding all of the game's executables
        Pairs set;            // settings to give their wanted values
        StatePairs restore;   // settings to put back to what they were
        bool operator==(const Set&) const = default;
    };
    struct Delete {
        std::string game;
        std::string profile;
        bool operator==(const Delete&) const = default;
    };
    std::variant<Set, Delete> v;

    const std::string& game() const;
    const std::string& profile() const;
    const Set* set() const { return std::get_if<Set>(&v); }
    const Delete* del() const { return std::get_if<Delete>(&v); }
    bool operator==(const Op&) const = default;
};

json op_json(const Op& op);
std::optional<Op> op_from(const json& j);

// The request as the worker reads it: compact JSON, no blanks, members in declaration order.
std::string request_json(const std::vector<Op>& ops);
// The strict reader of the request's bytes (the decoded argument): one array of operations, then only
// white space; each operation an object with exactly the key "Set" or "Delete", each member of the
// variant present once with its type (unknown members are skipped); no key repeated anywhere. Nothing
// for anything else.
std::optional<std::vector<Op>> parse_request(std::string_view bytes);

}  // namespace gpu
