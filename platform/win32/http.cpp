// HTTP(S) over WinHTTP, one request at a time on its own connection. Certificate checks stay as Windows
// makes them. A strict session is held to TLS 1.2 or newer, to its time-outs and to no automatic
// redirects, or it is not used.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>

#include "platform/os/http.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::http {

namespace {

// Wraps WinHTTP's session, connection and request handles in owning objects behind the portable
// interface. session() settles proxy, time-outs and the strict limits once; open() then makes a
// fresh connection and request, both owned by the object it returns. Calls block, and a request
// runs in order: send, write until the announced total is handed over, receive, then status and
// headers, then read until it gives 0. Failures come back as false, null, nullopt or an empty
// string, without an error code.
void close_internet(HINTERNET h) { ::WinHttpCloseHandle(h); }
using Internet = win32::Owned<HINTERNET, close_internet, nullptr>;

bool set_dword(const Internet& h, DWORD option, DWORD value) {
    return ::WinHttpSetOption(h.get(), option, &value, sizeof value) != FALSE;
}

class WinRequest final : public Request {
public:
    WinRequest(Internet connection, Internet request) : connection_(std::move(connection)), request_(std::move(request)) {}
    ~WinRequest() override {
        request_.reset();  // the request before the connection it was opened on
        connection_.reset();
    }

    bool send(std::string_view headers, std::uint64_t total) override {
        // WinHTTP takes the body length as a DWORD. Without this check a total of 0x100000005
        // would be announced as 5 bytes.
        if (total > 0xFFFFFFFFull) return false;
        std::wstring h = win32::wide(headers);
        // A header length of -1 makes WinHTTP measure the zero-terminated string itself. No body
        // is passed here, only its total length; the bytes follow through write().
        return ::WinHttpSendRequest(request_.get(), h.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : h.c_str(),
                                    h.empty() ? 0 : DWORD(-1L), WINHTTP_NO_REQUEST_DATA, 0, DWORD(total), 0) != FALSE;
    }
    // May take fewer bytes than offered, so the caller continues from the returned count. The cap
    // keeps the cast from losing high bits: a span of 0x100000000 bytes would otherwise become a
    // length of 0.
    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        DWORD written = 0;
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
    // Empty both when the header is absent and when the query fails.
    std::string location() override {
        DWORD bytes = 0;
        ::WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                              WINHTTP_NO_OUTPUT_BUFFER, &bytes, WINHTTP_NO_HEADER_INDEX);
        // The first query has no buffer and is meant to fail: ERROR_INSUFFICIENT_BUFFER says the
        // header exists, and bytes then holds the room it needs, terminator included.
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
        std::wstring w(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = DWORD(w.size() * sizeof(wchar_t));
        if (!::WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, w.data(),
                                   &bytes, WINHTTP_NO_HEADER_INDEX))
            return {};
        // On success bytes leaves out the terminator. For "/next" the first query asks for 12
        // bytes, the string gets 7 characters, the second query reports 10 bytes, and 5 characters
        // remain.
        w.resize(bytes / sizeof(wchar_t));
        return win32::narrow(w);
    }
    std::optional<std::uint64_t> content_length() override {
        ULONGLONG declared = 0;
        DWORD size = sizeof declared;
        if (::WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER64,
                                  WINHTTP_HEADER_NAME_BY_INDEX, &declared, &size, WINHTTP_NO_HEADER_INDEX))
            return declared;
        // WinHTTPs without the 64-bit form (Wine's among them) give the 32-bit number
        DWORD small = 0;
        // The size is read and written by each query, so it is set again for the 4-byte number.
        size = sizeof small;
        if (!::WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &small, &size, WINHTTP_NO_HEADER_INDEX))
            return std::nullopt;
        return small;
    }
    std::optional<std::size_t> read(std::span<std::uint8_t> buf) override {
        DWORD got = 0;
        if (!::WinHttpReadData(request_.get(), buf.data(), DWORD(std::min<std::size_t>(buf.size(), 0x7FFFFFFF)), &got))
            return std::nullopt;
        // Zero bytes is a success that marks the end of the body; only nullopt is a failure.
        return got;
    }

private:
    Internet connection_, request_;
};

class WinSession final : public Session {
public:
    WinSession(Internet s, bool strict) : s_(std::move(s)), strict_(strict) {}
    std::unique_ptr<Request> open(const Target& t, std::string_view verb, std::string_view path) override {
        Internet connection(::WinHttpConnect(s_.get(), win32::wide(t.host).c_str(), t.port, 0));
        if (!connection) return nullptr;
        Internet request(::WinHttpOpenRequest(connection.get(), win32::wide(verb).c_str(), win32::wide(path).c_str(),
                                              nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              t.secure ? WINHTTP_FLAG_SECURE : 0));
        if (!request) return nullptr;  // the connection closes with `connection`
        // redirects come back to the caller, which follows only those it allows
        if (strict_ && !set_dword(request, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_REDIRECTS)) return nullptr;
        return std::make_unique<WinRequest>(std::move(connection), std::move(request));
    }

private:
    Internet s_;
    bool strict_;
};

bool hold_to_strict(const Internet& s) {
    // TLS 1.3 is refused by WinHTTP versions that lack it: then TLS 1.2 alone, never anything older
    if (!set_dword(s, WINHTTP_OPTION_SECURE_PROTOCOLS, WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3) &&
        !set_dword(s, WINHTTP_OPTION_SECURE_PROTOCOLS, WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2))
        return false;
    // This session-wide policy only bars redirects from HTTPS to HTTP; open() goes further and
    // turns automatic redirects off on each strict request.
    return set_dword(s, WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP);
}

}  // namespace

std::unique_ptr<Session> session(const Options& o) {
    auto agent = win32::wide(o.agent);
    Internet s(::WinHttpOpen(agent.c_str(), o.direct ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!s && !o.direct)  // before Windows 8.1 there is no automatic proxy
        s.reset(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0));
    if (!s) return nullptr;
    bool timed = ::WinHttpSetTimeouts(s.get(), int(o.resolve_ms), int(o.connect_ms), int(o.send_ms), int(o.receive_ms));
    // A strict session is given up if any limit cannot be set, and its handle closes with s.
    // Otherwise a failed time-out call is ignored and the session is still returned.
    if (o.strict && (!timed || !hold_to_strict(s))) return nullptr;
    return std::make_unique<WinSession>(std::move(s), o.strict);
}

}  // namespace os::http
