// PNG files of the sizes the page bakes for the companion, made in the test with libspng's encoder.
#pragma once
#include <spng.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// An RGBA picture whose pixels vary with their place (so two sizes never give the same file).
inline std::string baked_png(std::uint32_t width, std::uint32_t height) {
    // Four bytes per pixel. The cast comes first so that the product is computed as size_t and not
    // in 32 bits.
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        auto p = i / 4;
        // Red holds the column and green the row, both modulo 256.
        px[i] = std::uint8_t(p % width);
        px[i + 1] = std::uint8_t(p / width);
        px[i + 2] = std::uint8_t(width + height);
        // Each third pixel is half transparent, so the alpha channel carries real data.
        px[i + 3] = std::uint8_t(p % 3 ? 255 : 128);
    }
    spng_ctx* enc = spng_ctx_new(SPNG_CTX_ENCODER);
    // Must be set before encoding, or there is no internal buffer to fetch below.
    spng_set_option(enc, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(enc, &ihdr);
    int rc = spng_encode_image(enc, px.data(), px.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    int err = 0;
    // The buffer now belongs to the caller, so it outlives the context freed next and must be
    // released with free().
    void* buf = rc == 0 ? spng_get_png_buffer(enc, &size, &err) : nullptr;
    spng_ctx_free(enc);
    if (!buf) throw std::runtime_error("could not encode the test picture");
    std::string out(static_cast<const char*>(buf), size);
    std::free(buf);
    return out;
}

// Standard padded Base64, as the page sends pictures.
inline std::string base64(const std::string& bytes) {
    static constexpr char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Each char goes through uint8_t first; a negative char would otherwise spread its sign
        // bits over the whole value.
        std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 |
                          std::uint8_t(bytes[i + 2]);
        out += abc[v >> 18];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += abc[v & 63];
    }
    if (i + 1 == bytes.size()) {
        // One byte left gives two characters and two pads: "M" is 0x4D, v is 0x4D0000, the indexes
        // are 19 and 16, and the result is "TQ==".
        std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        out += abc[v >> 18];
        out += abc[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        // Two bytes left give three characters and one pad: "Ma" becomes "TWE=".
        std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += abc[v >> 18];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

}  // namespace testing_support
