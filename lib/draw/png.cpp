/*
 * Turns a pixmap into an in-memory PNG: its pixels become straight-alpha rows, the spng encoder
 * writes them to its own buffer, and the bytes are copied into a string. A failure at the header,
 * the image or the buffer gives nothing.
 */
#include "lib/draw/png.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace draw {

std::optional<std::string> encode_png(const Pixmap& p) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx) return std::nullopt;
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(p.width());
    ihdr.height = std::uint32_t(p.height());
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (spng_set_ihdr(ctx.get(), &ihdr)) return std::nullopt;
    auto rgba = p.to_rgba();
    if (spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) return std::nullopt;
    std::size_t len = 0;
    int err = 0;
    // The buffer now belongs to the caller, so both ways out free it; the context is freed by its
    // own pointer.
    void* buf = spng_get_png_buffer(ctx.get(), &len, &err);
    if (!buf || err) {
        std::free(buf);
        return std::nullopt;
    }
    std::string out(static_cast<const char*>(buf), len);
    std::free(buf);
    return out;
}

}  // namespace draw
