#include "lib/config/png.h"

#include <spng.h>

#include <memory>

namespace scene {

std::optional<Picture> png(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) return std::nullopt;
    spng_set_image_limits(ctx.get(), max_side, max_side);
    spng_set_chunk_limits(ctx.get(), 16u << 20, 64u << 20);
    // a damaged chunk is a damaged file, also for ancillary chunks
    spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size())) return std::nullopt;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr)) return std::nullopt;
    if (ihdr.width == 0 || ihdr.height == 0 || ihdr.width > max_side || ihdr.height > max_side) return std::nullopt;
    std::size_t size = 0;
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) return std::nullopt;
    if (size > max_bytes || size != std::size_t(ihdr.width) * ihdr.height * 4) return std::nullopt;
    Picture p;
    p.pixels.resize(size);
    // RGBA8 expands palette and low-bit grey, keeps the high byte of 16-bit samples, and with
    // DECODE_TRNS turns a transparency chunk into alpha; gamma is not applied.
    if (spng_decode_image(ctx.get(), p.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) return std::nullopt;
    // the decoder stops once the image data is inflated; the rest of the file (the image data's own
    // checksum among it, and the end chunk) must be whole too
    if (spng_decode_chunks(ctx.get())) return std::nullopt;
    p.width = ihdr.width;
    p.height = ihdr.height;
    return p;
}

}  // namespace scene
