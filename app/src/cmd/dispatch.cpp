/*
 * Looks up a call's name in a command table and runs answer() at once or as a task on one of two
 * shared pools. answer() wraps the arguments in Args, whose readers throw ArgError at the first
 * missing or mistyped value, and turns that or a std::exception into error text. The single result
 * then goes to call.respond, on the thread that did the work.
 */
#include "app/src/cmd/dispatch.h"

#include <cmath>
#include <exception>
#include <thread>

#include "app/src/core/pool.h"

namespace cmd {

namespace {

std::string arg_error(std::string_view key, std::string_view command, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// The number 5 where a text is needed gives "invalid type: integer `5`, expected a string".
std::string invalid_type(const json& v, std::string_view expected) {
    return "invalid type: " + describe(v) + ", expected " + std::string(expected);
}

template <class T>
T unsigned_of(const Args& a, std::string_view key, const json& v, std::string_view expected, std::uint64_t max) {
    // Tested first because is_number_integer is also true for unsigned values, and one above the
    // int64 range would turn negative in the signed branch.
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > max) a.fail(key, "invalid value: " + describe(v) + ", expected " + std::string(expected));
        return T(n);
    }
    if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        // The sign is checked before the cast: -1 would become the largest uint64 and pass the u64
        // limit.
        if (n < 0) a.fail(key, "invalid value: " + describe(v) + ", expected " + std::string(expected));
        if (std::uint64_t(n) > max) a.fail(key, "invalid value: " + describe(v) + ", expected " + std::string(expected));
        return T(n);
    }
    a.fail(key, invalid_type(v, expected));
}

}  // namespace

std::string unexpected_failure(std::string_view what) {
    return "Korvelin ran into an unexpected problem and stopped this (" + std::string(what) + "). Please try again.";
}

std::string describe(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        // dump keeps the fraction mark, so 5.0 reads `5.0` and cannot be mistaken for an integer.
        case json::value_t::number_float: return "floating point `" + v.dump() + "`";
        // Bytes that are not valid UTF-8 are replaced; dump's default handler would throw while
        // the error text is being built.
        case json::value_t::string: return "string " + v.dump(-1, ' ', false, json::error_handler_t::replace);
        case json::value_t::array: return "sequence";
        case json::value_t::object: return "map";
        default: return "value";
    }
}

// Arguments that are not an object act as if every key were missing, so a command that reads none
// still runs. A key holding null is found, and the pointer leads into the call's own JSON.
const json* Args::find(std::string_view key) const {
    if (!obj_.is_object()) return nullptr;
    auto it = obj_.find(std::string(key));
    return it == obj_.end() ? nullptr : &*it;
}

// Carries only the key and the reason; answer() adds the command's name when it catches this.
void Args::fail(std::string_view key, std::string reason) const { throw ArgError{std::string(key), std::move(reason)}; }

const json& Args::need(std::string_view key) const {
    auto* v = find(key);
    if (!v) fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
    return *v;
}

std::string Args::text(std::string_view key) const {
    auto& v = need(key);
    if (!v.is_string()) fail(key, invalid_type(v, "a string"));
    return v.get<std::string>();
}

bool Args::flag(std::string_view key) const {
    auto& v = need(key);
    if (!v.is_boolean()) fail(key, invalid_type(v, "a boolean"));
    return v.get<bool>();
}

