// Owned Windows handles: one small wrapper for every kind of handle the Win32 layer opens.
#pragma once
#include <windows.h>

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

inline const HANDLE invalid_handle = INVALID_HANDLE_VALUE;

using Handle = Owned<HANDLE, close_handle, nullptr>;          // handles that are null when absent
using FileHandle = Owned<HANDLE, close_handle, -1>;            // CreateFileW: INVALID_HANDLE_VALUE
using Key = Owned<HKEY, close_key, nullptr>;
using Library = Owned<HMODULE, free_library, nullptr>;
using FindHandle = Owned<HANDLE, find_close, -1>;

}  // namespace win32
