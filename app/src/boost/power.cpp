/*
 * Lists, switches, copies and deletes Windows power plans, and converts their GUIDs between text
 * and the byte order Windows uses. Callers deal in text only; parse_guid checks each text before
 * it reaches a system call, and guid_text makes the lower-case form given back. Calls that change
 * something report a step to core::ahead before their status is examined, so a failed call reports
 * one too.
 */
#include "app/src/boost/power.h"

#include <sodium.h>

#include <cstdio>

#include "app/src/core/write_ahead.h"
#include "platform/os/power.h"

namespace boost {

std::string guid_text(const Guid& g) {
    char buf[37];
    // The first three groups are stored little-endian, so their bytes are printed in reverse; the
    // last eight go in order. The buffer holds 36 characters and the closing zero.
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", g[3], g[2],
                  g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    return buf;
}

// Takes exactly the 36-character form without braces, with hex digits in either case.
std::optional<Guid> parse_guid(std::string_view t) {
    if (t.size() != 36) return std::nullopt;
    std::array<std::uint8_t, 16> b{};  // in text order
    int n = 0;
    for (std::size_t i = 0; i < 36; ++i) {
        char c = t[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
            continue;
        }
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return std::nullopt;
        // An even digit sets the high half of a byte, an odd one fills the low half: "a1" gives
        // 0xa0, then 0xa1.
        b[n / 2] = std::uint8_t(n % 2 ? b[n / 2] | d : d << 4);
        ++n;
    }
    // Undoes the swap made in guid_text, so a parsed text prints the same again in lower case.
    return Guid{b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
}

std::vector<std::string> plans() {
    std::vector<std::string> out;
    // Indexes run from 0 until the first one that gives no plan, with 64 as the upper bound.
    for (std::uint32_t i = 0; i < 64; ++i) {
        auto g = os::power::enumerate_scheme(i);
        if (!g) break;
        out.push_back(guid_text(*g));
    }
    return out;
}

std::optional<std::string> active_plan() {
    auto g = os::power::active_scheme();
    if (!g) return std::nullopt;
    return guid_text(*g);
}

std::expected<void, std::string> set_plan(std::string_view guid) {
    auto g = parse_guid(guid);
    if (!g) return std::unexpected(std::string("Unknown power plan"));
    auto st = os::power::set_active_scheme(*g);
    core::ahead::step("write");
    if (st) return std::unexpected("Windows would not switch the power plan (error " + std::to_string(st) + ").");
    return {};
}

std::expected<void, std::string> delete_plan(std::string_view guid) {
    auto g = parse_guid(guid);
    // compared as GUIDs, so no spelling of Windows' own plans gets through
    for (auto own : {plan_balanced, plan_high, plan_ultimate, plan_saver})
        if ((g && *g == *parse_guid(own)) || guid == own) return std::unexpected(std::string("That plan belongs to Windows."));
    if (!g) return std::unexpected(std::string("Unknown power plan"));
    auto st = os::power::delete_scheme(*g);
    core::ahead::step("write");
    if (st) return std::unexpected("Windows would not remove the power plan (error " + std::to_string(st) + ").");
    return {};
}

std::string new_plan_guid() {
    // libsodium must be initialised before its random bytes are used; the static makes that happen
    // once, even with several threads.
    static const int once = sodium_init();
    (void)once;
    Guid g{};
    randombytes_buf(g.data(), g.size());
    // Keeps the low nibble and forces the high one: 0xB7 becomes 0x47, so the third group of the
    // text starts with 4.
    g[7] = std::uint8_t((g[7] & 0x0F) | 0x40);  // Data3's high nibble (stored little-endian): version 4
    g[8] = std::uint8_t((g[8] & 0x3F) | 0x80);  // the variant
    return guid_text(g);
}

bool duplicate_plan(std::string_view guid, std::string_view copy, std::uint32_t* status) {
    auto g = parse_guid(guid);
    auto c = parse_guid(copy);
    if (!g || !c) {
        // 87 is Windows' own code for an invalid parameter, so callers see a bad GUID as they
        // would a system error. Nothing has been copied at this point.
        if (status) *status = 87;
        return false;
    }
    auto st = os::power::duplicate_scheme(*g, *c);
    core::ahead::step("write");
    if (status) *status = st;
    return st == 0;
}

}  // namespace boost
