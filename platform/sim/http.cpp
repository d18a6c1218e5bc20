// HTTP(S) of the simulated PC. Two public services are simulated: Steam's relay configuration (the body
// the machine holds) and the speed-test service, whose transfers run at the line's speed and fill it
// while they run. Every other request is real, over libcurl: HTTPS only with TLS 1.2 or newer and the
// certificate and host name verified, or plain HTTP to this machine's loopback address (a server a test
// starts on 127.0.0.1 is talked to as WinHTTP would). No redirect is followed here.
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/os/http.h"
#include "platform/os/text.h"
#include "platform/sim/http_test.h"
#include "platform/sim/machine.h"
#include "platform/sim/net_model.h"

namespace sim::http {

namespace {
// Held by SimSession::open while it looks up a host, and by the two functions below while they
// change the list.
std::mutex route_mu;
// No value means no test routing. A value holding an empty list still counts as routing, and then
// every host is unreachable.
std::optional<std::vector<Loopback>> routes;
}  // namespace

// Replaces the whole list instead of adding to it. A request that is already open keeps its own
// copy of its route.
void route_to_loopback(std::vector<Loopback> r) {
    std::lock_guard lock(route_mu);
    routes = std::move(r);
}

// Resets the optional itself: clearing only the vector would leave routing on with no host
// reachable.
void clear_loopback() {
    std::lock_guard lock(route_mu);
    routes.reset();
}

}  // namespace sim::http

