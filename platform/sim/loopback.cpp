/*
 * Runs each connection as a small state machine on one loop thread and lets worker threads run the
 * slow handlers. Bytes gather in a connection's `in` until parse_head can read a head, `screen`
 * picks the route, and an answer is serialized into `out`, sent, and followed by the next head on
 * the same connection. A worker never touches a connection: it puts its answer in the Outbox and
 * rings an eventfd, which wakes the loop's poll. The Outbox and the Pool each have their own
 * mutex, while the connection map belongs to the loop thread alone. Shutting down depends on
 * order: the loop ends first, then the outbox closes, then the workers drain, then the descriptors
 * go.
 */
#include "platform/sim/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace sim::loopback {

namespace {

// Compares ASCII letters without regard to case, as header names need. The sizes are compared
// first because std::equal takes its length from `a` alone and would otherwise read past a shorter
// `b`. The casts keep bytes above 127 from reaching tolower as negative values.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool token_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

// Adds Content-Length and Connection itself, so a handler that set either would send it twice. The
// length comes from the body as it stands, which is what lets the client find the start of the
// next answer on a kept connection.
std::string serialize(const Response& r, bool close) {
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + std::string(reason(r.status)) + "\r\n";
    for (auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
    out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    out += r.body;
    return out;
}

// Builds the server's own refusals. They set `close`, so answer() ends the connection after them
// even where the caller left `keep` true.
Response plain(int status, std::string text) {
    Response r;
    r.status = status;
    r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    r.body = std::move(text);
    r.close = true;
    return r;
}

}  // namespace

// Works on views into `text`, cutting one line off the front at a time, and copies into the Head
// only what it keeps. The text must not include the closing blank line, since an empty line is
// refused as a header. The last line may lack its CRLF: find then gives npos, substr takes the
// rest and `text` becomes empty.
std::expected<Head, Response> parse_head(std::string_view text) {
    Head h;
    auto bad = [](std::string why) { return std::unexpected(plain(400, std::move(why) + "\n")); };
    auto eol = text.find("\r\n");
    auto line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 2);
    auto sp1 = line.find(' ');
    auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // Exactly two spaces are allowed. In "GET /a HTTP/1.1" they stand at 3 and 6, giving "GET",
    // "/a" and "HTTP/1.1"; a third space, as in "GET /a b HTTP/1.1", is refused rather than
    // guessed at.
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return bad("The request line is not a method, a target and a version.");
    auto method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1), version = line.substr(sp2 + 1);
    if (method.empty() || !std::all_of(method.begin(), method.end(), token_char)) return bad("The method is not a token.");
    // Only targets that begin with '/' pass, so a full URL or "*" gets a 400. Control characters,
    // spaces and DEL are refused, while bytes above 127 pass unchanged.
    if (target.empty() || target[0] != '/' ||
        std::any_of(target.begin(), target.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
        return bad("The target is not a path.");
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        if (version.starts_with("HTTP/")) return std::unexpected(plain(505, "Only HTTP/1.1 is spoken here.\n"));
        return bad("The request line has no HTTP version.");
    }
    // The default for the version: 1.1 keeps the connection and 1.0 ends it, unless a Connection
    // header below says otherwise.
    h.keep = version == "HTTP/1.1";
    h.req.method = std::string(method);
    h.req.target = std::string(target);
    auto q = target.find('?');
    h.req.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) h.req.query = std::string(target.substr(q + 1));
    while (!text.empty()) {
        eol = text.find("\r\n");
        line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 2);
        // A line that starts with a space or tab would continue the header before it; refusing it
        // means each line can be read by itself.
        if (line.empty() || line[0] == ' ' || line[0] == '\t') return bad("A header line is folded or empty.");
        auto colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) return bad("A header line has no name.");
        auto name = line.substr(0, colon);
        // The name is checked before any trimming, so a space ahead of the colon, as in "Host :
        // x", fails here because a space is not a token character.
        if (!std::all_of(name.begin(), name.end(), token_char)) return bad("A header name is not a token.");
        auto value = trim(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == 0; }))
            return bad("A header value holds a control character.");
        if (same_name(name, "Content-Length")) {
            std::size_t n = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // The whole value must be digits: "12x" stops early and leaves `end` short, "-1" and
            // "+1" do not parse as unsigned, and a number too big for size_t sets `ec`.
            if (value.empty() || ec != std::errc() || end != value.data() + value.size())
                return bad("The Content-Length is not a number.");
            // A repeated header with the same number is accepted. Two different numbers would
            // leave it open where the body ends and the next request begins.
            if (h.length && *h.length != n) return bad("Two different Content-Length headers.");
            h.length = n;
        } else if (same_name(name, "Transfer-Encoding")) {
            // Body framing rests on Content-Length alone, so a transfer coding of whatever kind is
            // refused before a byte of its body could be taken for a new head.
            return std::unexpected(plain(501, "Send the body with a Content-Length.\n"));
        } else if (same_name(name, "Connection")) {
            std::string v(value);
            for (auto& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (v.find("close") != std::string::npos) h.keep = false;
            if (v.find("keep-alive") != std::string::npos && version == "HTTP/1.0") h.keep = true;
        }
        h.req.headers.emplace_back(std::string(name), std::string(value));
    }
    return h;
}