std::vector<std::string> Args::texts(std::string_view key) const {
    auto& v = need(key);
    if (!v.is_array()) fail(key, invalid_type(v, "a sequence"));
    std::vector<std::string> out;
    for (auto& e : v) {
        // The error names the list's key, not the position: ["a",5] under `ids` reports integer
        // `5` for `ids`.
        if (!e.is_string()) fail(key, invalid_type(e, "a string"));
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::uint32_t Args::u32(std::string_view key) const {
    return unsigned_of<std::uint32_t>(*this, key, need(key), "u32", 0xFFFFFFFFull);
}

std::uint64_t Args::u64(std::string_view key) const {
    return unsigned_of<std::uint64_t>(*this, key, need(key), "u64", ~0ull);
}

std::optional<std::uint8_t> Args::opt_u8(std::string_view key) const {
    auto* v = find(key);
    // Only null and absence count as not given; a present value of the wrong type or range still
    // fails.
    if (!v || v->is_null()) return std::nullopt;
    return unsigned_of<std::uint8_t>(*this, key, *v, "u8", 255);
}

std::optional<std::uint32_t> Args::opt_u32(std::string_view key) const {
    auto* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    return unsigned_of<std::uint32_t>(*this, key, *v, "u32", 0xFFFFFFFFull);
}

std::optional<std::array<double, 3>> Args::opt_triple(std::string_view key) const {
    auto* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_array()) fail(key, invalid_type(*v, "an array of length 3"));
    // The length is checked before the elements, so [1,2] reports "invalid length 2" whatever it
    // holds. Integers are accepted as elements and converted to double.
    if (v->size() != 3) fail(key, "invalid length " + std::to_string(v->size()) + ", expected an array of length 3");
    std::array<double, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto& e = (*v)[i];
        if (!e.is_number()) fail(key, invalid_type(e, "f64"));
        out[i] = e.get<double>();
    }
    return out;
}

// The reference points into the call's arguments and must not be kept after the command returns.
const json& Args::any(std::string_view key) const { return need(key); }

const json& Args::value(std::string_view key) const { return need(key); }

namespace {

// Produces one Answer on every path it handles and responds after the try block, so an exception
// from respond itself cannot lead to a second response.
void answer(Call& call, const Command& c) {
    Answer a;
    if (call.args_too_deep) {
        a = std::unexpected(arg_error("args", c.name, "recursion limit exceeded"));
    } else {
        try {
            // Args keeps a view of the name and a reference to the JSON, so both `c` and `call`
            // must outlive the work.
            Args args(c.name, call.args);
            a = c.work(args);
        } catch (const ArgError& e) {
            // ArgError does not derive from std::exception and needs its own handler.
            a = std::unexpected(arg_error(e.key, c.name, e.reason));
        } catch (const std::exception& e) {
            // whatever a command lets escape, on whichever thread: one answer, and the pool keeps serving
            a = std::unexpected(unexpected_failure(e.what()));
        }
    }
    call.respond(std::move(a));
}

// Both pools start empty and grow with the work waiting. Each blocking command holds its thread for as
// long as it waits, so that pool's bound is a ceiling, not a size.
struct Runtime {
    // hardware_concurrency may return 0 when the count is unknown; the floor of 4 covers that too.
    core::Pool workers{{.max_threads = std::max(4u, std::thread::hardware_concurrency())}};
    core::Pool blocking{{.max_threads = 64}};
};

// The first post to either pool creates both, and the static's initialisation runs once even when
// threads race to it.
Runtime& runtime() {
    static Runtime* r = new Runtime;  // lives until the process ends; tasks still running are abandoned
    return *r;
}

}  // namespace

void post_worker(std::function<void()> fn) { runtime().workers.post(std::move(fn)); }

void post_blocking(std::function<void()> fn) { runtime().blocking.post(std::move(fn)); }

// The first entry with the name wins. When none matches, `call` is left untouched and respond is
// not called, so the caller still has to answer.
bool invoke_handler(Call& call, std::span<const Command> commands) {
    const Command* hit = nullptr;
    for (auto& c : commands)
        if (c.name == call.name) {
            hit = &c;
            break;
        }
    if (!hit) return false;
    switch (hit->kind) {
        case Kind::sync: answer(call, *hit); break;
        // The task owns the call and a copy of the entry, since it can run after this function
        // returns. The entry's name is still only a view, so its text must outlive the task. The
        // caller's `call` is moved from and must not be used for an answer.
        case Kind::worker: post_worker([c = *hit, call = std::move(call)]() mutable { answer(call, c); }); break;
        case Kind::blocking: post_blocking([c = *hit, call = std::move(call)]() mutable { answer(call, c); }); break;
    }
    return true;
}

bool invoke_handler(Call& call) { return invoke_handler(call, table()); }

}  // namespace cmd