namespace os::http {

namespace {

using Clock = std::chrono::steady_clock;

// A request that cannot reach its server: every step fails.
class Unreachable final : public Request {
public:
    // SimSession::open hands back this object instead of null, so the caller meets the failure
    // here, at its first step.
    bool send(std::string_view, std::uint64_t) override { return false; }
    std::optional<std::size_t> write(std::span<const std::uint8_t>) override { return std::nullopt; }
    bool receive() override { return false; }
    std::optional<std::uint32_t> status() override { return std::nullopt; }
    std::string location() override { return {}; }
    std::optional<std::uint64_t> content_length() override { return std::nullopt; }
    std::optional<std::size_t> read(std::span<std::uint8_t>) override { return std::nullopt; }
};

// A fixed answer.
class Canned final : public Request {
public:
    Canned(std::uint32_t status, std::string body) : status_(status), body_(std::move(body)) {}
    // The assignment is also the return value: sending succeeds and unlocks write() and receive().
    bool send(std::string_view, std::uint64_t) override { return sent_ = true; }
    // The body is accepted and dropped; its size is not compared with the total given to send().
    std::optional<std::size_t> write(std::span<const std::uint8_t> b) override {
        if (!sent_) return std::nullopt;
        return b.size();
    }
    // Without a send() before it this fails, and status, length and body stay unavailable.
    bool receive() override { return received_ = sent_; }
    std::optional<std::uint32_t> status() override {
        if (!received_) return std::nullopt;
        return status_;
    }
    std::string location() override { return {}; }
    std::optional<std::uint64_t> content_length() override {
        if (!received_) return std::nullopt;
        return body_.size();
    }
    std::optional<std::size_t> read(std::span<std::uint8_t> buf) override {
        if (!received_) return std::nullopt;
        // at_ never passes the body's size, so the subtraction cannot wrap. A 5-byte body read
        // through a 4-byte buffer gives 4, 1 and then 0, which marks the end.
        auto n = std::min(buf.size(), body_.size() - at_);
        std::memcpy(buf.data(), body_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::uint32_t status_;
    std::string body_;
    std::size_t at_ = 0;
    bool sent_ = false, received_ = false;
};

// A speed-test transfer: the bytes move at the line's speed shared by the transfers running at once.
class SpeedTest final : public Request {
public:
    // The line's speed and the pacing switch are sampled once here, so a later change to the
    // machine does not alter this transfer. `bytes` matters for a download only; send() sets the
    // size of an upload.
    SpeedTest(bool down, std::uint64_t bytes) : down_(down), left_(bytes) {
        auto line = sim::read([](const sim::Machine& m) { return m.network.line; });
        mbps_ = down ? line.down_mbps : line.up_mbps;
        pace_ = sim::netmodel::pace();
    }
    ~SpeedTest() override {
        // Only a transfer that send() counted is taken off again; otherwise a request that was
        // opened and never sent would lower the share count of the others.
        if (counted_) (down_ ? sim::netmodel::active_down() : sim::netmodel::active_up())--;
    }
    bool send(std::string_view, std::uint64_t total) override {
        // An upload's size is known only now, while a download keeps the size from its URL.
        if (!down_) left_ = total;
        counted_ = true;
        (down_ ? sim::netmodel::active_down() : sim::netmodel::active_up())++;
        // The schedule starts at the send, so the first piece is already timed against the line.
        next_ = Clock::now();
        return true;
    }
    std::optional<std::size_t> write(std::span<const std::uint8_t> b) override {
        // Refuses a write on a download, before send(), or beyond the announced total.
        if (down_ || !counted_ || b.size() > left_) return std::nullopt;
        move(b.size());
        left_ -= b.size();
        return b.size();
    }
    bool receive() override { return received_ = counted_; }
    std::optional<std::uint32_t> status() override {
        if (!received_) return std::nullopt;
        return 200u;
    }
    std::string location() override { return {}; }
    std::optional<std::uint64_t> content_length() override {
        if (!received_) return std::nullopt;
        // The answer to an upload has an empty body, hence 0 here and an immediate end in read().
        return down_ ? left_ : 0;
    }
    std::optional<std::size_t> read(std::span<std::uint8_t> buf) override {
        if (!received_) return std::nullopt;
        if (!down_) return 0;
        auto n = std::size_t(std::min<std::uint64_t>(buf.size(), left_));
        move(n);
        left_ -= n;
        return n;
    }

private:
    // Blocks until `n` bytes would have crossed the line. The deadline next_ moves on by each
    // piece's duration, so oversleeping on one piece is made up on the next instead of adding up.
    void move(std::size_t n) {
        // A speed of zero or less means no waiting, which also keeps the division below away from
        // zero.
        if (!pace_ || mbps_ <= 0) return;
        // Read anew for each piece, so the share changes as other transfers in the same direction
        // start and end.
        int sharing = std::max(1, (down_ ? sim::netmodel::active_down() : sim::netmodel::active_up()).load());
        // Megabits to bytes: 100 Mbit/s shared by 2 transfers gives 6,250,000 bytes per second
        // each, so a piece of 65536 bytes takes about 10.5 ms.
        double per_second = mbps_ * 1e6 / 8 / sharing;
        next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(n / per_second));
        std::this_thread::sleep_until(next_);
    }
    bool down_;
    // Bytes still to move, in either direction.
    std::uint64_t left_;
    double mbps_ = 0;
    bool pace_ = true, counted_ = false, received_ = false;
    Clock::time_point next_;
};

// Also drops the CR LF that ends a header line from curl. The result is a view into `s` and lives
// no longer than it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Requests may be sent from several threads; call_once makes the later ones wait until curl's
// global setup is finished.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One real request, driven step by step through a curl multi handle: the body goes out as write()
// hands it over and comes in as read() asks for it (the transfer pauses while a piece waits).
class CurlRequest final : public Request {
public:
    // Only stores the settings; the curl handles are made in send().
    CurlRequest(Target t, std::string_view verb, std::string_view path, const Options& o,
                std::optional<sim::http::Loopback> route)
        : target_(std::move(t)), verb_(verb), path_(path), agent_(o.agent), route_(std::move(route)), direct_(o.direct) {
        // curl has a single limit for resolving and connecting together, so the two are added.
        connect_ms_ = long(o.resolve_ms) + long(o.connect_ms);
        // curl counts a stall in whole seconds and takes 0 as no limit, hence at least 1: with 500
        // ms for both the division gives 0 and the limit becomes 1 second.
        stall_s_ = std::max(1L, long(std::max(o.send_ms, o.receive_ms) / 1000));
    }
    // The easy handle leaves the multi handle before either is cleaned up. The lists go last
    // because curl keeps pointers to them instead of copies; freeing a null list does nothing.
    ~CurlRequest() override {
        if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
        if (multi_) curl_multi_cleanup(multi_);
        if (easy_) curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
        curl_slist_free_all(connect_to_);
    }