namespace {

// Workers: none at first, one more whenever work waits and none is free, up to the bound; an idle one
// ends after a while. Their state is shared with them, so that it outlives the last one.
struct Pool {
    std::mutex mu;
    std::condition_variable cv, gone;
    std::deque<std::function<void()>> queue;
    // `threads` counts the workers that have not ended, busy or idle, and `idle` those inside the
    // wait. Both change only under `mu`.
    std::size_t threads = 0, idle = 0, max = 1;
    std::chrono::milliseconds linger{10000};
    bool stop = false;
};

// Holds the lock except while a job runs. The thread is detached, so its own shared_ptr is what
// keeps the mutex and condition variables alive until it has left.
void worker(std::shared_ptr<Pool> p) {
    std::unique_lock l(p->mu);
    while (true) {
        if (p->queue.empty()) {
            ++p->idle;
            bool got = p->cv.wait_for(l, p->linger, [&] { return p->stop || !p->queue.empty(); });
            --p->idle;
            // Ends on stop, or when the linger time ran out with nothing queued. A wake-up with
            // work goes round again and takes the job at the top of the loop.
            if (p->stop || (!got && p->queue.empty())) break;
            continue;
        }
        auto job = std::move(p->queue.front());
        p->queue.pop_front();
        l.unlock();
        job();
        job = nullptr;  // its captures go before the count says this thread is done
        l.lock();
    }
    --p->threads;
    // Notified while the lock is held, so the destructor waiting on `gone` cannot miss the count
    // reaching zero.
    p->gone.notify_all();
}

void submit(const std::shared_ptr<Pool>& p, std::function<void()> job) {
    std::lock_guard l(p->mu);
    p->queue.push_back(std::move(job));
    // Idle workers are weighed against the whole queue, because a worker already notified still
    // counts as idle until it gets the lock. With one idle and two jobs queued, 1 < 2 starts a
    // second thread. At the bound the job stays queued, and a busy worker finds it when it
    // finishes.
    if (p->idle < p->queue.size() && p->threads < p->max) {
        ++p->threads;
        std::thread(worker, p).detach();
    } else {
        p->cv.notify_one();
    }
}

}  // namespace

