// Game-server pings: the regions where a game has servers, probed by ICMP echo or timed TCP
// connections, fastest first.
#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/net/system.h"
#include "app/src/netsec/ping.h"

namespace net {

// Fixed endpoints of the game-server test.
inline constexpr std::string_view STEAM_API_HOST = "api.steampowered.com";
std::string steam_relay_path(std::uint32_t app);           // "/ISteamApps/GetSDRConfig/v1/?appid=730"
std::string publisher_ping_host(std::string_view code);    // the publisher's ping host for a region code
std::string cloud_endpoint(std::string_view region);       // the cloud's regional database endpoint
inline constexpr std::size_t RELAY_LIST_MAX = 4 * 1024 * 1024;

struct ServerTarget {
    std::string name;   // the region as shown
    std::string label;  // the line under it (host in the answer)
    std::optional<std::string> icmp_host;
    std::optional<std::string> tcp_host;  // timed with TCP connections to port 443
};

struct Server {
    std::string region, host;
    std::uint32_t ms = 0, jitter = 0, loss = 0;
    std::string via;  // "ping", "tcp" or "none"
};

enum class Source { steam, publisher, riot_valorant, riot_lol, cloud };
struct SourceChoice {
    Source source = Source::cloud;
    std::uint32_t app = 0;  // the Steam application number for Source::steam
};
// By the game id exactly; the Steam number comes from the catalogue (730 when the row has none).
SourceChoice server_source(std::string_view game_id);
// The answer's one sentence on where the targets come from.
std::string source_text(Source s, std::string_view game_name);

ServerTarget cloud_target(std::string_view name, std::string_view region);
// The fixed target tables (publisher ping hosts; Riot's regions for valorant and lol; generic cloud).
std::vector<ServerTarget> table_targets(Source s);

// Steam's relay configuration: for each "pops" entry, the first relay with a usable "ipv4"; sorted by
// name byte-wise, stable. Anything of the wrong type is skipped; no usable entry gives an empty list.
std::vector<ServerTarget> steam_relays(const nlohmann::ordered_json& config);

// The last relay list fetched, for one application number at a time, reused for up to 3,599 whole
// seconds on the system's monotonic clock.
class RelayCache {
public:
    std::optional<std::vector<ServerTarget>> get(std::uint32_t app, Clock::time_point now) const;
    void put(std::uint32_t app, std::vector<ServerTarget> list, Clock::time_point now);

private:
    mutable std::mutex mu_;
    std::optional<std::uint32_t> app_;
    std::vector<ServerTarget> list_;
    Clock::time_point at_{};
};
RelayCache& relay_cache();  // the process-wide one

// The relay targets for a Steam application: from the cache, or fetched, parsed and cached.
[[nodiscard]] std::expected<std::vector<ServerTarget>, std::string> relay_targets(System& sys, RelayCache& cache, std::uint32_t app);

// Statistics of a probe's samples as an answer row.
Server server_row(const ServerTarget& t, const std::vector<netsec::Sample>& samples, std::uint32_t sent,
                  std::string_view via);
// Resolve and probe one target: 5 echoes; when all are lost and a TCP host exists, 5 timed TCP
// connections to port 443 (1.5 s each, 120 ms apart).
Server probe(System& sys, const ServerTarget& t);
// Every target on its own thread, at most 16 at a time, each batch joined before the next starts; the
// rows in target order.
std::vector<Server> probe_all(const std::vector<ServerTarget>& targets,
                              const std::function<Server(const ServerTarget&)>& probe_one);
inline constexpr std::size_t PROBE_BATCH = 16;

// Stable: loss below 21 %, then 21-99 %, then 100 %; within a tier by ms, then jitter.
void sort_rows(std::vector<Server>& rows);

nlohmann::ordered_json to_json(const Server& s);

// The answer of net_servers for a catalogue game id: {game, name, source, list}, or an error sentence.
[[nodiscard]] std::expected<nlohmann::ordered_json, std::string> servers(System& sys, RelayCache& cache, std::string_view game_id);
[[nodiscard]] std::expected<nlohmann::ordered_json, std::string> servers(std::string_view game_id);

}  // namespace net
