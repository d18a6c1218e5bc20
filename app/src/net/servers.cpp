/*
 * Measures how quickly this machine reaches the regions of a game and returns them as JSON, best
 * first. A request picks a source by game id, builds targets from a fixed table or from Steam's
 * relay list, probes them on batches of threads, then sorts and serialises the rows. Each target
 * carries up to two hosts, and the probe tries ICMP first and TCP second. The relay list is the
 * state kept between requests; it sits in a cache that does its own locking, while the rest is
 * passed along by value or reference.
 */
#include "app/src/net/servers.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <tuple>

#include "app/src/games/catalogue.h"
#include "app/src/net/echo.h"
#include "app/src/net/http.h"
#include "platform/os/json.h"

namespace net {

using nlohmann::ordered_json;

std::string steam_relay_path(std::uint32_t app) { return "/ISteamApps/GetSDRConfig/v1/?appid=" + std::to_string(app); }
std::string publisher_ping_host(std::string_view code) { return "ping-" + std::string(code) + ".ds.on.epicgames.com"; }
std::string cloud_endpoint(std::string_view region) { return "dynamodb." + std::string(region) + ".amazonaws.com"; }

namespace {

// Both fields are views into string literals, so the constexpr tables own nothing and the views
// stay valid for the whole run.
struct Row {
    std::string_view region;  // the cloud region
    std::string_view name;
};

// publisher regions: name, ping code, cloud region for the TCP fallback ("" for none)
struct PublisherRow {
    std::string_view name, code, cloud;
};
// Iowa and Texas have no cloud region, so their targets get no TCP host and a probe whose echoes
// are all lost still reports as "ping" with 100 % loss.
constexpr PublisherRow table_a[] = {
    {"NA: Oregon", "or", "us-west-2"},
    {"NA: Northern California", "ncal", "us-west-1"},
    {"NA: Iowa", "ia", ""},
    {"NA: Texas", "tx", ""},
    {"NA: Mexico", "mx", "mx-central-1"},
    {"NA: Ohio", "oh", "us-east-2"},
    {"NA: Virginia", "va", "us-east-1"},
    {"Europe: United Kingdom", "gb", "eu-west-2"},
    {"Europe: France", "fr", "eu-west-3"},
    {"Europe: Germany", "de", "eu-central-1"},
    {"Brazil: São Paulo", "sao", "sa-east-1"},
    {"Asia: Tokyo", "tok", "ap-northeast-1"},
    {"Oceania: Sydney", "syd", "ap-southeast-2"},
    {"Middle East: Bahrain", "bah", "me-south-1"},
    {"Middle East: Mumbai", "mum", "ap-south-1"},
    {"Middle East: Israel", "il", "il-central-1"},
};

// Row order is visible to the user when results tie, because the later sort is stable.
constexpr Row table_v[] = {
    {"us-east-1", "NA: Virginia"},
    {"us-east-2", "NA: Central (Ohio, near Illinois)"},
    {"us-west-1", "NA: N. California"},
    {"us-west-2", "NA: Oregon"},
    {"sa-east-1", "Brazil: São Paulo"},
    {"eu-central-1", "EU: Frankfurt"},
    {"eu-west-2", "EU: London"},
    {"eu-west-3", "EU: Paris"},
    {"eu-north-1", "EU: Stockholm"},
    {"eu-south-2", "EU: Madrid"},
    {"me-south-1", "Middle East: Bahrain"},
    {"ap-south-1", "Asia: Mumbai"},
    {"ap-southeast-1", "Asia: Singapore"},
    {"ap-east-1", "Asia: Hong Kong"},
    {"ap-northeast-1", "Asia: Tokyo"},
    {"ap-northeast-2", "Korea: Seoul"},
    {"ap-southeast-2", "Oceania: Sydney"},
};

// The region decides what is measured and the name is just display text, so a row may show a wide
// area while timing its nearest cloud region.
constexpr Row table_l[] = {
    {"us-east-2", "North America (Chicago area)"},
    {"us-east-1", "Latin America North (nearest: Virginia)"},
    {"eu-central-1", "EU West and Nordic & East (nearest: Frankfurt)"},
    {"sa-east-1", "Brazil: São Paulo"},
    {"ap-northeast-2", "Korea: Seoul"},
    {"ap-northeast-1", "Japan: Tokyo"},
    {"ap-southeast-1", "Southeast Asia: Singapore"},
    {"ap-southeast-2", "Oceania: Sydney"},
    {"me-central-1", "Middle East (nearest: UAE)"},
};

constexpr Row table_c[] = {
    {"us-east-1", "Virginia"},       {"us-east-2", "Ohio"},          {"us-west-1", "N. California"},
    {"us-west-2", "Oregon"},         {"ca-central-1", "Montreal"},   {"mx-central-1", "Mexico"},
    {"sa-east-1", "São Paulo"},      {"eu-west-1", "Ireland"},       {"eu-west-2", "London"},
    {"eu-west-3", "Paris"},          {"eu-central-1", "Frankfurt"},  {"eu-north-1", "Stockholm"},
    {"eu-south-1", "Milan"},         {"eu-south-2", "Spain"},        {"me-south-1", "Bahrain"},
    {"me-central-1", "UAE"},         {"il-central-1", "Tel Aviv"},   {"af-south-1", "Cape Town"},
    {"ap-south-1", "Mumbai"},        {"ap-southeast-1", "Singapore"}, {"ap-east-1", "Hong Kong"},
    {"ap-northeast-1", "Tokyo"},     {"ap-northeast-2", "Seoul"},    {"ap-northeast-3", "Osaka"},
    {"ap-southeast-2", "Sydney"},
};

// N is deduced from the array, so a table can gain or lose rows without a count to keep in step.
template <std::size_t N>
std::vector<ServerTarget> cloud_rows(const Row (&rows)[N]) {
    std::vector<ServerTarget> out;
    for (auto& r : rows) out.push_back(cloud_target(r.name, r.region));
    return out;
}

// Fills the first "{}" only and returns text without one unchanged. The inserted name is not
// scanned again, so braces inside it stay as they are.
std::string replace_name(std::string_view text, std::string_view name) {
    std::string s(text);
    if (auto at = s.find("{}"); at != std::string::npos) s.replace(at, 2, name);
    return s;
}

}  // namespace

// Ids not named here fall through to the cloud table, so a new catalogue game works without a
// change here, with the general wording of source_text.
SourceChoice server_source(std::string_view id) {
    if (id == "deadlock" || id == "cs2" || id == "dota2") {
        // The lookup can give null as well as a row without a number, and both cases end at 730.
        auto* g = games::find(id);
        return {Source::steam, g && g->steam_app ? *g->steam_app : 730};
    }
    if (id == "fortnite") return {Source::publisher, 0};
    if (id == "valorant") return {Source::riot_valorant, 0};
    if (id == "lol") return {Source::riot_lol, 0};
    return {Source::cloud, 0};
}

std::string source_text(Source s, std::string_view game) {
    switch (s) {
        case Source::steam:
            return replace_name(
                "Valve's own relays, from the list Steam publishes. {} traffic goes through these, so this is the ping "
                "the game sees.",
                game);
        case Source::publisher:
            return "Epic's own ping addresses, the ones Epic's help page tells players to test. This is close to the "
                   "ping Fortnite shows.";
        case Source::riot_valorant:
        case Source::riot_lol:
            return replace_name(
                "Riot runs {} on Amazon's cloud. These are the Amazon regions in or nearest the same cities, so the "
                "ping is about the same as to the game's servers there.",
                game);
        case Source::cloud: break;
    }
    return replace_name(
        "{} does not publish ping addresses. These are Amazon cloud regions. Most big online games have servers in "
        "these same cities, so your ping here is about the same as to the game's servers there.",
        game);
}

// Sets no ICMP host, so probe() goes straight to timed TCP connections for these targets.
ServerTarget cloud_target(std::string_view name, std::string_view region) {
    return {std::string(name), "Amazon cloud, " + std::string(region), std::nullopt, cloud_endpoint(region)};
}

std::vector<ServerTarget> table_targets(Source s) {
    switch (s) {
        // The ping host doubles as the label. For Ohio, "oh" gives the ICMP host and the label,
        // and "us-east-2" gives the TCP host used when no echo returns.
        case Source::publisher: {
            std::vector<ServerTarget> out;
            for (auto& r : table_a) {
                auto host = publisher_ping_host(r.code);
                std::optional<std::string> tcp;
                if (!r.cloud.empty()) tcp = cloud_endpoint(r.cloud);
                out.push_back({std::string(r.name), host, host, tcp});
            }
            return out;
        }
        case Source::riot_valorant: return cloud_rows(table_v);
        case Source::riot_lol: return cloud_rows(table_l);
        case Source::cloud: return cloud_rows(table_c);
        // Steam has no fixed table and yields an empty list here; servers() calls relay_targets
        // for it instead.
        case Source::steam: break;
    }
    return {};
}

std::vector<ServerTarget> steam_relays(const ordered_json& config) {
    std::vector<ServerTarget> out;
    if (!config.is_object()) return out;
    auto pops = config.find("pops");
    if (pops == config.end() || !pops->is_object()) return out;
    for (auto& [code, pop] : pops->items()) {
        // A malformed entry costs only itself: each check moves on to the next one, so one bad
        // item does not discard the whole list.
        if (!pop.is_object()) continue;
        auto relays = pop.find("relays");
        if (relays == pop.end() || !relays->is_array()) continue;
        std::optional<std::string> ip;
        for (auto& r : *relays) {
            if (!r.is_object()) continue;
            auto v = r.find("ipv4");
            if (v == r.end() || !v->is_string()) continue;
            // get_ref throws on a type mismatch, so the is_string test above has to come first.
            auto& text = v->get_ref<const std::string&>();
            if (parse_ipv4(text)) {
                ip = text;
                break;
            }
        }
        // Without a parsable address there is nothing to probe, so the entry is dropped rather
        // than shown as a failed region.
        if (!ip) continue;
        // The entry's key is the fallback name. A description replaces it only at 1 to 79 bytes,
        // so one of 80 bytes leaves the key on show.
        std::string name = code;
        if (auto d = pop.find("desc"); d != pop.end() && d->is_string()) {
            auto& desc = d->get_ref<const std::string&>();
            if (!desc.empty() && desc.size() <= 79) name = desc;
        }
        // The address is already a literal, so resolve() needs no name lookup for it, and there is
        // no TCP host to fall back on.
        out.push_back({name, "Valve relay " + *ip + " (" + code + ")", *ip, std::nullopt});
    }
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

std::optional<std::vector<ServerTarget>> RelayCache::get(std::uint32_t app, Clock::time_point now) const {
    std::lock_guard lock(mu_);
    // Before the first put app_ is empty, which differs from every number, so this also covers a
    // cache that was never filled.
    if (app_ != app) return std::nullopt;
    // The cast drops fractions: an age of 3,599.9 s counts as 3599 and still hits, while 3,600 s
    // misses.
    auto age = std::chrono::duration_cast<std::chrono::seconds>(now - at_).count();
    if (age < 0 || age > 3599) return std::nullopt;
    // Returns a copy made under the lock, so a later put cannot change the list a caller is
    // working on.
    return list_;
}

// There is one slot, so storing a second application evicts the first. All three fields change
// under one lock; otherwise get() could pair a new number with an old list.
void RelayCache::put(std::uint32_t app, std::vector<ServerTarget> list, Clock::time_point now) {
    std::lock_guard lock(mu_);
    app_ = app;
    list_ = std::move(list);
    at_ = now;
}

RelayCache& relay_cache() {
    // Created on first use and never deleted, so a thread still running at process exit does not
    // meet a destroyed mutex.
    static RelayCache* c = new RelayCache;
    return *c;
}

// The cache is locked inside get and put but not during the download, so a slow request does not
// block other readers. Two callers that miss together both fetch, and the later put stays.
std::expected<std::vector<ServerTarget>, std::string> relay_targets(System& sys, RelayCache& cache, std::uint32_t app) {
    if (auto hit = cache.get(app, sys.now())) return std::move(*hit);
    auto body = http_get(sys, STEAM_API_HOST, steam_relay_path(app), RELAY_LIST_MAX);
    if (!body) return std::unexpected(std::string("Steam's relay list could not be loaded. Check your connection and try again."));
    std::vector<ServerTarget> list;
    // A body that does not parse leaves the list empty and shares the error below with a list that
    // has no usable relay.
    if (auto j = os::json::read(*body, {.may_repeat = os::json::any_repeat})) list = steam_relays(*j);
    // Returning before put keeps an empty result out of the cache, so the next call asks Steam
    // again instead of repeating the failure for an hour.
    if (list.empty()) return std::unexpected(std::string("Steam's relay list came back empty. Try again in a minute."));
    // The clock is read again here so that the age counts from the end of the download, not from
    // its start.
    cache.put(app, list, sys.now());
    return list;
}

// With no samples and sent 0 the statistics are 0 ms, 0 jitter and 100 % loss, which is how an
// unreachable target looks.
Server server_row(const ServerTarget& t, const std::vector<netsec::Sample>& samples, std::uint32_t sent,
                  std::string_view via) {
    auto s = netsec::ping_stats(samples, sent);
    return {t.name, t.label, s.avg, s.jitter, s.loss, std::string(via)};
}

namespace {

std::optional<std::uint32_t> resolve(System& sys, const std::string& host) {
    if (auto literal = parse_ipv4(host)) return literal;
    return sys.resolve(host);
}

}  // namespace

// Falls back in steps: echo, then TCP, then a "none" row. An ICMP host that does not resolve goes
// on to TCP just as one that stays silent does.
Server probe(System& sys, const ServerTarget& t) {
    if (t.icmp_host) {
        if (auto addr = resolve(sys, *t.icmp_host)) {
            auto samples = icmp_echo(sys, *addr, 5);
            bool any = std::any_of(samples.begin(), samples.end(), [](auto& s) { return s.ok; });
            // One reply is enough to keep the ICMP result: 1 of 5 gives a "ping" row with 80 %
            // loss and no TCP attempt. Without a TCP host, even five lost echoes are the final
            // answer.
            if (any || !t.tcp_host) return server_row(t, samples, 5, "ping");
        }
    }
    std::optional<std::uint32_t> addr;
    if (t.tcp_host) addr = resolve(sys, *t.tcp_host);
    if (!addr) return server_row(t, {}, 0, "none");
    std::vector<netsec::Sample> samples;
    for (int i = 0; i < 5; ++i) {
        // Skipped before the first attempt, so there are four pauses, 480 ms in all. Five attempts
        // that each run to the time-out bring a silent target to about 8 s.
        if (i) sys.sleep(std::chrono::milliseconds(120));
        auto us = sys.connect(*addr, 443, std::chrono::milliseconds(1500));
        // Rounds microseconds to the nearest millisecond: 12,499 gives 12 and 12,500 gives 13. 300
        // would give 0 and is raised to 1, so a successful connection never shows as 0 ms.
        if (us)
            samples.push_back({true, std::uint32_t(std::max<std::uint64_t>((*us + 500) / 1000, 1))});
        else
            samples.push_back({false, 0});
    }
    return server_row(t, samples, 5, "tcp");
}

// probe_one is called from several threads at once and must allow for that.
std::vector<Server> probe_all(const std::vector<ServerTarget>& targets,
                              const std::function<Server(const ServerTarget&)>& probe_one) {
    // Sized before any thread starts and never resized, so each thread can write its own element
    // without a lock.
    std::vector<Server> rows(targets.size());
    for (std::size_t begin = 0; begin < targets.size(); begin += PROBE_BATCH) {
        // The last batch may be short: 40 targets run as 16, 16 and 8.
        std::size_t end = std::min(targets.size(), begin + PROBE_BATCH);
        std::vector<std::thread> batch;
        for (std::size_t i = begin; i < end; ++i) {
            try {
                // i is copied because the loop moves on while the thread runs; the captured
                // references stay valid because the batch is joined before the function returns.
                batch.emplace_back([&, i] { rows[i] = probe_one(targets[i]); });
            } catch (const std::system_error&) {
                rows[i] = probe_one(targets[i]);  // no thread to be had: probe it here
            }
        }
        for (auto& t : batch) t.join();
    }
    return rows;
}

void sort_rows(std::vector<Server>& rows) {
    // Rows with total loss carry 0 ms, so sorting by time alone would put dead regions first. With
    // five tries, one loss is 20 % and stays in the top tier, while two are 40 % and drop to the
    // middle one.
    auto tier = [](std::uint32_t loss) { return loss < 21 ? 0 : loss < 100 ? 1 : 2; };
    std::stable_sort(rows.begin(), rows.end(), [&](const Server& a, const Server& b) {
        return std::tuple(tier(a.loss), a.ms, a.jitter) < std::tuple(tier(b.loss), b.ms, b.jitter);
    });
}

ordered_json to_json(const Server& s) {
    ordered_json j;
    j["region"] = s.region;
    j["host"] = s.host;
    j["ms"] = s.ms;
    j["jitter"] = s.jitter;
    j["loss"] = s.loss;
    j["via"] = s.via;
    return j;
}

// An unknown id or a failed relay fetch returns before any probe is sent. A region that does not
// answer is no error; it stays in the list with 100 % loss.
std::expected<ordered_json, std::string> servers(System& sys, RelayCache& cache, std::string_view id) {
    auto* game = games::find(id);
    if (!game) return std::unexpected(std::string("Unknown game"));
    auto choice = server_source(id);
    std::vector<ServerTarget> targets;
    if (choice.source == Source::steam) {
        auto r = relay_targets(sys, cache, choice.app);
        if (!r) return std::unexpected(r.error());
        targets = std::move(*r);
    } else {
        targets = table_targets(choice.source);
    }
    // All probe threads share the one sys, so an implementation passed in has to accept concurrent
    // calls.
    auto rows = probe_all(targets, [&](const ServerTarget& t) { return probe(sys, t); });
    sort_rows(rows);
    ordered_json j;
    j["game"] = game->id;
    j["name"] = game->name;
    j["source"] = source_text(choice.source, game->name);
    auto list = ordered_json::array();
    for (auto& r : rows) list.push_back(to_json(r));
    j["list"] = std::move(list);
    return j;
}

std::expected<ordered_json, std::string> servers(std::string_view id) { return servers(live(), relay_cache(), id); }

}  // namespace net
