// What every fuzz target shares: the input as text, and a check that stops the run with a message
// (libFuzzer keeps the input that made it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline void expect(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// A reader and its writer agree: what was read, written and read again is what was read.
template <class Parse, class Write>
void round_trip(std::string_view in, Parse&& parse, Write&& write) {
    auto first = parse(in);
    if (!first) return;
    auto again = parse(write(*first));
    expect(again.has_value(), "the writer's own text is refused by its reader");
    expect(*again == *first, "the writer's text reads back as something else");
}

// The same for records without ==: their written text stands for them and must not change.
template <class Parse, class Write>
void text_round_trip(std::string_view in, Parse&& parse, Write&& write) {
    auto first = parse(in);
    if (!first) return;
    auto text = write(*first);
    auto again = parse(text);
    expect(again.has_value(), "the writer's own text is refused by its reader");
    expect(write(*again) == text, "the writer's text reads back as something else");
}

}  // namespace fuzz
