/*
 * Runs web::check_url over a table of addresses and compares whether each is accepted and, for
 * accepted ones, the host and path that come back. The limits show in pairs: a host of 253
 * characters passes and one of 254 fails.
 */
#include <gtest/gtest.h>

#include "app/src/web/web.h"

namespace {

TEST(UrlGate, Table) {
    struct Case {
        std::string url;
        bool ok;
        // Null leaves this part uncompared, as for the 253-character host, which has to be
        // accepted but is not spelled out again.
        const char* host;
        const char* path;
    };
    const Case cases[] = {
        {"https://updates.korvelin.app", true, "updates.korvelin.app", "/"},
        {"https://updates.korvelin.app/latest.json", true, "updates.korvelin.app", "/latest.json"},
        {"https://a/x?y=1&z=%20", true, "a", "/x?y=1&z=%20"},
        {"https://" + std::string(253, 'a') + "/", true, nullptr, "/"},
        {"https://" + std::string(254, 'a') + "/", false, nullptr, nullptr},
        {"HTTPS://example.com/", false, nullptr, nullptr},
        {"http://example.com/", false, nullptr, nullptr},
        {"https://example.com:8443/", false, nullptr, nullptr},
        {"https://user@example.com/", false, nullptr, nullptr},
        {"https://[::1]/", false, nullptr, nullptr},
        {"https://under_score.com/", false, nullptr, nullptr},
        {"https:///path", false, nullptr, nullptr},
        {"https://example.com/a b", false, nullptr, nullptr},
        {"https://example.com/a#frag", false, nullptr, nullptr},
        {"https://example.com/\x7f", false, nullptr, nullptr},
        {"https://example.com/caf\xC3\xA9", false, nullptr, nullptr},
    };
    for (auto& c : cases) {
        auto u = web::check_url(c.url);
        EXPECT_EQ(bool(u), c.ok) << c.url;
        // The result is dereferenced only after it tested true, so an address wrongly refused is
        // reported without a crash.
        if (u && c.host) {
            EXPECT_EQ(u->host, c.host);
        }
        if (u && c.path) {
            EXPECT_EQ(u->path, c.path);
        }
    }
}

}  // namespace
