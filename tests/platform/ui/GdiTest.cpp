// Drawing objects: a font's description read back, the sizes GetObjectW answers, freeing, and icons and bitmaps
// that a shared load keeps alive.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/Gdi.h"

namespace {

TEST(Gdi, AFontKeepsItsDescription) {
  LOGFONTW description{};
  description.lfHeight = -11;
  description.lfWidth = 6;
  description.lfWeight = 700;
  std::memcpy(description.lfFaceName, u"Tahoma", sizeof u"Tahoma");
  HFONT font = CreateFontIndirectW(&description);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(GetObjectW(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));
  LOGFONTW read{};
  EXPECT_EQ(GetObjectW(font, 4, &read), 0) << "a buffer too small gets nothing";
  ASSERT_EQ(GetObjectW(font, sizeof read, &read), static_cast<int>(sizeof read));
  EXPECT_EQ(read.lfWidth, 6);
  EXPECT_EQ(read.lfWeight, 700);
  EXPECT_EQ(std::u16string(read.lfFaceName), u"Tahoma");
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_EQ(GetObjectW(font, sizeof read, &read), 0);
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

TEST(Gdi, ABitmapDescribesItsRows) {
  HBITMAP bitmap = platform::MakeBitmap(5, 3, 24, std::vector<BYTE>(48, 0x7F));
  BITMAP info{};
  ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 5);
  EXPECT_EQ(info.bmHeight, 3);
  EXPECT_EQ(info.bmWidthBytes, 16) << "rows are padded to 4 bytes";
  EXPECT_EQ(platform::BitmapBits(bitmap).size(), 48u);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(platform::BitmapBits(bitmap).empty());
}

TEST(Gdi, IconsAreFreedUnlessShared) {
  HICON icon = platform::MakeIcon(16, 16);
  HICON shared = platform::MakeIcon(32, 32);
  platform::KeepShared(shared);
  EXPECT_TRUE(DestroyIcon(icon));
  SetLastError(0);
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(DestroyIcon(shared));
  SIZE size{};
  EXPECT_TRUE(platform::IconSize(shared, &size));
  EXPECT_EQ(size.cx, 32);
  EXPECT_FALSE(DeleteObject(shared)) << "an icon is no object DeleteObject frees";
}

}  // namespace
