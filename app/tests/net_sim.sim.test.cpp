// The network commands end to end through the command table, over the simulated PC: its adapters,
// Wi-Fi, security settings and latency model. (Linux only: the simulated PC answers; nothing leaves it.)
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>

#include "app/src/cmd/dispatch.h"
#include "app/src/net/commands.h"
#include "app/src/net/echo.h"
#include "app/src/net/load.h"
#include "platform/os/http.h"
#include "platform/sim/machine.h"

namespace {

using cmd::json;

// One call through the program's own command table, waiting for its one answer.
cmd::Answer call(const std::string& name, json args = json::object()) {
    // The answer may arrive on another thread. The callback refers to this promise on the stack,
    // and waiting for the future below keeps it alive until the answer has been set.
    std::promise<cmd::Answer> p;
    auto f = p.get_future();
    cmd::Call c{name, std::move(args), false, [&](cmd::Answer a) { p.set_value(std::move(a)); }};
    EXPECT_TRUE(cmd::invoke_handler(c)) << name;
    return f.get();
}

// The simulated PC is shared by the whole test program. Each test therefore starts from the
// built-in machine, makes its own changes through edit and puts the machine back afterwards.
struct NetSim : ::testing::Test {
    void SetUp() override {
        // The reset has to come first, or it could undo the change to the pace.
        sim::reset();
        edit([](sim::Machine& m) { m.network.pace = false; });  // answers at once
    }
    void TearDown() override { sim::reset(); }
    // Takes anything callable with the machine, so a test can pass a lambda or a named function
    // such as wifi_carries_the_traffic.
    template <class F>
    void edit(F f) {
        sim::write([&](sim::Machine& m) { f(m); });
    }
};

// Collects one field of each row in row order, so a test can compare a whole table at once. Each
// row must have the key, and as text: rows is const, so a missing key is not added, and a value of
// another type throws.
std::vector<std::string> column(const json& rows, const char* key) {
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r[key].get<std::string>());
    return out;
}

// The starting point for the two tests that follow: a cabled PC with no Wi-Fi row and no row for
// SMB1.
TEST_F(NetSim, NetsecOnTheBuiltInPc) {
    auto a = call("netsec");
    ASSERT_TRUE(a);
    EXPECT_EQ(column((*a)["net"], "found"),
              (std::vector<std::string>{"Cable at 1 Gbps", "Your router (it passes lookups on to your internet provider)"}));
    EXPECT_EQ(column((*a)["sec"], "id"), (std::vector<std::string>{"av", "fw", "wu", "uac", "tpm", "boot", "hvci", "rdp"}));
    EXPECT_EQ(column((*a)["sec"], "state"),
              (std::vector<std::string>{"ok", "ok", "ok", "ok", "ok", "ok", "info", "ok"}));
    EXPECT_EQ((*a)["wifi"], false);
}

// Makes the second adapter the one in use. Status 1 is Windows' value for an interface that is up,
// and the gateway gives it a way out. The lower metric wins in Windows, and Wi-Fi has to come out
// ahead of the cable. The WLAN state is separate from the adapter and must be set as well.
void wifi_carries_the_traffic(sim::Machine& m) {
    auto& wifi = m.network.adapters[1];
    wifi.oper_status = 1;
    wifi.gateways = {"192.168.1.1"};
    wifi.transmit_speed = wifi.receive_speed = 1'201'000'000;
    wifi.ipv4_metric = wifi.ipv6_metric = 20;
    m.network.wlan.connected = true;
}

