// boosts.json, the journal of the boosts applied.
#include "app/src/boost/journal.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Text the parser refuses ends the check quietly; an accepted journal must compare equal with
    // == after being written and reparsed.
    fuzz::round_trip(fuzz::text(data, size), [](std::string_view t) { return boost::parse_journal(t); },
                     [](const boost::Store& s) { return boost::journal_text(s); });
    return 0;
}
