// The network and security checkup from plain facts: which adapter carries the connection, and the
// texts and verdicts of the connection, Wi-Fi, DNS and security rows.
#include <gtest/gtest.h>

#include "app/src/netsec/adapter.h"
#include "app/src/netsec/checkup.h"
#include "app/src/netsec/rows.h"

namespace {

using diag::CheckState;
using os::net::Adapter;
using os::net::DnsServer;

// Builds an adapter that choose_adapter accepts as it stands when the type is 6 or 71: status 1
// (up), one gateway and 1 Gbps both ways. Each test then spoils one property, so a rejection can
// have only that cause.
Adapter nic(std::string friendly, std::uint32_t type, std::uint32_t v4, std::uint32_t v6, bool gateway = true) {
    Adapter a;
    a.friendly = std::move(friendly);
    a.if_type = type;
    a.oper_status = 1;
    a.ipv4_metric = v4;
    a.ipv6_metric = v6;
    // With gateway false the list stays empty, which is how a network without a way out looks.
    if (gateway) a.gateways = {"192.168.1.1"};
    a.transmit_speed = a.receive_speed = 1'000'000'000;
    return a;
}

TEST(ActiveAdapter, LowestMetricWinsAndTiesGoToTheEarlierEntry) {
    struct Case {
        const char* what;
        std::vector<Adapter> list;
        std::optional<std::string> chosen;
    };
    // Metric 1 would beat the cable's 50, so this adapter can lose only through its status.
    auto down = nic("Down", 6, 1, 1);
    down.oper_status = 2;
    // The rank of an adapter is the lower of its two metrics. In the second case Second has
    // min(24, 90) = 24 and beats 25; in the third it has min(50, 10) = 10 and beats 30. Only a
    // strictly lower rank replaces the current choice, so list order settles ties. Excluded
    // adapters carry metric 1 here, to show that filtering comes before ranking.
    std::vector<Case> cases = {
        {"equal metrics", {nic("First", 6, 25, 25), nic("Second", 71, 25, 25)}, "First"},
        {"strictly lower replaces", {nic("First", 6, 25, 25), nic("Second", 71, 24, 90)}, "Second"},
        {"metric is min of v4 and v6", {nic("First", 6, 30, 30), nic("Second", 6, 50, 10)}, "Second"},
        {"tunnel and loopback never", {nic("VPN", 131, 1, 1), nic("Loop", 24, 1, 1), nic("Cable", 6, 50, 50)}, "Cable"},
        {"no gateway is skipped", {nic("NoGw", 6, 1, 1, false), nic("Cable", 6, 50, 50)}, "Cable"},
        {"not up is skipped", {down, nic("Cable", 6, 50, 50)}, "Cable"},
        {"none qualifies", {nic("VPN", 131, 1, 1)}, std::nullopt},
        {"empty list", {}, std::nullopt},
    };
    for (auto& c : cases) {
        auto a = netsec::choose_adapter(c.list);
        // Stops the test on a mismatch, so that c.chosen surely holds a name when it is
        // dereferenced below.
        ASSERT_EQ(a.has_value(), c.chosen.has_value()) << c.what;
        if (a) {
            EXPECT_EQ(a->name, *c.chosen) << c.what;
        }
    }
}

// Late sits at index 64, one past the limit, so nothing is chosen although it would qualify. Once
// index 63 qualifies with metric 9 it wins, even though Late has metric 1: entries past the limit
// don't compete either.
TEST(ActiveAdapter, OnlyTheFirst64EntriesAreExamined) {
    std::vector<Adapter> list(64, nic("Tunnel", 131, 1, 1));
    list.push_back(nic("Late", 6, 1, 1));
    EXPECT_FALSE(netsec::choose_adapter(list));
    list[63] = nic("Last examined", 6, 9, 9);
    EXPECT_EQ(netsec::choose_adapter(list)->name, "Last examined");
}

TEST(ActiveAdapter, DnsListSpeedAndKind) {
    auto a = nic("Ethernet", 6, 25, 25);
    // Each entry is address family, socket address length and text. Family 2 is IPv4 and needs 16
    // bytes, family 23 is IPv6 and needs 28; other families are skipped. The fec0 entry has the
    // right length but is dropped as well, since Windows fills in such site-local addresses when
    // no real server is set. The limit counts entries looked at, not kept: eight are examined and
    // four survive, in their original order.
    a.dns = {{2, 16, "192.168.1.1"}, {23, 28, "fec0:0:0:ffff::1"}, {23, 24, "2001:db8::1"},  // too short for v6
             {2, 8, "10.0.0.1"},                                                          // too short for v4
             {17, 16, "weird"}, {23, 28, "2606:4700:4700::1111"}, {2, 16, "1.1.1.1"}, {2, 16, "8.8.8.8"},
             {2, 16, "9.9.9.9"}};  // the 9th entry is not examined
    // The directions differ to show which one counts: the result is the receive side's 866.7 Mbps,
    // cut down to 866 rather than rounded to 867.
    a.transmit_speed = 2'500'000'000;
    a.receive_speed = 866'700'000;
    auto got = netsec::choose_adapter({a});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->dns, (std::vector<std::string>{"192.168.1.1", "2606:4700:4700::1111", "1.1.1.1", "8.8.8.8"}));
    EXPECT_EQ(got->mbps, 866u);
    EXPECT_EQ(got->kind, netsec::Kind::cable);