    // Configures the transfer and hands it to the multi handle; the network work happens later in
    // drive(), called by write(), receive() and read(). A request can be sent once: a second call
    // finds easy_ set and fails.
    bool send(std::string_view headers, std::uint64_t total) override {
        if (easy_) return false;
        global_init();
        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
        if (!easy_ || !multi_) return false;
        total_ = total;
        url_ = (target_.secure ? "https://" : "http://") + target_.host + ":" + std::to_string(target_.port) + path_;
        bool ok = true;
        // After the first refused option `ok` stays false and the remaining ones are skipped, so
        // one check at the end is enough.
        auto set = [&](CURLoption o, auto v) { ok = ok && curl_easy_setopt(easy_, o, v) == CURLE_OK; };
        set(CURLOPT_URL, url_.c_str());
        set(CURLOPT_PATH_AS_IS, 1L);
        set(CURLOPT_PROTOCOLS_STR, target_.secure ? "https" : "http");
        set(CURLOPT_FOLLOWLOCATION, 0L);
        if (target_.secure) {
            set(CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_DEFAULT));
            set(CURLOPT_SSL_VERIFYPEER, 1L);
            set(CURLOPT_SSL_VERIFYHOST, 2L);
        }
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_CONNECTTIMEOUT_MS, connect_ms_);  // resolving and connecting
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);             // a send or receive that stalls
        set(CURLOPT_LOW_SPEED_TIME, stall_s_);
        set(CURLOPT_BUFFERSIZE, 65536L);
        set(CURLOPT_USERAGENT, agent_.c_str());

        // the caller's header lines; curl's own defaults for Content-Type and Expect are removed
        std::string_view rest = headers;
        bool has_type = false;
        // Splits at CR LF; a last line without one is taken whole, and empty lines are skipped.
        // "A: 1\r\nB: 2" gives "A: 1" and "B: 2".
        while (!rest.empty()) {
            auto end = rest.find("\r\n");
            auto line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
            if (line.empty()) continue;
            // The prefix is 13 characters long, colon included; a shorter line simply does not
            // match.
            if (os::iequals_ascii(line.substr(0, 13), "content-type:")) has_type = true;
            // curl copies the text into the list, so the temporary string may go.
            headers_ = curl_slist_append(headers_, std::string(line).c_str());
        }
        // A name with nothing after its colon tells curl to leave that header out. Otherwise a
        // POST would be labelled as form data.
        if (!has_type) headers_ = curl_slist_append(headers_, "Content-Type:");
        headers_ = curl_slist_append(headers_, "Expect:");
        set(CURLOPT_HTTPHEADER, headers_);

