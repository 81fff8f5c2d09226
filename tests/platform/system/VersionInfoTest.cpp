#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FileManagement.h"
#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/system/VersionInfo.h"
#include "platform/system/VersionRecord.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "support/TempRoot.h"

namespace {

constexpr char kRecord[] =
    "\xEF\xBB\xBF# the product's record\r\n"
    "ProductName = ORVEK Photo Studio\r\n"
    "ProductVersion=2, 9, 36, 798\n"
    "FileVersion=2.9.36.799\n"
    "\n"
    "; a comment\n"
    "CompanyName=Orvek GmbH\n"
    "FileDescription=Fotos \xC3\xBC"
    "ber alles\n"
    "ProductName=second value is ignored\n"
    "Language=0x0407\n"
    "CodePage=1200\n";

WORD WordAt(const std::vector<BYTE>& block, size_t offset) {
  WORD word = 0;
  std::memcpy(&word, block.data() + offset, sizeof word);
  return word;
}

std::vector<BYTE> BlockOf(const std::string& text) {
  platform::VersionRecord record;
  EXPECT_EQ(platform::ParseVersionRecord(text, &record), static_cast<DWORD>(ERROR_SUCCESS));
  std::vector<BYTE> block;
  EXPECT_EQ(platform::BuildVersionBlock(record, &block), static_cast<DWORD>(ERROR_SUCCESS));
  return block;
}

std::u16string StringValue(const void* block, const std::u16string& query) {
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block, query.c_str(), &value, &length)) return u"<none>";
  return std::u16string(static_cast<const WCHAR*>(value), length > 0 ? length - 1 : 0);
}

TEST(VersionBlockTest, LayoutFollowsTheVersionResourceFormat) {
  const std::vector<BYTE> block = BlockOf("A=b\nLanguage=0x0407\n");
  ASSERT_EQ(block.size(), 236u);
  // Root: length, value length (the fixed info), binary type, key at 6, fixed info at 40.
  EXPECT_EQ(WordAt(block, 0), 236);
  EXPECT_EQ(WordAt(block, 2), sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(WordAt(block, 4), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(block.data() + 6)), u"VS_VERSION_INFO");
  DWORD signature = 0;
  std::memcpy(&signature, block.data() + 40, sizeof signature);
  EXPECT_EQ(signature, VS_FFI_SIGNATURE);
  // StringFileInfo at 92, its table at 128, the string at 152 with its value at 164.
  EXPECT_EQ(WordAt(block, 92), 76);
  EXPECT_EQ(WordAt(block, 96), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(block.data() + 98)), u"StringFileInfo");
  EXPECT_EQ(WordAt(block, 128), 40);
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(block.data() + 134)), u"040704b0");
  EXPECT_EQ(WordAt(block, 152), 16);
  EXPECT_EQ(WordAt(block, 154), 2);
  EXPECT_EQ(WordAt(block, 156), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(block.data() + 164)), u"b");
  // VarFileInfo at 168, Translation at 200 with its value at 232.
  EXPECT_EQ(WordAt(block, 168), 68);
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(block.data() + 174)), u"VarFileInfo");
  EXPECT_EQ(WordAt(block, 200), 36);
  EXPECT_EQ(WordAt(block, 202), 4);
  EXPECT_EQ(WordAt(block, 204), 0);
  EXPECT_EQ(WordAt(block, 232), 0x0407);
  EXPECT_EQ(WordAt(block, 234), 1200);
}

TEST(VersionBlockTest, QueriesFindTheRecordsValues) {
  const std::vector<BYTE> block = BlockOf(kRecord);
  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed->dwStrucVersion, VS_FFI_STRUCVERSION);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020009u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x0024031Fu);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020009u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x0024031Eu);

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  DWORD translation = 0;
  std::memcpy(&translation, value, sizeof translation);
  EXPECT_EQ(translation, 0x04B00407u);

  EXPECT_EQ(StringValue(block.data(), u"\\StringFileInfo\\040704b0\\ProductName"), u"ORVEK Photo Studio");
  EXPECT_EQ(StringValue(block.data(), u"\\StringFileInfo\\040704B0\\productname"), u"ORVEK Photo Studio");
  EXPECT_EQ(StringValue(block.data(), u"\\StringFileInfo\\040704b0\\FileDescription"), u"Fotos \u00FCber alles");
  EXPECT_EQ(StringValue(block.data(), u"\\StringFileInfo\\040704b0\\CompanyName"), u"Orvek GmbH");
  EXPECT_EQ(StringValue(block.data(), u"\\StringFileInfo\\040904b0\\ProductName"), u"<none>");
  EXPECT_EQ(StringValue(block.data(), u"\\StringFileInfo\\040704b0\\Comments"), u"<none>");
  EXPECT_EQ(StringValue(block.data(), u"\\StringFileInfo\\040704b0\\Language"), u"<none>");
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\", nullptr, &length));
  EXPECT_FALSE(VerQueryValueW(nullptr, u"\\", &value, &length));
}

