// Finding the WebView2 runtime installed on this PC without Microsoft's loader DLL: the Evergreen
// runtime's registration (machine, then user), the developers' fixed-version folder override, the
// versioned runtime folder and its client library.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/webview2.h"

namespace win32::webview2 {

// A runtime version, four numbers "a.b.c.d" compared as numbers.
using Version = std::array<std::uint32_t, 4>;
[[nodiscard]] std::optional<Version> parse_version(std::wstring_view text);
[[nodiscard]] std::string version_text(const Version& v);

// The oldest runtime that has every interface the framework uses.
inline constexpr Version min_version{86, 0, 616, 0};

// The stable channel's client id, under which the runtime registers itself.
inline constexpr wchar_t stable_client[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// The client library below a runtime folder (this program is x64).
inline constexpr wchar_t client_library[] = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// What the machine says about where a runtime is (read_places() reads it; tests make their own).
struct Places {
    std::optional<std::wstring> fixed_folder;  // WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, when set and not empty
    // the runtime folder (ClientState\{client}: "EBWebView") and version (Clients\{client}: "pv") registered
    // for the machine (32-bit registry view) and for the user
    std::optional<std::wstring> machine_folder, machine_version;
    std::optional<std::wstring> user_folder, user_version;
};
[[nodiscard]] Places read_places();

struct Runtime {
    std::filesystem::path folder;   // the runtime folder
    std::filesystem::path client;   // its client library
    std::optional<Version> version;  // nothing only for a fixed-version folder that does not name one
    wv2::RuntimeKind kind = wv2::RuntimeKind::installed;
};

// The runtime to use: a fixed-version folder named by the variable is the only one looked at (whether its
// client library is there or not); otherwise the machine's registration, then the user's, each only
// when its folder holds the client library and its version (the folder's own name, else the registered
// one) is at least min_version. `exists` tells whether a file is there.
[[nodiscard]] std::optional<Runtime> choose(const Places& places,
                                            const std::function<bool(const std::filesystem::path&)>& exists);

// choose() over this PC.
[[nodiscard]] std::optional<Runtime> find();

}  // namespace win32::webview2
