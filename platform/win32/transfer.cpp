// WinHTTP, one request at a time, for the network tests. Certificate checks stay as Windows makes them.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>

#include "platform/os/transfer.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::transfer {

namespace {

inline void close_inet(HINTERNET h) { ::WinHttpCloseHandle(h); }
using Inet = win32::Owned<HINTERNET, close_inet, nullptr>;

// One HTTP exchange over two owned handles. WinHTTP expects the calls in order: send, then write
// until the announced total has gone, then receive, and only after that status and read. The
// session is opened without the async flag, so each call blocks.
class WinRequest final : public Request {
public:
    WinRequest(Inet connection, Inet request) : connection_(std::move(connection)), request_(std::move(request)) {}
    ~WinRequest() override {
        request_.reset();  // the request before the connection it was opened on
        connection_.reset();
    }

    bool send(std::string_view headers, std::uint64_t total) override {
        // WinHTTP takes the total as a 32-bit DWORD. A larger one is refused because the cast
        // below would cut it: 0x100000000 would become 0.
        if (total > 0xFFFFFFFFull) return false;
        std::wstring h = win32::wide(headers);
        // Only the headers go out here; the body follows through write. A length of -1 makes
        // WinHTTP measure the null-terminated string itself.
        return ::WinHttpSendRequest(request_.get(), h.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : h.c_str(),
                                    h.empty() ? 0 : DWORD(-1L), WINHTTP_NO_REQUEST_DATA, 0, DWORD(total), 0) != FALSE;
    }
    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        DWORD written = 0;
        // A span above 0x7FFFFFFF bytes is written only in part, so the caller must go by the
        // returned count and send the rest.
        if (!::WinHttpWriteData(request_.get(), bytes.data(), DWORD(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF)),
                                &written))
            return std::nullopt;
        return written;
    }
    bool receive() override { return ::WinHttpReceiveResponse(request_.get(), nullptr) != FALSE; }
    std::optional<std::uint32_t> status() override {
        DWORD code = 0, size = sizeof code;
        if (!::WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
            return std::nullopt;
        return code;
    }
    std::optional<std::size_t> read(std::span<std::uint8_t> buf) override {
        DWORD got = 0;
        if (!::WinHttpReadData(request_.get(), buf.data(), DWORD(std::min<std::size_t>(buf.size(), 0x7FFFFFFF)), &got))
            return std::nullopt;
        // For a non-empty buffer, 0 means the end of the body, while an empty optional means the
        // read failed.
        return got;
    }

private:
    Inet connection_, request_;
};

class WinSession final : public Session {
public:
    explicit WinSession(Inet s) : s_(std::move(s)) {}
    std::unique_ptr<Request> open(const Target& t, std::string_view verb, std::string_view path) override {
        Inet connection(::WinHttpConnect(s_.get(), win32::wide(t.host).c_str(), t.port, 0));
        if (!connection) return nullptr;
        Inet request(::WinHttpOpenRequest(connection.get(), win32::wide(verb).c_str(), win32::wide(path).c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          t.secure ? WINHTTP_FLAG_SECURE : 0));
        if (!request) return nullptr;  // the connection closes with `connection`
        return std::make_unique<WinRequest>(std::move(connection), std::move(request));
    }

private:
    Inet s_;
};

}  // namespace

std::unique_ptr<Session> session(std::string_view agent, std::uint32_t timeout_ms) {
    auto a = win32::wide(agent);
    Inet s(::WinHttpOpen(a.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                         WINHTTP_NO_PROXY_BYPASS, 0));
    // The automatic proxy type exists only from Windows 8.1, so on older systems the first open
    // fails and the default proxy setting is used instead.
    if (!s)
        s.reset(::WinHttpOpen(a.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0));
    if (!s) return nullptr;
    // The same limit is given to name resolution, connecting, sending and receiving separately, so
    // a whole request can take longer than timeout_ms. WinHTTP reads 0 as no limit.
    int t = int(timeout_ms);
    ::WinHttpSetTimeouts(s.get(), t, t, t, t);
    return std::make_unique<WinSession>(std::move(s));
}

}  // namespace os::transfer
