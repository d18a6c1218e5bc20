// A loopback HTTPS server for Linux tests: a fresh self-signed certificate for the host it stands in
// for, cpp-httplib on 127.0.0.1 at a free port (serving once start() is called), and the HTTPS client
// routed to it. Nothing
// leaves this machine: while it lives, the client reaches no other host at all.
#pragma once
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/sim/http_test.h"
#include "platform/tests/support/testing.h"

namespace update_testing {

// A self-signed certificate (and its key) naming `host`.
struct Certificate {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, X509_free};

    explicit Certificate(const std::string& host) {
        key.reset(EVP_EC_gen("P-256"));
        cert.reset(X509_new());
        if (!key || !cert) throw std::runtime_error("openssl");
        X509* x = cert.get();
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 86400);
        X509_set_pubkey(x, key.get());
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(host.c_str()), -1,
                                   -1, 0);
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:" + host},
                                  std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
            if (!ext) throw std::runtime_error("openssl extension");
            X509_add_ext(x, ext, -1);
            X509_EXTENSION_free(ext);
        }
        if (!X509_sign(x, key.get(), EVP_sha256())) throw std::runtime_error("openssl sign");
    }

    void write_pem(const std::filesystem::path& path) const {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) throw std::runtime_error("cannot write " + path.string());
        PEM_write_X509(f, cert.get());
        std::fclose(f);
    }
};

class HttpsServer {
public:
    explicit HttpsServer(std::string host) : host_(std::move(host)), cert_(host_) {
        cert_.write_pem(ca_file());
        server_ = std::make_unique<httplib::SSLServer>(cert_.cert.get(), cert_.key.get());
        if (!server_->is_valid()) throw std::runtime_error("SSL server");
        port_ = std::uint16_t(server_->bind_to_any_port("127.0.0.1"));
        if (port_ == 0) throw std::runtime_error("bind");
        sim::http::route_to_loopback({{host_, port_, ca_file()}});
    }
    ~HttpsServer() {
        sim::http::route_to_loopback({});  // still no real network for the rest of the test
        stop();
    }
    // Serves the routes registered so far (register them all before this).
    void start() {
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Closes the listening socket: connections to the port are refused from now on.
    void stop() {
        server_->stop();
        if (thread_.joinable()) thread_.join();
    }
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    httplib::Server& routes() { return *server_; }
    std::uint16_t port() const { return port_; }
    std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }
    const std::string& host() const { return host_; }

private:
    std::string host_;
    testing_support::TempDir dir_;
    Certificate cert_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace update_testing
