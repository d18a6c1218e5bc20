/*
 * Reads a version block as a tree of nodes, each with a six-byte header, a NUL-ended UTF-16 key, a
 * value and child nodes. A lookup starts at the root and goes down one key per path part, holding
 * each child within the end of its parent. The translation lookup gives the table name that the
 * string lookup takes. A VersionValue only views the caller's block, which must outlive it.
 */
#include "app/src/diag/version_info.h"

#include <cstdio>

#include "platform/os/text.h"

namespace diag {

namespace {

struct Node {
    std::size_t end = 0;          // one past the block (within the buffer)
    std::u16string key;
    std::size_t value_at = 0, value_size = 0;
    std::uint16_t value_length = 0, type = 0;
    std::size_t children_at = 0;  // first child (may equal end)
};

std::uint16_t word(std::span<const std::uint8_t> b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }

std::size_t align4(std::size_t v) { return (v + 3) & ~std::size_t(3); }

// The block at `at`, which must lie inside [at, limit).
std::optional<Node> node_at(std::span<const std::uint8_t> b, std::size_t at, std::size_t limit) {
    // at is compared with limit before the subtraction, which would otherwise wrap around.
    if (limit > b.size() || at >= limit || limit - at < 6) return std::nullopt;
    std::size_t length = word(b, at);
    // A length of at least 6 also makes the loop over sibling nodes move forward on each pass.
    if (length < 6 || length > limit - at) return std::nullopt;
    Node n;
    n.end = at + length;
    n.value_length = word(b, at + 2);
    n.type = word(b, at + 4);
    std::size_t p = at + 6;
    bool closed = false;
    while (p + 1 < n.end) {
        char16_t c = char16_t(word(b, p));
        p += 2;
        if (c == 0) {
            closed = true;
            break;
        }
        n.key.push_back(c);
    }
    if (!closed) return std::nullopt;
    // Value and children start at multiples of 4 counted from the start of the buffer: in a node
    // at 0, the key Translation ends at 6 + 24 = 30, so its value starts at 32.
    n.value_at = std::min(align4(p), n.end);
    // Text lengths count UTF-16 units, so they are doubled to get bytes.
    std::size_t size = n.type == 1 ? std::size_t(n.value_length) * 2 : n.value_length;
    n.value_size = std::min(size, n.end - n.value_at);
    n.children_at = std::min(align4(n.value_at + n.value_size), n.end);
    return n;
}

bool same_key(std::u16string_view a, std::string_view b) { return os::iequals_ascii(os::to_utf8(a), b); }

}  // namespace

std::optional<VersionValue> version_value(std::span<const std::uint8_t> block, std::string_view path) {
    auto node = node_at(block, 0, block.size());
    if (!node) return std::nullopt;
    while (!path.empty()) {
        while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
        if (path.empty()) break;
        auto cut = path.find('\\');
        auto want = path.substr(0, cut);
        path = cut == std::string_view::npos ? std::string_view{} : path.substr(cut);
        std::optional<Node> found;
        for (std::size_t at = node->children_at; at < node->end;) {
            auto child = node_at(block, at, node->end);
            // A damaged child ends the search, since the start of the next one cannot be known.
            if (!child) break;
            if (same_key(child->key, want)) {
                found = std::move(child);
                break;
            }
            at = align4(child->end);
        }
        if (!found) return std::nullopt;
        node = std::move(found);
    }
    return VersionValue{block.subspan(node->value_at, node->value_size), node->value_length, node->type == 1};
}

std::optional<std::string> version_translation(std::span<const std::uint8_t> block) {
    auto v = version_value(block, "\\VarFileInfo\\Translation");
    // Two 16-bit words are needed: the bytes 09 04 B0 04 give 040904b0.
    if (!v || v->bytes.size() <= 3) return std::nullopt;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04x%04x", unsigned(word(v->bytes, 0)), unsigned(word(v->bytes, 2)));
    return std::string(buf);
}

std::optional<std::u16string> version_string(std::span<const std::uint8_t> block, std::string_view table,
                                             std::string_view key) {
    auto v = version_value(block, "\\StringFileInfo\\" + std::string(table) + "\\" + std::string(key));
    // A stored length of 1 leaves room for the NUL alone.
    if (!v || v->length <= 1) return std::nullopt;
    auto units = os::from_le_bytes(v->bytes.data(), v->bytes.size());
    if (auto nul = units.find(u'\0'); nul != std::u16string::npos) units.resize(nul);
    return units;
}

}  // namespace diag
