// Performance counters over pdh.dll.
#include <windows.h>
#include <pdh.h>
#include <pdhmsg.h>

#include "platform/os/pdh.h"
#include "platform/win32/wide.h"

namespace os::pdh {

namespace {
// Query and Counter carry PDH's own handles under another type; these casts turn them back.
PDH_HQUERY query_of(Query q) { return reinterpret_cast<PDH_HQUERY>(q); }
PDH_HCOUNTER counter_of(Counter c) { return reinterpret_cast<PDH_HCOUNTER>(c); }
}  // namespace

// The caller's handle is written only on success and keeps its old value otherwise;
// add_english_counter does the same.
std::uint32_t open_query(Query& q) {
    PDH_HQUERY h = nullptr;
    auto s = std::uint32_t(::PdhOpenQueryW(nullptr, 0, &h));
    if (s == ERROR_SUCCESS) q = reinterpret_cast<Query>(h);
    return s;
}

// English counter paths work whatever the display language of Windows.
std::uint32_t add_english_counter(Query q, std::string_view path, Counter& c) {
    PDH_HCOUNTER h = nullptr;
    auto w = win32::wide(path);
    auto s = std::uint32_t(::PdhAddEnglishCounterW(query_of(q), w.c_str(), 0, &h));
    if (s == ERROR_SUCCESS) c = reinterpret_cast<Counter>(h);
    return s;
}

// Rate counters compare two samples, so they have no valid value until the second collect.
std::uint32_t collect(Query q) { return std::uint32_t(::PdhCollectQueryData(query_of(q))); }

Reading formatted(Counter c, std::uint32_t format) {
    PDH_FMT_COUNTERVALUE v{};
    DWORD type = 0;
    auto s = std::uint32_t(::PdhGetFormattedCounterValue(counter_of(c), format, &type, &v));
    // The value is read from the double member of a union, so format has to ask for a double. On
    // failure it is 0.0 and the first field holds the code.
    return {s, std::uint32_t(v.CStatus), s == ERROR_SUCCESS ? v.doubleValue : 0.0};
}

// Asks for the size first, then for the data. The list is replaced only once both calls succeed;
// after an error it still holds its old items.
std::uint32_t formatted_array(Counter c, std::uint32_t format, std::vector<Item>& items) {
    DWORD size = 0, count = 0;
    auto s = std::uint32_t(::PdhGetFormattedCounterArrayW(counter_of(c), format, &size, &count, nullptr));
    // Success without a buffer means there were no items, which is reported as PDH_NO_DATA.
    if (s != std::uint32_t(PDH_MORE_DATA)) return s == ERROR_SUCCESS ? std::uint32_t(PDH_NO_DATA) : s;
    if (size == 0) return std::uint32_t(PDH_NO_DATA);
    // The size is in bytes and is rounded up: 100 bytes take 13 words.
    std::vector<std::uint64_t> buf((size + 7) / 8);  // whole 8-byte words: the items hold doubles
    auto* first = reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buf.data());
    s = std::uint32_t(::PdhGetFormattedCounterArrayW(counter_of(c), format, &size, &count, first));
    if (s != ERROR_SUCCESS) return s;
    // An upper bound on the records the buffer can hold, so the loop stays inside it whatever
    // count says.
    std::size_t room = buf.size() * 8 / sizeof(PDH_FMT_COUNTERVALUE_ITEM_W);
    items.clear();
    for (DWORD i = 0; i < count && i < room; ++i)
        items.push_back({std::uint32_t(first[i].FmtValue.CStatus), first[i].FmtValue.doubleValue});
    return 0;
}

}  // namespace os::pdh
