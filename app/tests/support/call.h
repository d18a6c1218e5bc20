// Calls a command of the program's table through the dispatcher's real glue and waits for its answer.
#pragma once
#include <future>
#include <string>

#include "app/src/cmd/dispatch.h"
#include "platform/os/frame.h"

namespace testing_support {

inline cmd::Answer call(const std::string& name, cmd::json args = cmd::json::object()) {
    std::promise<cmd::Answer> p;
    auto f = p.get_future();
    cmd::Call c{name, std::move(args), false, [&](cmd::Answer a) { p.set_value(std::move(a)); }};
    if (!cmd::invoke_handler(c)) return std::unexpected(os::frame::not_found(name));
    return f.get();
}

}  // namespace testing_support
