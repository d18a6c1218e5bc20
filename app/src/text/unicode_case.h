// Unicode range tables: the full case mappings (generated into unicode_case.cpp) and the letters and
// numbers (generated into unicode_alnum.cpp).
#pragma once
#include <cstdint>
#include <span>

namespace text::unicode {

// Code points first..last, every `stride`-th one, map to itself + delta.
struct CaseRun {
    char32_t first, last;
    std::int32_t delta;
    std::uint8_t stride;
};

// A code point that maps to two or three code points (the unused ones are 0).
struct CaseMulti {
    char32_t cp;
    char32_t out[3];
};

std::span<const CaseRun> lower_runs_table();
std::span<const CaseMulti> lower_multi_table();
std::span<const CaseRun> upper_runs_table();
std::span<const CaseMulti> upper_multi_table();

// Code points first..last whose general category is a letter or a number; sorted, not overlapping.
struct AlnumRun {
    char32_t first, last;
};

std::span<const AlnumRun> alnum_table();

}  // namespace text::unicode
