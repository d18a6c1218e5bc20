// The bitmap header of the 32-bit top-down device-independent bitmaps the program draws with.
#pragma once
#include <windows.h>

namespace win32 {

// w x h pixels, four bytes each (blue, green, red, unused or alpha), rows from the top, no compression.
inline BITMAPINFO top_down_dib(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);  // 40
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

}  // namespace win32
