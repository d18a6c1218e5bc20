// The adapter list and interface counters, on the simulated PC and on Windows (under Wine): the calls
// answer, and the flags skip what they say they skip.
#include <gtest/gtest.h>

#include "platform/os/netif.h"

namespace {

TEST(Netif, AdapterListHonoursTheFlags) {
    auto all = os::net::adapters(0x80);  // include gateways
    ASSERT_TRUE(all) << all.error().text();
    auto plain = os::net::adapters(0x8);  // skip DNS servers, no gateways
    ASSERT_TRUE(plain) << plain.error().text();
    ASSERT_EQ(plain->size(), all->size());
    for (auto& a : *plain) {
        EXPECT_TRUE(a.dns.empty()) << a.friendly;
        EXPECT_TRUE(a.gateways.empty()) << a.friendly;
    }
    for (auto& a : *all) {
        EXPECT_FALSE(a.name.empty());
        for (auto& d : a.dns) {
            // a text only for an address of its family's full length
            bool whole = (d.family == 2 && d.length >= 16) || (d.family == 23 && d.length >= 28);
            EXPECT_EQ(!d.text.empty(), whole) << d.text;
        }
    }
}

TEST(Netif, InterfaceTable) {
    auto rows = os::net::if_table();
    ASSERT_TRUE(rows) << rows.error().text();
    EXPECT_FALSE(rows->empty());
}

}  // namespace