        // A GET or HEAD that carries a body takes the last branch, since only the POST path reads
        // one from on_send.
        if (verb_ == "GET" && total == 0) {
            set(CURLOPT_HTTPGET, 1L);
        } else if (verb_ == "HEAD" && total == 0) {
            set(CURLOPT_NOBODY, 1L);
        } else {
            set(CURLOPT_POST, 1L);
            set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(total));
            set(CURLOPT_READFUNCTION, &on_send);
            set(CURLOPT_READDATA, this);
            // Changes only the verb on the request line and keeps the upload: a GET with a total
            // of 10 goes out as GET with a 10-byte body.
            if (verb_ != "POST") set(CURLOPT_CUSTOMREQUEST, verb_.c_str());
        }
        set(CURLOPT_WRITEFUNCTION, &on_body);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_HEADERFUNCTION, &on_header);
        set(CURLOPT_HEADERDATA, this);
        if (route_) {
            auto to = target_.host + ":" + std::to_string(target_.port) + ":127.0.0.1:" + std::to_string(route_->port);
            connect_to_ = curl_slist_append(connect_to_, to.c_str());
            set(CURLOPT_CONNECT_TO, connect_to_);
            set(CURLOPT_CAINFO, route_->ca_file.c_str());
            set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
        if (route_ || direct_ || !target_.secure) set(CURLOPT_PROXY, "");  // straight to this machine
        // an option this libcurl does not take: do not send half-configured
        if (!ok || curl_multi_add_handle(multi_, easy_) != CURLM_OK) return false;
        // write() and receive() refuse to run until this is set.
        added_ = true;
        return true;
    }
    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        // The body may not outgrow the total promised in send(): with 100 promised and 60 sent, a
        // piece of 50 is refused.
        if (!added_ || sent_ + out_.size() + bytes.size() > total_) return std::nullopt;
        out_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Blocks until curl has taken the whole piece. That means it left out_, not that the
        // server has received it.
        drive([&] { return out_.empty(); });
        if (!out_.empty()) return std::nullopt;  // the transfer ended before taking it
        return bytes.size();
    }
    bool receive() override {
        if (!added_) return false;
        // Returns once a complete answer header is in, or the transfer has ended without one; body
        // bytes that arrive meanwhile wait in in_.
        drive([&] { return answer_; });
        return answer_;
    }
    std::optional<std::uint32_t> status() override {
        if (!answer_) return std::nullopt;
        return status_;
    }
    std::string location() override { return location_; }
    std::optional<std::uint64_t> content_length() override { return length_; }
    std::optional<std::size_t> read(std::span<std::uint8_t> buf) override {
        if (!answer_) return std::nullopt;
        drive([&] { return !in_.empty(); });
        // Nothing is buffered and the transfer is over. Only a clean end counts as the end of the
        // body; a broken connection gives no value, so a cut-off body is not mistaken for a whole
        // one.
        if (in_.empty()) {
            if (done_ && result_ == CURLE_OK) return 0;
            return std::nullopt;
        }
        auto n = std::min(buf.size(), in_.size());
        std::memcpy(buf.data(), in_.data(), n);
        in_.erase(0, n);
        return n;
    }