    // Only the type changes from here on, so the kind follows from if_type alone: 6 is cable, 71
    // is Wi-Fi and another accepted type is other.
    a.if_type = 71;
    EXPECT_EQ(netsec::choose_adapter({a})->kind, netsec::Kind::wifi);
    a.if_type = 243;  // a mobile broadband card
    EXPECT_EQ(netsec::choose_adapter({a})->kind, netsec::Kind::other);

    // Windows reports an unknown link speed with every bit set
    a.transmit_speed = a.receive_speed = ~0ull;
    // An unknown speed must become an empty value, or the row would show an absurd number.
    EXPECT_EQ(netsec::choose_adapter({a})->mbps, std::nullopt);
    // One unknown direction doesn't spoil the other: the known 100 Mbps is used.
    a.receive_speed = 100'000'000;
    EXPECT_EQ(netsec::choose_adapter({a})->mbps, 100u);
}

TEST(ConnectionRow, TextsAndVerdicts) {
    // The name matters only for Kind::other, whose text starts with it; cable and Wi-Fi rows use
    // fixed words.
    auto adapter = [](netsec::Kind k, std::optional<std::uint64_t> mbps, std::string name = "Ethernet") {
        return netsec::Adapter{name, {}, mbps, k};
    };
    using K = netsec::Kind;
    // The fix field only says whether the row carries advice; the exact advice for a slow cable is
    // checked after the loop.
    struct Case {
        std::optional<netsec::Adapter> a;
        std::string found;
        CheckState state;
        bool fix;
    };
    // A cable is judged slow from 1 to 999 Mbps and fine from 1000. Zero is not treated as slow,
    // and neither is a missing speed, which also leaves the number out of the text. From 1000 the
    // unit becomes Gbps without trailing zeros: 2500 gives 2.5, 10000 gives 10 and 2402 gives
    // 2.402. Wi-Fi gets a look verdict at whatever speed is listed here, while other kinds are
    // merely information.
    Case cases[] = {
        {std::nullopt, "No active internet connection found", CheckState::info, true},
        {adapter(K::cable, 100), "Cable, but the port is running at 100 Mbps", CheckState::look, true},
        {adapter(K::cable, 999), "Cable, but the port is running at 999 Mbps", CheckState::look, true},
        {adapter(K::cable, 1), "Cable, but the port is running at 1 Mbps", CheckState::look, true},
        {adapter(K::cable, 1000), "Cable at 1 Gbps", CheckState::ok, false},
        {adapter(K::cable, 2500), "Cable at 2.5 Gbps", CheckState::ok, false},
        {adapter(K::cable, 10000), "Cable at 10 Gbps", CheckState::ok, false},
        {adapter(K::cable, 0), "Cable at 0 Mbps", CheckState::ok, false},
        {adapter(K::cable, std::nullopt), "Cable", CheckState::ok, false},
        {adapter(K::wifi, 866), "Wi-Fi (866 Mbps link)", CheckState::look, true},
        {adapter(K::wifi, 2402), "Wi-Fi (2.402 Gbps link)", CheckState::look, true},
        {adapter(K::wifi, std::nullopt), "Wi-Fi", CheckState::look, true},
        {adapter(K::other, 150, "Cellular"), "Cellular (150 Mbps)", CheckState::info, false},
        {adapter(K::other, std::nullopt, "Cellular"), "Cellular", CheckState::info, false},
    };
    for (auto& c : cases) {
        auto row = netsec::connection_row(c.a);
        EXPECT_EQ(row.id, "net");
        EXPECT_EQ(row.name, "Connection");
        EXPECT_EQ(row.found, c.found);
        EXPECT_EQ(row.state, c.state) << c.found;
        EXPECT_EQ(!row.fix.empty(), c.fix) << c.found;
        EXPECT_EQ(row.open, std::nullopt);
    }
    // The explanation changes with the verdict too: a slow port is told what cables can do, a good
    // one why a cable helps.
    auto slow = netsec::connection_row(adapter(K::cable, 100));
    EXPECT_EQ(slow.fix, "Try another cable (Cat 5e or newer) and push both ends in until they click.");
    EXPECT_TRUE(slow.why.starts_with("Most cables and ports today can do 1 Gbps."));
    EXPECT_TRUE(netsec::connection_row(adapter(K::cable, 1000)).why.starts_with("A cable gives the steadiest ping."));
}

