// HTTPS over libcurl for the Linux build: HTTPS only, TLS 1.2 or newer, the certificate and host name
// verified, no redirects followed, the body capped while it arrives.
#include <curl/curl.h>

#include <mutex>
#include <optional>

#include "platform/os/http.h"
#include "platform/os/text.h"
#include "platform/sim/http_test.h"

namespace sim::http {

namespace {
std::mutex route_mu;
std::optional<std::vector<Loopback>> routes;
}  // namespace

void route_to_loopback(std::vector<Loopback> r) {
    std::lock_guard lock(route_mu);
    routes = std::move(r);
}

void clear_loopback() {
    std::lock_guard lock(route_mu);
    routes.reset();
}

}  // namespace sim::http

namespace os::http {

namespace {

struct Easy {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    curl_slist* connect_to = nullptr;
    ~Easy() {
        curl_slist_free_all(headers);
        curl_slist_free_all(connect_to);
        if (h) curl_easy_cleanup(h);
    }
};

struct Transfer {
    std::uint64_t max = 0;
    std::string body;
    std::string location;
    bool too_big = false;
    bool answer_begun = false;  // the headers of a final (non-1xx) answer are complete
    long status = 0;
};

std::size_t on_body(char* data, std::size_t, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (t->body.size() + n > t->max) {
        t->too_big = true;
        return 0;  // aborts the transfer; the partial body is dropped
    }
    t->body.append(data, n);
    return n;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

std::size_t on_header(char* data, std::size_t, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {  // a new answer (after 1xx ones): forget what came before
        t->location.clear();
        t->status = 0;
        auto sp = line.find(' ');
        if (sp != std::string_view::npos) {
            auto code = line.substr(sp + 1, 3);
            long v = 0;
            bool ok = code.size() == 3;
            for (char c : code) {
                ok = ok && c >= '0' && c <= '9';
                v = v * 10 + (c - '0');
            }
            if (ok) t->status = v;
        }
    } else if (trim(line).empty()) {
        if (t->status >= 200) t->answer_begun = true;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos &&
                                             os::iequals_ascii(trim(line.substr(0, colon)), "location")) {
        t->location = std::string(trim(line.substr(colon + 1)));
    }
    return n;
}

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::expected<Response, Failure> send(const Request& r) {
    auto unreachable = std::unexpected(Failure::unreachable);
    global_init();
    Easy e;
    if (!e.h) return unreachable;
    std::string url = "https://" + std::string(r.host) + std::string(r.path);

    std::optional<sim::http::Loopback> route;
    {
        std::lock_guard lock(sim::http::route_mu);
        if (sim::http::routes) {
            for (auto& l : *sim::http::routes)
                if (l.host == r.host) route = l;
            if (!route) return unreachable;  // a test never reaches the real network
        }
    }

    Transfer t;
    t.max = r.max;
    bool ok = true;
    auto set = [&](CURLoption o, auto v) { ok = ok && curl_easy_setopt(e.h, o, v) == CURLE_OK; };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_DEFAULT));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, 20000L);  // resolving (10 s) and connecting (10 s)
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);        // a send or receive that stalls for 30 s
    set(CURLOPT_LOW_SPEED_TIME, 30L);
    set(CURLOPT_BUFFERSIZE, 65536L);
    set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(r.max > std::uint64_t(INT64_MAX) ? INT64_MAX : r.max));
    std::string agent(r.user_agent);
    set(CURLOPT_USERAGENT, agent.c_str());

    // the caller's header lines; curl's own defaults for Content-Type and Expect are removed
    std::string_view rest = r.headers;
    bool has_type = false;
    while (!rest.empty()) {
        auto end = rest.find("\r\n");
        auto line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        if (line.empty()) continue;
        if (os::iequals_ascii(line.substr(0, 13), "content-type:")) has_type = true;
        e.headers = curl_slist_append(e.headers, std::string(line).c_str());
    }
    if (!has_type) e.headers = curl_slist_append(e.headers, "Content-Type:");
    e.headers = curl_slist_append(e.headers, "Expect:");
    set(CURLOPT_HTTPHEADER, e.headers);

    std::string method(r.method);
    if (method == "GET" && r.body.empty()) {
        set(CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD" && r.body.empty()) {
        set(CURLOPT_NOBODY, 1L);
    } else {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDS, r.body.empty() ? "" : r.body.data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
        if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, &t);
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, &t);

    if (route) {
        auto to = std::string(r.host) + ":443:127.0.0.1:" + std::to_string(route->port);
        e.connect_to = curl_slist_append(e.connect_to, to.c_str());
        set(CURLOPT_CONNECT_TO, e.connect_to);
        set(CURLOPT_CAINFO, route->ca_file.c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        set(CURLOPT_PROXY, "");  // straight to the loopback server
    }
    if (!ok) return unreachable;  // an option this libcurl does not take: do not send half-configured

    CURLcode rc = curl_easy_perform(e.h);
    if (t.too_big || rc == CURLE_FILESIZE_EXCEEDED) return std::unexpected(Failure::too_big);
    if (rc != CURLE_OK) return std::unexpected(t.answer_begun ? Failure::short_read : Failure::unreachable);

    long status = 0;
    curl_easy_getinfo(e.h, CURLINFO_RESPONSE_CODE, &status);
    Response out;
    out.status = status > 0 && status <= 0xFFFF ? std::uint16_t(status) : 0;
    out.location = std::move(t.location);
    out.body = std::move(t.body);
    return out;
}

}  // namespace os::http