private:
    static constexpr std::size_t HELD = 262144;  // bytes received and not yet read, at most

    // Runs the transfer until `enough` holds or it ends.
    template <class F>
    void drive(F enough) {
        // Since the last call write() may have added bytes or read() made room, so a paused
        // transfer gets another try. The flag is cleared first because curl_easy_pause can run the
        // callbacks itself, and they may set it again.
        if (paused_) {
            paused_ = false;
            curl_easy_pause(easy_, CURLPAUSE_CONT);
        }
        while (!done_ && !enough()) {
            int running = 0;
            // A failure of the multi handle sends no completion message, so the end is recorded by
            // hand with an error code; read() then does not report a clean end.
            if (curl_multi_perform(multi_, &running) != CURLM_OK) {
                done_ = true;
                result_ = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            // This multi handle holds a single transfer, so a completion message can only be about
            // this one.
            while (auto* m = curl_multi_info_read(multi_, &queued))
                if (m->msg == CURLMSG_DONE) {
                    done_ = true;
                    result_ = m->data.result;
                }
            // Checked again before the wait, so that data which has just arrived is not held up by
            // the poll.
            if (done_ || enough()) break;
            if (paused_) {  // a callback paused while more is wanted: let it go on
                paused_ = false;
                curl_easy_pause(easy_, CURLPAUSE_CONT);
            }
            // Sleeps until a socket is ready, for at most 100 ms; the next round lets curl check
            // its own time limits.
            curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
        }
    }

    // Returning 0 tells curl that the body is complete, so it is returned only when the full total
    // has gone out. If the caller still owes bytes, the transfer pauses until write() brings them.
    static std::size_t on_send(char* buf, std::size_t size, std::size_t n, void* user) {
        auto* r = static_cast<CurlRequest*>(user);
        if (r->out_.empty()) {
            if (r->sent_ >= r->total_) return 0;
            r->paused_ = true;
            return CURL_READFUNC_PAUSE;
        }
        // size * n is the room in curl's buffer. With 65536 of room and 100000 bytes waiting,
        // 34464 stay in out_ for the next call.
        auto k = std::min(size * n, r->out_.size());
        std::memcpy(buf, r->out_.data(), k);
        r->out_.erase(0, k);
        r->sent_ += k;
        return k;
    }
    // The unnamed parameter is the element size, which curl always passes as 1, so `n` is the byte
    // count.
    static std::size_t on_body(char* data, std::size_t, std::size_t n, void* user) {
        auto* r = static_cast<CurlRequest*>(user);
        // Tested before the append, so in_ may pass the mark by one piece. The pause stops a slow
        // reader from piling up the whole body in memory.
        if (r->in_.size() >= HELD) {
            r->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;  // curl hands the same bytes again once unpaused
        }
        r->in_.append(data, n);
        return n;
    }
    // curl calls this once for each complete header line, including the status line and the blank
    // line that closes the block.
    static std::size_t on_header(char* data, std::size_t, std::size_t n, void* user) {
        auto* r = static_cast<CurlRequest*>(user);
        std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {  // a new answer (after 1xx ones): forget what came before
            r->location_.clear();
            r->length_.reset();
            r->status_ = 0;
            auto sp = line.find(' ');
            if (sp != std::string_view::npos) {
                // The three characters after the first space: "HTTP/1.1 200 OK" and "HTTP/2 200"
                // both give 200. Anything but three digits leaves status_ at 0, and the blank line
                // then does not count as an answer.
                auto code = line.substr(sp + 1, 3);
                std::uint32_t v = 0;
                bool ok = code.size() == 3;
                for (char c : code) {
                    ok = ok && c >= '0' && c <= '9';
                    v = v * 10 + std::uint32_t(c - '0');
                }
                if (ok) r->status_ = v;
            }
        } else if (trim(line).empty()) {
            // An interim block such as 100 leaves answer_ unset, so receive() keeps driving until
            // a status of 200 or more.
            if (r->status_ >= 200) r->answer_ = true;
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            auto name = trim(line.substr(0, colon));
            auto value = trim(line.substr(colon + 1));
            if (os::iequals_ascii(name, "location")) r->location_ = std::string(value);
            if (os::iequals_ascii(name, "content-length")) {
                std::uint64_t v = 0;
                // Any 19-digit number fits in 64 bits, while one of 20 digits might not. A value
                // that is longer, empty or not all digits leaves the length unknown.
                bool ok = !value.empty() && value.size() <= 19;
                for (char c : value) {
                    ok = ok && c >= '0' && c <= '9';
                    v = v * 10 + std::uint64_t(c - '0');
                }
                if (ok) r->length_ = v;
            }
        }
        // Any other count would make curl abort the transfer, so a line that cannot be parsed is
        // ignored instead.
        return n;
    }

    Target target_;
    std::string verb_, path_, agent_, url_;
    std::optional<sim::http::Loopback> route_;
    bool direct_ = false;
    long connect_ms_ = 0, stall_s_ = 1;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    curl_slist* headers_ = nullptr;
    curl_slist* connect_to_ = nullptr;
    // paused_ is set by the callbacks and cleared by drive(). done_ means the transfer has ended,
    // and only then does result_ tell how.
    bool added_ = false, paused_ = false, done_ = false, answer_ = false;
    CURLcode result_ = CURLE_OK;
    // sent_ counts bytes curl has taken; those still in out_ are not included.
    std::uint64_t total_ = 0, sent_ = 0;
    // out_ holds body bytes that curl has not taken yet, in_ those received and not yet read.
    std::string out_, in_;
    std::uint32_t status_ = 0;
    std::string location_;
    std::optional<std::uint64_t> length_;
};