// The frequency decides when it lies in a known band; otherwise the channel does. So 4,900,000 kHz
// with channel 1 is 5 GHz, but 5,901,000 kHz fits no band and channel 6 makes it 2.4 GHz.
TEST(WifiRow, BandByFrequencyThenChannel) {
    struct Case {
        std::uint32_t khz, channel;
        std::string_view band;
    };
    // Limits work in whole MHz with the fraction cut off, so 2,500,999 kHz still counts as 2500
    // MHz, while 2,501,000 is outside. The same holds at 5900 and 7125 MHz. Channels 1 to 14 mean
    // 2.4 GHz and 32 to 177 mean 5 GHz; the neighbours 0, 15, 31 and 178 give no band. No channel
    // maps to 6 GHz here, because its numbers overlap with the other bands.
    Case cases[] = {
        {2'399'999, 0, "Band unknown"}, {2'400'000, 0, "2.4 GHz"}, {2'500'999, 0, "2.4 GHz"},
        {2'501'000, 36, "5 GHz"},       {2'501'000, 0, "Band unknown"}, {4'900'000, 1, "5 GHz"},
        {5'900'999, 0, "5 GHz"},        {5'901'000, 6, "2.4 GHz"},      {5'925'000, 0, "6 GHz"},
        {7'125'999, 0, "6 GHz"},        {7'126'000, 0, "Band unknown"}, {0, 1, "2.4 GHz"},
        {0, 14, "2.4 GHz"},             {0, 15, "Band unknown"},        {0, 31, "Band unknown"},
        {0, 32, "5 GHz"},               {0, 177, "5 GHz"},              {0, 178, "Band unknown"},
    };
    for (auto& c : cases) EXPECT_EQ(netsec::band(c.khz, c.channel).text, c.band) << c.khz << " " << c.channel;
    // The crowded flag marks 2.4 GHz, where a change of band is worth advising.
    EXPECT_TRUE(netsec::band(2'412'000, 0).crowded);
    EXPECT_FALSE(netsec::band(5'180'000, 0).crowded);
}

