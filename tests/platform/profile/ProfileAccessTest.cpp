// Writes need write access to the ini file, as on Windows, and go through symbolic links to the file they name.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/profile/PrivateProfile.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "tests/platform/profile/ProfileFixture.h"

namespace {

constexpr uid_t kNobody = 65534;
const std::string kOriginal = "[s]\r\nk=1\r\n";

mode_t Mode(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

struct AccessCase {
  const char* label;
  mode_t mode;
  const char16_t* value;  // null deletes the key
  bool allowed;
};

// Without the owner's write permission a file is read-only, for root too; otherwise root may write it.
const AccessCase kAccessCases[] = {
    {"ReadOnlyForEveryone", 0444, u"2", false},
    {"ReadableByOwnerOnly", 0400, u"2", false},
    {"WritableByGroupButNotOwner", 0464, u"2", false},
    {"DeleteFromReadOnly", 0444, nullptr, false},
    {"OwnerWritable", 0644, u"2", true},
    {"OwnerAndOthersWritable", 0606, u"2", true},
};

class ProfileAccess : public ProfileFixture, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(ProfileAccess, WriteNeedsTheFilesWritePermission) {
  const AccessCase& row = GetParam();
  WriteBytes("guarded.ini", kOriginal);
  ASSERT_EQ(chmod(LinuxPath("guarded.ini").c_str(), row.mode), 0);
  SetLastError(0);
  const BOOL written = Write("guarded.ini", u"s", u"k", row.value);
  EXPECT_EQ(Mode(LinuxPath("guarded.ini")), row.mode);
  if (row.allowed) {
    EXPECT_TRUE(written);
    EXPECT_EQ(ReadBytes("guarded.ini"), "[s]\r\nk=2\r\n");
    return;
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadBytes("guarded.ini"), kOriginal);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProfileAccess, ::testing::ValuesIn(kAccessCases),
                         [](const ::testing::TestParamInfo<AccessCase>& info) {
                           return std::string(info.param.label);
                         });

using ProfileOwners = ProfileFixture;

// Another user may not write root's file even in a folder where it may create files; root's write keeps the
// owner of the file it replaces.
TEST_F(ProfileOwners, WriteFollowsTheCallersPermissionAndKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  ASSERT_TRUE(std::filesystem::create_directory(LinuxPath("open")));
  ASSERT_EQ(chmod(LinuxPath("open").c_str(), 0777), 0);
  WriteBytes("open/root.ini", kOriginal);
  ASSERT_EQ(chmod(LinuxPath("open/root.ini").c_str(), 0644), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
    const BOOL written = Write("open/root.ini", u"s", u"k", u"2");
    _exit(written ? 101 : static_cast<int>(GetLastError() & 0x7f));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadBytes("open/root.ini"), kOriginal);

  ASSERT_EQ(chown(LinuxPath("open/root.ini").c_str(), kNobody, kNobody), 0);
  ASSERT_TRUE(Write("open/root.ini", u"s", u"k", u"3"));
  struct stat info {};
  ASSERT_EQ(stat(LinuxPath("open/root.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

struct LinkCase {
  const char* label;
  // The link "link.ini" points to `first`; when `second` is set, `first` is itself a link to it.
  std::string first;
  std::string second;
  std::string target;  // the file below the test folder that the write changes
  bool targetExists;
};

const LinkCase kLinkCases[] = {
    {"RelativeLinkInTheSameFolder", "target.ini", "", "target.ini", true},
    {"LinkIntoAnotherFolder", "real/target.ini", "", "real/target.ini", true},
    {"LinkToALink", "middle.ini", "real/target.ini", "real/target.ini", true},
    {"DanglingLinkCreatesItsTarget", "real/new.ini", "", "real/new.ini", false},
};

class ProfileLink : public ProfileFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ProfileLink, WriteChangesTheTargetAndKeepsTheLink) {
  const LinkCase& row = GetParam();
  ASSERT_TRUE(std::filesystem::create_directory(LinuxPath("real")));
  if (row.targetExists) {
    WriteBytes(row.target, kOriginal);
    ASSERT_EQ(chmod(LinuxPath(row.target).c_str(), 0640), 0);
  }
  std::filesystem::create_symlink(row.first, LinuxPath("link.ini"));
  if (!row.second.empty()) std::filesystem::create_symlink(LinuxPath(row.second), LinuxPath(row.first));

  ASSERT_TRUE(Write("link.ini", u"s", u"k", u"2"));
  EXPECT_TRUE(std::filesystem::is_symlink(LinuxPath("link.ini")));
  EXPECT_EQ(std::filesystem::read_symlink(LinuxPath("link.ini")), row.first);
  if (!row.second.empty()) {
    EXPECT_TRUE(std::filesystem::is_symlink(LinuxPath(row.first)));
  }
  EXPECT_EQ(ReadBytes(row.target), "[s]\r\nk=2\r\n");
  if (row.targetExists) {
    EXPECT_EQ(Mode(LinuxPath(row.target)), 0640u);
  }
  EXPECT_EQ(Get("link.ini", u"s", u"k"), u"2");
}

INSTANTIATE_TEST_SUITE_P(Links, ProfileLink, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                           return std::string(info.param.label);
                         });

using ProfileLinks = ProfileFixture;

TEST_F(ProfileLinks, ReadOnlyTargetOfALinkIsRefused) {
  WriteBytes("target.ini", kOriginal);
  ASSERT_EQ(chmod(LinuxPath("target.ini").c_str(), 0444), 0);
  std::filesystem::create_symlink("target.ini", LinuxPath("link.ini"));
  SetLastError(0);
  EXPECT_FALSE(Write("link.ini", u"s", u"k", u"2"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadBytes("target.ini"), kOriginal);
}

}  // namespace