std::optional<long long> peer_uid(int fd) {
    sockaddr_in self{}, peer{};
    socklen_t a = sizeof self, b = sizeof peer;
    // A socket whose names cannot be read, or that is not IPv4, gives -1 like a missing row, which
    // the same_user check treats as another user.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &a) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &b) != 0 || peer.sin_family != AF_INET)
        return -1;
    // the other end's own row: its local address is our peer, its remote one is us (the kernel prints
    // each address as the hex of its 32 bits as they lie in memory, and the port in host order)
    char want_local[32], want_remote[32];
    std::snprintf(want_local, sizeof want_local, "%08X:%04X", unsigned(peer.sin_addr.s_addr), unsigned(ntohs(peer.sin_port)));
    std::snprintf(want_remote, sizeof want_remote, "%08X:%04X", unsigned(self.sin_addr.s_addr), unsigned(ntohs(self.sin_port)));
    std::FILE* f = std::fopen("/proc/net/tcp", "re");
    if (!f) return std::nullopt;
    char line[512];
    std::optional<long long> uid = -1;
    bool header = true;
    while (std::fgets(line, sizeof line, f)) {
        // The first line holds the column titles; exchange gives true once and false from then on.
        if (std::exchange(header, false)) continue;
        char local[64], remote[64];
        unsigned st = 0;
        long long owner = -1;
        // sl local rem st tx:rx tr:when retrnsmt uid
        if (std::sscanf(line, " %*s %63s %63s %x %*s %*s %*s %lld", local, remote, &st, &owner) != 4) continue;
        // Both ends must match. On loopback the table also holds our own socket's row, with the
        // two addresses swapped, and its owner would be this process.
        if (std::string_view(local) == want_local && std::string_view(remote) == want_remote) {
            uid = owner;
            break;
        }
    }
    std::fclose(f);
    return uid;
}

// The pointer leads into `headers`, so it lasts only as long as that vector is left unchanged;
// null when no header has the name.
const std::string* Request::header(std::string_view name) const {
    for (auto& [k, v] : headers)
        if (same_name(k, name)) return &v;
    return nullptr;
}

std::string Request::joined(std::string_view name, std::string_view sep) const {
    std::string out;
    bool first = true;
    for (auto& [k, v] : headers)
        if (same_name(k, name)) {
            if (!first) out += sep;
            out += v;
            first = false;
        }
    return out;
}

// The view points into `query`. With "a=1&b&c=", "a" gives "1", "b" and "c" both give an empty
// value, and "d" gives nothing. The first of several equal names wins, and names are compared as
// sent, with case.
std::optional<std::string_view> Request::param(std::string_view name) const {
    std::string_view q = query;
    while (!q.empty()) {
        auto amp = q.find('&');
        auto pair = q.substr(0, amp);
        q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
        auto eq = pair.find('=');
        if (pair.substr(0, eq) == name) return eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    }
    return std::nullopt;
}

// Answers from workers, for the loop to send.
struct Outbox {
    std::mutex mu;
    struct Item {
        std::uint64_t conn, req;
        Response res;
    };
    std::vector<Item> items;
    // Set by Server::wake. Several calls before the loop gets round to it become one pass over the
    // waits.
    bool wake = false;
    bool closed = false;
    int efd = -1;

    // An eventfd adds up what is written to it, so many rings before the loop wakes are cleared by
    // one read.
    void ring() const {
        std::uint64_t one = 1;
        (void)!::write(efd, &one, sizeof one);
    }
};

// The weak pointer lets a late answer outlive the server: it finds no outbox, or a closed one, and
// does nothing. `closed` is read under the same lock the destructor sets it under, before the
// eventfd is closed, so ring() never writes to a descriptor that has been closed. Copies share
// `once_`, so the first to answer wins.
void Reply::operator()(Response r) const {
    auto box = box_.lock();
    if (!box) return;
    std::lock_guard l(box->mu);
    if (*once_ || box->closed) return;
    *once_ = true;
    box->items.push_back({conn_, req_, std::move(r)});
    box->ring();
}

struct Server::Impl {
    Handlers handlers;
    Limits limits;
    int listen_fd = -1;
    int port = 0;
    std::shared_ptr<Outbox> box = std::make_shared<Outbox>();
    std::shared_ptr<Pool> pool = std::make_shared<Pool>();
    std::atomic<bool> stop{false};
    std::thread loop_thread;

