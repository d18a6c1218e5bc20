// Owned Windows resources: one small wrapper for every kind of handle, memory block and interface
// pointer the Win32 layer gets from Windows, so that every path out of a function gives it back.
#pragma once
#include <windows.h>
#include <setupapi.h>
#include <unknwn.h>

#include <utility>

namespace win32 {

template <class T, auto Close, auto Invalid>
class Owned {
public:
    Owned() = default;
    explicit Owned(T h) : h_(h) {}
    Owned(Owned&& o) noexcept : h_(std::exchange(o.h_, T(Invalid))) {}
    Owned& operator=(Owned&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, T(Invalid));
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }

    T get() const { return h_; }
    T* put() {
        reset();
        return &h_;
    }
    T release() { return std::exchange(h_, T(Invalid)); }
    explicit operator bool() const { return h_ != T(Invalid); }
    void reset(T h = T(Invalid)) {
        if (h_ != T(Invalid)) Close(h_);
        h_ = h;
    }

private:
    T h_ = T(Invalid);
};

inline void close_handle(HANDLE h) { ::CloseHandle(h); }
inline void close_key(HKEY k) { ::RegCloseKey(k); }
inline void free_library(HMODULE m) { ::FreeLibrary(m); }
inline void find_close(HANDLE h) { ::FindClose(h); }
inline void destroy_device_list(HDEVINFO h) { ::SetupDiDestroyDeviceInfoList(h); }
template <class T>
void local_free(T* p) { ::LocalFree(p); }
template <class T>
void co_task_free(T* p) { ::CoTaskMemFree(p); }
inline void delete_object(HGDIOBJ o) { ::DeleteObject(o); }
inline void delete_dc(HDC dc) { ::DeleteDC(dc); }
inline void destroy_icon(HICON i) { ::DestroyIcon(i); }
inline void destroy_window(HWND w) { ::DestroyWindow(w); }
inline void release_screen_dc(HDC dc) { ::ReleaseDC(nullptr, dc); }
inline void destroy_menu(HMENU m) { ::DestroyMenu(m); }

using Handle = Owned<HANDLE, close_handle, nullptr>;          // handles that are null when absent
using FileHandle = Owned<HANDLE, close_handle, -1>;            // CreateFileW: INVALID_HANDLE_VALUE
using Key = Owned<HKEY, close_key, nullptr>;
using Library = Owned<HMODULE, free_library, nullptr>;
using FindHandle = Owned<HANDLE, find_close, -1>;
using DeviceList = Owned<HDEVINFO, destroy_device_list, -1>;  // SetupDiGetClassDevsW: INVALID_HANDLE_VALUE
template <class T>
using LocalMemory = Owned<T*, local_free<T>, nullptr>;        // LocalAlloc'd by Windows for the caller
template <class T>
using TaskMemory = Owned<T*, co_task_free<T>, nullptr>;       // CoTaskMemAlloc'd by Windows for the caller
template <class T>
using Gdi = Owned<T, delete_object, nullptr>;                  // bitmaps, brushes, fonts
using MemoryDC = Owned<HDC, delete_dc, nullptr>;               // CreateCompatibleDC
using Icon = Owned<HICON, destroy_icon, nullptr>;
using Window = Owned<HWND, destroy_window, nullptr>;
using ScreenDC = Owned<HDC, release_screen_dc, nullptr>;       // GetDC(nullptr)
using Menu = Owned<HMENU, destroy_menu, nullptr>;              // CreatePopupMenu

// A window's device context (GetDC), given back to that window.
class WindowDC {
public:
    explicit WindowDC(HWND w) : w_(w), dc_(::GetDC(w)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() {
        if (dc_) ::ReleaseDC(w_, dc_);
    }
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND w_;
    HDC dc_;
};

// A COM interface pointer holding one reference: Release when it goes, AddRef when copied.
template <class T>
class Com {
public:
    Com() = default;
    explicit Com(T* p) : p_(p) {}  // takes over the reference the caller holds
    Com(const Com& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    Com(Com&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Com& operator=(Com o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Com() { reset(); }

    // A pointer handed over without a reference (an event's arguments): this one takes its own.
    static Com add_ref(T* p) {
        if (p) p->AddRef();
        return Com(p);
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For functions that hand out a new reference through a T** (or void**) parameter.
    T** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    // Gives the reference to the caller.
    T* release() { return std::exchange(p_, nullptr); }
    void reset() {
        if (auto* p = std::exchange(p_, nullptr)) p->Release();
    }

private:
    T* p_ = nullptr;
};

// A function of a DLL in the system folder (never the program's folder or the current one): loaded
// on first use and kept for the life of the process; null when the DLL or the function is missing.
void* system_function(const wchar_t* dll, const char* name);
template <class F>
F system_function(const wchar_t* dll, const char* name) {
    return reinterpret_cast<F>(system_function(dll, name));
}

}  // namespace win32
