// Both programs carry their icon (resource 1) at the sizes Windows shows, and it loads as an icon.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

#pragma pack(push, 2)
struct GroupEntry {  // one image of an icon group resource
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST(ProgramIcons, BothExecutablesCarryTheirIcon) {
    for (const char* exe : {KORVELIN_BUILD_DIR "/app/Korvelin.exe", KORVELIN_BUILD_DIR "/companion/Narvo.exe"}) {
        SCOPED_TRACE(exe);
        HMODULE m = ::LoadLibraryExW(std::filesystem::path(exe).c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m, nullptr);
        HRSRC group = ::FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
        ASSERT_NE(group, nullptr);
        auto* dir = static_cast<const BYTE*>(::LockResource(::LoadResource(m, group)));
        ASSERT_NE(dir, nullptr);
        WORD count = *reinterpret_cast<const WORD*>(dir + 4);
        ASSERT_GE(::SizeofResource(m, group), 6 + count * sizeof(GroupEntry));
        std::set<int> sizes;
        for (WORD i = 0; i < count; ++i) {
            auto* e = reinterpret_cast<const GroupEntry*>(dir + 6 + i * sizeof(GroupEntry));
            EXPECT_EQ(e->bits, 32);
            sizes.insert(e->width ? e->width : 256);
        }
        for (int s : {16, 24, 32, 48, 256}) EXPECT_TRUE(sizes.contains(s)) << s << " pixels";

        // the small and the large image each become an icon of that size (the large one is a PNG)
        for (int s : {16, 256}) {
            auto icon = static_cast<HICON>(::LoadImageW(m, MAKEINTRESOURCEW(1), IMAGE_ICON, s, s, 0));
            ASSERT_NE(icon, nullptr) << s;
            ICONINFO ii{};
            ASSERT_TRUE(::GetIconInfo(icon, &ii));
            BITMAP bm{};
            ::GetObjectW(ii.hbmColor, sizeof bm, &bm);
            EXPECT_EQ(bm.bmWidth, s);
            EXPECT_EQ(bm.bmBitsPixel, 32);
            ::DeleteObject(ii.hbmColor);
            ::DeleteObject(ii.hbmMask);
            ::DestroyIcon(icon);
        }
        ::FreeLibrary(m);
    }
}

}  // namespace
