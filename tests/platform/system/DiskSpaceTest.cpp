// The free space of a folder's volume against statvfs: the caller's share apart from all free blocks, the cluster
// form, and the errors of paths without a place.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/system/DiskSpace.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "support/TempRoot.h"

namespace {

// Other programs write to the same volume meanwhile: a figure lies between the readings around it, give or take this.
constexpr ULONGLONG kSlack = 256ull << 20;

struct Reading {
  ULONGLONG caller;
  ULONGLONG free;
  ULONGLONG total;
};

Reading Stat(const std::string& folder) {
  struct statvfs volume {};
  EXPECT_EQ(statvfs(folder.c_str(), &volume), 0);
  return {volume.f_bavail * volume.f_frsize, volume.f_bfree * volume.f_frsize, volume.f_blocks * volume.f_frsize};
}

void ExpectBetween(ULONGLONG value, ULONGLONG a, ULONGLONG b, const char* what) {
  EXPECT_GE(value + kSlack, std::min(a, b)) << what;
  EXPECT_LE(value, std::max(a, b) + kSlack) << what;
}

class DiskSpaceTest : public ::testing::Test {
 protected:
  DiskSpaceTest() { std::filesystem::create_directories(m_root.DriveC() + "/photos"); }
  testsupport::TempRoot m_root;
};

TEST_F(DiskSpaceTest, CallersShareTotalAndFreeBytesAreStatvfss) {
  const Reading before = Stat(m_root.DriveC());
  ULARGE_INTEGER caller{};
  ULARGE_INTEGER total{};
  ULARGE_INTEGER free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\photos", &caller, &total, &free));
  const Reading after = Stat(m_root.DriveC());
  ExpectBetween(caller.QuadPart, before.caller, after.caller, "caller");
  ExpectBetween(free.QuadPart, before.free, after.free, "free");
  EXPECT_EQ(total.QuadPart, before.total);
  EXPECT_LE(caller.QuadPart, free.QuadPart);
}

TEST_F(DiskSpaceTest, AnyOutputMayBeLeftOut) {
  ULARGE_INTEGER total{};
  EXPECT_TRUE(GetDiskFreeSpaceExW(u"C:\\", nullptr, &total, nullptr));
  EXPECT_EQ(total.QuadPart, Stat(m_root.DriveC()).total);
  EXPECT_TRUE(GetDiskFreeSpaceExW(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(DiskSpaceTest, ClustersOverSectorsGiveTheSameVolume) {
  struct statvfs volume {};
  ASSERT_EQ(statvfs(m_root.DriveC().c_str(), &volume), 0);
  DWORD sectorsPerCluster = 0;
  DWORD bytesPerSector = 0;
  DWORD freeClusters = 0;
  DWORD totalClusters = 0;
  ASSERT_TRUE(GetDiskFreeSpaceW(u"C:\\", &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters));
  EXPECT_EQ(bytesPerSector, 512u);
  EXPECT_EQ(static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector, volume.f_frsize);
  EXPECT_EQ(totalClusters, static_cast<DWORD>(std::min<ULONGLONG>(volume.f_blocks, 0xFFFFFFFFull)));
  ExpectBetween(static_cast<ULONGLONG>(freeClusters) * volume.f_frsize, volume.f_bavail * volume.f_frsize,
                std::min<ULONGLONG>(volume.f_bavail, 0xFFFFFFFFull) * volume.f_frsize, "free clusters");
}

struct PathCase {
  const char* name;
  const char16_t* path;
  DWORD error;
};

class DiskSpacePathTest : public DiskSpaceTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DiskSpacePathTest, PathWithoutAPlaceFails) {
  const PathCase& c = GetParam();
  ULARGE_INTEGER caller{};
  caller.QuadPart = 77;
  SetLastError(0);
  EXPECT_FALSE(GetDiskFreeSpaceExW(c.path, &caller, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), c.error);
  EXPECT_EQ(caller.QuadPart, 77u);
  DWORD clusters = 0;
  SetLastError(0);
  EXPECT_FALSE(GetDiskFreeSpaceW(c.path, nullptr, nullptr, &clusters, nullptr));
  EXPECT_EQ(GetLastError(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Paths, DiskSpacePathTest,
                         ::testing::Values(PathCase{"DriveWithoutAPlace", u"Q:\\photos", ERROR_PATH_NOT_FOUND},
                                           PathCase{"Unc", u"\\\\server\\share\\photos", ERROR_BAD_NETPATH},
                                           PathCase{"MissingFolder", u"C:\\missing\\deeper", ERROR_PATH_NOT_FOUND},
                                           PathCase{"Empty", u"", ERROR_PATH_NOT_FOUND}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

}  // namespace