TEST(VersionBlockTest, VersionNumbersOnlyFromNumericTexts) {
  const struct {
    const char* text;
    DWORD high;
    DWORD low;
  } rows[] = {
      {"1, 0, 0, 12", 0x00010000u, 0x0000000Cu},
      {"3.1", 0x00030001u, 0u},
      {"65535.1.2.3", 0xFFFF0001u, 0x00020003u},
      {"1.2.3.4.5", 0u, 0u},
      {"65536.0", 0u, 0u},
      {"beta", 0u, 0u},
      {"1,,2", 0u, 0u},
      {"0x10.1", 0u, 0u},
  };
  for (const auto& row : rows) {
    const std::vector<BYTE> block = BlockOf(std::string("FileVersion=") + row.text);
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionMS, row.high) << row.text;
    EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionLS, row.low) << row.text;
  }
}

TEST(VersionBlockTest, BadRecordsAreRejected) {
  const std::string rows[] = {
      "ProductName",
      "=value",
      "Language=0x10000",
      "Language=german",
      "CodePage=12a0",
      "Language=",
      std::string("ProductName=\xFF\xFE"),
      std::string(kMaxVersionRecordBytes + 1, '#'),
  };
  for (const std::string& text : rows) {
    platform::VersionRecord record;
    EXPECT_EQ(platform::ParseVersionRecord(text, &record), static_cast<DWORD>(ERROR_INVALID_DATA))
        << text.substr(0, 40);
  }
}

TEST(VersionBlockTest, BlockThatWouldPassSixteenBitLengthsIsRejected) {
  platform::VersionRecord record;
  for (int i = 0; i < 3000; ++i) record.strings.emplace_back(u"Key" + std::u16string(1, u'A' + i % 26), u"value");
  std::vector<BYTE> block;
  EXPECT_EQ(platform::BuildVersionBlock(record, &block), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_TRUE(block.empty());
}

TEST(VersionBlockTest, DamagedBlocksAreNotReadBeyondTheirLengths) {
  std::vector<BYTE> block = BlockOf(kRecord);
  LPVOID value = nullptr;
  UINT length = 0;
  // A string node that claims more than its table holds.
  std::vector<BYTE> damaged = block;
  const WORD tooLong = 0x7FFF;
  std::memcpy(damaged.data() + 92, &tooLong, sizeof tooLong);
  EXPECT_FALSE(VerQueryValueW(damaged.data(), u"\\StringFileInfo\\040704b0\\ProductName", &value, &length));
  // A root cut short holds only its fixed info.
  damaged = block;
  const WORD cut = 92;
  std::memcpy(damaged.data(), &cut, sizeof cut);
  EXPECT_TRUE(VerQueryValueW(damaged.data(), u"\\", &value, &length));
  EXPECT_FALSE(VerQueryValueW(damaged.data(), u"\\VarFileInfo\\Translation", &value, &length));
}

// Files below a temporary drive C:, with records beside them.
class VersionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\prog", nullptr));
    Write(u"C:\\prog\\tool.exe", "not a module");
  }
  static void Write(const std::u16string& path, const std::string& text) {
    const platform::LinuxPath mapped = platform::MapToLinux(path);
    ASSERT_TRUE(mapped);
    std::ofstream(mapped.path, std::ios::binary) << text;
  }
  static std::vector<BYTE> Read(const WCHAR* file, DWORD* error) {
    DWORD handle = 7;
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetFileVersionInfoSizeW(file, &handle);
    *error = GetLastError();
    EXPECT_EQ(handle, 0u);
    if (size == 0) return {};
    std::vector<BYTE> block(size);
    EXPECT_TRUE(GetFileVersionInfoW(file, handle, size, block.data()));
    return block;
  }

 private:
  testsupport::TempRoot m_root;
};

TEST_F(VersionFileTest, RecordBesideTheFileIsItsVersionInformation) {
  Write(u"C:\\prog\\tool.exe.version", kRecord);
  DWORD error = 0;
  const std::vector<BYTE> block = Read(u"C:\\prog\\TOOL.EXE", &error);
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(StringValue(block.data(), u"\\StringFileInfo\\040704b0\\ProductVersion"), u"2, 9, 36, 798");
}