    // The usual path is head, body, busy, write and back to head. A parked wait goes from head to
    // wait to write, and a direct answer from head to write.
    enum class St { head, body, busy, wait, write };
    struct Conn {
        int fd = -1;
        St st = St::head;
        // `in` may hold more than the current request: bytes of the next one stay there until this
        // one is answered. `sent` is how far into `out` the socket has taken it.
        std::string in, out;
        std::size_t sent = 0;
        bool known = false;      // had a request let through
        bool started = false;    // a byte of the current head came
        bool keep = true;        // keep the connection after the answer being written
        bool fresh = true;       // no request yet
        // Counts only in the head and body states; a parked wait uses the deadline inside its
        // Wait.
        Clock::time_point deadline;
        std::uint64_t req = 0;   // the number of the request being answered
        Head head;
        // Holds a value whenever the state is `wait`; answer() clears it as the state changes.
        std::optional<Wait> wait;
    };
    // Touched on the loop thread only, so it has no lock. Ids are not reused, unlike descriptors,
    // so an answer for a closed connection cannot reach a newer one.
    std::map<std::uint64_t, Conn> conns;  // by id, which is also their age
    std::uint64_t next_id = 1;

    mutable std::mutex stats_mu;
    Stats counts;

    void close_conn(std::map<std::uint64_t, Conn>::iterator it) {
        ::close(it->second.fd);
        conns.erase(it);
    }

    // Only prepares the bytes and sets the state. They go out when the caller runs step(), or when
    // poll next says the socket can be written. Either side can end the connection: the answer
    // through `close`, or the request through `keep`.
    void answer(Conn& c, Response r) {
        bool close = r.close || !c.keep;
        c.keep = !close;
        c.wait.reset();
        c.out = serialize(r, close);
        c.sent = 0;
        c.st = St::write;
    }

