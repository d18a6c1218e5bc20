// Game-server pings: where each game's targets come from, Steam's relay list (parsing hostile input,
// fetching, caching), probing by echo or TCP, batching and the tiered order. Every answer comes from the
// fake system: nothing leaves the machine.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "app/src/net/commands.h"
#include "app/src/net/echo.h"
#include "app/src/net/servers.h"
#include "app/tests/net_fakes.h"
#include "platform/tests/support/testing.h"

namespace {

using namespace std::chrono_literals;
using net::Server;
using net::ServerTarget;

// Hands out the text as it stands, not parsed JSON, so that the tests below can serve it as a
// response body or cut it short.
std::string relay_fixture() { return testing_support::fixture("app/tests/data/sdr_config.json"); }

// The list is checked as a whole, so a relay region that is wrongly kept or wrongly dropped shows
// up as a shifted name, not only as a different count.
TEST(SteamRelays, ParsesTheFixtureSkippingWhatIsUnusableAndSortsByName) {
    // The ordered type keeps the keys as the fixture has them. The two entries named "Twin"
    // compare equal, so their order in the result can only come from the order in the document.
    auto j = nlohmann::ordered_json::parse(relay_fixture());
    auto list = net::steam_relays(j);
    std::vector<std::string> names, labels;
    for (auto& t : list) {
        names.push_back(t.name);
        labels.push_back(t.label);
        EXPECT_EQ(t.icmp_host, t.label.substr(12, t.label.find(' ', 12) - 12));
        // Relays have no TCP address to fall back on, so a relay that drops echoes ends up as a
        // "ping" row with 100% loss.
        EXPECT_EQ(t.tcp_host, std::nullopt);
    }
    // The order is by bytes, not by a language's rules: capitals come before small letters, so
    // "blank" follows "Twin". "Sao Tome" comes before "São Paulo" because "a" is 0x61 while the
    // UTF-8 form of "ã" starts with 0xC3. Regions without a usable description appear under their
    // code, such as "lim".
    EXPECT_EQ(names, (std::vector<std::string>{"Ams", "Amsterdam (Netherlands)", std::string(79, 'D'),
                                               "Frankfurt (Germany)", "Sao Tome", "São Paulo (Brazil)", "Twin", "Twin",
                                               "blank", "lim", "long", "numdesc"}));
    // the first relay whose ipv4 parses completely; ties keep the list's order
    EXPECT_EQ(labels[1], "Valve relay 192.0.2.11 (ams)");
    EXPECT_EQ(labels[6], "Valve relay 203.0.113.32 (tw1)");
    EXPECT_EQ(labels[7], "Valve relay 203.0.113.33 (tw2)");
    EXPECT_EQ(labels[9], "Valve relay 198.51.100.20 (lim)");
}

// Each body is valid JSON, so the parser accepts it and steam_relays itself has to cope with the
// wrong type or missing key. The address "1.2.3" has three parts, which leaves its region with
// nothing to ping. The last body holds a good address, but one level too deep: "pops" counts only
// at the top.
TEST(SteamRelays, WrongShapesGiveNoTargets) {
    const char* bodies[] = {
        "[]",
        "{}",
        R"({"pops": []})",
        R"({"pops": "fra"})",
        R"({"pops": {}})",
        R"({"pops": {"fra": {"desc": "Frankfurt", "relays": [{"ipv4": "1.2.3"}]}}})",
        R"({"response": {"pops": {"fra": {"relays": [{"ipv4": "192.0.2.1"}]}}}})",
    };
    for (auto* b : bodies) EXPECT_TRUE(net::steam_relays(nlohmann::ordered_json::parse(b)).empty()) << b;
}

// A session that answers the relay call from a script, counting the calls.
struct RelayServer {
    // Read anew at each request, so a test can change the answer after attach and have the next
    // fetch see it.
    fake::Response::Script script;
    int calls = 0;
    // The route keeps a pointer to this object. The server must therefore stay where it is,
    // neither moved nor destroyed, for as long as the fake system may still open a request.
    void attach(fake::Net& sys) {
        sys.route = [this](const os::http::Target&, std::string_view, std::string_view) {
            ++calls;
            return std::make_unique<fake::Response>(script);
        };
    }
};

// Two messages split the failures. A request that fails on the way, has a status such as 404 or is
// too long gives the "could not be loaded" text. A body that arrives in full but yields no targets
// gives the "came back empty" text, whether it is broken JSON or merely useless.
TEST(RelayTargets, FetchErrors) {
    const std::string cannot = "Steam's relay list could not be loaded. Check your connection and try again.";
    const std::string empty = "Steam's relay list came back empty. Try again in a minute.";
    // The brackets balance, so the syntax is no reason to refuse this text. What it tries is the
    // depth: code that calls itself once per level could run out of stack at 100,000 levels, and
    // that would end the program instead of giving an error.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The same trial behind keys the reader does look for, so the nesting sits where a list of
    // relays is expected.
    std::string deep_pops = R"({"pops": {"fra": {"relays": )" + std::string(5000, '[') + std::string(5000, ']') + "}}}";
    struct Case {
        const char* what;
        fake::Response::Script script;
        std::string error;
    };
    // A script gives the status, the body and then three switches: send fails, no response, read
    // fails. The 404 case and the three switched ones carry the good fixture, so only the failure
    // itself can cause the error. The two blank bodies mark the size limit: exactly RELAY_LIST_MAX
    // bytes are still read and found empty, one byte more is refused.
    Case cases[] = {
        {"404", {404, relay_fixture()}, cannot},
        {"send fails", {200, relay_fixture(), true}, cannot},
        {"no response", {200, relay_fixture(), false, true}, cannot},
        {"read fails", {200, relay_fixture(), false, false, true}, cannot},
        {"4 MiB + 1", {200, std::string(net::RELAY_LIST_MAX + 1, ' ')}, cannot},
        {"4 MiB of blanks", {200, std::string(net::RELAY_LIST_MAX, ' ')}, empty},
        {"not JSON", {200, "<html>busy</html>"}, empty},
        {"cut short", {200, relay_fixture().substr(0, 400)}, empty},
        {"not UTF-8", {200, "{\"pops\": {\"fra\": {\"desc\": \"\xff\", \"relays\": [{\"ipv4\": \"192.0.2.1\"}]}}}"}, empty},
        {"deeply nested", {200, deep}, empty},
        {"deeply nested relays", {200, deep_pops}, empty},
    };
    for (auto& c : cases) {
        // A new system, server and cache for each case, so that a count of 2 comes from this
        // case's two calls alone.
        fake::Net sys;
        RelayServer server{c.script};
        server.attach(sys);
        net::RelayCache cache;
        auto r = net::relay_targets(sys, cache, 730);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
        // nothing was cached: the next call asks again
        (void)net::relay_targets(sys, cache, 730);
        EXPECT_EQ(server.calls, 2) << c.what;
    }
    fake::Net offline;  // no HTTP session at all
    net::RelayCache cache;
    EXPECT_EQ(net::relay_targets(offline, cache, 730).error(), cannot);
}

// Comparing the whole list of opened requests checks the address and also that one call makes
// exactly one request. The application number given to relay_targets has to reach the query
// unchanged.
TEST(RelayTargets, AsksSteamsApiForTheApplication) {
    fake::Net sys;
    RelayServer server{{200, relay_fixture()}};
    server.attach(sys);
    net::RelayCache cache;
    ASSERT_TRUE(net::relay_targets(sys, cache, 1422450));
    EXPECT_EQ(sys.opened,
              std::vector<std::string>{"GET https://api.steampowered.com:443/ISteamApps/GetSDRConfig/v1/?appid=1422450"});
}

TEST(RelayTargets, CachedForUpTo3599SecondsPerApplication) {
    fake::Net sys;
    RelayServer server{{200, relay_fixture()}};
    server.attach(sys);
    net::RelayCache cache;
    auto t0 = sys.now();
    // Sets the clock to a point counted from t0, not a step further from the last one, so the
    // times below can be read as ages of the first list.
    auto at = [&](net::Clock::duration s) { sys.t = t0 + s; };
    ASSERT_TRUE(net::relay_targets(sys, cache, 730));
    at(3599s);
    ASSERT_TRUE(net::relay_targets(sys, cache, 730));
    // Still a hit one millisecond before the full hour: after three calls, only the first has gone
    // out to fetch.
    at(3599s + 999ms);
    ASSERT_TRUE(net::relay_targets(sys, cache, 730));
    EXPECT_EQ(server.calls, 1);
    // At exactly 3600 s the list is too old and is fetched again, which restarts its age from
    // here.
    at(3600s);
    ASSERT_TRUE(net::relay_targets(sys, cache, 730));
    EXPECT_EQ(server.calls, 2);

    // another game replaces the one cached list
    at(3610s);
    ASSERT_TRUE(net::relay_targets(sys, cache, 570));
    at(3620s);
    ASSERT_TRUE(net::relay_targets(sys, cache, 730));
    // Both calls had to fetch, 2 + 2 = 4. The list for 570 pushed out the one for 730, so going
    // back to 730 ten seconds later found nothing to reuse, although its own list was only 20 s
    // old.
    EXPECT_EQ(server.calls, 4);

    // a failed fetch leaves the cache as it was
    server.script = {503, ""};
    at(3630s);
    // Asks for 570 while the cache holds 730, so a fetch must take place and meets the 503.
    EXPECT_FALSE(net::relay_targets(sys, cache, 570));
    EXPECT_EQ(server.calls, 5);
    at(3640s);
    // Served from the list fetched at 3620 s, now 20 s old. If the failed fetch had cleared or
    // replaced the entry, this call would go out, meet the 503 as well and fail.
    ASSERT_TRUE(net::relay_targets(sys, cache, 730));
    EXPECT_EQ(server.calls, 5);
}

// Pins which source each kind of game uses and the contents of the fixed tables. The tests of
// whole games further down lean on these sizes and names.
TEST(Sources, ByGameId) {
    using net::Source;
    struct Case {
        const char* id;
        Source source;
        std::uint32_t app;
    };
    // The application number means something only for Steam games, where it picks the relay list.
    // The other sources leave it at 0.
    Case cases[] = {{"cs2", Source::steam, 730},          {"dota2", Source::steam, 570},
                    {"deadlock", Source::steam, 1422450}, {"fortnite", Source::publisher, 0},
                    {"valorant", Source::riot_valorant, 0}, {"lol", Source::riot_lol, 0},
                    {"apex", Source::cloud, 0},           {"warthunder", Source::cloud, 0}};
    for (auto& c : cases) {
        auto s = net::server_source(c.id);
        EXPECT_EQ(s.source, c.source) << c.id;
        EXPECT_EQ(s.app, c.app) << c.id;
    }
    // A game's answer has one row per target, so these sizes come back as list lengths: 16 rows
    // for Fortnite and 17 for Valorant.
    EXPECT_EQ(net::table_targets(Source::publisher).size(), 16u);
    EXPECT_EQ(net::table_targets(Source::riot_valorant).size(), 17u);
    EXPECT_EQ(net::table_targets(Source::riot_lol).size(), 9u);
    EXPECT_EQ(net::table_targets(Source::cloud).size(), 25u);

    auto v = net::table_targets(Source::riot_valorant)[0];
    EXPECT_EQ(v.name, "NA: Virginia");
    EXPECT_EQ(v.label, "Amazon cloud, us-east-1");
    // With no echo host, probe goes straight to TCP for these regions.
    EXPECT_EQ(v.icmp_host, std::nullopt);
    EXPECT_EQ(v.tcp_host, net::cloud_endpoint("us-east-1"));

    std::set<std::string> hosts;
    for (auto& t : net::table_targets(Source::publisher)) {
        // The label is compared with the optional itself, so a row without an echo host fails here
        // too.
        EXPECT_EQ(t.label, t.icmp_host);
        hosts.insert(*t.icmp_host);
        // These two regions have no TCP address. The Fortnite test relies on it: with echoes
        // blocked they are the rows that cannot be timed.
        EXPECT_EQ(t.tcp_host.has_value(), t.name != "NA: Iowa" && t.name != "NA: Texas") << t.name;
    }
    // A set drops repeats, so 16 hosts from 16 rows means that no host is listed twice.
    EXPECT_EQ(hosts.size(), 16u);

    EXPECT_EQ(net::source_text(Source::steam, "Dota 2"),
              "Valve's own relays, from the list Steam publishes. Dota 2 traffic goes through these, so this is the "
              "ping the game sees.");
    EXPECT_EQ(net::source_text(Source::riot_lol, "League of Legends"),
              "Riot runs League of Legends on Amazon's cloud. These are the Amazon regions in or nearest the same "
              "cities, so the ping is about the same as to the game's servers there.");
    EXPECT_EQ(net::source_text(Source::cloud, "Rust"),
              "Rust does not publish ping addresses. These are Amazon cloud regions. Most big online games have "
              "servers in these same cities, so your ping here is about the same as to the game's servers there.");
}

// Runs probe through each way a target can answer or fail. Echoes are tried first if their host
// resolves. TCP is used when no echo came back or could be sent, provided that its own host
// resolves.
TEST(Probe, EchoesFirstThenTcpThenNothing) {
    // Two different addresses, so that a connection made to the echo host would show in the list
    // of dialled addresses.
    const auto relay = net::ipv4(192, 0, 2, 10), cloud = net::ipv4(198, 51, 100, 5);
    ServerTarget both{"Region", "Label", "ping.example", "db.example"};
    struct Case {
        const char* what;
        ServerTarget target;
        std::function<os::icmp::Reply(std::uint32_t)> echo;
        // Gives the connect time in microseconds, or nothing for a connection that failed.
        std::function<std::optional<std::uint64_t>(std::uint32_t, std::uint16_t)> tcp;
        // The last field names the method the figures belong to, even when nothing answered:
        // "ping" with 100% loss means echoes were lost and there was no TCP host, "tcp" with 100%
        // that connections failed. "none" means that no host could be tried.
        Server want;
    };
    auto echo_ms = [](std::uint32_t ms) { return [ms](std::uint32_t) { return fake::reply(ms); }; };
    auto blocked = [](std::uint32_t) { return fake::lost(); };
    // Lives outside the cases because the functions made by tcp_us refer to it. It picks the next
    // answer and has to return to 0 before each case.
    int attempt = 0;
    // The answers are used in turn and start over at the end, so a list of one serves all five
    // attempts. The list is held by value, as the parameter is gone by the time the function runs.
    auto tcp_us = [&](std::vector<std::optional<std::uint64_t>> us) {
        return [&attempt, us](std::uint32_t, std::uint16_t) { return us[attempt++ % us.size()]; };
    };
    // The second case in numbers: 1499, 1500, 400 and 2500 µs become 1, 2, 1 (raised from 0) and 3
    // ms. Their mean is 7 / 4, cut to 1. The steps between neighbouring answers are 1, 1 and 2, so
    // jitter is 4 / 3, cut to 1. One attempt of five failed, hence 20% loss.
    Case cases[] = {
        {"echo answers", both, echo_ms(30), tcp_us({1000}), {"Region", "Label", 30, 0, 0, "ping"}},
        {"echo blocked: tcp, microseconds rounded half up, at least 1 ms", both, blocked,
         tcp_us({1499, 1500, 400, std::nullopt, 2500}), {"Region", "Label", 1, 1, 20, "tcp"}},
        {"echo blocked, no tcp host", {"R", "L", "ping.example", std::nullopt}, blocked, tcp_us({1000}),
         {"R", "L", 0, 0, 100, "ping"}},
        {"echo host does not resolve, tcp does", {"R", "L", "nowhere.example", "db.example"}, echo_ms(5),
         tcp_us({20'000}), {"R", "L", 20, 0, 0, "tcp"}},
        {"nothing resolves", {"R", "L", "nowhere.example", "nowhere.example"}, echo_ms(5), tcp_us({1000}),
         {"R", "L", 0, 0, 100, "none"}},
        {"no hosts at all", {"R", "L", std::nullopt, std::nullopt}, echo_ms(5), tcp_us({1000}),
         {"R", "L", 0, 0, 100, "none"}},
        {"an IPv4 literal is taken as it is", {"R", "L", "192.0.2.10", std::nullopt},
         [&](std::uint32_t a) { return a == relay ? fake::reply(12) : fake::lost(); }, tcp_us({1000}),
         {"R", "L", 12, 0, 0, "ping"}},
        {"tcp that never answers", {"R", "L", std::nullopt, "db.example"}, blocked, tcp_us({std::nullopt}),
         {"R", "L", 0, 0, 100, "tcp"}},
    };
    for (auto& c : cases) {
        attempt = 0;
        fake::Net sys;
        sys.names = {{"ping.example", relay}, {"db.example", cloud}};
        sys.echo = c.echo;
        std::vector<std::pair<std::uint32_t, std::uint16_t>> dialled;
        sys.tcp = [&, f = c.tcp](std::uint32_t a, std::uint16_t p) {
            dialled.emplace_back(a, p);
            return f(a, p);
        };
        auto got = net::probe(sys, c.target);
        EXPECT_EQ(got.region, c.want.region) << c.what;
        EXPECT_EQ(got.host, c.want.host) << c.what;
        EXPECT_EQ(got.ms, c.want.ms) << c.what;
        EXPECT_EQ(got.jitter, c.want.jitter) << c.what;
        EXPECT_EQ(got.loss, c.want.loss) << c.what;
        EXPECT_EQ(got.via, c.want.via) << c.what;
        if (got.via == "tcp") {
            // Five attempts, each to the TCP host's address on port 443 and not to the echo
            // host's.
            EXPECT_EQ(dialled, (std::vector<std::pair<std::uint32_t, std::uint16_t>>(5, {cloud, 443}))) << c.what;
            EXPECT_EQ(sys.connect_timeouts, std::vector<std::chrono::milliseconds>(5, 1500ms)) << c.what;
            // 120 ms before each attempt but the first (after the echoes' own gaps when they ran)
            auto n = sys.sleeps.size();
            // Has to stop the test if it fails: the next line steps back four places from the end,
            // which needs at least four entries.
            ASSERT_GE(n, 4u);
            EXPECT_EQ(std::vector(sys.sleeps.end() - 4, sys.sleeps.end()), std::vector<net::Clock::duration>(4, 120ms));
        } else {
            // One echo answer is enough to keep TCP out of it, and without an address there is
            // nothing to dial.
            EXPECT_TRUE(dialled.empty()) << c.what;
        }
        // Checked for "ping" rows only. A "tcp" row may follow five lost echoes or none at all,
        // depending on whether the echo host resolved.
        if (got.via == "ping") {
            EXPECT_EQ(sys.echoes, 5) << c.what;
        }
    }
}

// Counts, inside the probe function, how many probes run at once and how many had ended when each
// one began. Together these show the limit, the batches and real overlap.
TEST(ProbeAll, AtMost16AtATimeBatchByBatchInTargetOrder) {
    std::vector<ServerTarget> targets;
    // 37 makes two full batches and one of 5, so the short last batch is covered too.
    for (int i = 0; i < 37; ++i) targets.push_back({"T" + std::to_string(i), "", std::nullopt, std::nullopt});
    std::mutex mu;
    std::condition_variable overlapped;
    int running = 0, most = 0, finished = 0;
    std::vector<int> finished_when_started(targets.size());
    auto rows = net::probe_all(targets, [&](const ServerTarget& t) {
        // The probe function is given only the target, so the index travels in the name: "T20" is
        // 20.
        int i = std::stoi(t.name.substr(1));
        {
            // A unique_lock, because the wait below must let go of the mutex; otherwise the second
            // probe could never get in to be counted.
            std::unique_lock lock(mu);
            finished_when_started[i] = finished;
            // The peak never goes down, so once two probes have overlapped, none of the later ones
            // waits.
            most = std::max(most, ++running);
            if (most > 1) overlapped.notify_all();
            // the first probe stays until a second one runs beside it (a busy machine may start the
            // threads of a batch far apart); probes run one by one would leave `most` at 1
            overlapped.wait_for(lock, 5s, [&] { return most > 1; });
        }
        std::this_thread::sleep_for(2ms);  // let the rest of the batch overlap too
        {
            std::lock_guard lock(mu);
            --running;
            ++finished;
        }
        return Server{t.name, "", std::uint32_t(i), 0, 0, "none"};
    });
    // The peak is held to a range and not to 16 exactly, since nothing guarantees that all the
    // threads of a batch overlap.
    EXPECT_LE(most, 16);
    EXPECT_GT(most, 1);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Probes may end in any order, but row i still belongs to target i.
        EXPECT_EQ(rows[i].region, targets[i].name);
        // a batch starts only when the one before it has ended completely
        int batch_start = int(i / 16) * 16;
        // For i = 20 the batch starts at 16, so at least 16 probes had ended when it began and
        // fewer than 32. A pool that refills as soon as one slot is free would start number 16 too
        // early and fail here.
        EXPECT_GE(finished_when_started[i], batch_start) << i;
        EXPECT_LT(finished_when_started[i], batch_start + 16) << i;
    }
    EXPECT_TRUE(net::probe_all({}, [](const ServerTarget&) { return Server{}; }).empty());
}

// Loss counts only as a tier: up to 20% comes first, then 21 to 99%, then 100%. Within a tier the
// lower ms wins, then the lower jitter, and full ties keep their order.
TEST(SortRows, LossTierThenMsThenJitterStable) {
    auto row = [](const char* n, std::uint32_t ms, std::uint32_t jitter, std::uint32_t loss) {
        return Server{n, "", ms, jitter, loss, "ping"};
    };
    // edge20 at 90 ms stays ahead of edge21 at 5 ms, as the tier outranks speed. lossy99 comes
    // before edge21 because 1 ms beats 5 ms and the exact loss within a tier is ignored. For the
    // same reason tie_b, with 19% loss, is a true tie with tie_a.
    std::vector<Server> rows = {
        row("dead1", 0, 0, 100), row("lossy", 20, 1, 25),  row("slow", 80, 0, 0),  row("edge20", 90, 0, 20),
        row("dead2", 0, 0, 100), row("fast", 10, 5, 0),    row("fast2", 10, 2, 0), row("edge21", 5, 0, 21),
        row("tie_a", 40, 3, 0),  row("tie_b", 40, 3, 19), row("lossy99", 1, 0, 99),
    };
    net::sort_rows(rows);
    std::vector<std::string> order;
    for (auto& r : rows) order.push_back(r.region);
    EXPECT_EQ(order, (std::vector<std::string>{"fast2", "fast", "tie_a", "tie_b", "slow", "edge20", "lossy99", "edge21",
                                               "lossy", "dead1", "dead2"}));
}

// Runs a whole Valorant request: table, name lookup, TCP timing, sorting and the finished JSON.
TEST(Servers, ValorantTimesAmazonRegionsByTcp) {
    fake::Net sys;
    std::map<std::uint32_t, std::uint64_t> us;
    std::uint32_t n = 0;
    for (auto& t : net::table_targets(net::Source::riot_valorant)) {
        ++n;
        if (t.name == "Asia: Mumbai") continue;  // does not resolve: "none"
        auto addr = net::ipv4(198, 51, 100, std::uint8_t(n));
        sys.names[*t.tcp_host] = addr;
        // Each later region is 10 ms faster than the one before, so the sorted result is the table
        // reversed. Number 17, the last, takes 300 - 170 = 130 ms and must come out on top.
        us[addr] = std::uint64_t(300 - n * 10) * 1000;
    }
    // Looking up an address that was not handed out above throws, so a connection to a wrong
    // address cannot pass unnoticed.
    sys.tcp = [&](std::uint32_t a, std::uint16_t) { return std::optional(us.at(a)); };
    net::RelayCache cache;
    auto j = net::servers(sys, cache, "valorant");
    ASSERT_TRUE(j) << j.error();
    EXPECT_EQ((*j)["game"], "valorant");
    EXPECT_EQ((*j)["name"], "Valorant");
    EXPECT_EQ((*j)["source"], net::source_text(net::Source::riot_valorant, "Valorant"));
    auto& list = (*j)["list"];
    ASSERT_EQ(list.size(), 17u);
    // Comparing the text fixes the order of the keys as well as their values.
    EXPECT_EQ(list[0].dump(),
              R"({"region":"Oceania: Sydney","host":"Amazon cloud, ap-southeast-2","ms":130,"jitter":0,"loss":0,"via":"tcp"})");
    // A region that does not resolve stays in the list with 100% loss, which puts it in the last
    // tier.
    EXPECT_EQ(list[16]["region"], "Asia: Mumbai");
    EXPECT_EQ(list[16]["via"], "none");
    EXPECT_EQ(sys.echoes, 0);
}

// No echo script is set here; the expected rows count on echoes going unanswered, so that only
// regions with a TCP host get a time.
TEST(Servers, FortniteWithEchoBlockedFallsBackWhereItCan) {
    fake::Net sys;
    std::uint8_t n = 0;
    for (auto& t : net::table_targets(net::Source::publisher)) {
        sys.names[*t.icmp_host] = net::ipv4(192, 0, 2, ++n);
        if (t.tcp_host) sys.names[*t.tcp_host] = net::ipv4(198, 51, 100, n);
    }
    // The same time for each connection, so the first fourteen rows tie and only their method is
    // checked, not their order.
    sys.tcp = [](std::uint32_t, std::uint16_t) { return std::optional<std::uint64_t>(42'000); };
    net::RelayCache cache;
    auto j = net::servers(sys, cache, "fortnite");
    ASSERT_TRUE(j);
    auto& list = (*j)["list"];
    ASSERT_EQ(list.size(), 16u);
    for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(list[i]["via"], "tcp");
    // Both regions have 100% loss and are equal to the sorter, so they keep the order of the
    // table.
    EXPECT_EQ(list[14]["region"], "NA: Iowa");
    EXPECT_EQ(list[15]["region"], "NA: Texas");
    for (std::size_t i : {14, 15}) {
        EXPECT_EQ(list[i]["via"], "ping");
        EXPECT_EQ(list[i]["loss"], 100);
    }
}

TEST(Servers, SteamGamesUseTheRelayListAndShareTheCache) {
    fake::Net sys;
    RelayServer server{{200, relay_fixture()}};
    server.attach(sys);
    sys.echo = [](std::uint32_t a) { return fake::reply(a >> 24); };  // the last octet as the round trip
    net::RelayCache cache;
    auto a = net::servers(sys, cache, "cs2");
    ASSERT_TRUE(a);
    // Twelve rows, one for each region the parsing test above finds in the same fixture.
    EXPECT_EQ((*a)["list"].size(), 12u);
    EXPECT_EQ((*a)["list"][0]["host"], "Valve relay 192.0.2.10 (fra)");
    EXPECT_EQ((*a)["list"][0]["ms"], 10);
    ASSERT_TRUE(net::servers(sys, cache, "cs2"));
    // The second run probes again but reuses the list, since it asks for the same application.
    EXPECT_EQ(server.calls, 1);

    // Dota 2 has another application number, so the cached list cannot serve it and this new
    // answer is fetched.
    server.script = {200, R"({"pops": {}})"};
    auto empty = net::servers(sys, cache, "dota2");
    EXPECT_EQ(empty.error(), "Steam's relay list came back empty. Try again in a minute.");
    EXPECT_EQ(sys.echoes, 2 * 12 * 5);  // only the two cs2 runs probed
}

// Ids must match exactly, in case, blanks and length. The command is given no fake system, so an
// unknown id has to be turned down before a list is fetched or a region probed.
TEST(NetServersCommand, UnknownGamesBeforeAnyWork) {
    for (std::string id : {std::string("CS2"), std::string("cs2 "), std::string(""), std::string(32, 'x'),
                           std::string("valorant") + std::string(25, ' ')}) {
        nlohmann::ordered_json args = {{"game", id}};
        cmd::Args a("net_servers", args);
        auto r = net::net_servers_command(a);
        ASSERT_FALSE(r) << id;
        EXPECT_EQ(r.error(), "Unknown game") << id;
    }
}

// The number of games and both ends of the list are fixed here, and the first row also shows that
// a game consists of an id and a name in that order.
TEST(NetGamesCommand, TheCatalogueInOrder) {
    nlohmann::ordered_json none = nlohmann::ordered_json::object();
    auto r = net::net_games_command(cmd::Args("net_games", none));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 22u);
    EXPECT_EQ((*r)[0].dump(), R"({"id":"valorant","name":"Valorant"})");
    EXPECT_EQ((*r)[21]["id"], "warthunder");
}

}  // namespace
