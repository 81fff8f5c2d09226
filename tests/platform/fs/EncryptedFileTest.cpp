// Files created with FILE_ATTRIBUTE_ENCRYPTED are for their owner only, as an encrypted file is on Windows; an
// existing file keeps its permissions.
#include <sys/stat.h>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileHandle.h"
#include "platform/fs/FsFixture.h"
#include "platform/kernel/Handle.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(0, stat(path.c_str(), &status));
  return status.st_mode & 07777;
}

class EncryptedFileTest : public FsTest {
 protected:
  bool Create(const std::string& name, DWORD disposition, DWORD attributes) {
    const HANDLE file = CreateFileW(Windows(name).c_str(), GENERIC_WRITE, 0, nullptr, disposition, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }
};

TEST_F(EncryptedFileTest, NewFileIsReadableByItsOwnerOnly) {
  for (const DWORD disposition : {DWORD{CREATE_NEW}, DWORD{CREATE_ALWAYS}, DWORD{OPEN_ALWAYS}}) {
    const std::string name = "secret" + std::to_string(disposition);
    ASSERT_TRUE(Create(name, disposition, FILE_ATTRIBUTE_ENCRYPTED));
    EXPECT_EQ(0600u, ModeOf(Linux(name)));
  }
}

TEST_F(EncryptedFileTest, ExistingFileKeepsItsPermissions) {
  Write("shared", "text");
  chmod(Linux("shared").c_str(), 0644);
  ASSERT_TRUE(Create("shared", OPEN_ALWAYS, FILE_ATTRIBUTE_ENCRYPTED));
  EXPECT_EQ(0644u, ModeOf(Linux("shared")));
}

}  // namespace
