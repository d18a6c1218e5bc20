// Pictures: the page's uploads and the baked pictures in the data folder.
#include "fuzz/fuzz.h"
#include "lib/config/png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto p = scene::png(fuzz::text(data, size)))
        fuzz::expect(p->width > 0 && p->height > 0 && p->width <= scene::max_side && p->height <= scene::max_side &&
                         p->pixels.size() == 4 * p->width * p->height,
                     "a picture outside the limits or with the wrong number of bytes");
    return 0;
}
