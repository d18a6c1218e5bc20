// The road of one command: the page sends a name and one JSON object of named arguments; the
// dispatcher finds the name in the compiled-in table, reads the arguments, runs the work on the right
// thread and answers with one compact JSON value or one error text. No exception leaves a command.
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cmd {

using json = nlohmann::ordered_json;

// A command's result: the answer record, or one finished sentence for the user.
using Answer = std::expected<json, std::string>;

// Where the work runs.
enum class Kind {
    sync,      // on the window thread, before invoke returns
    worker,    // on a worker of the async runtime
    blocking,  // on the runtime's pool for blocking work (network tests, scans, the update check)
};

// A missing or mistyped argument; the glue answers
// "invalid args `<key>` for command `<command>`: <reason>" and the work does not run.
struct ArgError {
    std::string key;
    std::string reason;
};

// The argument object of one call, read key by key. Every reader throws ArgError.
class Args {
public:
    Args(std::string_view command, const json& object) : command_(command), obj_(object) {}

    std::string text(std::string_view key) const;
    bool flag(std::string_view key) const;
    std::vector<std::string> texts(std::string_view key) const;
    std::uint32_t u32(std::string_view key) const;
    std::uint64_t u64(std::string_view key) const;
    // optional: absent or null gives nothing
    std::optional<std::uint8_t> opt_u8(std::string_view key) const;
    std::optional<std::uint32_t> opt_u32(std::string_view key) const;
    std::optional<std::array<double, 3>> opt_triple(std::string_view key) const;
    // any JSON value, present (null counts as present)
    const json& any(std::string_view key) const;
    // a present value handed to a record reader; `read` returns the reason text on failure
    const json& value(std::string_view key) const;
    [[noreturn]] void fail(std::string_view key, std::string reason) const;

    std::string_view command() const { return command_; }

private:
    const json* find(std::string_view key) const;
    const json& need(std::string_view key) const;
    std::string_view command_;
    const json& obj_;
};

using Work = Answer (*)(const Args&);

struct Command {
    std::string_view name;
    Kind kind;
    Work work;
};

// The compiled-in command list (commands.cpp).
std::span<const Command> table();

// One call as the framework hands it over. `respond` must be called exactly once.
struct Call {
    std::string name;
    json args;
    bool args_too_deep = false;  // the framework refused to nest the arguments any deeper
    std::function<void(Answer)> respond;
};

// The framework's command handler: true when the name is in the table (the answer will come through
// call.respond), false otherwise (the framework answers "Command <name> not found").
bool invoke_handler(Call& call);
// The same over another table (tests).
bool invoke_handler(Call& call, std::span<const Command> commands);

// The two shared pools, for work that computes (as many threads as the hardware has, at least 4) and for
// work that waits (up to 64). Each starts a thread only while its threads are all busy and a task waits,
// and a thread idle for 30 s ends; tasks start in the order posted. They live until the process ends.
void post_worker(std::function<void()> fn);
void post_blocking(std::function<void()> fn);

// The JSON form of the kind of a value, as the argument errors name it: string "x", integer `5`, ...
std::string describe(const json& v);

// The answer of a command that let an exception out (`what` is its text). Every kind of command is
// answered so, on the window thread and on both pools, and the next call is served as usual.
std::string unexpected_failure(std::string_view what);

}  // namespace cmd
