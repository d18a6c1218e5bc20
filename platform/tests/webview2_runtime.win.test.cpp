// Choosing the installed WebView2 runtime from what the machine says (registrations, folders, the
// fixed-version override), without Microsoft's loader.
#include <gtest/gtest.h>

#include <set>

#include "platform/win32/webview2_runtime.h"

namespace {

using win32::webview2::choose;
using win32::webview2::parse_version;
using win32::webview2::Places;
using win32::webview2::Version;

// The whole text must be a version: three or five parts, an empty part, a leading letter or a
// trailing space each give nothing. Nine digits in a part are accepted, as 999999999 shows, while
// the ten-digit row is refused.
TEST(WebView2Runtime, VersionsAreFourNumbers) {
    struct Case {
        const wchar_t* text;
        std::optional<Version> want;
    } cases[] = {
        {L"120.0.2210.91", Version{120, 0, 2210, 91}},
        {L"86.0.616.0", Version{86, 0, 616, 0}},
        {L"4294967295.0.0.1", std::nullopt},  // ten digits: more than a part holds
        {L"999999999.0.0.1", Version{999999999, 0, 0, 1}},
        {L"120.0.2210", std::nullopt},
        {L"120.0.2210.91.1", std::nullopt},
        {L"120..2210.91", std::nullopt},
        {L"120.0.2210.91 ", std::nullopt},
        {L"v120.0.2210.91", std::nullopt},
        {L"", std::nullopt},
        {L"Application", std::nullopt},
    };
    // Wrapped in a path so that the wide text can be printed in the narrow failure message.
    for (auto& c : cases) EXPECT_EQ(parse_version(c.text), c.want) << std::filesystem::path(c.text);
    // numbers, not text: 100 is newer than 99, and 86.0.1000.0 than 86.0.616.0
    EXPECT_LT(*parse_version(L"99.0.1150.36"), *parse_version(L"100.0.1185.29"));
    // The first two parts are equal, so the third decides: 1000 is above 616, although as text
    // "1000" would sort before "616".
    EXPECT_LT(*parse_version(L"86.0.616.0"), *parse_version(L"86.0.1000.0"));
    EXPECT_EQ(win32::webview2::version_text(Version{120, 0, 2210, 91}), "120.0.2210.91");
}

// Each row gives the registrations, the folders that really hold the client library, and the
// folder expected. The order checked is the override, then the machine's registration, then the
// user's; a registration without its library is passed over, but an override without one ends the
// search with no runtime, even if the machine's is present.
TEST(WebView2Runtime, ChoosesTheFirstUsableRegistration) {
    const std::wstring machine = L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91";
    const std::wstring user = L"C:\\Users\\Åsa\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\121.0.2277.83";
    const std::wstring fixed = L"D:\\WebView2\\Microsoft.WebView2.FixedVersionRuntime.119.0.2151.97.x64";
    struct Case {
        const char* what;
        Places places;
        std::set<std::wstring> present;  // runtime folders whose client library is there
        std::optional<std::wstring> want;
        // Defaults to installed, so only the row where the override wins has to name another kind.
        wv2::RuntimeKind kind = wv2::RuntimeKind::installed;
    } cases[] = {
        {"nothing registered", {}, {machine, user}, std::nullopt},
        {"the machine's", {.machine_folder = machine}, {machine}, machine},
        {"the machine's before the user's", {.machine_folder = machine, .user_folder = user}, {machine, user}, machine},
        {"the user's alone", {.user_folder = user}, {user}, user},
        {"a machine folder without its library", {.machine_folder = machine, .user_folder = user}, {user}, user},
        {"a registration whose folder is gone", {.machine_folder = machine}, {}, std::nullopt},
        {"a trailing separator and quotes", {.machine_folder = L"\"" + machine + L"\\\""}, {machine}, machine},
        {"too old a runtime", {.machine_folder = L"C:\\EdgeWebView\\Application\\80.0.361.48"},
         {L"C:\\EdgeWebView\\Application\\80.0.361.48"}, std::nullopt},
        {"the oldest usable one", {.machine_folder = L"C:\\EdgeWebView\\Application\\86.0.616.0"},
         {L"C:\\EdgeWebView\\Application\\86.0.616.0"}, L"C:\\EdgeWebView\\Application\\86.0.616.0"},
        {"a folder not named by version: the registered version",
         {.machine_folder = L"C:\\EdgeWebView\\Current", .machine_version = L"120.0.2210.91"},
         {L"C:\\EdgeWebView\\Current"}, L"C:\\EdgeWebView\\Current"},
        {"neither the folder nor the registration names a version",
         {.machine_folder = L"C:\\EdgeWebView\\Current"}, {L"C:\\EdgeWebView\\Current"}, std::nullopt},
        {"the folder's own version wins over an old registered one",
         {.machine_folder = machine, .machine_version = L"80.0.361.48"}, {machine}, machine},
        {"the override, whatever is registered", {.fixed_folder = fixed, .machine_folder = machine}, {machine, fixed},
         fixed, wv2::RuntimeKind::fixed_version},
        {"an override without the library: no runtime", {.fixed_folder = fixed, .machine_folder = machine}, {machine},
         std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stands in for the disk, so no runtime need be installed. It answers yes only for the
        // exact library path below a folder listed in present; for the quoted registration with a
        // trailing separator, choose must therefore clean the text before it asks.
        auto r = choose(c.places, [&](const std::filesystem::path& p) {
            for (auto& folder : c.present)
                if (p == std::filesystem::path(folder) / L"EBWebView\\x64\\EmbeddedBrowserWebView.dll") return true;
            return false;
        });
        // Once both sides agree on whether there is a result, a row expecting none is finished,
        // and the others can dereference r and want.
        ASSERT_EQ(r.has_value(), c.want.has_value());
        if (!r) continue;
        EXPECT_EQ(r->folder, std::filesystem::path(*c.want));
        // The client path must be the very file that was asked about, below the chosen folder, not
        // merely the folder itself.
        EXPECT_EQ(r->client, std::filesystem::path(*c.want) / L"EBWebView\\x64\\EmbeddedBrowserWebView.dll");
        EXPECT_EQ(r->kind, c.kind);
    }
}

}  // namespace
