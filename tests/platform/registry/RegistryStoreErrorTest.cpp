// A failure of the SQLite store keeps its SQLite code and message: the hive answers the Win32 error as before, and
// the code appears on stderr and in the hive's last store error, for a file that is no database and for a hive
// whose value table is corrupt.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/registry/RegistryHive.h"
#include "platform/types/ErrorCodes.h"
#include "support/TempRoot.h"

namespace {

constexpr DWORD kRegBinary = 3;

class RegistryStoreError : public testing::Test {
 protected:
  std::string HiveFile() const { return root_.Path() + "/hive.db"; }

  // Where the value table begins in the file, read with SQLite itself.
  int64_t ValueTableOffset() const {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(HiveFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    int64_t rootPage = 0;
    int64_t pageSize = 0;
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema"
                       " WHERE name = 'vals'", -1, &query, nullptr);
    if (sqlite3_step(query) == SQLITE_ROW) {
      rootPage = sqlite3_column_int64(query, 0);
      pageSize = sqlite3_column_int64(query, 1);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    EXPECT_GT(rootPage, 1);
    return (rootPage - 1) * pageSize;
  }

  void Overwrite(int64_t offset, const std::string& garbage) const {
    std::fstream file(HiveFile(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file << garbage;
  }

  testsupport::TempRoot root_;
};

TEST_F(RegistryStoreError, AFileThatIsNoDatabaseReportsSqlitesCode) {
  std::ofstream(HiveFile(), std::ios::binary) << std::string(8192, 'x');
  std::shared_ptr<RegistryHive> hive;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RegistryHive::Open(HiveFile(), &hive), ERROR_BADDB);
  const std::string reported = testing::internal::GetCapturedStderr();
  EXPECT_EQ(hive, nullptr);
  EXPECT_NE(reported.find("[registry] " + HiveFile() + ": SQLite error 26 (extended 26): "), std::string::npos)
      << reported;
}

TEST_F(RegistryStoreError, ACorruptValueTableKeepsTheCodeOfTheFailure) {
  {
    std::shared_ptr<RegistryHive> hive;
    ASSERT_EQ(RegistryHive::Open(HiveFile(), &hive), ERROR_SUCCESS);
    ASSERT_EQ(hive->SetValue(RegistryHive::kRootKey, u"value", kRegBinary, "kept"), ERROR_SUCCESS);
    EXPECT_EQ(hive->LastStoreError(), "");
  }
  Overwrite(ValueTableOffset(), std::string(64, '\xee'));

  std::shared_ptr<RegistryHive> hive;
  ASSERT_EQ(RegistryHive::Open(HiveFile(), &hive), ERROR_SUCCESS);
  RegistryValue value;
  testing::internal::CaptureStderr();
  EXPECT_EQ(hive->QueryValue(RegistryHive::kRootKey, u"value", &value), ERROR_REGISTRY_IO_FAILED);
  const std::string reported = testing::internal::GetCapturedStderr();
  const std::string kept = hive->LastStoreError();
  EXPECT_TRUE(kept.starts_with("SQLite error 11 (extended 11): ")) << kept;
  EXPECT_NE(reported.find("[registry] " + HiveFile() + ": " + kept), std::string::npos) << reported;
}

}  // namespace