TEST_F(NetSim, NetsecOnWifi) {
    edit(wifi_carries_the_traffic);
    auto a = call("netsec");
    ASSERT_TRUE(a);
    EXPECT_EQ(column((*a)["net"], "id"), (std::vector<std::string>{"net", "wifi", "dns"}));
    // This speed is the adapter's own, 1,201,000,000 bits per second as set above.
    EXPECT_EQ((*a)["net"][0]["found"], "Wi-Fi (1.201 Gbps link)");
    // The Wi-Fi row takes its details from the WLAN state, which is why its link rate differs from
    // the adapter's.
    EXPECT_EQ((*a)["net"][1]["found"], "5 GHz, signal 74%, Wi-Fi 6 (864 Mbps link)");
    EXPECT_EQ((*a)["net"][1]["state"], "ok");
    EXPECT_EQ((*a)["wifi"], true);

    // the WLAN service stopped: still a Wi-Fi PC, but no Wi-Fi row
    edit([](sim::Machine& m) { m.network.wlan.service = false; });
    a = call("netsec");
    EXPECT_EQ(column((*a)["net"], "id"), (std::vector<std::string>{"net", "dns"}));
    // Without the WLAN details the connection row itself asks for a look. The "wifi" flag stays
    // true because the adapter still carries the traffic.
    EXPECT_EQ((*a)["net"][0]["state"], "look");
    EXPECT_EQ((*a)["wifi"], true);
}

// Most readings are taken away here to show which rows vanish and which stay with a fallback text.
// The command must still answer with both tables and not fail as a whole.
TEST_F(NetSim, NetsecWhenTheAdapterListFails) {
    edit([](sim::Machine& m) {
        m.network.adapters_fail = true;
        m.network.security = {};
        // Start value 2 means that Windows starts the service by itself, which brings in the
        // "smb1" row.
        sim::put(m, "HKLM\\SYSTEM\\CurrentControlSet\\Services\\mrxsmb10", "Start", os::reg::dword(2));
        // The setting says "deny", so 0 means that remote sign-in is allowed.
        sim::put(m, "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Terminal Server", "fDenyTSConnections", os::reg::dword(0));
        // a text where a number belongs reads as missing
        sim::put(m, "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "EnableLUA", os::reg::sz("1"));
    });
    auto a = call("netsec");
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)["net"].size(), 1u);
    EXPECT_EQ((*a)["net"][0]["found"], "No active internet connection found");
    // With the security state empty, "av", "fw" and "wu" are gone, and "uac" goes because its
    // number cannot be read. The TPM row stays and says "Not found, or off".
    EXPECT_EQ(column((*a)["sec"], "id"), (std::vector<std::string>{"tpm", "boot", "hvci", "rdp", "smb1"}));
    EXPECT_EQ((*a)["sec"][0]["found"], "Not found, or off");
    EXPECT_EQ((*a)["sec"][3]["found"], "On: other PCs can ask to sign in");
    EXPECT_EQ((*a)["wifi"], false);
}

TEST_F(NetSim, NetPing) {
    auto a = call("net_ping");
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)["id"], "ping");
    EXPECT_EQ((*a)["state"], "ok");
    // Only the end of the text is compared, since the ping and jitter figures come from the
    // latency model.
    EXPECT_TRUE((*a)["found"].get<std::string>().ends_with("ms jitter, 0% loss (to 1.1.1.1)")) << (*a)["found"];

    edit([](sim::Machine& m) { m.network.online = false; });
    a = call("net_ping");
    // Being offline is a finding, not an error: the call still returns a row.
    EXPECT_EQ((*a)["found"], "No replies came back");
}

TEST_F(NetSim, NetServersForASteamGame) {
    auto a = call("net_servers", {{"game", "cs2"}});
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ((*a)["name"], "Counter-Strike 2");
    auto& list = (*a)["list"];
    auto regions = column(list, "region");
    EXPECT_EQ(list.size(), 22u);  // Santiago's relays carry no usable address
    EXPECT_EQ(std::count(regions.begin(), regions.end(), "Santiago (Chile)"), 0);
    EXPECT_EQ(std::count(regions.begin(), regions.end(), "lim"), 1);  // no desc: named by its code
    EXPECT_EQ(list[0]["region"], "Frankfurt (Germany)");
    EXPECT_EQ(list[0]["host"], "Valve relay 203.0.113.11 (fra)");
    // Relays have no TCP address, so even one that loses echoes is reported as "ping".
    for (auto& r : list) EXPECT_EQ(r["via"], "ping");
    // Times need to rise only inside the first tier, up to 20% loss. Where a row from a worse tier
    // follows, its time may well be lower, so such pairs are skipped.
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i]["loss"] < 21 && list[i - 1]["loss"] < 21) {
            EXPECT_LE(list[i - 1]["ms"], list[i]["ms"]) << i;
        }

    EXPECT_EQ(call("net_servers", {{"game", "nope"}}).error(), "Unknown game");
    // A missing argument is refused while the arguments are read, before any game is looked up,
    // and so has its own message.
    EXPECT_EQ(call("net_servers", json::object()).error(),
              "invalid args `game` for command `net_servers`: command net_servers missing required key game");
}