    // Sends what it can; false when the connection is done with (closed by us or broken).
    bool flush(Conn& c) {
        while (c.sent < c.out.size()) {
            // MSG_NOSIGNAL makes a vanished client an error return here instead of a SIGPIPE that
            // would end the process.
            auto n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
            if (n > 0) {
                c.sent += std::size_t(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
        if (!c.keep) return false;
        c.out.clear();
        c.sent = 0;
        // Ready for the next request. `in` is left alone, since a client may already have sent it,
        // and until its first byte is handled the idle limit runs.
        c.st = St::head;
        c.started = false;
        c.deadline = Clock::now() + limits.idle;
        return true;
    }

    // Moves a connection on with the bytes it has; false when it is to be closed.
    bool step(std::uint64_t id, Conn& c) {
        // Goes round until it needs something from outside: more bytes, room in the socket, or an
        // answer. Requests sent back to back are thus handled without another poll, which would
        // not report bytes already read into `in`. On false the caller closes the connection;
        // step() never erases it, so the reference stays good.
        while (true) {
            if (c.st == St::write) {
                if (!flush(c)) return false;
                if (c.st == St::write) return true;  // the rest when the socket takes it
                continue;
            }
            if (c.st == St::head) {
                if (c.in.empty()) return true;
                if (!c.started) {
                    c.started = true;
                    if (!c.fresh) c.deadline = Clock::now() + limits.head;  // a new connection's runs from accept
                }
                // a browser may send a blank line between requests
                while (c.in.starts_with("\r\n")) c.in.erase(0, 2);
                auto end = c.in.find("\r\n\r\n");
                if (end == std::string::npos) {
                    if (c.in.size() > limits.max_head) {
                        c.keep = false;
                        answer(c, plain(431, "The request head is too large.\n"));
                        continue;
                    }
                    return true;
                }
                // A head can arrive whole in one burst and still be over the limit, which the
                // check above for an unfinished head would not catch.
                if (end > limits.max_head) {
                    answer(c, plain(431, "The request head is too large.\n"));
                    continue;
                }
                auto parsed = parse_head(std::string_view(c.in).substr(0, end));
                c.in.erase(0, end + 4);
                c.fresh = false;
                // Reply carries this number, so an answer is matched to its own request and not to
                // a later one on the same connection.
                ++c.req;
                if (!parsed) {
                    c.keep = false;
                    answer(c, std::move(parsed.error()));
                    continue;
                }
                c.head = std::move(*parsed);
                c.keep = c.head.keep;
                auto route = handlers.screen(c.head.req);
                if (auto* r = std::get_if<Response>(&route)) {
                    answer(c, std::move(*r));
                    continue;
                }
                c.known = true;
                if (auto* w = std::get_if<Wait>(&route)) {
                    c.st = St::wait;
                    c.wait = std::move(*w);
                    // Asked once before parking, so something that happened before the request
                    // came is answered now and not left until the next wake().
                    if (auto r = c.wait->ready(false)) {
                        answer(c, std::move(*r));
                        continue;
                    }
                    limit_waits(id);
                    return true;
                }
                std::size_t length = c.head.length.value_or(0);
                // Refused from the declared length, before waiting for the body. The connection
                // has to end, because the unread body would otherwise be taken for the next head.
                if (length > limits.max_body) {
                    c.keep = false;
                    answer(c, plain(413, "The request body is larger than 16 MB.\n"));
                    continue;
                }
                c.st = St::body;
                c.deadline = Clock::now() + limits.body;
                continue;
            }
            if (c.st == St::body) {
                std::size_t length = c.head.length.value_or(0);
                // With no Content-Length the length is 0, so the request goes straight on to a
                // worker.
                if (c.in.size() < length) return true;
                c.head.req.body = c.in.substr(0, length);
                c.in.erase(0, length);
                c.st = St::busy;
                // The request is shared, not copied, with the job, and `serve` gets a reference it
                // may change. The job also holds its own copy of the handler, so it needs nothing
                // from Impl while it runs.
                auto req = std::make_shared<Request>(std::move(c.head.req));
                Reply reply(box, id, c.req);
                submit(pool, [serve = handlers.serve, req, reply] { serve(*req, reply); });
                return true;
            }
            return true;  // busy or waiting: nothing to read until the answer
        }
    }

    // Past the bound of parked waits, the oldest is answered now.
    void limit_waits(std::uint64_t keep) {
        std::size_t n = 0;
        for (auto& [id, c] : conns) n += c.st == St::wait;
        for (auto it = conns.begin(); n > limits.waits && it != conns.end(); ++it)
            if (it->second.st == St::wait && it->first != keep) {
                auto r = it->second.wait->ready(true);
                answer(it->second, r ? std::move(*r) : plain(503, "Too many waits.\n"));
                --n;
            }
    }

    void accept_all() {
        while (true) {
            int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            // Taken and closed rather than left in the queue, where it would make poll return at
            // once again and again.
            if (conns.size() >= limits.open) {
                ::close(fd);
                continue;
            }
            if (limits.same_user) {
                // Nothing means the table could not be read, and the connection is taken; -1 never
                // equals our own id, so an unlisted other end is closed.
                auto uid = peer_uid(fd);
                if (uid && *uid != (long long)::getuid()) {
                    ::close(fd);
                    continue;
                }
            }
            // the page sends many small requests over a kept connection; with Nagle each answer after
            // the first waits for the browser's delayed acknowledgement (about 40 ms)
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Conn c;
            c.fd = fd;
            c.deadline = Clock::now() + limits.head;
            auto id = next_id++;
            conns.emplace(id, std::move(c));
            std::size_t pending = 0;
            // The new connection is in this count. With a limit of 64, a 65th that is not yet
            // known closes the oldest such one and never itself.
            for (auto& [k, v] : conns) pending += !v.known;
            for (auto it = conns.begin(); pending > limits.pending && it != conns.end();) {
                if (!it->second.known && it->first != id) {
                    // Stepping on before the erase keeps `it` good, as a map erase spoils only the
                    // iterator to the erased element.
                    auto gone = it++;
                    close_conn(gone);
                    --pending;
                } else {
                    ++it;
                }
            }
        }
    }

    void take_outbox() {
        std::vector<Outbox::Item> items;
        bool wake = false;
        {
            std::lock_guard l(box->mu);
            std::uint64_t drain;
            (void)!::read(box->efd, &drain, sizeof drain);
            // Taken out in one go so that the lock is free while answers are sent and `ready`
            // runs; a callback that calls wake() or a Reply would otherwise lock this mutex twice.
            items.swap(box->items);
            wake = std::exchange(box->wake, false);
        }
        for (auto& item : items) {
            auto it = conns.find(item.conn);
            // The client may have gone while the worker ran, in which case the id is no longer in
            // the map and the answer is dropped.
            if (it == conns.end() || it->second.req != item.req || it->second.st != St::busy) continue;
            answer(it->second, std::move(item.res));
            if (!step(it->first, it->second)) close_conn(it);
        }
        if (!wake) return;
        for (auto it = conns.begin(); it != conns.end();) {
            auto& c = it->second;
            if (c.st == St::wait)
                if (auto r = c.wait->ready(false)) {
                    answer(c, std::move(*r));
                    if (!step(it->first, c)) {
                        auto gone = it++;
                        close_conn(gone);
                        continue;
                    }
                }
            ++it;
        }
    }

    // Counts into a local copy first, so stats_mu is held just for the assignment and the two
    // mutexes are never held together.
    void publish() {
        Stats s;
        s.open = conns.size();
        for (auto& [id, c] : conns) {
            s.pending += !c.known;
            s.waits += c.st == St::wait;
        }
        {
            std::lock_guard l(pool->mu);
            s.workers = pool->threads;
        }
        std::lock_guard l(stats_mu);
        counts = s;
    }

    void loop() {
        std::vector<pollfd> fds;
        std::vector<std::uint64_t> ids;
        while (!stop.load()) {
            auto now = Clock::now();
            // deadlines: heads and bodies are closed, waits answered
            for (auto it = conns.begin(); it != conns.end();) {
                auto& c = it->second;
                bool late = c.deadline <= now;
                // The idle limit of a kept connection is checked here too: with no byte of a head
                // yet it is closed without a word, since there is no request to answer.
                if ((c.st == St::head || c.st == St::body) && late) {
                    if (c.started || c.st == St::body) {  // a word on the way out, if the socket takes it
                        auto bye = serialize(plain(408, "The request took too long to arrive.\n"), true);
                        (void)!::send(c.fd, bye.data(), bye.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    }
                    auto gone = it++;
                    close_conn(gone);
                    continue;
                }
                if (c.st == St::wait && c.wait->deadline <= now) {
                    auto r = c.wait->ready(true);
                    answer(c, r ? std::move(*r) : plain(500, "The wait ended without an answer.\n"));
                    if (!step(it->first, c)) {
                        auto gone = it++;
                        close_conn(gone);
                        continue;
                    }
                }
                ++it;
            }
            publish();
            // asleep until the next deadline, or until something happens when there is none
            std::optional<Clock::time_point> next;
            auto sooner = [&](Clock::time_point t) { next = next ? std::min(*next, t) : t; };
            for (auto& [id, c] : conns) {
                if (c.st == St::head || c.st == St::body) sooner(c.deadline);
                if (c.st == St::wait) sooner(c.wait->deadline);
            }
            fds.clear();
            ids.clear();
            fds.push_back({listen_fd, POLLIN, 0});
            fds.push_back({box->efd, POLLIN, 0});
            // `ids` runs beside `fds`, two places behind because of the listener and the eventfd.
            // Busy and waiting connections are watched only for the client leaving, so further
            // requests stay in the socket until the answer is out.
            for (auto& [id, c] : conns) {
                short ev = POLLRDHUP;
                if (c.st == St::head || c.st == St::body) ev |= POLLIN;
                if (c.st == St::write) ev |= POLLOUT;
                fds.push_back({c.fd, ev, 0});
                ids.push_back(id);
            }
            int timeout = -1;
            if (next) {
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count();
                // The cast cuts off fractions, so one is added: 2.4 ms gives 3. Without it the
                // loop would wake just short of the deadline and spin. A deadline already past
                // gives 0, and waking after a minute only works the time out afresh.
                timeout = int(std::clamp<long long>(ms + 1, 0, 60000));
            }
            int n = ::poll(fds.data(), fds.size(), timeout);
            if (n < 0) continue;
            if (fds[1].revents) take_outbox();
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                // Looked up again by id, since take_outbox may have closed it after poll returned.
                auto it = conns.find(ids[i - 2]);
                if (it == conns.end()) continue;
                auto& c = it->second;
                bool ok = true;
                if (fds[i].revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) {
                    if (c.st == St::head || c.st == St::body) {
                        char buf[16384];
                        while (true) {
                            auto got = ::recv(c.fd, buf, sizeof buf, 0);
                            if (got > 0) {
                                c.in.append(buf, std::size_t(got));
                                // Stops one fast sender from filling memory; what is left in the
                                // socket is reported by the next poll.
                                if (c.in.size() > limits.max_head + limits.max_body) break;
                                continue;
                            }
                            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) ok = false;
                            break;
                        }
                        // step() stands first so that it runs even when the client has finished
                        // sending: bytes that came with the end can still get an immediate answer
                        // before the connection closes.
                        if (ok || !c.in.empty()) ok = step(it->first, c) && ok;
                    } else if (c.st != St::write || (fds[i].revents & (POLLHUP | POLLERR))) {
                        ok = false;  // the client went away while its answer was awaited
                    }
                }
                if (ok && c.st == St::write && (fds[i].revents & POLLOUT)) ok = step(it->first, c);
                if (!ok) close_conn(it);
            }
            // Comes last because it adds and closes connections, and the loop above works from the
            // list made before poll.
            if (fds[0].revents & POLLIN) accept_all();
        }
        for (auto it = conns.begin(); it != conns.end();) close_conn(it++);
    }
};

// The socket listens before the thread starts, so a client may connect as soon as this returns and
// wait in the queue. Failures come back as text, with no thread started.
std::expected<std::unique_ptr<Server>, std::string> Server::start(Handlers handlers, Limits limits, int port) {
    auto impl = std::make_unique<Impl>();
    impl->handlers = std::move(handlers);
    impl->limits = limits;
    // At least one, as with a bound of 0 submit() would queue jobs that no thread ever takes.
    impl->pool->max = std::max<std::size_t>(1, limits.workers);
    impl->pool->linger = limits.worker_idle;
    impl->box->efd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (impl->box->efd < 0) return std::unexpected(std::string("the loopback host could not make its wake-up"));
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(std::string("the loopback host could not open a socket"));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // getsockname reads back the real port, which matters when 0 was asked for and the system
    // chose one.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return std::unexpected(std::string("the loopback host could not open a port"));
    }
    impl->listen_fd = fd;
    impl->port = ntohs(a.sin_port);
    // Moving the unique_ptr into the Server does not move the Impl, so the raw pointer stays good
    // until the destructor, which joins the thread first.
    auto* raw = impl.get();
    impl->loop_thread = std::thread([raw] { raw->loop(); });
    return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Waits for handlers already running, however long they take, and drops jobs not yet started. It
// must not be called from `serve`, as it would wait for the very worker it runs on.
Server::~Server() {
    // Set before the ring, so the loop finds it true once woken. If the loop was just about to
    // poll, the eventfd is already readable and poll returns at once.
    impl_->stop = true;
    impl_->box->ring();
    impl_->loop_thread.join();
    {
        std::lock_guard l(impl_->box->mu);
        impl_->box->closed = true;
    }
    {
        std::unique_lock l(impl_->pool->mu);
        impl_->pool->stop = true;
        impl_->pool->queue.clear();
        impl_->pool->cv.notify_all();
        impl_->pool->gone.wait(l, [&] { return impl_->pool->threads == 0; });
    }
    ::close(impl_->listen_fd);
    ::close(impl_->box->efd);
}

int Server::port() const { return impl_->port; }

// Change what `ready` looks at first, then call this: the waits are asked later, on the loop
// thread.
void Server::wake() {
    std::lock_guard l(impl_->box->mu);
    impl_->box->wake = true;
    impl_->box->ring();
}

// The counts are those of the loop's latest round, so they can lag behind what is happening now.
Stats Server::stats() const {
    std::lock_guard l(impl_->stats_mu);
    return impl_->counts;
}

}  // namespace sim::loopback
