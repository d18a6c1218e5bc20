// The registry seam over advapi32, always in the 64-bit view.
#include <windows.h>

#include "platform/os/registry.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::reg {

namespace {

HKEY root_key(Root r) { return r == Root::hklm ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// Gives the form the registry calls expect: "/Software/Foo/" becomes "Software\Foo". Doubled
// separators inside the path stay. A path of slashes alone becomes empty, which opens the root key
// itself.
std::wstring clean(std::string_view path) {
    std::wstring w = win32::wide(path);
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    while (!w.empty() && w.front() == L'\\') w.erase(w.begin());
    while (!w.empty() && w.back() == L'\\') w.pop_back();
    return w;
}

// The 64-bit flag makes a 32-bit build see the same keys as a 64-bit one. A missing key comes back
// as an error, not as an empty key.
Result<win32::Key> open(Root r, std::string_view path, REGSAM access) {
    win32::Key k;
    LSTATUS s = ::RegOpenKeyExW(root_key(r), clean(path).c_str(), 0, access | KEY_WOW64_64KEY, k.put());
    if (s != ERROR_SUCCESS) return std::unexpected(win32::error(DWORD(s)));
    return k;
}

std::unexpected<Error> fail(LSTATUS s) { return std::unexpected(win32::error(DWORD(s))); }

}  // namespace

Result<Value> get(Root root, std::string_view path, std::string_view name) {
    auto k = open(root, path, KEY_QUERY_VALUE);
    if (!k) return std::unexpected(k.error());
    auto wname = win32::wide(name);
    Value v;
    std::vector<std::uint8_t> buf(256);
    // Most values fit the first 256 bytes. For one of 600 bytes, Windows reports ERROR_MORE_DATA
    // with size 600, and the next pass fits. It is a loop because the value may grow between two
    // calls.
    while (true) {
        DWORD type = 0, size = DWORD(buf.size());
        LSTATUS s = ::RegQueryValueExW(k->get(), wname.c_str(), nullptr, &type, buf.data(), &size);
        if (s == ERROR_MORE_DATA) {
            buf.resize(size);
            continue;
        }
        if (s != ERROR_SUCCESS) return fail(s);
        // Cuts the buffer to the bytes in use. They stay raw, so string values are UTF-16 with
        // whatever terminator was stored.
        buf.resize(size);
        v.type = type;
        v.data = std::move(buf);
        return v;
    }
}

// Missing keys along the path are created first, so a later failure to write the value can leave
// new empty keys behind.
Result<void> set(Root root, std::string_view path, std::string_view name, const Value& v) {
    win32::Key k;
    LSTATUS s = ::RegCreateKeyExW(root_key(root), clean(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, k.put(), nullptr);
    if (s != ERROR_SUCCESS) return fail(s);
    // The bytes are stored as given; for string types the caller has to include the terminating
    // zero.
    s = ::RegSetValueExW(k.get(), win32::wide(name).c_str(), 0, v.type, v.data.data(), DWORD(v.data.size()));
    if (s != ERROR_SUCCESS) return fail(s);
    return {};
}

Result<void> remove_value(Root root, std::string_view path, std::string_view name) {
    auto k = open(root, path, KEY_SET_VALUE);
    if (!k) return std::unexpected(k.error());
    LSTATUS s = ::RegDeleteValueW(k->get(), win32::wide(name).c_str());
    if (s != ERROR_SUCCESS) return fail(s);
    return {};
}

// Succeeds for an existing key as well and leaves its contents alone.
Result<void> create_key(Root root, std::string_view path) {
    win32::Key k;
    LSTATUS s = ::RegCreateKeyExW(root_key(root), clean(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_READ | KEY_WOW64_64KEY, nullptr, k.put(), nullptr);
    if (s != ERROR_SUCCESS) return fail(s);
    return {};
}

Result<void> remove_key(Root root, std::string_view path) {
    auto w = clean(path);
    // Splits off the last part, since a key is deleted through its parent: "Software\A\B" gives
    // parent "Software\A" and leaf "B". A single part has the root as its parent.
    auto cut = w.rfind(L'\\');
    std::wstring parent = cut == std::wstring::npos ? L"" : w.substr(0, cut);
    std::wstring leaf = cut == std::wstring::npos ? w : w.substr(cut + 1);
    win32::Key k;
    LSTATUS s = ::RegOpenKeyExW(root_key(root), parent.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, k.put());
    if (s != ERROR_SUCCESS) return fail(s);
    // The key delete below cannot remove a key that has subkeys, so the tree goes first. A leaf
    // that does not exist fails here.
    s = ::RegDeleteTreeW(k.get(), leaf.c_str());
    if (s != ERROR_SUCCESS) return fail(s);
    s = ::RegDeleteKeyExW(k.get(), leaf.c_str(), KEY_WOW64_64KEY, 0);
    // The tree delete may already have taken the leaf with it, so not finding it now counts as
    // success.
    if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) return fail(s);
    return {};
}

// False also covers a key that exists but may not be opened for reading.
bool key_exists(Root root, std::string_view path) { return bool(open(root, path, KEY_QUERY_VALUE)); }

Result<std::vector<std::string>> subkeys(Root root, std::string_view path) {
    auto k = open(root, path, KEY_ENUMERATE_SUB_KEYS);
    if (!k) return std::unexpected(k.error());
    std::vector<std::string> out;
    // A key name has at most 255 characters, plus the terminator.
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // Set again in each round, because the call overwrites the capacity with the length of the
        // name it found.
        DWORD n = 256;
        LSTATUS s = ::RegEnumKeyExW(k->get(), i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (s == ERROR_NO_MORE_ITEMS) break;
        if (s != ERROR_SUCCESS) return fail(s);
        out.push_back(win32::narrow(std::wstring_view(name, n)));
    }
    return out;
}

Result<std::vector<std::string>> value_names(Root root, std::string_view path) {
    auto k = open(root, path, KEY_QUERY_VALUE);
    if (!k) return std::unexpected(k.error());
    std::vector<std::string> out;
    // A value name can have 16383 characters, far more than a key name; one more is for the
    // terminator.
    std::wstring name(16384, L'\0');
    for (DWORD i = 0;; ++i) {
        DWORD n = DWORD(name.size());
        LSTATUS s = ::RegEnumValueW(k->get(), i, name.data(), &n, nullptr, nullptr, nullptr, nullptr);
        if (s == ERROR_NO_MORE_ITEMS) break;
        if (s != ERROR_SUCCESS) return fail(s);
        // Only the first n characters belong to this name; the rest of the buffer may hold parts
        // of a longer one before it. The key's default value appears as an empty name.
        out.push_back(win32::narrow(std::wstring_view(name.data(), n)));
    }
    return out;
}

}  // namespace os::reg
