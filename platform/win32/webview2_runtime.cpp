/*
 * Gathers candidate runtime folders from one environment variable and four registry values, then
 * picks one that passes its checks. find() joins the two halves: read_places() does the reading,
 * and choose() decides from the resulting Places, asking about the disk through the callback it is
 * handed. Folder texts go through folder_of() before they become paths, and parse_version() turns
 * a folder name or a registered text into numbers that compare. A miss travels as an empty
 * optional, so the caller learns that no runtime was found but not why.
 */
#include "platform/win32/webview2_runtime.h"

#include <windows.h>

#include <vector>

#include "platform/win32/handle.h"

namespace win32::webview2 {

namespace {

// A registry text in the 32-bit view, where the runtime's updater writes; nothing when it is not there.
std::optional<std::wstring> reg_text(HKEY root, const std::wstring& key, const wchar_t* name) {
    win32::Key k;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, k.put()) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<wchar_t> buf(MAX_PATH + 1);
    for (;;) {
        DWORD type = 0, size = DWORD(buf.size() * sizeof(wchar_t));
        LSTATUS s = ::RegQueryValueExW(k.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
        // On ERROR_MORE_DATA size holds the bytes needed, so 600 bytes grow the buffer to 301
        // characters and the query runs again. A value of 64 KiB or more is not retried and falls
        // to the error return below.
        if (s == ERROR_MORE_DATA && size < (1u << 16)) {
            buf.resize(size / sizeof(wchar_t) + 1);
            continue;
        }
        if (s != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
        // size counts bytes and may include the terminator, which the registry does not guarantee,
        // so the text is cut by length and any trailing nulls are dropped.
        std::wstring text(buf.data(), size / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        if (text.empty()) return std::nullopt;
        return text;
    }
}

std::optional<std::wstring> env_text(const wchar_t* name) {
    DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (n <= 1) return std::nullopt;  // not set, or set to ""
    // The first call's count includes the terminator and the second's does not: for "C:\wv" n is 6
    // and the resize leaves 5.
    std::wstring v(n, L'\0');
    v.resize(::GetEnvironmentVariableW(name, v.data(), n));
    if (v.empty()) return std::nullopt;
    return v;
}

// A folder as the registry or a variable gives it: blanks, quotes and a trailing separator removed.
std::filesystem::path folder_of(std::wstring text) {
    auto strip = [&](wchar_t c) {
        while (!text.empty() && text.back() == c) text.pop_back();
        while (!text.empty() && text.front() == c) text.erase(text.begin());
    };
    // Blanks go before quotes, since outer blanks would hide the quotes. The separator loop stops
    // at three characters so that "C:\" stays a root.
    strip(L' ');
    strip(L'"');
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    return std::filesystem::path(text);
}

std::optional<Runtime> registered(const std::optional<std::wstring>& folder, const std::optional<std::wstring>& pv,
                                  const std::function<bool(const std::filesystem::path&)>& exists) {
    if (!folder) return std::nullopt;
    Runtime r;
    r.folder = folder_of(*folder);
    if (r.folder.empty()) return std::nullopt;
    r.client = r.folder / client_library;
    // The folder's own name wins over pv, which is consulted when that name is not a four-part
    // version.
    r.version = parse_version(r.folder.filename().wstring());
    if (!r.version && pv) r.version = parse_version(*pv);
    if (!r.version || *r.version < min_version || !exists(r.client)) return std::nullopt;
    return r;
}

}  // namespace

std::optional<Version> parse_version(std::wstring_view text) {
    Version v{};
    std::size_t part = 0, digits = 0;
    for (wchar_t c : text) {
        if (c == L'.') {
            // A fourth dot makes part 4 and ends the parse here, so v[part] stays in range; an
            // empty part, as in "86..1.0", fails too.
            if (digits == 0 || ++part == v.size()) return std::nullopt;
            digits = 0;
        } else if (c >= L'0' && c <= L'9') {
            if (++digits > 9) return std::nullopt;  // keeps every part inside 32 bits
            v[part] = v[part] * 10 + std::uint32_t(c - L'0');
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || part != v.size() - 1) return std::nullopt;
    return v;
}

std::string version_text(const Version& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

Places read_places() {
    Places p;
    p.fixed_folder = env_text(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
    const std::wstring base = L"SOFTWARE\\Microsoft\\EdgeUpdate\\";
    const std::wstring state = base + L"ClientState\\" + stable_client, clients = base + L"Clients\\" + stable_client;
    p.machine_folder = reg_text(HKEY_LOCAL_MACHINE, state, L"EBWebView");
    p.machine_version = reg_text(HKEY_LOCAL_MACHINE, clients, L"pv");
    p.user_folder = reg_text(HKEY_CURRENT_USER, state, L"EBWebView");
    p.user_version = reg_text(HKEY_CURRENT_USER, clients, L"pv");
    return p;
}

std::optional<Runtime> choose(const Places& places, const std::function<bool(const std::filesystem::path&)>& exists) {
    if (places.fixed_folder) {
        // a developer's choice: used as it is, or no runtime at all
        Runtime r;
        r.folder = folder_of(*places.fixed_folder);
        r.client = r.folder / client_library;
        r.version = parse_version(r.folder.filename().wstring());
        r.kind = wv2::RuntimeKind::fixed_version;
        if (r.folder.empty() || !exists(r.client)) return std::nullopt;
        return r;
    }
    // A machine registration that fails any check does not end the search; the user's is then
    // tried.
    if (auto r = registered(places.machine_folder, places.machine_version, exists)) return r;
    return registered(places.user_folder, places.user_version, exists);
}

std::optional<Runtime> find() {
    return choose(read_places(), [](const std::filesystem::path& p) {
        DWORD a = ::GetFileAttributesW(p.c_str());
        return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    });
}

}  // namespace win32::webview2
