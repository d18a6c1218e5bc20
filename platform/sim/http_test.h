// Test-only routing of the Linux HTTPS client (never part of the Windows build). While routes are set,
// a request may reach only the routed hosts: each is connected to 127.0.0.1 at its port, keeps its own
// name for SNI and certificate checks, and is verified against the routed CA file alone. Any other host
// fails as unreachable without sending anything. Verification is never switched off.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sim::http {

struct Loopback {
    std::string host;             // the name in the URL, e.g. the update host
    std::uint16_t port = 0;       // where the test's server listens on 127.0.0.1
    std::filesystem::path ca_file;  // PEM certificate(s) to trust for it
};

void route_to_loopback(std::vector<Loopback> routes);
// Back to the real network.
void clear_loopback();

}  // namespace sim::http
