/* A stand-in for WebView2Loader.dll in the Wine tests: it reports a runtime, then cannot start one, so
   the program takes its "could not start" path after making its window. */
#include <windows.h>
#include <objbase.h>
#include <string.h>

__declspec(dllexport) HRESULT __stdcall GetAvailableCoreWebView2BrowserVersionString(PCWSTR folder, LPWSTR* version) {
    static const wchar_t text[] = L"120.0.0.0";
    (void)folder;
    *version = (LPWSTR)CoTaskMemAlloc(sizeof text);
    if (!*version) return E_OUTOFMEMORY;
    memcpy(*version, text, sizeof text);
    return S_OK;
}

__declspec(dllexport) HRESULT __stdcall CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser, PCWSTR data,
                                                                               void* options, void* handler) {
    (void)browser, (void)data, (void)options, (void)handler;
    return E_FAIL;
}
