// The Korv Mode agent's file, written by one process and read by another.
#include "app/src/korv_mode/korv_mode.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::round_trip(fuzz::text(data, size), [](std::string_view t) { return korv_mode::parse_agent_file(t); },
                     [](const korv_mode::AgentFile& f) { return korv_mode::agent_file_text(f); });
    return 0;
}