TEST(WifiRow, FoundAndVerdict) {
    namespace phy = os::wlan::phy;
    // Advice for the 2.4 GHz band.
    const std::string F1 =
        "Join your router's 5 GHz or 6 GHz network. If it uses one name for all bands, move closer, or give 5 GHz its "
        "own name in the router settings.";
    // Advice for a signal below 60%. When both problems apply, the two texts are joined with a
    // space, band first.
    const std::string F2 =
        "Move the PC and router closer, with fewer walls between them, or use a cable. A mesh point near the PC also "
        "helps.";
    struct Case {
        os::wlan::Link link;
        std::string found;
        CheckState state;
        std::string fix;
    };
    // A link holds standard, signal percent, rate in kbps, channel and frequency in kHz. The
    // signal has steps at 60 and 80: 59 is a look, 60 is ok with a remark about cables, 80 needs
    // no remark. Rates are cut to whole Mbps, so 866,700 shows 866, and 999 kbps becomes 0 and is
    // left out. A signal of 130 is capped at 100, and a standard without a name here is omitted.
    // An unknown band alone does not lower the verdict.
    Case cases[] = {
        {{phy::ht, 45, 144'000, 6, 2'437'000}, "2.4 GHz, signal 45%, Wi-Fi 4 (144 Mbps link)", CheckState::look,
         F1 + " " + F2},
        {{phy::erp, 60, 54'000, 1, 0}, "2.4 GHz, signal 60%, an old Wi-Fi standard (54 Mbps link)", CheckState::look, F1},
        {{phy::vht, 59, 866'700, 36, 5'180'000}, "5 GHz, signal 59%, Wi-Fi 5 (866 Mbps link)", CheckState::look, F2},
        {{phy::he, 60, 1'201'000, 36, 5'180'000}, "5 GHz, signal 60%, Wi-Fi 6 (1201 Mbps link)", CheckState::ok,
         "Fine for games. A cable is still steadier."},
        {{phy::eht, 80, 2'882'000, 37, 5'975'000}, "6 GHz, signal 80%, Wi-Fi 7 (2882 Mbps link)", CheckState::ok, ""},
        {{phy::he, 100, 999, 36, 5'180'000}, "5 GHz, signal 100%, Wi-Fi 6", CheckState::ok, ""},
        {{phy::dmg, 130, 1000, 0, 0}, "Band unknown, signal 100% (1 Mbps link)", CheckState::ok, ""},
        {{0, 70, 0, 0, 0}, "Band unknown, signal 70%", CheckState::ok, "Fine for games. A cable is still steadier."},
    };
    for (auto& c : cases) {
        auto row = netsec::wifi_row(c.link);
        EXPECT_EQ(row.id, "wifi");
        EXPECT_EQ(row.name, "Wi-Fi band and signal");
        EXPECT_EQ(row.found, c.found);
        EXPECT_EQ(row.state, c.state) << c.found;
        EXPECT_EQ(row.fix, c.fix) << c.found;
        EXPECT_EQ(row.open, std::nullopt);
    }
}

TEST(DnsRow, PrivateAddresses) {
    struct Case {
        const char* addr;
        bool priv;
    };
    Case cases[] = {
        {"192.168.1.1", true},   {"192.169.1.1", false},   {"10.0.0.1", true},        {"100.64.0.1", false},
        {"172.15.0.1", false},   {"172.16.0.1", true},     {"172.20.0.1", true},      {"172.31.255.254", true},
        {"172.32.0.1", false},   {"172.217.16.1", false},  {"fe80::1", true},         {"FE80::1", true},
        {"fd00::1", true},       {"fc12:3456::1", true},   {"fd::1", false},          {"fdab::1", true},
        {"fe90::1", false},      {"2001:db8::53", false},  {"1.1.1.1", false},        {"1721.6.0.1", false},
    };
    for (auto& c : cases) EXPECT_EQ(netsec::is_private(c.addr), c.priv) << c.addr;
}

TEST(DnsRow, Situations) {
    const std::string F4 =
        "Optional: set Cloudflare (1.1.1.1) or Quad9 (9.9.9.9) in your router or in Windows network settings.";
    struct Case {
        std::vector<std::string> dns;
        std::string found;
        std::string fix;
        std::optional<std::string_view> open;
    };
    // The provider is sought among all the servers, but the text lists just the first two:
    // 2620:fe::fe is third, names Quad9 and stays hidden. With OpenDNS before Google, the earlier
    // one names the row. Without a known provider, a list of private addresses only means the
    // router, and one public address among them means the internet provider. A known provider
    // needs neither advice nor a settings link.
    Case cases[] = {
        {{"192.168.1.1", "1.1.1.1"}, "Cloudflare (192.168.1.1, 1.1.1.1)", "", std::nullopt},
        {{"192.168.1.1", "10.0.0.1", "2620:fe::fe"}, "Quad9 (192.168.1.1, 10.0.0.1)", "", std::nullopt},
        {{"2001:4860:4860::8844"}, "Google (2001:4860:4860::8844)", "", std::nullopt},
        {{"208.67.220.220", "8.8.8.8"}, "OpenDNS (208.67.220.220, 8.8.8.8)", "", std::nullopt},
        {{"172.20.0.1"}, "Your router (it passes lookups on to your internet provider)", F4, "net"},
        {{"192.168.178.1", "fd00::2"}, "Your router (it passes lookups on to your internet provider)", F4, "net"},
        {{"172.64.0.1"}, "Your internet provider (172.64.0.1)", F4, "net"},
        {{"192.168.1.1", "203.0.113.5", "198.51.100.7"}, "Your internet provider (192.168.1.1, 203.0.113.5)", F4, "net"},
        {{}, "None found", F4, "net"},
    };
    for (auto& c : cases) {
        auto row = netsec::dns_row(c.dns);
        EXPECT_EQ(row.id, "dns");
        // The choice of DNS is never a problem to solve, not even when no server was found.
        EXPECT_EQ(row.state, CheckState::info);
        EXPECT_EQ(row.found, c.found);
        EXPECT_EQ(row.fix, c.fix) << c.found;
        EXPECT_EQ(row.open, c.open) << c.found;
    }
    // Two Cloudflare addresses give the name once.
    EXPECT_EQ(netsec::dns_providers({"1.1.1.2", "1.0.0.1"}), "Cloudflare");
    EXPECT_EQ(netsec::dns_providers({"2606:4700:4700::1112"}), std::nullopt);  // exact text only
}

// Reduces rows to their ids, so one comparison covers which rows are present and in what order.
std::vector<std::string> ids(const std::vector<diag::Check>& rows) {
    std::vector<std::string> out;
    for (auto& r : rows) out.emplace_back(r.id);
    return out;
}

TEST(SecurityRows, EachSourceAndItsMissingCase) {
    // Nothing is set, as when each source failed to answer. Rows whose absence means nothing
    // certain vanish; the three left read a missing value as off, which for rdp is the good state.
    netsec::SecurityFacts none;
    auto rows = netsec::security_rows(none);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"tpm", "hvci", "rdp"}));
    EXPECT_EQ(rows[0].found, "Not found, or off");
    EXPECT_EQ(rows[1].found, "Off");
    EXPECT_EQ(rows[1].open, "security");
    EXPECT_EQ(rows[2].found, "Off");
    EXPECT_EQ(rows[2].state, CheckState::ok);

    // The values go in by position, so this line depends on the declared order of the fields. With
    // each fact present, all nine rows appear.
    netsec::SecurityFacts all{0u, 0u, 0u, 1u, 2u, 1u, 1u, 1u, 3u};
    rows = netsec::security_rows(all);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"av", "fw", "wu", "uac", "tpm", "boot", "hvci", "rdp", "smb1"}));

    struct Case {
        netsec::SecurityFacts f;
        std::string id, found;
        CheckState state;
        std::optional<std::string_view> open;
    };
    // Sets a single fact and leaves the rest missing, so the row under test depends on that fact
    // alone.
    auto with = [](auto edit) {
        netsec::SecurityFacts f;
        edit(f);
        return f;
    };
    // Several numbers are easy to misread. deny_rdp is a refusal, so 0 means remote sign-in is on.
    // Any non-zero uac value counts as on, for example 5, while secure_boot is on only at 1 in
    // these cases and 2 reads as off. Memory integrity (hvci) stays information either way and
    // keeps its link even when on.
    Case cases[] = {
        {with([](auto& f) { f.antivirus = 0; }), "av", "On and up to date", CheckState::ok, std::nullopt},
        {with([](auto& f) { f.antivirus = 3; }), "av", "Snoozed", CheckState::look, "security"},
        {with([](auto& f) { f.antivirus = 1; }), "av", "Off or out of date", CheckState::look, "security"},
        {with([](auto& f) { f.firewall = 0; }), "fw", "On", CheckState::ok, std::nullopt},
        {with([](auto& f) { f.firewall = 2; }), "fw", "Off", CheckState::look, "security"},
        {with([](auto& f) { f.updates = 0; }), "wu", "Automatic updates on", CheckState::ok, std::nullopt},
        {with([](auto& f) { f.updates = 3; }), "wu", "Updates are off or paused", CheckState::look, "update"},
        {with([](auto& f) { f.uac = 5; }), "uac", "On", CheckState::ok, std::nullopt},
        {with([](auto& f) { f.uac = 0; }), "uac", "Off: any app can change your system silently", CheckState::look,
         std::nullopt},
        {with([](auto& f) { f.tpm = 2; }), "tpm", "On (version 2.0)", CheckState::ok, std::nullopt},
        {with([](auto& f) { f.tpm = 1; }), "tpm", "Version 1.2 only", CheckState::info, std::nullopt},
        {with([](auto& f) { f.tpm = 3; }), "tpm", "Not found, or off", CheckState::info, std::nullopt},
        {with([](auto& f) { f.secure_boot = 1; }), "boot", "On", CheckState::ok, std::nullopt},
        {with([](auto& f) { f.secure_boot = 0; }), "boot", "Off", CheckState::info, std::nullopt},
        {with([](auto& f) { f.secure_boot = 2; }), "boot", "Off", CheckState::info, std::nullopt},
        {with([](auto& f) { f.hvci = 1; }), "hvci", "On", CheckState::info, "security"},
        {with([](auto& f) { f.hvci = 2; }), "hvci", "Off", CheckState::info, "security"},
        {with([](auto& f) { f.deny_rdp = 0; }), "rdp", "On: other PCs can ask to sign in", CheckState::look, "rdp"},
        {with([](auto& f) { f.deny_rdp = 1; }), "rdp", "Off", CheckState::ok, std::nullopt},
        {with([](auto& f) { f.smb1_start = 3; }), "smb1", "On", CheckState::look, std::nullopt},
    };
    for (auto& c : cases) {
        auto rows = netsec::security_rows(c.f);
        // The fixed rows are in the result as well, so the row is looked up by id rather than by
        // position.
        auto it = std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.id == c.id; });
        ASSERT_NE(it, rows.end()) << c.id << " " << c.found;
        EXPECT_EQ(it->found, c.found) << c.id;
        EXPECT_EQ(it->state, c.state) << c.id << " " << c.found;
        EXPECT_EQ(it->open, c.open) << c.id << " " << c.found;
        // Advice is missing exactly when the verdict is ok; information rows carry some too.
        EXPECT_EQ(it->fix.empty(), c.state == CheckState::ok) << c.id << " " << c.found;
    }
    // SMB1 disabled (4) or missing: no row
    EXPECT_EQ(ids(netsec::security_rows(with([](auto& f) { f.smb1_start = 4; }))).size(), 3u);
    // With no antivirus, firewall, update or uac fact, the tpm row comes first, hence index 0.
    auto tpm1 = netsec::security_rows(with([](auto& f) { f.tpm = 1; }))[0];
    EXPECT_EQ(tpm1.fix, "Turn on fTPM (AMD) or PTT (Intel) in your BIOS. It is usually under Security or Advanced.");
}

