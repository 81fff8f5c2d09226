// Bitmaps and icons loaded from a module's resources: sizes, the picture an icon directory offers, shared loads,
// and the errors of missing and damaged resources.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/system/Resources.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/Images.h"

namespace {

template <class T>
void Put(std::vector<BYTE>& bytes, T value) {
  const size_t at = bytes.size();
  bytes.resize(at + sizeof value);
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// A DIB of 3 x 2 pixels at 24 bits: the info header and two rows of 12 bytes.
std::vector<BYTE> Dib(int32_t height) {
  std::vector<BYTE> dib;
  for (uint32_t v : {40u, 3u}) Put(dib, v);
  Put(dib, height);
  Put<uint16_t>(dib, 1);
  Put<uint16_t>(dib, 24);
  for (int i = 0; i < 6; ++i) Put<uint32_t>(dib, 0);
  dib.resize(dib.size() + 24, 0xAB);
  return dib;
}

// An icon directory offering 16 x 16 (picture 1) and 48 x 48 (picture 2).
std::vector<BYTE> IconGroup() {
  std::vector<BYTE> group;
  for (uint16_t v : {0, 1, 2}) Put(group, v);
  for (uint16_t id : {1, 2}) {
    const BYTE side = id == 1 ? 16 : 48;
    for (BYTE b : {side, side, BYTE{0}, BYTE{0}}) group.push_back(b);
    Put<uint16_t>(group, 1);
    Put<uint16_t>(group, 32);
    Put<uint32_t>(group, 100);
    Put<uint16_t>(group, id);
  }
  return group;
}

class ImagesTest : public testing::Test {
 protected:
  ImagesTest() {
    platform::RegisterResourceTable(Module(), entries_, std::size(entries_));
  }
  ~ImagesTest() override { platform::UnregisterResourceTable(Module()); }
  HMODULE Module() const { return reinterpret_cast<HMODULE>(const_cast<ImagesTest*>(this)); }

  const std::vector<BYTE> bitmap_ = Dib(-2);
  const std::vector<BYTE> damaged_ = Dib(100000);
  const std::vector<BYTE> group_ = IconGroup();
  const std::vector<BYTE> picture_ = std::vector<BYTE>(100, 0);
  const platform::ResourceEntry entries_[5] = {
      {{nullptr, 2}, {nullptr, 7}, 0, bitmap_.data(), static_cast<DWORD>(bitmap_.size())},
      {{nullptr, 2}, {u"BROKEN", 0}, 0, damaged_.data(), static_cast<DWORD>(damaged_.size())},
      {{nullptr, 14}, {nullptr, 9}, 0, group_.data(), static_cast<DWORD>(group_.size())},
      {{nullptr, 3}, {nullptr, 1}, 0, picture_.data(), static_cast<DWORD>(picture_.size())},
      {{nullptr, 3}, {nullptr, 2}, 0, picture_.data(), static_cast<DWORD>(picture_.size())},
  };
};

TEST_F(ImagesTest, ABitmapKeepsItsSizeAndBitsWhicheverWayItsRowsRun) {
  HBITMAP bitmap = LoadBitmapW(Module(), MAKEINTRESOURCEW(7));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObjectW(bitmap, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_EQ(info.bmBitsPixel, 24);
  EXPECT_EQ(platform::BitmapBits(bitmap), std::vector<BYTE>(24, 0xAB));
  DeleteObject(bitmap);
}

TEST_F(ImagesTest, AnIconIsLoadedAtTheSizeAskedOrItsFirstPicturesOrTheDefault) {
  struct Case {
    int asked;
    UINT flags;
    LONG size;
  };
  for (const Case& c : {Case{0, 0, 16}, Case{0, LR_DEFAULTSIZE, kDefaultIconSize}, Case{40, 0, 40}}) {
    auto icon = static_cast<HICON>(LoadImageW(Module(), MAKEINTRESOURCEW(9), IMAGE_ICON, c.asked, c.asked, c.flags));
    ASSERT_NE(icon, nullptr) << c.asked;
    SIZE size{};
    ASSERT_TRUE(platform::IconSize(icon, &size));
    EXPECT_EQ(size.cx, c.size) << c.asked;
    DestroyIcon(icon);
  }
}

TEST_F(ImagesTest, ASharedLoadAnswersTheSameImage) {
  HICON icon = LoadIconW(Module(), MAKEINTRESOURCEW(9));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconW(Module(), MAKEINTRESOURCEW(9)), icon);
  EXPECT_NE(LoadImageW(Module(), MAKEINTRESOURCEW(9), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE), icon);
}

TEST_F(ImagesTest, FailuresSayWhy) {
  struct Case {
    LPCWSTR name;
    UINT type;
    UINT flags;
    DWORD error;
  };
  const Case cases[] = {
      {MAKEINTRESOURCEW(8), IMAGE_BITMAP, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"broken", IMAGE_BITMAP, LR_LOADMAP3DCOLORS, ERROR_INVALID_DATA},
      {MAKEINTRESOURCEW(7), IMAGE_ICON, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(7), IMAGE_BITMAP, LR_LOADFROMFILE, ERROR_NOT_SUPPORTED},
      {MAKEINTRESOURCEW(7), 2, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadImageW(Module(), c.name, c.type, 0, 0, c.flags), nullptr) << c.error;
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