TEST_F(VersionFileTest, FilesWithoutRecordFailAsWindowsDoes) {
  const struct {
    const WCHAR* file;
    const char* beside;
    DWORD error;
  } rows[] = {
      {u"C:\\prog\\tool.exe", nullptr, ERROR_RESOURCE_DATA_NOT_FOUND},
      {u"C:\\prog\\missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {u"C:\\prog\\tool.exe", "ProductName", ERROR_INVALID_DATA},
  };
  for (const auto& row : rows) {
    if (row.beside != nullptr) Write(u"C:\\prog\\tool.exe.version", row.beside);
    DWORD error = 0;
    EXPECT_TRUE(Read(row.file, &error).empty());
    EXPECT_EQ(error, row.error) << row.beside;
    BYTE buffer[16] = {};
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetFileVersionInfoW(row.file, 0, sizeof buffer, buffer));
    EXPECT_EQ(GetLastError(), row.error);
  }
}

TEST_F(VersionFileTest, ShortBufferGetsTheStartOfTheBlockAndNothingBeyond) {
  Write(u"C:\\prog\\tool.exe.version", kRecord);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(u"C:\\prog\\tool.exe", &handle);
  ASSERT_GT(size, 120u);
  std::vector<BYTE> buffer(size + 8, 0xAB);
  ASSERT_TRUE(GetFileVersionInfoW(u"C:\\prog\\tool.exe", handle, 120, buffer.data()));
  EXPECT_EQ(buffer[120], 0xAB);
  EXPECT_EQ(WordAt(buffer, 0), 120);
  LPVOID value = nullptr;
  UINT length = 0;
  EXPECT_TRUE(VerQueryValueW(buffer.data(), u"\\", &value, &length));
  EXPECT_FALSE(VerQueryValueW(buffer.data(), u"\\VarFileInfo\\Translation", &value, &length));
}

// A record beside this test program while a test runs ("<program>.version"); the program carries no resources.
class HostRecord {
 public:
  explicit HostRecord(const std::string& text)
      : m_path(std::filesystem::read_symlink("/proc/self/exe").string() + ".version") {
    std::ofstream(m_path, std::ios::binary) << text;
  }
  ~HostRecord() {
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
  }
  HostRecord(const HostRecord&) = delete;
  HostRecord& operator=(const HostRecord&) = delete;

 private:
  std::string m_path;
};

TEST(HostVersionTest, RecordBesideTheProgramIsItsVersion) {
  WCHAR program[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
  DWORD handle = 0;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetFileVersionInfoSizeW(program, &handle), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  const HostRecord record(kRecord);
  const DWORD size = GetFileVersionInfoSizeW(program, &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(program, handle, size, block.data()));
  EXPECT_EQ(StringValue(block.data(), u"\\StringFileInfo\\040704b0\\ProductName"), u"ORVEK Photo Studio");
  EXPECT_EQ(StringValue(block.data(), u"\\StringFileInfo\\040704b0\\ProductVersion"), u"2, 9, 36, 798");
}

// The C library is a module of every process; its resource table is ours while a test runs.
constexpr WORD kVersionType = 16;
constexpr WORD kStringType = 6;

class ModuleVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_module = GetModuleHandleW(u"libc.so.6");
    ASSERT_NE(m_module, nullptr);
    WCHAR path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(m_module, path, MAX_PATH), 0u);
    m_path = path;
  }
  void TearDown() override { platform::UnregisterResourceTable(m_module); }
  void Register(WORD type, const void* data, size_t size) {
    m_entry = platform::ResourceEntry{{nullptr, type}, {nullptr, 1}, 0, data, static_cast<DWORD>(size)};
    platform::RegisterResourceTable(m_module, &m_entry, 1);
  }

  HMODULE m_module = nullptr;
  std::u16string m_path;

 private:
  platform::ResourceEntry m_entry{};
};

TEST_F(ModuleVersionTest, ResourceRecordTextOrBlockIsTheModulesVersion) {
  const std::vector<BYTE> built = BlockOf(kRecord);
  const std::string text = kRecord;
  for (const bool binary : {false, true}) {
    if (binary) {
      Register(kVersionType, built.data(), built.size());
    } else {
      Register(kVersionType, text.data(), text.size());
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(m_path.c_str(), &handle);
    ASSERT_EQ(size, built.size());
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(m_path.c_str(), handle, size, block.data()));
    EXPECT_EQ(block, built) << binary;
  }
}

TEST_F(ModuleVersionTest, ModuleWithoutVersionResource) {
  const WCHAR strings[16] = {};
  DWORD handle = 0;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetFileVersionInfoSizeW(m_path.c_str(), &handle), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  Register(kStringType, strings, sizeof strings);
  EXPECT_EQ(GetFileVersionInfoSizeW(m_path.c_str(), &handle), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

}  // namespace
