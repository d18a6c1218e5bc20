// The Linux page host's request heads, sent by any local process.
#include <algorithm>

#include "fuzz/fuzz.h"
#include "platform/sim/loopback.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto h = sim::loopback::parse_head(fuzz::text(data, size));
    if (!h) {
        auto s = h.error().status;
        // A refusal is a normal outcome, so the run ends here with only the status checked: h
        // holds no request to look at.
        fuzz::expect(s == 400 || s == 501 || s == 505, "a refused head gets a status other than 400, 501 or 505");
        return 0;
    }
    auto& r = h->req;
    fuzz::expect(r.target.starts_with('/') && r.path.starts_with('/'), "a target that is not a path was taken");
    // For example, target "/a?after=3" with path "/a" passes; a path whose bytes were changed on
    // the way would not be a prefix any more.
    fuzz::expect(r.target.starts_with(r.path), "the path is not the start of the target");
    // An empty value passes, since none_of is true of an empty range.
    for (auto& [name, value] : r.headers)
        fuzz::expect(!name.empty() && std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == 0; }),
                     "a header with no name or a control character in its value was taken");
    // what the host reads of every request
    (void)r.header("Host");
    (void)r.joined("Cookie", ";");
    (void)r.param("after");
    return 0;
}
