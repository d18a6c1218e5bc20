// File version resources through version.dll.
#include <windows.h>

#include "platform/os/version_info.h"
#include "platform/win32/wide.h"

namespace os::version {

std::optional<Block> load(const std::filesystem::path& file) {
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    // A size of 0 covers both a file without version data and one that cannot be read. The 4 MiB
    // limit bounds the allocation below.
    if (size == 0 || size > 4u * 1024 * 1024) return std::nullopt;
    Block b;
    b.bytes.resize(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, b.bytes.data())) return std::nullopt;
    return b;
}

std::optional<Value> query(const Block& b, std::string_view sub_block) {
    if (b.bytes.empty()) return std::nullopt;
    auto w = win32::wide(sub_block);
    void* p = nullptr;
    UINT len = 0;
    if (!::VerQueryValueW(b.bytes.data(), w.c_str(), &p, &len) || !p) return std::nullopt;
    // p points into the bytes of b, so it is valid only while b lives and its buffer is unchanged.
    return Value{p, len};
}

}  // namespace os::version