TEST(NetsecAnswer, KeysInOrderAndRowsAsChecks) {
    // Filled by hand, so the expected JSON doesn't depend on the machine.
    netsec::Checkup c;
    c.net.push_back(netsec::connection_row(std::nullopt));
    // Empty facts still give the three fixed rows, which is the size checked below.
    c.sec = netsec::security_rows({});
    c.wifi = true;
    auto j = netsec::to_json(c);
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"net", "sec", "wifi"}));
    EXPECT_EQ(j["net"][0]["id"], "net");
    EXPECT_EQ(j["net"][0]["open"], nullptr);
    EXPECT_EQ(j["sec"].size(), 3u);
    EXPECT_EQ(j["wifi"], true);
}

// On either platform the checkup answers, whatever this machine lacks (no Wi-Fi service, no Security
// Center, no TPM): the connection row and the three rows that are always there.
TEST(NetsecAnswer, CheckupAlwaysAnswersItsFixedRows) {
    // This reads the real machine, so only ids are compared; texts and verdicts differ between
    // computers.
    auto c = netsec::checkup();
    // Must hold before the first row is read below.
    ASSERT_FALSE(c.net.empty());
    EXPECT_EQ(c.net[0].id, "net");
    auto sec = ids(c.sec);
    for (auto* id : {"tpm", "hvci", "rdp"}) EXPECT_NE(std::find(sec.begin(), sec.end(), id), sec.end()) << id;
}

}  // namespace
