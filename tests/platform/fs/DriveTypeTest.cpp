// Drive types: the mapped drives whose folder exists are fixed; other drives, and paths that are no drive root, have
// no root; a null root is the current directory's.
#include <string>

#include "platform/fs/CurrentDirectory.h"
#include "platform/fs/FileManagement.h"
#include "platform/fs/FsFixture.h"
#include "platform/types/WideString.h"

namespace {

class DriveTypeTest : public FsTest {
 protected:
  DriveTypeTest() {
    WCHAR buffer[4096];
    previous_ = std::u16string(buffer, GetCurrentDirectoryW(4096, buffer));
  }
  ~DriveTypeTest() override { SetCurrentDirectoryW(previous_.c_str()); }

  std::u16string previous_;
};

TEST_F(DriveTypeTest, MappedDrivesAreFixedAndEverythingElseHasNoRoot) {
  MakeFolder("Windows");
  const struct {
    const char16_t* root;
    UINT type;
  } rows[] = {{u"C:\\", DRIVE_FIXED},       {u"c:\\", DRIVE_FIXED},          {u"C:", DRIVE_FIXED},
              {u"C:/", DRIVE_FIXED},        {u"Z:\\", DRIVE_FIXED},          {u"z:", DRIVE_FIXED},
              {u"D:\\", DRIVE_NO_ROOT_DIR}, {u"Y:", DRIVE_NO_ROOT_DIR},      {u"C:\\Windows", DRIVE_NO_ROOT_DIR},
              {u"C:\\Windows\\", DRIVE_NO_ROOT_DIR}, {u"C", DRIVE_NO_ROOT_DIR}, {u"1:\\", DRIVE_NO_ROOT_DIR},
              {u"\\\\server\\share\\", DRIVE_NO_ROOT_DIR}, {u"\\", DRIVE_NO_ROOT_DIR}};
  for (const auto& row : rows) {
    EXPECT_EQ(GetDriveTypeW(row.root), row.type) << Utf16ToUtf8(row.root);
  }
}

TEST_F(DriveTypeTest, NullAsksForTheRootOfTheCurrentDirectory) {
  MakeFolder("work");
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work"));
  EXPECT_EQ(GetDriveTypeW(nullptr), DRIVE_FIXED);
  ASSERT_TRUE(SetCurrentDirectoryW(u"Z:\\"));
  EXPECT_EQ(GetDriveTypeW(nullptr), DRIVE_FIXED);
}

}  // namespace
