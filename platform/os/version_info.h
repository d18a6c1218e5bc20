// File version resources (GetFileVersionInfoSizeW, GetFileVersionInfoW, VerQueryValueW).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace os::version {

// A file's whole version resource.
struct Block {
    std::vector<std::byte> bytes;
};

// Nothing when the file has no version resource, or its size is not from 1 byte to 4 MiB.
[[nodiscard]] std::optional<Block> load(const std::filesystem::path& file);

// VerQueryValueW: the value inside the block and the length Windows reports for it (bytes for binary
// values such as "\VarFileInfo\Translation", UTF-16 units with the NUL for texts); nothing when the
// sub-block is not there. The pointer lives as long as the block.
struct Value {
    const void* data = nullptr;
    std::uint32_t length = 0;
};
[[nodiscard]] std::optional<Value> query(const Block& b, std::string_view sub_block);

}  // namespace os::version