// Picks the kind of request for each target. Test routes come first and override everything else,
// then loopback, then the two simulated services, and what remains goes over the real network.
class SimSession final : public Session {
public:
    // options_.agent is set from the session's own agent_, so it does not depend on the caller's
    // text staying alive.
    explicit SimSession(const Options& o) : options_(o), agent_(o.agent) { options_.agent = agent_; }
    std::unique_ptr<Request> open(const Target& t, std::string_view verb, std::string_view path) override {
        std::optional<sim::http::Loopback> route;
        {
            // Held only for the lookup; no network work happens under it.
            std::lock_guard lock(sim::http::route_mu);
            if (sim::http::routes) {
                // The host must match exactly and the target's port is not compared. If a host is
                // listed twice, the last entry wins.
                for (auto& l : *sim::http::routes)
                    if (l.host == t.host) route = l;
                // a test never reaches the real network
                if (!route) return std::make_unique<Unreachable>();
            }
        }
        if (route) return std::make_unique<CurlRequest>(t, verb, path, options_, std::move(route));
        // Looks at the host as written: an IPv4 loopback address or "localhost". Another name that
        // merely resolves to loopback is not treated as such here.
        if (auto a = sim::netmodel::parse_v4(t.host); (a && sim::netmodel::loopback(*a)) || t.host == "localhost") {
            if (t.secure) return std::make_unique<Unreachable>();  // no TLS on the simulated PC's loopback
            return std::make_unique<CurlRequest>(t, verb, path, options_, std::nullopt);
        }
        // Beyond loopback only HTTPS on port 443 goes any further.
        if (!t.secure || t.port != 443) return std::make_unique<Unreachable>();
        if (t.host == "api.steampowered.com" || t.host == "speed.cloudflare.com") return simulated(t, verb, path);
        return std::make_unique<CurlRequest>(t, verb, path, options_, std::nullopt);
    }

private:
    static std::unique_ptr<Request> simulated(const Target& t, std::string_view verb, std::string_view path) {
        // Both values are copied in one read, so they belong to the same state of the machine.
        auto [online, relays] = sim::read([](const sim::Machine& m) {
            return std::pair(m.network.online, m.network.steam_relays);
        });
        if (!online) return std::make_unique<Unreachable>();
        // A machine without a relay configuration answers 503 with an empty body, otherwise 200
        // with the JSON; any other path or verb gives 404.
        if (t.host == "api.steampowered.com") {
            if (verb == "GET" && path.starts_with("/ISteamApps/GetSDRConfig/v1/?appid="))
                return relays.is_null() ? std::make_unique<Canned>(503, "")
                                        : std::make_unique<Canned>(200, relays.dump());
            return std::make_unique<Canned>(404, "");
        }
        // "/__down?bytes=1000" starts a download of 1000 bytes. Reading the number stops at the
        // first character that is no digit, and text without a leading number gives an empty
        // download.
        constexpr std::string_view down = "/__down?bytes=";
        if (verb == "GET" && path.starts_with(down))
            return std::make_unique<SpeedTest>(true, std::strtoull(std::string(path.substr(down.size())).c_str(),
                                                                   nullptr, 10));
        // The 0 is a placeholder; send() replaces it with the upload's total.
        if (verb == "POST" && path == "/__up") return std::make_unique<SpeedTest>(false, 0);
        return std::make_unique<Canned>(404, "");
    }

    Options options_;
    std::string agent_;
};

}  // namespace

std::unique_ptr<Session> session(const Options& o) { return std::make_unique<SimSession>(o); }

}  // namespace os::http