TEST_F(NetSim, NetServersForFortniteFallsBackToTcpWhereEchoesAreDropped) {
    auto a = call("net_servers", {{"game", "fortnite"}});
    ASSERT_TRUE(a) << a.error();
    auto& list = (*a)["list"];
    ASSERT_EQ(list.size(), 16u);
    EXPECT_EQ(list[0]["region"], "Europe: Germany");
    // Looked up by name, because the position of a row depends on the simulated times.
    std::map<std::string, json> by;
    for (auto& r : list) by[r["region"]] = r;
    EXPECT_EQ(by["Asia: Tokyo"]["via"], "tcp");   // its ping host drops echoes; the cloud endpoint answers
    EXPECT_EQ(by["NA: Iowa"]["via"], "ping");     // drops echoes and has no fallback
    EXPECT_EQ(by["NA: Iowa"]["loss"], 100);
    // Total loss puts Iowa last. Texas follows Iowa in the table and ties keep that order, so Iowa
    // can be last only if Texas did answer.
    EXPECT_EQ(list[15]["region"], "NA: Iowa");
}

TEST_F(NetSim, RelayListUnavailable) {
    // No list to serve counts as a failed fetch, not as an empty list, hence the "could not be
    // loaded" text.
    edit([](sim::Machine& m) { m.network.steam_relays = nullptr; });
    EXPECT_EQ(call("net_servers", {{"game", "deadlock"}}).error(),
              "Steam's relay list could not be loaded. Check your connection and try again.");
}

// Measures before, during and after a download to show that the simulated line adds delay under
// load and recovers.
TEST_F(NetSim, PingRisesWhileTheLineIsFull) {
    auto ping = [] {
        // A single echo is enough, as the series returns one sample for each echo asked for.
        auto s = net::icmp_echo(net::ONE_ONE_ONE_ONE, 1);
        EXPECT_TRUE(s[0].ok);
        return s[0].rtt;
    };
    auto rest = ping();
    EXPECT_LE(rest, 10u);
    auto session = os::http::session({.agent = "Korvelin"});
    auto down = session->open({"speed.cloudflare.com", 443, true}, "GET", "/__down?bytes=50000000");
    // The body is never read, so the download stays open and keeps the line full during the next
    // ping.
    ASSERT_TRUE(down->send("", 0) && down->receive());
    EXPECT_EQ(down->status(), 200u);
    EXPECT_GE(ping(), rest + 40);
    // Dropping the response ends the download. It has to happen before the last ping, which
    // expects the line to be at rest.
    down.reset();
    EXPECT_LE(ping(), 10u);
}

// A run that stops early must give the busy flag back, or each later run would be refused. The
// second call proves it by failing for the same reason as the first.
TEST_F(NetSim, NetBloatErrorsClearTheBusyFlag) {
    edit([](sim::Machine& m) { m.network.online = false; });
    const std::string no_echo = "1.1.1.1 did not answer. Check your connection, or a firewall may block ping.";
    EXPECT_EQ(call("net_bloat").error(), no_echo);
    EXPECT_FALSE(net::bloat_busy());
    EXPECT_EQ(call("net_bloat").error(), no_echo);  // not "already running"
    auto live = call("net_bloat_live");
    ASSERT_TRUE(live);
    // The live figures can still be asked for after a failed run.
    EXPECT_EQ(live->size(), 4u);
}

}  // namespace
