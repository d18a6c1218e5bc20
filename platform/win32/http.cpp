// HTTPS over WinHTTP. Every option is checked: a session that cannot be held to TLS 1.2 or newer, to
// its time-outs or to no automatic redirects is not used.
#include <windows.h>
#include <winhttp.h>

#include <vector>

#include "platform/os/http.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::http {

namespace {

void close_internet(HINTERNET h) { ::WinHttpCloseHandle(h); }
using Internet = win32::Owned<HINTERNET, close_internet, nullptr>;

bool set_dword(const Internet& h, DWORD option, DWORD value) {
    return ::WinHttpSetOption(h.get(), option, &value, sizeof value) != FALSE;
}

Internet open_session(const std::wstring& agent) {
    Internet s(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
    if (!s)  // before Windows 8.1 there is no automatic proxy
        s.reset(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0));
    return s;
}

bool configure(const Internet& session) {
    if (!::WinHttpSetTimeouts(session.get(), 10000, 10000, 20000, 30000)) return false;
    // TLS 1.3 is refused by WinHTTP versions that lack it: then TLS 1.2 alone, never anything older
    if (!set_dword(session, WINHTTP_OPTION_SECURE_PROTOCOLS,
                   WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3) &&
        !set_dword(session, WINHTTP_OPTION_SECURE_PROTOCOLS, WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2))
        return false;
    return set_dword(session, WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP);
}

std::string location_of(const Internet& req) {
    DWORD bytes = 0;
    ::WinHttpQueryHeaders(req.get(), WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                          &bytes, WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
    std::wstring w(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = DWORD(w.size() * sizeof(wchar_t));
    if (!::WinHttpQueryHeaders(req.get(), WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, w.data(), &bytes,
                               WINHTTP_NO_HEADER_INDEX))
        return {};
    w.resize(bytes / sizeof(wchar_t));
    return win32::narrow(w);
}

}  // namespace

std::expected<Response, Failure> send(const Request& r) {
    auto fail = std::unexpected(Failure::unreachable);
    Internet session = open_session(win32::wide(r.user_agent));
    if (!session || !configure(session)) return fail;

    Internet connection(::WinHttpConnect(session.get(), win32::wide(r.host).c_str(), INTERNET_DEFAULT_HTTPS_PORT, 0));
    if (!connection) return fail;
    auto method = win32::wide(r.method), path = win32::wide(r.path);
    Internet req(::WinHttpOpenRequest(connection.get(), method.c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!req) return fail;
    // redirects come back to the caller, which follows only those that stay on the host
    if (!set_dword(req, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_REDIRECTS)) return fail;

    auto headers = win32::wide(r.headers);
    DWORD body_len = DWORD(r.body.size());
    if (r.body.size() > 0xFFFFFFFFu) return fail;
    if (!::WinHttpSendRequest(req.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                              DWORD(headers.size()),
                              r.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(r.body.data()), body_len,
                              body_len, 0))
        return fail;
    if (!::WinHttpReceiveResponse(req.get(), nullptr)) return fail;

    Response out;
    DWORD status = 0, size = sizeof status;
    if (::WinHttpQueryHeaders(req.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                              WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) &&
        status <= 0xFFFF)
        out.status = std::uint16_t(status);
    out.location = location_of(req);

    // a declared length over the cap is refused before anything is read
    ULONGLONG declared = 0;
    size = sizeof declared;
    if (::WinHttpQueryHeaders(req.get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER64,
                              WINHTTP_HEADER_NAME_BY_INDEX, &declared, &size, WINHTTP_NO_HEADER_INDEX) &&
        declared > r.max)
        return std::unexpected(Failure::too_big);

    std::vector<char> buf(65536);
    while (true) {
        DWORD n = 0;
        if (!::WinHttpReadData(req.get(), buf.data(), DWORD(buf.size()), &n)) return std::unexpected(Failure::short_read);
        if (n == 0) break;
        if (out.body.size() + n > r.max) return std::unexpected(Failure::too_big);
        out.body.append(buf.data(), n);
    }
    return out;
}

}  // namespace os::http
