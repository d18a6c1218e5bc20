// Premultiplied 32-bit pixmaps on cairo image surfaces (ARGB32: each pixel one native-order 32-bit
// value, so B, G, R, A bytes on x86, which is what DIB sections and UpdateLayeredWindow take).
// Straight-alpha RGBA exists only at the edges: from_rgba for decoded pictures, to_rgba for PNG files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace draw {

// A straight-alpha colour, 8 bits per channel.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

// One pixel as stored: colour channels already multiplied by alpha.
struct Premul {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Premul&, const Premul&) = default;
};

class Pixmap {
public:
    // The largest side cairo's image surfaces take.
    static constexpr int max_side = 32767;

    // A transparent width × height pixmap; nothing when a side is not from 1 to max_side or the memory
    // cannot be had.
    static std::optional<Pixmap> make(int width, int height);
    // From rows of straight-alpha R, G, B, A bytes (4 × width × height of them); nothing as for make,
    // or when `rgba` is shorter than that.
    static std::optional<Pixmap> from_rgba(std::span<const std::uint8_t> rgba, int width, int height);
    // A pixmap over the caller's bytes (premultiplied, native order, rows of 4 x width bytes without
    // gaps), drawn in place; the bytes must outlive it. Nothing as for make, or when `bytes` is shorter.
    static std::optional<Pixmap> wrap(std::span<std::uint8_t> bytes, int width, int height);

    Pixmap(Pixmap&& o) noexcept;
    Pixmap& operator=(Pixmap&& o) noexcept;
    Pixmap(const Pixmap&) = delete;
    Pixmap& operator=(const Pixmap&) = delete;
    ~Pixmap();

    int width() const { return w_; }
    int height() const { return h_; }
    std::size_t stride() const { return stride_; }  // bytes per row

    // Every pixel transparent.
    void clear();
    // The stored bytes, rows top-down, `stride` bytes apart.
    std::span<const std::uint8_t> bytes() const;
    // The same for writing; drawing after the writes sees them.
    std::span<std::uint8_t> bytes();

    Premul pixel(int x, int y) const;
    // Rows of straight-alpha R, G, B, A bytes, 4 × width per row, no padding.
    std::vector<std::uint8_t> to_rgba() const;

    // For the library's own drawing code: the surface, told first of any writes through bytes()
    // (cairo takes a surface it made and never saw drawn on as empty).
    cairo_surface_t* surface() const;
    cairo_t* context();  // this pixmap's drawing context, in a fresh state

private:
    Pixmap(cairo_surface_t* s, int w, int h, std::size_t stride) : surface_(s), w_(w), h_(h), stride_(stride) {}
    void release();

    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int w_ = 0, h_ = 0;
    std::size_t stride_ = 0;
    mutable bool dirty_ = false;  // written through bytes() since cairo last looked
};

}  // namespace draw
